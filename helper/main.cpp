// PagelarkHelper: the program's entry hands its command line (the text after
// the program's name) to WinMain.
#include <string>

#include "afx/app.h"
#include "helper_program.h"
#include "win32/module.h"

namespace {
// The class library's application state of the process; the helper has no
// main window and runs no message loop of its own.
CWinApp theHelperApp;
}  // namespace

int main(int argc, char** argv) {
    // The libraries taken from the program folder as it started.
    if (!pagelark::module::ProgramLibrariesPass()) return 1;
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    SetHelperArguments(argc, argv);
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
