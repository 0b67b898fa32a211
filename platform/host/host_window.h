// The host product's main window as the helper program finds it: a
// top-level window of the host's class on the user's desktop that counts
// and reports each capture request (message 2055). Create also publishes
// where the window is found: the host's registry key under
// HKEY_LOCAL_MACHINE (ProductName, WindowClass) and its path as ActualInfo
// in appdat.ini of the program folder. The window belongs to the thread
// that created it, which must pump its messages (PumpPending, PumpFor).
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "win32/types.h"

namespace pagelark::host {

// The message the helper program posts: wParam and lParam 0.
inline constexpr unsigned kCaptureRequestMessage = 2055;  // WM_USER + 1031
inline constexpr const char* kHostWindowClass = "PellucorCaptureFrame";
inline constexpr const char* kHostWindowTitle = "Pellucor Record Capture";
inline constexpr const char* kHostRegistryKey = "SOFTWARE\\Pellucor\\Record Capture";

struct HostWindowConfig {
    // With its trailing separator; empty: the folder of the program file.
    std::string programFolder;
    // Must occur in the helper's folder path; empty: the program folder's own name.
    std::string productName;
    std::string windowClass = kHostWindowClass;
    std::string registryKey = kHostRegistryKey;
};

class HostWindow {
  public:
    // Called on the window's thread with the number of requests so far.
    using Report = std::function<void(int requests)>;

    explicit HostWindow(HostWindowConfig config = {}, Report report = nullptr);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Registers the class, creates the window and publishes where it is
    // found: the registry values and appdat.ini, each saved only when it
    // does not hold them already. False (and no window) only when the
    // window cannot be made; a publication that fails, or a desktop that
    // was refused, is said, with why capture requests will not reach the
    // window and what to do, and the window stays.
    bool Create();
    HWND hwnd() const { return hwnd_; }
    // Whether a helper of the program folder finds the window: it is
    // published in the store and in appdat.ini, and on the desktop.
    bool published() const { return published_; }
    int CaptureRequests() const { return requests_; }
    const HostWindowConfig& config() const { return config_; }

    // Handles the messages already queued for this thread; their number.
    int PumpPending();
    // Handles messages for ms milliseconds of the layer's clock, or until a
    // quit message (then false).
    bool PumpFor(DWORD ms);
    // Like PumpFor, but returns as soon as the count of requests reaches `requests`.
    bool PumpUntilRequests(int requests, DWORD ms);

  private:
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool Publish();
    bool PublishInStore();
    bool PublishInAppDat();

    HostWindowConfig config_;
    Report report_;
    HWND hwnd_ = nullptr;
    int requests_ = 0;
    bool published_ = false;
    bool timedOut_ = false;
};

// The host window of the program folder for the length of a scope, on a
// thread of its own that handles its messages: each capture request is
// reported as it arrives, as one whole line on `report` ("pagelark-host:
// capture request (message 2055) 1"), while the scope's own thread is busy
// with a run. Close (or the end of the scope) reports what is still queued
// and takes the window away, so no request is reported after it.
class HostWindowScope {
  public:
    explicit HostWindowScope(std::ostream& report);
    ~HostWindowScope();
    HostWindowScope(const HostWindowScope&) = delete;
    HostWindowScope& operator=(const HostWindowScope&) = delete;
    // Null when the window could not be made; valid until Close.
    HWND hwnd() const { return hwnd_; }
    void Close();

  private:
    std::ostream& report_;
    std::thread thread_;
    DWORD threadId_ = 0;
    HWND hwnd_ = nullptr;
};

// appdat.ini of a program folder (with its trailing separator).
std::string AppDatPath(const std::string& programFolder);

}  // namespace pagelark::host
