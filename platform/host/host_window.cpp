// The host window: class, creation, published lookup data and the pump.
#include "host/host_window.h"

#include <cstdlib>
#include <cstring>
#include <future>
#include <utility>

#include "host/line_stream.h"
#include "win32/clock.h"
#include "win32/desktop.h"
#include "win32/file_gate.h"
#include "win32/module.h"
#include "win32/profile.h"
#include "win32/registry.h"
#include "win32/sync.h"
#include "win32/window.h"

namespace pagelark::host {

namespace {

constexpr UINT_PTR kPumpTimer = 0x4C41;
constexpr const char* kThisProp = "PagelarkHostWindow";

std::string ModuleFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path) return std::string();
    std::string folder(path, n);
    const size_t slash = folder.find_last_of('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

// The last name of a folder path ("/a/b/bin/" gives "bin").
std::string FolderName(const std::string& folder) {
    std::string trimmed = folder;
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.find_last_of('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

bool SetString(HKEY key, const char* name, const std::string& value) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

// Whether the key already holds the value as SetString writes it, so that
// publishing it again would save nothing.
bool Holds(const std::string& keyPath, const char* name, const std::string& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // Room for the value, its NUL and one byte more: a longer value is another.
    std::string data(value.size() + 2, '\0');
    DWORD type = REG_NONE;
    DWORD size = static_cast<DWORD>(data.size());
    const LSTATUS read =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_SZ && size == value.size() + 1 &&
           data.compare(0, size, value.c_str(), size) == 0;
}

// The first line a host says when a helper will not find its window.
constexpr const char* kUnreached = "capture requests will not reach this host: ";

}  // namespace

std::string AppDatPath(const std::string& programFolder) { return programFolder + "appdat.ini"; }

HostWindow::HostWindow(HostWindowConfig config, Report report)
    : config_(std::move(config)), report_(std::move(report)) {
    if (config_.programFolder.empty()) config_.programFolder = ModuleFolder();
    if (!config_.programFolder.empty() && config_.programFolder.back() != '/')
        config_.programFolder += '/';
    if (config_.productName.empty()) config_.productName = FolderName(config_.programFolder);
}

HostWindow::~HostWindow() {
    if (hwnd_ != nullptr && IsWindow(hwnd_)) {
        RemovePropA(hwnd_, kThisProp);
        DestroyWindow(hwnd_);
    }
}

bool HostWindow::Create() {
    if (hwnd_ != nullptr) return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = &HostWindow::Proc;
    wc.lpszClassName = config_.windowClass.c_str();
    WNDCLASSA existing{};
    if (!GetClassInfoA(nullptr, wc.lpszClassName, &existing) && RegisterClassA(&wc) == 0)
        return false;
    hwnd_ = CreateWindowExA(0, wc.lpszClassName, kHostWindowTitle, WS_OVERLAPPEDWINDOW, 0, 0, 640,
                            480, nullptr, nullptr, nullptr, nullptr);
    if (hwnd_ == nullptr) return false;
    SetPropA(hwnd_, kThisProp, this);
    // The window stays whatever the publication gives: a save that fails
    // keeps only the helper from finding it, and the host says so.
    published_ = Publish();
    return true;
}

bool HostWindow::Publish() {
    const bool inStore = PublishInStore();
    // A refused store stops the run (the line that refuses it says why).
    if (!inStore && pagelark::registry::StoreRefusal().empty())
        pagelark::files::Say(std::string(kUnreached) + "the registry store " +
                             pagelark::registry::StorePath() + " does not name its window (" +
                             config_.windowClass +
                             "); start pagelark-host again once the store can be saved");
    const bool inAppDat = PublishInAppDat();
    if (!inAppDat)
        pagelark::files::Say(std::string(kUnreached) + AppDatPath(config_.programFolder) +
                             " does not name its registry key (" + config_.registryKey +
                             "); let a user who may write in " + config_.programFolder +
                             " start pagelark-host from there once, or use a copy of the "
                             "programs of your own");
    // A desktop that was refused keeps the window in this process, where
    // no helper sees it ("off" keeps it there on purpose).
    const char* desktop = std::getenv("PAGELARK_DESKTOP");
    const bool onDesktop =
        pagelark::desktop::IsOn() || (desktop != nullptr && std::strcmp(desktop, "off") == 0);
    if (!onDesktop)
        pagelark::files::Say(std::string(kUnreached) +
                             "its window is on no desktop (see above); start pagelark-host again "
                             "with a desktop folder of this user's (PAGELARK_DESKTOP)");
    return inStore && inAppDat && onDesktop;
}

bool HostWindow::PublishInStore() {
    // The host's key: the name of its installation and its window's class.
    // What the store holds already is not saved again, so a store that
    // cannot be saved still serves when it names this host.
    const bool product = Holds(config_.registryKey, "ProductName", config_.productName);
    const bool windowClass = Holds(config_.registryKey, "WindowClass", config_.windowClass);
    if (product && windowClass) return true;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, config_.registryKey.c_str(), 0, nullptr, 0, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const bool stored = (product || SetString(key, "ProductName", config_.productName)) &&
                        (windowClass || SetString(key, "WindowClass", config_.windowClass));
    RegCloseKey(key);
    return stored;
}

bool HostWindow::PublishInAppDat() {
    // appdat.ini: where the key is; automatic navigation on unless the
    // user has switched it already. A value the file holds is not saved
    // again: a program folder the user may only read (root's installation,
    // a read-only file system) serves when its appdat.ini names this host.
    // A save that fails is said, with the folder or link at fault.
    const std::string appdat = AppDatPath(config_.programFolder);
    const pagelark::profile::CallerSaysFailedWrites saidHere;
    auto notSaved = [&appdat](const char* key) {
        pagelark::files::Say(std::string(key) + " could not be saved in " + appdat + ": " +
                             pagelark::profile::LastWriteReason());
        return false;
    };
    char held[MAX_PATH];
    GetPrivateProfileStringA("PAGELARK", "ActualInfo", "", held, sizeof held, appdat.c_str());
    if (config_.registryKey != held &&
        !WritePrivateProfileStringA("PAGELARK", "ActualInfo", config_.registryKey.c_str(),
                                    appdat.c_str()))
        return notSaved("ActualInfo");
    char current[16];
    GetPrivateProfileStringA("SETTINGS", "AutoNavigate", "", current, sizeof current,
                             appdat.c_str());
    // Without the switch a reader takes navigation as on, as the host
    // would write it: a failed save is said, and the key is named all the same.
    if (current[0] == 0 &&
        !WritePrivateProfileStringA("SETTINGS", "AutoNavigate", "1", appdat.c_str()))
        notSaved("AutoNavigate");
    return true;
}

LRESULT HostWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<HostWindow*>(GetPropA(hwnd, kThisProp));
    if (self != nullptr) {
        if (message == kCaptureRequestMessage) {
            ++self->requests_;
            if (self->report_) self->report_(self->requests_);
            return 0;
        }
        if (message == WM_TIMER && wParam == kPumpTimer) {
            self->timedOut_ = true;
            return 0;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

int HostWindow::PumpPending() {
    int handled = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // for the caller's own loop
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        ++handled;
    }
    return handled;
}

bool HostWindow::PumpFor(DWORD ms) { return PumpUntilRequests(-1, ms); }

bool HostWindow::PumpUntilRequests(int requests, DWORD ms) {
    if (hwnd_ == nullptr) return false;
    timedOut_ = false;
    SetTimer(hwnd_, kPumpTimer, ms, nullptr);
    bool running = true;
    MSG msg;
    while (!timedOut_ && (requests < 0 || requests_ < requests)) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            running = false;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    KillTimer(hwnd_, kPumpTimer);
    return running;
}

HostWindowScope::HostWindowScope(std::ostream& report) : report_(report) {
    std::promise<std::pair<DWORD, HWND>> made;
    std::future<std::pair<DWORD, HWND>> ready = made.get_future();
    // The promise goes with the thread, which may still be telling it when
    // this constructor has returned.
    thread_ = std::thread([this, made = std::move(made)]() mutable {
        // Each line whole, never mixed with what the run writes meanwhile.
        LineStream lines(report_);
        HostWindow window(HostWindowConfig{}, [&lines](int requests) {
            lines << "pagelark-host: capture request (message " << kCaptureRequestMessage << ") "
                  << requests << "\n";
        });
        // Without the window the host still runs; only capture requests go unseen.
        window.Create();
        made.set_value({GetCurrentThreadId(), window.hwnd()});
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // What came before the end is still reported.
        window.PumpPending();
    });
    const auto [threadId, hwnd] = ready.get();
    threadId_ = threadId;
    hwnd_ = hwnd;
}

HostWindowScope::~HostWindowScope() { Close(); }

void HostWindowScope::Close() {
    if (!thread_.joinable()) return;
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    thread_.join();
    hwnd_ = nullptr;
}

}  // namespace pagelark::host
