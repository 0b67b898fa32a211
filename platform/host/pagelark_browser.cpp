// pagelark-browser: a browser window on the shared desktop, as a person
// would leave one open for the other programs: `pagelark-browser open
// ADDRESS` opens the page, brings the window to the front, prints its
// window handle and runs until the window is closed (WM_CLOSE from any
// process) or the program gets SIGTERM or SIGINT. The window answers
// Ctrl+A and Ctrl+C by putting the page on the clipboard, and its record on
// the desktop carries the page's address.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "ie/ie.h"
#include "win32/desktop.h"
#include "win32/module.h"
#include "win32/terminal_text.h"
#include "win32/windows.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: pagelark-browser open ADDRESS\n"
    "       pagelark-browser --help\n"
    "\n"
    "Opens a browser window on ADDRESS (a file path, or a file://, http:// or\n"
    "https:// address) on the desktop that PAGELARK_DESKTOP names, brings it to\n"
    "the front and prints its window handle. It runs until the window is\n"
    "closed or the program gets SIGTERM or SIGINT.\n";

// SIGTERM and SIGINT are taken by one thread, which closes the window; the
// message loop then ends as it does for a close from another process.
void WatchSignals(sigset_t set, HWND frame) {
    int sig = 0;
    while (sigwait(&set, &sig) == 0) {
        if (sig == SIGTERM || sig == SIGINT) {
            if (!PostMessageA(frame, WM_CLOSE, 0, 0)) std::_Exit(kExitDone);
            return;
        }
    }
}

int Open(const std::string& address) {
    // Blocked before any thread starts, so that only the watcher takes them.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    HWND frame = pagelark::ie::OpenBrowserWindow(address);
    if (!frame) {
        std::fprintf(stderr, "pagelark-browser: cannot open a browser window on %s\n",
                     pagelark::text::ForTerminal(address).c_str());
        return kExitFailed;
    }
    if (!pagelark::desktop::IsOn())
        std::fprintf(stderr,
                     "pagelark-browser: no shared desktop; the window is seen by this "
                     "program only\n");
    BringWindowToTop(frame);
    SetForegroundWindow(frame);
    SetFocus(frame);
    std::printf("%#llx\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(frame)));
    std::fflush(stdout);

    std::thread(WatchSignals, set, frame).detach();
    MSG msg;
    while (IsWindow(frame)) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (IsWindow(frame)) pagelark::ie::CloseBrowserWindow(frame);
    return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
    // The libraries taken from the program folder as it started.
    if (!pagelark::module::ProgramLibrariesPass()) return 1;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return kExitDone;
    }
    if (argc == 3 && std::strcmp(argv[1], "open") == 0 && argv[2][0] != '\0') return Open(argv[2]);
    std::fputs("pagelark-browser: bad arguments\n\n", stderr);
    std::fputs(kUsage, stderr);
    return kExitUsage;
}
