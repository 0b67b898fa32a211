// The watchdog of a page step: while the browser loads the next page, a
// "Server Busy" dialog or a browser message window would block it until a
// person answered. The watchdog answers the first and closes the second,
// for windows of this process or of the attached browser's process only.
// It shares only atomic values with the calling thread and stops by itself
// at its stop flag: no thread is ever ended from outside.
#include <atomic>

#include "logging.h"
#include "nav_manager.h"

namespace {

// 0 run, 1 stop.
std::atomic<int> g_nWatchdogStop{0};
// Process of the browser window of the step, 0 when none is known.
std::atomic<DWORD> g_dwBrowserProcess{0};
std::atomic<WindowProcessLookup> g_pfnProcessLookup{nullptr};

constexpr DWORD kPollMs = 100;
// The "Server Busy" dialog's switch-to command.
constexpr WPARAM kSwitchToCommand = 604;
// A window that does not answer a message within this time is left alone
// for this pass, so a hung window never holds the watchdog.
constexpr UINT kSendTimeoutMs = 1000;
// After the stop flag: the fixed pause, then the wait for the thread's end.
constexpr DWORD kStopPauseMs = 1000;
constexpr DWORD kStopWaitMs = 1000;
// Further time for a watchdog inside a send to finish it and see the flag.
constexpr DWORD kStopGraceMs = 2 * kSendTimeoutMs + kPollMs;

DWORD WindowProcess(HWND hWnd) {
    if (WindowProcessLookup lookup = g_pfnProcessLookup.load()) return lookup(hWnd);
    DWORD dwProcess = 0;
    GetWindowThreadProcessId(hWnd, &dwProcess);
    return dwProcess;
}

// The first top-level window of exactly this title that belongs to this
// process or to the attached browser's; another program's window of the
// same title is none of the engine's business.
HWND FindOwnWindow(const char* pszTitle) {
    const DWORD dwOwn = GetCurrentProcessId();
    const DWORD dwBrowser = g_dwBrowserProcess.load();
    for (HWND hWnd = FindWindowExA(nullptr, nullptr, nullptr, pszTitle); hWnd != nullptr;
         hWnd = FindWindowExA(nullptr, hWnd, nullptr, pszTitle)) {
        const DWORD dwProcess = WindowProcess(hWnd);
        if (dwProcess == dwOwn || (dwBrowser != 0 && dwProcess == dwBrowser)) return hWnd;
    }
    return nullptr;
}

void SendBounded(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(hWnd, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
}

}  // namespace

void SetWatchdogProcessLookup(WindowProcessLookup lookup) { g_pfnProcessLookup.store(lookup); }

UINT WatchdogProc(LPVOID /*pParam*/) {
    for (;;) {
        Sleep(kPollMs);
        if (HWND hBusy = FindOwnWindow("Server Busy"))
            SendBounded(hBusy, WM_COMMAND, kSwitchToCommand, kSwitchToCommand);
        if (HWND hMessage = FindOwnWindow("Windows Internet Explorer"))
            SendBounded(hMessage, WM_CLOSE, 0, 0);
        if (g_nWatchdogStop.load() != 0) break;
    }
    return 1;
}

void CNavManager::WatchBrowserProcess(HWND hBrowserWnd) {
    g_dwBrowserProcess.store(hBrowserWnd != nullptr ? WindowProcess(hBrowserWnd) : 0);
}

int CNavManager::StartWatchdog() {
    LogMode0(" --In StLarkcoreThrd-- ");
    g_nWatchdogStop.store(0);
    WatchBrowserProcess(m_hBrowserWnd);
    // Started suspended so that the object is kept after the thread ends:
    // StopWatchdog waits on its handle and then deletes it.
    CWinThread* pThread =
        AfxBeginThread(&WatchdogProc, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (pThread == nullptr) return 0;
    pThread->m_bAutoDelete = FALSE;
    pThread->ResumeThread();
    m_pWatchdog = pThread;
    LogMode0(" --Succ StLarkcoreThrd-- ");
    return 1;
}

int CNavManager::StopWatchdog() {
    LogMode0(" --In StopLarkcoreThrd-- ");
    if (m_pWatchdog == nullptr) return -1;
    g_nWatchdogStop.store(1);
    Sleep(kStopPauseMs);
    if (WaitForSingleObject(m_pWatchdog->m_hThread, kStopWaitMs) == WAIT_TIMEOUT) {
        // Inside a send to a slow window: it sees the flag once the send
        // has timed out.
        LogMode0(" --Wt StopLarkcoreThrd-- ");
        if (WaitForSingleObject(m_pWatchdog->m_hThread, kStopGraceMs) == WAIT_TIMEOUT) {
            // Still running: its object must outlive it, so it is left.
            LogMode0(" --Not StopLarkcoreThrd-- ");
            m_pWatchdog = nullptr;
            return 1;
        }
    }
    delete m_pWatchdog;
    m_pWatchdog = nullptr;
    LogMode0(" --Succ StopLarkcoreThrd-- ");
    return 1;
}
