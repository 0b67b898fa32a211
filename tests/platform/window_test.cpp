// The window manager: classes, creation order, relations, searches, the
// message order of creation and destruction, queues and timers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "win32/window_internal.h"
#include "win32/windows.h"

namespace {

// Set only while a LogScope lives. While it is null, LoggingProc records nothing.
std::vector<std::string>* gLog = nullptr;

// Waits until the thread has a message (or a short while has passed).
void MsgWaitIdle() { Sleep(10); }

// Maps the messages the tests check to short names. Every other message maps to "" and is not
// logged.
std::string Name(UINT m) {
    switch (m) {
        case WM_NCCREATE:
            return "NCCREATE";
        case WM_CREATE:
            return "CREATE";
        case WM_SHOWWINDOW:
            return "SHOWWINDOW";
        case WM_DESTROY:
            return "DESTROY";
        case WM_NCDESTROY:
            return "NCDESTROY";
        case WM_SETTEXT:
            return "SETTEXT";
        case WM_TIMER:
            return "TIMER";
        case WM_USER:
            return "USER";
        case WM_USER + 1:
            return "USER1";
        case WM_ACTIVATE:
            return "ACTIVATE";
        case WM_SETFOCUS:
            return "SETFOCUS";
        case WM_KILLFOCUS:
            return "KILLFOCUS";
        default:
            return "";
    }
}

// Logs entries as "title:NAME". The title is read by calling DefWindowProcA directly, not by
// sending WM_GETTEXT, so the read cannot re-enter this procedure. WM_USER answers with wParam
// doubled, which the send tests rely on.
LRESULT LoggingProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
    std::string n = Name(m);
    if (gLog && !n.empty()) {
        char title[64] = "";
        DefWindowProcA(hwnd, WM_GETTEXT, sizeof title, reinterpret_cast<LPARAM>(title));
        gLog->push_back(std::string(title) + ":" + n);
    }
    if (m == WM_USER) return static_cast<LRESULT>(wp * 2);
    return DefWindowProcA(hwnd, m, wp, lp);
}

// Points gLog at its own vector for its lifetime and resets it on destruction. This keeps messages
// from later windows from being written into a vector that no longer exists.
struct LogScope {
    std::vector<std::string> log;
    LogScope() { gLog = &log; }
    ~LogScope() { gLog = nullptr; }
};

// Registers the class once per process, since a second RegisterClassA under the same name returns
// 0. If the assert fails it returns early, done stays false, and the next call tries again.
void RegisterLogging() {
    static bool done = false;
    if (done) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = "PlTestLogging";
    ASSERT_NE(RegisterClassA(&wc), 0);
    done = true;
}

TEST(WindowManager, ClassesAndTitles) {
    RegisterLogging();
    WNDCLASSA wc{};
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = "PLTESTLOGGING";
    // The same name in another case counts as a duplicate.
    EXPECT_EQ(RegisterClassA(&wc), 0) << "class names compare without case";
    EXPECT_EQ(
        CreateWindowExA(0, "NoSuchClass", "x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);

    HWND w = CreateWindowExA(0, "pltestlogging", "First Title", WS_OVERLAPPED, 0, 0, 10, 10,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    char buf[64];
    // The name comes back as registered, 13 characters in "PlTestLogging", not as spelled at
    // creation.
    EXPECT_EQ(GetClassNameA(w, buf, sizeof buf), 13);
    EXPECT_STREQ(buf, "PlTestLogging");
    // "First Title" has 11 characters.
    EXPECT_EQ(GetWindowTextLengthA(w), 11);
    EXPECT_TRUE(SetWindowTextA(w, "Second"));
    // A 4-byte buffer holds three characters plus the terminator, and the count returned leaves
    // the terminator out.
    EXPECT_EQ(GetWindowTextA(w, buf, 4), 3);
    EXPECT_STREQ(buf, "Sec");
    EXPECT_EQ(FindWindowA(nullptr, "second"), w) << "titles compare without case";
    EXPECT_EQ(FindWindowA("PlTestLogging", "Second"), w);
    EXPECT_EQ(FindWindowA("Static", "Second"), nullptr);
    EXPECT_EQ(FindWindowA(nullptr, "Secon"), nullptr) << "the whole title must match";
    DWORD pid = 0;
    // Returns the owning thread's id and writes the process id through the pointer.
    EXPECT_EQ(GetWindowThreadProcessId(w, &pid), GetCurrentThreadId());
    EXPECT_EQ(pid, GetCurrentProcessId());
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(FindWindowA(nullptr, "Second"), nullptr);
}

TEST(WindowManager, HandlesAreNeverReused) {
    RegisterLogging();
    std::vector<HWND> seen;
    // Each window is destroyed before the next is made, yet every new handle must differ from all
    // earlier ones.
    for (int i = 0; i < 20; ++i) {
        HWND w = CreateWindowExA(0, "PlTestLogging", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                 nullptr);
        for (HWND s : seen) ASSERT_NE(s, w);
        seen.push_back(w);
        DestroyWindow(w);
    }
}

TEST(WindowManager, CreationAndDestructionMessageOrder) {
    RegisterLogging();
    LogScope scope;
    HWND top = CreateWindowExA(0, "PlTestLogging", "top", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100,
                               100, nullptr, nullptr, nullptr, nullptr);
    HWND a = CreateWindowExA(0, "PlTestLogging", "a", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top,
                             reinterpret_cast<HMENU>(11), nullptr, nullptr);
    DestroyWindow(top);
    EXPECT_FALSE(IsWindow(a));
    const std::vector<std::string> want = {
        "top:NCCREATE", "top:CREATE",  "top:SHOWWINDOW", "top:ACTIVATE", "a:NCCREATE",   "a:CREATE",
        "a:SHOWWINDOW", "top:DESTROY", "a:DESTROY",      "a:NCDESTROY",  "top:NCDESTROY"};
    // WM_NCCREATE comes before the title is stored, so the first entry has none.
    ASSERT_EQ(scope.log.size(), want.size());
    // Index 0 is skipped for the reason the comment above gives, and so is "a:NCCREATE", whose
    // title is also not stored yet. The destruction part pins the order: DESTROY goes parent
    // first, NCDESTROY child first.
    for (size_t i = 1; i < want.size(); ++i) {
        if (want[i] == "a:NCCREATE") continue;
        EXPECT_EQ(scope.log[i], want[i]) << "at " << i;
    }
}

TEST(WindowManager, ChildrenInCreationOrderAndRelations) {
    RegisterLogging();
    HWND top = CreateWindowExA(0, "PlTestLogging", "parent", WS_POPUP, 0, 0, 100, 100, nullptr,
                               nullptr, nullptr, nullptr);
    HWND kids[3];
    // Children k0..k2 with control ids 100..102, in creation order.
    for (int i = 0; i < 3; ++i)
        kids[i] = CreateWindowExA(0, "Static", (std::string(1, 'k') += std::to_string(i)).c_str(), WS_CHILD, 0, 0, 5,
                                  5, top, reinterpret_cast<HMENU>(static_cast<intptr_t>(100 + i)),
                                  nullptr, nullptr);
    // Created with a child as its owner, which GetWindow must resolve to that child's top-level
    // ancestor.
    HWND owned = CreateWindowExA(0, "PlTestLogging", "owned", WS_POPUP, 0, 0, 10, 10, kids[1],
                                 nullptr, nullptr, nullptr);
    EXPECT_EQ(GetWindow(top, GW_CHILD), kids[0]);
    EXPECT_EQ(GetWindow(kids[0], GW_HWNDNEXT), kids[1]);
    EXPECT_EQ(GetWindow(kids[1], GW_HWNDNEXT), kids[2]);
    EXPECT_EQ(GetWindow(kids[2], GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetWindow(kids[2], GW_HWNDPREV), kids[1]);
    EXPECT_EQ(GetParent(kids[2]), top);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), top) << "the owner is the top-level ancestor";
    EXPECT_EQ(GetParent(owned), top) << "GetParent of a popup gives its owner";
    EXPECT_EQ(GetDlgItem(top, 101), kids[1]);
    EXPECT_EQ(GetDlgCtrlID(kids[2]), 102);
    EXPECT_EQ(FindWindowExA(top, nullptr, "Static", "k1"), kids[1]);
    // Searching after kids[0] with no title gives the next "Static" sibling.
    EXPECT_EQ(FindWindowExA(top, kids[0], "Static", nullptr), kids[1]);
    EXPECT_TRUE(IsChild(top, kids[0]));

    std::vector<HWND> seen;
    // The lambda captures nothing, so it converts to the callback pointer. The result vector
    // travels through the LPARAM.
    EnumChildWindows(
        top,
        [](HWND h, LPARAM p) {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen, std::vector<HWND>(kids, kids + 3));

    // Bringing a child to the top moves it first among its siblings.
    BringWindowToTop(kids[2]);
    // The order becomes k2, k0, k1.
    EXPECT_EQ(GetWindow(top, GW_CHILD), kids[2]);
    EXPECT_EQ(GetWindow(kids[2], GW_HWNDNEXT), kids[0]);

    DestroyWindow(top);
    EXPECT_FALSE(IsWindow(owned)) << "owned windows go with their owner";
}

TEST(WindowManager, VisibilityEnablingAndFocus) {
    RegisterLogging();
    HWND top = CreateWindowExA(0, "PlTestLogging", "t", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    HWND child = CreateWindowExA(0, "PlTestLogging", "c", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, top,
                                 nullptr, nullptr, nullptr);
    // The child has WS_VISIBLE, but its parent is still hidden.
    EXPECT_FALSE(IsWindowVisible(child)) << "a child of a hidden window is not visible";
    ShowWindow(top, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child));
    // Showing the top-level popup also makes it active and foreground.
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetForegroundWindow(), top);

    LogScope scope;
    SetFocus(child);
    EXPECT_EQ(GetFocus(), child);
    SetFocus(top);
    // Moving the focus sends KILLFOCUS to the old window before SETFOCUS to the new one.
    EXPECT_EQ(scope.log, (std::vector<std::string>{"c:SETFOCUS", "c:KILLFOCUS", "t:SETFOCUS"}));
    EnableWindow(top, FALSE);
    EXPECT_FALSE(IsWindowEnabled(top));
    EXPECT_EQ(GetFocus(), nullptr) << "a disabled window loses the focus";
    EnableWindow(top, TRUE);
    DestroyWindow(top);
    // Destroying the foreground window leaves no foreground window.
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST(WindowManager, SendIsDirectPostIsQueued) {
    RegisterLogging();
    LogScope scope;
    HWND w =
        CreateWindowExA(0, "PlTestLogging", "w", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // Drops the creation messages so that only the send and post are compared.
    scope.log.clear();
    EXPECT_TRUE(PostMessageA(w, WM_USER + 1, 0, 0));
    // 21 doubled by LoggingProc gives 42. The send runs at once, while the posted message waits in
    // the queue.
    EXPECT_EQ(SendMessageA(w, WM_USER, 21, 0), 42);
    EXPECT_EQ(scope.log, std::vector<std::string>{"w:USER"}) << "the send overtakes the post";
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    DispatchMessageA(&m);
    EXPECT_EQ(scope.log.back(), "w:USER1");
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    // GetMessageA returns FALSE for WM_QUIT and carries the exit code 3 in wParam.
    PostQuitMessage(3);
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
    DestroyWindow(w);
    EXPECT_EQ(SendMessageA(w, WM_USER, 1, 0), 0) << "a destroyed window answers nothing";
    EXPECT_FALSE(PostMessageA(w, WM_USER, 1, 0));
}

TEST(WindowManager, CrossThreadSendWaitsForTheOwningThread) {
    pagelark::testkit::VirtualClock clock;
    RegisterLogging();
    HWND w = CreateWindowExA(0, "PlTestLogging", "mine", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                             nullptr);
    LRESULT got = 0;
    DWORD handledOn = 0;
    // Static because the lambda must capture nothing to become a WNDPROC, so this is its only way
    // to reach handledOn.
    static DWORD* handled = nullptr;
    handled = &handledOn;
    // Replaces the procedure. The return value is the previous one, which must be LoggingProc and
    // so not null.
    WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        w, GWLP_WNDPROC,
        reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_USER) {
                *handled = GetCurrentThreadId();
                return static_cast<LRESULT>(wp + 1);
            }
            return DefWindowProcA(h, m, wp, lp);
        })));
    ASSERT_NE(old, nullptr);
    {
        // The send blocks the sender until this thread's GetMessageA loop handles it: 41 + 1 = 42.
        // The WM_QUIT posted afterwards ends that loop.
        pagelark::clock::ParticipantThread sender([&] {
            got = SendMessageA(w, WM_USER, 41, 0);
            PostMessageA(w, WM_QUIT, 0, 0);
        });
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0)) DispatchMessageA(&m);
        // Joined inside the block so the sender finishes before its captured locals are checked.
        sender.Join();
    }
    EXPECT_EQ(got, 42);
    EXPECT_EQ(handledOn, GetCurrentThreadId()) << "handled by the thread that owns the window";
    DestroyWindow(w);
}

TEST(WindowManager, TimersTickOnTheVirtualClock) {
    pagelark::testkit::VirtualClock clock;
    RegisterLogging();
    HWND w = CreateWindowExA(0, "PlTestLogging", "timer", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                             nullptr);
    const ULONGLONG start = GetTickCount64();
    // With a window given, SetTimer returns the id passed in.
    EXPECT_EQ(SetTimer(w, 7, 100, nullptr), 7u);
    std::vector<ULONGLONG> ticks;
    MSG m;
    // Each wait moves the virtual clock to the next due tick, so the five ticks land at exactly
    // 100, 200, 300, 400 and 500.
    while (ticks.size() < 5 && GetMessageA(&m, nullptr, 0, 0)) {
        if (m.message == WM_TIMER && m.hwnd == w && m.wParam == 7)
            ticks.push_back(GetTickCount64() - start);
        DispatchMessageA(&m);
    }
    EXPECT_EQ(ticks, (std::vector<ULONGLONG>{100, 200, 300, 400, 500}));
    EXPECT_TRUE(KillTimer(w, 7));
    // The first kill removed the timer, so a second kill finds nothing, and no tick is left
    // queued.
    EXPECT_FALSE(KillTimer(w, 7));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    // A timer left running when its window is destroyed.
    SetTimer(w, 8, 50, nullptr);
    DestroyWindow(w);
    EXPECT_FALSE(KillTimer(w, 8)) << "a window's timers end with it";
}

TEST(WindowManager, PostedMessagesComeBeforeTimers) {
    pagelark::testkit::VirtualClock clock;
    RegisterLogging();
    HWND w = CreateWindowExA(0, "PlTestLogging", "order", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                             nullptr);
    SetTimer(w, 1, 100, nullptr);
    // Here 250 ms covers two periods.
    Sleep(250);  // the timer is due, and stays one message however long it waited
    PostMessageA(w, WM_USER + 1, 0, 0);
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    // Only one WM_TIMER was queued for the two elapsed periods.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(w);
}

// A window of the second thread that, while handling a message sent from
// the first, sends back to a window of the first: the first thread handles
// that nested send while it waits, so neither blocks.
HWND gFirstWindow = nullptr;
// The inner send reaches the first thread's window, which doubles wParam. For 20 this gives 40,
// returned here as 41.
LRESULT Echo(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER + 5) return SendMessageA(gFirstWindow, WM_USER, wp, 0) + 1;
    return DefWindowProcA(h, m, wp, lp);
}

TEST(WindowManager, NestedSendsBetweenTwoThreadsDoNotBlock) {
    pagelark::testkit::VirtualClock clock;
    RegisterLogging();
    gFirstWindow = CreateWindowExA(0, "PlTestLogging", "first", 0, 0, 0, 1, 1, nullptr, nullptr,
                                   nullptr, nullptr);
    HWND second = nullptr;
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    pagelark::clock::ParticipantThread other([&] {
        second = CreateWindowExA(0, "PlTestLogging", "second", 0, 0, 0, 1, 1, nullptr, nullptr,
                                 nullptr, nullptr);
        SetWindowLongPtrA(second, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Echo));
        SetEvent(ready);
        MSG m;
        // Polls its queue until done is set, so a message sent to it is handled. MsgWaitIdle
        // yields 10 ms when the queue is empty.
        while (WaitForSingleObject(done, 0) != WAIT_OBJECT_0) {
            if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
            else
                MsgWaitIdle();
        }
        DestroyWindow(second);
    });
    // The second window must exist before anything is sent to it.
    WaitForSingleObject(ready, INFINITE);
    // WM_USER on the first window doubles wParam; the echo adds one.
    EXPECT_EQ(SendMessageA(second, WM_USER + 5, 20, 0), 41);
    SetEvent(done);
    PostMessageA(second, WM_NULL, 0, 0);
    other.Join();
    DestroyWindow(gFirstWindow);
    CloseHandle(ready);
    CloseHandle(done);
}

}  // namespace
