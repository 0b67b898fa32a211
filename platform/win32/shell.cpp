// ShellExecuteA over the desktop's opener.
#include "win32/shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// True when the file names the web browser rather than a document.
bool NamesBrowser(const std::string& file) {
    std::string name = Lower(file);
    const size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    return name == "iexplore.exe" || name == "iexplore";
}

HINSTANCE Result(intptr_t code) { return reinterpret_cast<HINSTANCE>(code); }

}  // namespace

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR, int) {
    // 1. Only "open" (also the default verb) is known.
    if (verb && *verb && Lower(verb) != "open") return Result(SE_ERR_NOASSOC);
    if (!file || !*file) return Result(SE_ERR_FNF);
    // 2. The document: the browser's parameters, or the file itself.
    const std::string document = NamesBrowser(file) ? (parameters ? parameters : "") : file;
    if (document.empty()) return Result(SE_ERR_FNF);
    if (document[0] == '-') return Result(SE_ERR_NOASSOC);
    // 3. The opener, with the document as its one argument.
    const char* fromEnv = std::getenv("PAGELARK_OPENER");
    std::string opener = fromEnv && *fromEnv ? fromEnv : "xdg-open";
    std::string arg = document;
    char* argv[] = {opener.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ) != 0)
        return Result(SE_ERR_FNF);
    // 4. The call does not wait for the opener; it is reaped in the
    //    background so that no zombie stays.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return Result(42);
}
