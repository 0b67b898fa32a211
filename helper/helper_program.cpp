// The helper program's modes.
#include "helper_program.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "afx/app.h"
#include "app_dat_reader.h"
#include "engine_loader.h"
#include "file_class.h"
#include "message_window.h"
#include "page_capture.h"
#include "reg_reader.h"
#include "win32/desktop.h"
#include "win32/file_gate.h"
#include "win32/module.h"
#include "win32/registry.h"
#include "win32/step_record.h"
#include "win32/terminal_text.h"
#include "win32/windows.h"

namespace {

int gArgc = 0;
char** gArgv = nullptr;

// The test mode ends the process itself, as the system's program does.
[[noreturn]] void EndProcess(int exitCode) {
    std::fflush(nullptr);
    std::exit(exitCode);
}

// This start's capture must have written the page file whole: a missing
// file or one left from an earlier start is never tested.
bool PageFileIsThisRuns(const CString& pagePath, const CString& html) {
    if (!CFileClass::FileExists(pagePath)) return false;
    CString written;
    if (CFileClass::ReadWholeFile(pagePath, written) < 0) return false;
    return written == html;
}

// A mode that found nothing to act on still ends with 0; one line on
// standard error says what was not found.
void SayWentNowhere(const CString& what) {
    std::fprintf(stderr, "PagelarkHelper: %s\n", pagelark::text::ForTerminal(what.view()).c_str());
}

}  // namespace

void SetHelperArguments(int argc, char** argv) {
    gArgc = argc;
    gArgv = argv;
}

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCode) {
    const CString command = commandLine ? commandLine : "";
    if (command == HELPER_CMD_ENABLE_DISABLE) return ToggleAutoNavigate();
    if (command == HELPER_CMD_CAPTURE_REQUEST) return ForwardCaptureRequest();
    // Any other text runs the test navigation too; a person who mistyped a
    // command learns why the switch or the request did not happen.
    if (!command.IsEmpty()) {
        std::fprintf(stderr, "PagelarkHelper: \"%s\" is not %s or %s; the test navigation runs\n",
                     pagelark::text::ForTerminal(command.view()).c_str(), HELPER_CMD_ENABLE_DISABLE,
                     HELPER_CMD_CAPTURE_REQUEST);
        std::fflush(stderr);
    }
    RunTestMode(instance, showCode);
}

int ToggleAutoNavigate() {
    // 1.-3. A missing value counts as on, so the first toggle switches off.
    const CString path = CFileClass::GetModulePath(APPDAT_FILE_NAME);
    const UINT value =
        GetPrivateProfileIntA(APPDAT_SETTINGS_SECTION, APPDAT_AUTO_NAVIGATE_KEY, 1, path);
    const pagelark::profile::CallerSaysFailedWrites saidHere;
    if (!WritePrivateProfileStringA(APPDAT_SETTINGS_SECTION, APPDAT_AUTO_NAVIGATE_KEY,
                                    value != 0 ? "0" : "1", path)) {
        // 4. The switch stays as it was; the exit code is still 0.
        std::fprintf(stderr, "PagelarkHelper: %s could not be saved in %s: %s\n",
                     APPDAT_AUTO_NAVIGATE_KEY, pagelark::text::ForTerminal(path.view()).c_str(),
                     pagelark::text::ForTerminal(pagelark::profile::LastWriteReason()).c_str());
    }
    return 0;
}

HWND FindHostWindow(const CString& windowClass) {
    // Without a class there is no host window to ask.
    if (windowClass.IsEmpty()) return nullptr;
    // The search matches classes without regard to case; the host's window
    // is a top-level window of the desktop of exactly the host's class.
    // The search's order may change while windows come and go, so the walk is bounded.
    constexpr int kMostWindows = 4096;
    HWND window = nullptr;
    for (int seen = 0; seen < kMostWindows &&
                       (window = FindWindowExA(nullptr, window, windowClass, nullptr)) != nullptr;
         ++seen) {
        char cls[MAX_PATH];
        cls[0] = 0;
        GetClassNameA(window, cls, sizeof cls);
        if (windowClass == cls && GetAncestor(window, GA_PARENT) == GetDesktopWindow())
            return window;
    }
    return nullptr;
}

namespace {

// Why the helper could not learn the host's window class, and what the user
// does about it: appdat.ini names no key, the user's registry store holds
// no such key (the host has not run for this user), or the key holds no
// WindowClass.
CString UnknownClass(AppDatReader& reader, const CString& folder, const CString& nowhere) {
    const CString appdat = CFileClass::GetModulePath(APPDAT_FILE_NAME);
    const CString subKey = reader.ReadValue(APPDAT_ACTUAL_INFO_KEY);
    if (subKey.IsEmpty())
        return appdat + " names no registry key of a host (no " + APPDAT_ACTUAL_INFO_KEY + ")" +
               nowhere + "; let a user who may write in " + folder +
               " start pagelark-host from there once, then ask again";
    const CString store = pagelark::registry::StorePath().c_str();
    if (!pagelark::registry::StoreRefusal().empty())
        return "the host's window is not known: the registry store " + store +
               " is refused (see above)" + nowhere +
               "; mend the store, or choose another for both programs (PAGELARK_REGISTRY)";
    const CString startHost = "; start pagelark-host from " + folder +
                              " as this user, with this registry store, then ask again";
    CRegReader registry;
    HKEY key = nullptr;
    if (registry.OpenKey(HKEY_LOCAL_MACHINE, subKey, &key) != 1)
        return "the registry store " + store + " holds no key " + subKey + " (the " +
               APPDAT_ACTUAL_INFO_KEY + " of " + appdat +
               "): no host has published its window there" + nowhere + startHost;
    RegCloseKey(key);
    return "the key " + subKey + " in the registry store " + store + " holds no " +
           HOST_WINDOW_CLASS_VALUE + nowhere + startHost;
}

// Why no window of the class was found, and what the user does about it.
CString NoHostWindow(const CString& windowClass, const CString& folder, const CString& nowhere) {
    const std::string desktop = pagelark::desktop::Folder();
    if (desktop.empty())
        return "no window of class " + windowClass +
               " is open, and no window of another program is seen without a desktop" + nowhere +
               "; ask on the desktop of the running pagelark-host (PAGELARK_DESKTOP)";
    return "no window of class " + windowClass + " is open on the desktop " + desktop.c_str() +
           nowhere + "; start pagelark-host from " + folder +
           " as this user, on this desktop, then ask again";
}

}  // namespace

int ForwardCaptureRequest() {
    // 1. The program folder and the host's name and window class.
    const CString folder = CFileClass::GetModuleFolder();
    AppDatReader reader;
    const CString name = reader.GetProductName();
    const CString windowClass = reader.GetWindowClass();
    // 2. Only from the host's own installation, to the host's window. A
    //    request that goes nowhere says why, and what to do.
    const CString nowhere = "; the capture request went nowhere";
    if (folder.Find(name) < 0) {
        SayWentNowhere("the host " + name + " is not installed in " + folder + nowhere +
                       "; start pagelark-host from " + folder +
                       ", or ask with the PagelarkHelper of the host's own folder");
    } else if (windowClass.IsEmpty()) {
        SayWentNowhere(UnknownClass(reader, folder, nowhere));
    } else if (HWND host = FindHostWindow(windowClass); host == nullptr) {
        SayWentNowhere(NoHostWindow(windowClass, folder, nowhere));
    } else if (!PostMessageA(host, WM_CAPTURE_REQUEST, 0, 0)) {
        SayWentNowhere("the window of class " + windowClass + " did not take the message" +
                       nowhere);
    }
    // 3. The exit code is 0 either way.
    return 0;
}

void RunTestMode(HINSTANCE instance, int showCode) {
    // 1. The class library for the process.
    if (!AfxWinInit(GetModuleHandleA(nullptr), gArgc, gArgv)) EndProcess(0);
    // 2. Only a browser frame in front is tested.
    HWND window = GetForegroundWindow();
    char cls[MAX_PATH];
    cls[0] = 0;
    GetClassNameA(window, cls, sizeof cls);
    if (CString(cls).CompareNoCase(HELPER_BROWSER_CLASS) != 0) {
        const CString inFront = window == nullptr || cls[0] == 0
                                    ? CString()
                                    : " (the window in front is of class " + CString(cls) + ")";
        SayWentNowhere("no browser window is in front" + inFront +
                       "; the test navigation did not run");
        EndProcess(0);
    }
    // 3. The page file beside the program.
    const CString pagePath = CFileClass::GetModulePath(HELPER_TEST_PAGE_FILE);
    // 4. Trace (no target file is set, so nothing is written).
    CFileClass::AppendLineToTarget("b4 select all");
    //    The engine and the qorvik.dll it loads beside it are judged as they
    //    will be loaded: a refused one fails the test navigation before
    //    anything is copied or written.
    for (const char* name : {LARKCORE_FILE_NAME, "qorvik.dll"}) {
        const std::string module = std::string(CFileClass::GetModuleFolder()) + name;
        if (const std::string refused = pagelark::module::ModuleRefusal(module); !refused.empty()) {
            pagelark::files::Say(refused);
            EndProcess(1);
        }
    }

    PageCapture capture;
    EngineLoader loader;
    try {
        // 5. The page through the clipboard into the page file. A file of
        //    an earlier start goes first, so the engine never tests it.
        DeleteFileA(pagePath);
        bool written = false;
        std::string notSaved;  // the page file and why it could not be saved
        if (capture.Prepare() > 0 && capture.ClearWindow() > 0) {
            const int copied = capture.Capture(window, 1);
            if (copied > 0) {
                ShowMessageWindow(instance, showCode, MessageWindow::Starting);
                const CString html = capture.GetHtml();
                pagelark::step::Clear();
                if (CFileClass::WriteWholeFile(pagePath, html) != 1 && !html.IsEmpty()) {
                    if (const auto failed = pagelark::step::WriteFailure())
                        notSaved = failed->target + " could not be saved: " + failed->cause;
                }
                written = !html.IsEmpty() && PageFileIsThisRuns(pagePath, html);
            }
            capture.ClearWindow();
            capture.Prepare();
        }
        if (!written) {
            // The copy that worked and the save that did not are told apart.
            std::fprintf(stderr, "PagelarkHelper: %s\n",
                         notSaved.empty() ? "the page of the browser window could not be copied"
                                          : pagelark::text::ForTerminal(notSaved).c_str());
            EndProcess(1);
        }
        // 6. The engine from the program folder; quietly nothing without it.
        //    A refused module (the engine, or a library it loads as it
        //    starts) is not run: the test navigation fails with its refusal.
        loader.SetFolder(CFileClass::GetModuleFolder());
        const int loaded = loader.Load();
        if (const std::string refused = pagelark::module::FirstRefusedModule(); !refused.empty()) {
            loader.Unload();
            pagelark::files::Say(refused);
            EndProcess(1);
        }
        if (loaded == 0) {
            loader.Unload();
            EndProcess(0);
        }
        // 7. The five-page test on the page file; its result is the engine's to show.
        char buffer[MAX_PATH] = {0};
        loader.RunTestNavigation(pagePath, window, buffer);
        // 8. Done.
        ShowMessageWindow(instance, showCode, MessageWindow::Completed);
        loader.Unload();
        EndProcess(0);
    } catch (...) {
        // 9. Whatever went wrong, the library goes and the process ends.
        loader.Unload();
        EndProcess(0);
    }
}
