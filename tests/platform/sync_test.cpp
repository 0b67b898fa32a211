// Threads, events and waits on the virtual clock, CWinThread, and the
// pattern of a watchdog thread that finds a window by its title and sends
// it a command while the owning thread sits in a modal loop.
#include <gtest/gtest.h>

#include <atomic>

#include "afx/afx.h"
#include "testkit/scripted_user.h"
#include "testkit/testkit.h"

namespace {

using pagelark::testkit::VirtualClock;

// Thread body for the event test. It sleeps 300 ms of virtual time, then signals the event it was
// given. The exit code 7 is what GetExitCodeThread must read back once the thread has ended.
DWORD SleepThenSet(LPVOID p) {
    Sleep(300);
    SetEvent(static_cast<HANDLE>(p));
    return 7;
}

// The trace on the virtual clock: the first wait times out at 100. The thread then sleeps 300 from
// that point, so the infinite wait wakes at 400 without any real time passing.
TEST(Sync, EventsAndThreadsOnTheVirtualClock) {
    VirtualClock clock;
    HANDLE ev = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(WaitForSingleObject(ev, 100), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(GetTickCount64(), 100u);
    HANDLE t = CreateThread(nullptr, 0, SleepThenSet, ev, 0, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(WaitForSingleObject(ev, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(GetTickCount64(), 400u);
    // The successful wait above took the signal of this auto-reset event, so a zero wait now times
    // out.
    EXPECT_EQ(WaitForSingleObject(ev, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "auto-reset";
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(CloseHandle(t));
    EXPECT_FALSE(CloseHandle(t)) << "a closed handle is gone";
    EXPECT_TRUE(CloseHandle(ev));
}

// Event a is manual-reset and starts clear; b is manual-reset and starts set. Waiting for any
// returns the index of the first set one, which is b at 1. Waiting for all times out until a is
// set too.
TEST(Sync, ManualResetAndWaitForMultiple) {
    VirtualClock clock;
    HANDLE a = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE b = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    HANDLE both[] = {a, b};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 50), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(a);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 50), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(a, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "manual stays set";
    ResetEvent(a);
    EXPECT_EQ(WaitForSingleObject(a, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // A null handle makes the wait fail outright instead of timing out.
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    CloseHandle(a);
    CloseHandle(b);
}

// Shared between the test thread and the watchdog, so both are atomics. gStop is set only by the
// test.
std::atomic<int> gStop{0};
std::atomic<int> gPasses{0};

// Polls every 100 ms of virtual time. gStop is checked only after a full pass, so the pass that
// sees it still looks for the window first.
UINT Watchdog(LPVOID) {
    for (;;) {
        Sleep(100);
        ++gPasses;
        HWND busy = FindWindowA(nullptr, "Server Busy");
        // Sent from this thread to a dialog owned by the test thread. It is handled there while
        // that thread sits in DialogBoxParamA's modal loop.
        if (busy) SendMessageA(busy, WM_COMMAND, 604, 604);
        if (gStop) break;
    }
    return 1;
}

// The "Server Busy" stand-in: a modal dialog that ends when told 604.
constexpr int kBusyTemplate = 7101;
// Keeps the default focus on WM_INITDIALOG. On command 604 it ends the dialog, and that value
// becomes DialogBoxParamA's result.
INT_PTR BusyProc(HWND dlg, UINT m, WPARAM wp, LPARAM) {
    if (m == WM_INITDIALOG) return TRUE;
    if (m == WM_COMMAND && LOWORD(wp) == 604) {
        EndDialog(dlg, 604);
        return TRUE;
    }
    return FALSE;
}

TEST(Sync, WatchdogAnswersAModalWindowOfAnotherThread) {
    VirtualClock clock;
    pagelark::win::DialogTemplate t;
    t.id = kBusyTemplate;
    t.caption = "Server Busy";
    t.style = WS_POPUP | WS_CAPTION;
    t.cx = 100;
    t.cy = 40;
    pagelark::win::RegisterDialogTemplate(t);

    gStop = 0;
    gPasses = 0;
    // Created suspended so m_bAutoDelete can be cleared before the thread runs. With auto-delete
    // on, the object would delete itself when the thread ends, and m_hThread and the delete below
    // would then touch a freed object.
    CWinThread* dog =
        AfxBeginThread(Watchdog, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(dog, nullptr);
    dog->m_bAutoDelete = FALSE;
    dog->ResumeThread();

    Sleep(250);  // the watchdog polls twice before the window exists
    // The watchdog passes at 100 and 200, the dialog shows at 250, and the pass at 300 answers it:
    // 300 − 250 = 50.
    const ULONGLONG shown = GetTickCount64();
    INT_PTR r = DialogBoxParamA(nullptr, MAKEINTRESOURCE(kBusyTemplate), nullptr, BusyProc, 0);
    EXPECT_EQ(r, 604);
    EXPECT_EQ(GetTickCount64() - shown, 50u) << "answered at the watchdog's next pass";

    gStop = 1;
    // Lets the watchdog finish its pass and see gStop, so the bounded wait that follows finds the
    // thread already ended.
    Sleep(1000);
    EXPECT_EQ(WaitForSingleObject(dog->m_hThread, 1000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    GetExitCodeThread(dog->m_hThread, &code);
    EXPECT_EQ(code, 1u);
    // Needed because auto-delete was turned off.
    delete dog;
}

}  // namespace
