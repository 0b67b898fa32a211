// The host window: class, creation, published lookup data and the pump.
#include "host/host_window.h"

#include <cstring>
#include <future>
#include <utility>

#include "host/line_stream.h"
#include "win32/clock.h"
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
    if (!Publish()) {
        RemovePropA(hwnd_, kThisProp);
        DestroyWindow(hwnd_);
        hwnd_ = nullptr;
        return false;
    }
    return true;
}

bool HostWindow::Publish() {
    // The host's key: the name of its installation and its window's class.
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, config_.registryKey.c_str(), 0, nullptr, 0, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const bool stored = SetString(key, "ProductName", config_.productName) &&
                        SetString(key, "WindowClass", config_.windowClass);
    RegCloseKey(key);
    if (!stored) return false;
    // appdat.ini: where the key is; automatic navigation on unless the
    // user has switched it already.
    // A save that fails is said, with the folder or link at fault.
    const std::string appdat = AppDatPath(config_.programFolder);
    const pagelark::profile::CallerSaysFailedWrites saidHere;
    auto notSaved = [&appdat](const char* key) {
        pagelark::files::Say(std::string(key) + " could not be saved in " + appdat + ": " +
                             pagelark::profile::LastWriteReason());
        return false;
    };
    if (!WritePrivateProfileStringA("PAGELARK", "ActualInfo", config_.registryKey.c_str(),
                                    appdat.c_str()))
        return notSaved("ActualInfo");
    char current[16];
    GetPrivateProfileStringA("SETTINGS", "AutoNavigate", "", current, sizeof current,
                             appdat.c_str());
    if (current[0] == 0 &&
        !WritePrivateProfileStringA("SETTINGS", "AutoNavigate", "1", appdat.c_str()))
        return notSaved("AutoNavigate");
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
