// PagelarkSettings: the options program. The application object shows the
// options dialog and the process ends when it closes.
#include "pagelark_settings_app.h"
#include "win32/module.h"

CPagelarkSettingsApp theApp;

int main(int argc, char** argv) {
    // The libraries taken from the program folder as it started.
    if (!pagelark::module::ProgramLibrariesPass()) return 1;
    return AfxWinMain(argc, argv);
}
