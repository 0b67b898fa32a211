// The window copier: the copy command by the target's class, the
// select-all command, the key strokes and their pauses on the virtual
// clock, and nothing sent without a target.
#include "window_copier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "helper_test_support.h"
#include "win32/windows.h"

namespace {

using helper_test::DesktopScope;
using Events = std::vector<std::string>;

// Shared by RecorderProc, which appends, and Drain, which swaps it out, so each check sees only
// the events since the previous Drain; gClasses holds the class names that ~Scene must unregister.
Events gEvents;
std::vector<std::string> gClasses;

// Records what a target receives: keys with Ctrl held, commands, WM_COPY.
LRESULT RecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_KEYDOWN: {
            // Ctrl itself is not recorded; a later key shows it as a "Ctrl+" prefix instead, e.g.
            // 'A' with Ctrl down becomes "Ctrl+A".
            if (wParam == VK_CONTROL) break;
            std::string key =
                wParam == VK_HOME ? "Home" : std::string(1, static_cast<char>(wParam));
            // GetKeyState is negative when its high bit is set, meaning Ctrl was down for the
            // message being handled.
            gEvents.push_back(GetKeyState(VK_CONTROL) < 0 ? "Ctrl+" + key : key);
            return 0;
        }
        case WM_COMMAND:
            // Written as "command <id> <lParam>", e.g. id 107 with lParam 0 gives "command 107 0".
            gEvents.push_back("command " + std::to_string(LOWORD(wParam)) + " " +
                              std::to_string(lParam));
            return 0;
        case WM_COPY: {
            char cls[64];
            // The class name shows which window got the copy, e.g. "RICHEDIT" for the nested
            // message view.
            GetClassNameA(hwnd, cls, sizeof cls);
            gEvents.push_back(std::string("WM_COPY to ") + cls);
            return 0;
        }
        default:
            break;
    }
    // Everything else goes to the default procedure so that creating and destroying windows still
    // works.
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Classes are the process's, so each scene registers its own and takes
// them away again.
void RegisterRecorder(const char* name) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecorderProc;
    wc.lpszClassName = name;
    // A zero return leaves the name out of gClasses, so ~Scene unregisters only classes this code
    // registered.
    if (RegisterClassA(&wc) != 0) gClasses.push_back(name);
}

// With a parent the window is a visible child; without one it is a visible top-level window, 100
// by 100 at the origin.
HWND MakeWindow(const char* cls, HWND parent = nullptr) {
    RegisterRecorder(cls);
    return CreateWindowExA(0, cls, "target",
                           parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                           100, 100, parent, nullptr, nullptr, nullptr);
}

// Hands the queued input and commands to the windows of this thread.
Events Drain() {
    MSG msg;
    // A null window and a 0..0 filter take every message of this thread, so queued key strokes and
    // commands reach RecorderProc before the events are handed back.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    Events out;
    out.swap(gEvents);
    return out;
}

// The destructor body runs before the members are destroyed, so windows and classes go while the
// desktop scope still exists.
struct Scene {
    DesktopScope desktop;
    pagelark::testkit::VirtualClock clock;
    ~Scene() {
        // Messages still queued are handled first, so nothing is delivered to a window being torn
        // down.
        Drain();
        // GetTopWindow is asked again after each destruction; stopping on a failed DestroyWindow
        // keeps a window that will not go from looping forever.
        for (HWND h = GetTopWindow(nullptr); h != nullptr; h = GetTopWindow(nullptr))
            if (!DestroyWindow(h)) break;
        for (const std::string& name : gClasses) UnregisterClassA(name.c_str(), nullptr);
        gClasses.clear();
    }
};

TEST(WindowCopier, CopyCommandByWindowClass) {
    struct Case {
        const char* cls;
        bool nestedRichEdit;
        Events events;
        ULONGLONG ms;
    };
    // ms is the virtual time the copy takes: 0 when a command is posted, 1400 when Ctrl+C is
    // typed.
    const Case cases[] = {
        {"EudoraMainWindow", true, {"WM_COPY to RICHEDIT", "command 57634 0"}, 0},
        {"EudoraMainWindow", false, {"command 57634 0"}, 0},
        {"ThorBrowserWndClass", false, {"command 119 0"}, 0},
        {"OpusApp", false, {"command 107 0"}, 0},
        // Class names are compared exactly: any other class gets the keys.
        {"opusapp", false, {"Ctrl+C"}, 1400},
        {"IEFrame", false, {"Ctrl+C"}, 1400},
        {"Notepad", false, {"Ctrl+C"}, 1400},
    };
    for (const Case& c : cases) {
        Scene scene;
        HWND target = MakeWindow(c.cls);
        // The rich-edit sits three levels below the target (target, MDIClient, PaneHolder,
        // RICHEDIT) and gets WM_COPY before command 57634.
        if (c.nestedRichEdit) {
            HWND view = MakeWindow("MDIClient", target);
            HWND pane = MakeWindow("PaneHolder", view);
            MakeWindow("RICHEDIT", pane);
        } else if (std::string(c.cls) == "EudoraMainWindow") {
            // A rich-edit one level too shallow is not the message view.
            HWND view = MakeWindow("MDIClient", target);
            MakeWindow("RICHEDIT", view);
        }
        WindowCopier copier;
        copier.SetWindow(target);
        EXPECT_EQ(copier.GetWindow(), target);
        // The clock is virtual, so the difference counts only the pauses the copier made.
        const ULONGLONG start = pagelark::clock::NowMs();
        EXPECT_EQ(copier.SendCopyCommand(), 1) << c.cls;
        EXPECT_EQ(pagelark::clock::NowMs() - start, c.ms) << c.cls;
        EXPECT_EQ(Drain(), c.events) << c.cls;
        EXPECT_EQ(GetForegroundWindow(), target) << c.cls;
        EXPECT_EQ(GetFocus(), target) << c.cls;
        DestroyWindow(target);
    }
}

TEST(WindowCopier, SelectAllThenCopy) {
    struct Case {
        const char* cls;
        Events events;
        ULONGLONG ms;
    };
    // This system is NT 5.1, so Notepad takes Ctrl+A like everyone else.
    const Case cases[] = {
        {"IEFrame", {"Home", "Ctrl+A", "Ctrl+C"}, 200 + 400 + 1400},
        {"Notepad", {"Home", "Ctrl+A", "Ctrl+C"}, 200 + 400 + 1400},
        {"NOTEPAD", {"Home", "Ctrl+A", "Ctrl+C"}, 200 + 400 + 1400},
        {"ThorBrowserWndClass", {"Home", "Ctrl+A", "command 119 0"}, 200 + 400},
    };
    for (const Case& c : cases) {
        Scene scene;
        HWND target = MakeWindow(c.cls);
        WindowCopier copier;
        copier.SetWindow(target);
        EXPECT_EQ(copier.IsNt5OrLater(), 1);
        const ULONGLONG start = pagelark::clock::NowMs();
        // Home 200 + Ctrl+A 400 + Ctrl+C 1400 = 2000; ThorBrowserWndClass copies by command, so it
        // takes only 600.
        EXPECT_EQ(copier.SelectAllAndCopy(), 1) << c.cls;
        EXPECT_EQ(pagelark::clock::NowMs() - start, c.ms) << c.cls;
        EXPECT_EQ(Drain(), c.events) << c.cls;
        DestroyWindow(target);
    }
}

TEST(WindowCopier, CopyingEmptiesTheClipboardFirst) {
    Scene scene;
    HWND target = MakeWindow("OpusApp");
    ASSERT_TRUE(OpenClipboard(target));
    EmptyClipboard();
    // Four bytes hold "old" and its terminator, so the clipboard has a format before the copy.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(block), "old", 4);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
    ASSERT_GT(CountClipboardFormats(), 0);
    WindowCopier copier;
    copier.SetWindow(target);
    EXPECT_EQ(copier.CopyToClipboard(), 1);
    // Zero formats shows the copier emptied the clipboard; the recorder puts nothing back when it
    // handles the command.
    EXPECT_EQ(CountClipboardFormats(), 0);
    EXPECT_EQ(Drain(), Events{"command 107 0"});
}

TEST(WindowCopier, NothingIsSentWithoutTarget) {
    Scene scene;
    HWND bystander = MakeWindow("IEFrame");
    // The bystander is foreground and focused, so a copier without a target must not send anything
    // to it.
    SetForegroundWindow(bystander);
    SetFocus(bystander);
    WindowCopier copier;
    EXPECT_EQ(copier.GetWindow(), nullptr);
    const ULONGLONG start = pagelark::clock::NowMs();
    EXPECT_EQ(copier.CopyToClipboard(), 0);
    EXPECT_EQ(copier.SendCopyCommand(), 0);
    EXPECT_EQ(copier.SelectAllAndCopy(), 0);
    // PressHome reports -1 without a target, where the other three report 0.
    EXPECT_EQ(copier.PressHome(), -1);
    EXPECT_EQ(pagelark::clock::NowMs(), start);
    EXPECT_TRUE(Drain().empty());
}

TEST(WindowCopier, KeyStrokesAndTheirPauses) {
    Scene scene;
    HWND target = MakeWindow("IEFrame");
    WindowCopier copier;
    copier.SetWindow(target);
    struct Step {
        const char* what;
        std::function<void()> act;
        Events events;
        ULONGLONG ms;
    };
    // Only WM_KEYDOWN is recorded, so SendKeyUp yields no event but still pauses 100.
    const Step steps[] = {
        {"PressHome", [&] { EXPECT_EQ(copier.PressHome(), 1); }, {"Home"}, 200},
        {"PressKey", [&] { copier.PressKey('X'); }, {"X"}, 200},
        {"SendKeyDown", [&] { copier.SendKeyDown('Y'); }, {"Y"}, 100},
        {"SendKeyUp", [&] { copier.SendKeyUp('Y'); }, {}, 100},
        {"PressCtrlKey A", [&] { copier.PressCtrlKey('A'); }, {"Ctrl+A"}, 400},
        {"PressCtrlKey C", [&] { copier.PressCtrlKey('C'); }, {"Ctrl+C"}, 1400},
    };
    for (const Step& s : steps) {
        const ULONGLONG start = pagelark::clock::NowMs();
        s.act();
        EXPECT_EQ(pagelark::clock::NowMs() - start, s.ms) << s.what;
        EXPECT_EQ(Drain(), s.events) << s.what;
    }
    // After PressCtrlKey, Ctrl is released: the high bit of its state is clear.
    EXPECT_GE(GetKeyState(VK_CONTROL), 0) << "Ctrl is up again";
}

}  // namespace
