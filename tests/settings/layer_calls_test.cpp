// The window-layer calls the options program relies on beyond the
// controls: the radio-button range calls, Tab navigation that walks into a
// page inside a dialog, and ShellExecuteA's "open" through the desktop's
// opener.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "afx/afx.h"
#include "testkit/testkit.h"
#include "win32/shell.h"

namespace {

// Makes a 40 by 12 window. It is a child when a parent is given and a popup otherwise. The id goes
// through the HMENU argument, where a child window takes it as its control id.
HWND MakeWindow(HWND parent, const char* cls, int id, DWORD style, DWORD exStyle = 0) {
    return CreateWindowExA(exStyle, cls, "", style | (parent ? WS_CHILD : WS_POPUP), 0, 0, 40, 12,
                           parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                           nullptr);
}

TEST(LayerCalls, CheckRadioButtonChecksOneAndClearsTheRange) {
    pagelark::testkit::VirtualClock clock;
    HWND dlg = MakeWindow(nullptr, "#32770", 0, 0);
    // Four radios with ids 10 to 13. Id 13 lies outside the 10 to 12 range that most checks use.
    for (int id = 10; id <= 13; ++id) MakeWindow(dlg, "Button", id, BS_RADIOBUTTON | WS_VISIBLE);
    CWnd wnd;
    wnd.Attach(dlg);
    EXPECT_EQ(wnd.GetCheckedRadioButton(10, 12), 0) << "none checked";
    CheckDlgButton(dlg, 10, BST_CHECKED);
    CheckDlgButton(dlg, 12, BST_CHECKED);
    // CheckDlgButton does not clear the other buttons, so 10, 12 and 13 are all checked now.
    CheckDlgButton(dlg, 13, BST_CHECKED);
    // GetCheckedRadioButton returns the lowest checked id in the range, or 0 when none is checked.
    EXPECT_EQ(wnd.GetCheckedRadioButton(10, 12), 10) << "the first checked of the range";
    EXPECT_EQ(wnd.GetCheckedRadioButton(11, 12), 12);
    // Checks 11 and clears 10 and 12. Id 13 keeps its check.
    wnd.CheckRadioButton(10, 12, 11);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 10), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 11), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 12), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 13), static_cast<UINT>(BST_CHECKED)) << "outside the range";
    EXPECT_EQ(wnd.GetCheckedRadioButton(10, 12), 11);
    EXPECT_TRUE(CheckRadioButton(dlg, 10, 12, 12));
    // In 10 to 13, both 12 and 13 are checked, and the lower id, 12, is returned.
    EXPECT_EQ(wnd.GetCheckedRadioButton(10, 13), 12);
    // Detach takes the handle back from wnd before DestroyWindow ends the window.
    wnd.Detach();
    DestroyWindow(dlg);
}

TEST(LayerCalls, TabWalksIntoAVisiblePageInsideTheDialog) {
    pagelark::testkit::VirtualClock clock;
    const DWORD stop = WS_VISIBLE | WS_TABSTOP;
    HWND dlg = MakeWindow(nullptr, "#32770", 0, 0);
    // DS_CONTROL together with WS_EX_CONTROLPARENT lets the page's children join the dialog's Tab
    // order. The hidden page has no WS_VISIBLE, so its stops are skipped.
    HWND shown = MakeWindow(dlg, "#32770", 0, WS_VISIBLE | DS_CONTROL, WS_EX_CONTROLPARENT);
    HWND hidden = MakeWindow(dlg, "#32770", 0, DS_CONTROL, WS_EX_CONTROLPARENT);
    HWND ok = MakeWindow(dlg, "Button", IDOK, stop);
    HWND cancel = MakeWindow(dlg, "Button", IDCANCEL, stop);
    HWND first = MakeWindow(shown, "Edit", 20, stop | WS_BORDER);
    HWND list = MakeWindow(shown, "Edit", 21, stop | WS_BORDER);
    // A child of the list with no WS_TABSTOP. Tab treats it as the list itself.
    HWND inner = MakeWindow(list, "Edit", 22, WS_VISIBLE | WS_BORDER);  // an in-place editor
    HWND unseen = MakeWindow(hidden, "Edit", 30, stop | WS_BORDER);
    // The visible order is first, list, OK, Cancel, and the walk wraps at either end. previous
    // TRUE walks backwards, so from Cancel forwards it wraps to first.
    struct Case {
        const char* name;
        HWND from;
        BOOL previous;
        HWND expected;
    } cases[] = {
        {"into the page from the last button", cancel, FALSE, first},
        {"within the page", first, FALSE, list},
        {"out of the page", list, FALSE, ok},
        {"back into the page", ok, TRUE, list},
        {"an editor inside a control counts as that control", inner, FALSE, ok},
        {"from a control of a hidden page to the first stop", unseen, FALSE, first},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetNextDlgTabItem(dlg, c.from, c.previous), c.expected) << c.name;
    DestroyWindow(dlg);
}

TEST(LayerCalls, TabInAPageMovesOnInTheWholeDialog) {
    pagelark::testkit::VirtualClock clock;
    const DWORD stop = WS_VISIBLE | WS_TABSTOP;
    HWND dlg = MakeWindow(nullptr, "#32770", 0, WS_VISIBLE);
    HWND page = MakeWindow(dlg, "#32770", 0, WS_VISIBLE | DS_CONTROL, WS_EX_CONTROLPARENT);
    HWND ok = MakeWindow(dlg, "Button", IDOK, stop);
    HWND first = MakeWindow(page, "Edit", 20, stop | WS_BORDER);
    HWND last = MakeWindow(page, "Edit", 21, stop | WS_BORDER);
    struct Case {
        const char* name;
        HWND from;
        bool shift;
        HWND expected;
    } cases[] = {
        {"from the page's last control to the dialog's button", last, false, ok},
        {"from the button back into the page", ok, true, last},
        {"within the page", first, false, last},
    };
    for (const Case& c : cases) {
        SetFocus(c.from);
        // NoteKey marks Shift as held, so this Tab walks backwards. It is released after the call
        // so the next case starts without Shift.
        if (c.shift) pagelark::input::NoteKey(VK_SHIFT, true);
        // The message is a WM_KEYDOWN of VK_TAB aimed at the focused control, with lParam 1 for a
        // single repeat.
        MSG m{c.from, WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
        // The key goes to the dialog that holds the control, as the page's
        // own PreTranslateMessage hands it on.
        EXPECT_TRUE(IsDialogMessageA(GetParent(c.from), &m)) << c.name;
        pagelark::input::NoteKey(VK_SHIFT, false);
        EXPECT_EQ(GetFocus(), c.expected) << c.name;
    }
    DestroyWindow(dlg);
}

// An opener script that writes each argument it gets on a line of `out`.
std::string MakeOpener(const pagelark::testkit::TempDir& dir, const std::string& out) {
    // printf '%s\n' writes each argument verbatim on its own line, so an argument that was split
    // or expanded shows up as a changed file.
    const std::string script = dir.Join("opener.sh");
    pagelark::testkit::WriteFileBytes(
        script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + "'\n");
    // The script needs execute permission to be started as the opener.
    chmod(script.c_str(), 0700);
    return script;
}

// Makes up to 300 tries, 10 ms apart, about 3 s of real time. It returns an empty text if the file
// never appears.
std::string WaitForFile(const std::string& path) {
    // The opener runs outside the test's clock; its file is waited for for real.
    std::string content;
    for (int i = 0; i < 300 && content.empty(); ++i) {
        content = pagelark::testkit::ReadFileBytes(path);
        if (content.empty()) usleep(10000);
    }
    return content;
}

// A verb of nullptr acts as open, and a path or capitals still name the browser. The $(id) and the
// blanks in the addresses must reach the opener unchanged, as a single argument.
TEST(LayerCalls, ShellExecuteOpensTheDocumentAsOneArgument) {
    pagelark::testkit::TempDir dir;
    struct Case {
        const char* name;
        const char* verb;
        const char* file;
        const char* parameters;
        const char* opened;  // the one argument the opener gets
    } cases[] = {
        {"the browser opens its parameters", "open", "iexplore.exe", "https://a.example/x y;z",
         "https://a.example/x y;z"},
        {"the browser by path and in capitals", nullptr, "C:\\Program Files\\IEXPLORE.EXE",
         "file:///tmp/a", "file:///tmp/a"},
        {"a document opens itself", "Open", "https://b.example/?q=$(id)", nullptr,
         "https://b.example/?q=$(id)"},
    };
    // Each case writes to its own file, so a slow opener from an earlier case cannot satisfy a
    // later one.
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = dir.Join("args" + std::to_string(++n));
        setenv("PAGELARK_OPENER", MakeOpener(dir, out).c_str(), 1);
        HINSTANCE r = ShellExecuteA(nullptr, c.verb, c.file, c.parameters, nullptr, SW_SHOWNORMAL);
        // ShellExecuteA signals success with a value above 32.
        EXPECT_GT(reinterpret_cast<intptr_t>(r), 32) << c.name;
        EXPECT_EQ(WaitForFile(out), std::string(c.opened) + "\n") << c.name;
    }
    unsetenv("PAGELARK_OPENER");
}

TEST(LayerCalls, ShellExecuteRefusals) {
    pagelark::testkit::TempDir dir;
    const std::string out = dir.Join("args");
    struct Case {
        const char* name;
        const char* opener;  // nullptr: the test's script
        const char* verb;
        const char* file;
        const char* parameters;
        intptr_t result;  // a started opener would give 42
    } cases[] = {
        {"an unknown verb", nullptr, "print", "https://a.example/", nullptr, SE_ERR_NOASSOC},
        {"no file", nullptr, "open", "", nullptr, SE_ERR_FNF},
        {"the browser without an address", nullptr, "open", "iexplore.exe", nullptr, SE_ERR_FNF},
        {"an address that passes for an option", nullptr, "open", "iexplore.exe", "--version",
         SE_ERR_NOASSOC},
        {"a document that passes for an option", nullptr, "open", "-x", nullptr, SE_ERR_NOASSOC},
        {"no opener program", "/nonexistent/opener", "open", "https://a.example/", nullptr,
         SE_ERR_FNF},
    };
    const std::string script = MakeOpener(dir, out);
    for (const Case& c : cases) {
        // The last case points PAGELARK_OPENER at a path that does not exist, which gives
        // SE_ERR_FNF.
        setenv("PAGELARK_OPENER", c.opener ? c.opener : script.c_str(), 1);
        HINSTANCE r = ShellExecuteA(nullptr, c.verb, c.file, c.parameters, nullptr, SW_SHOWNORMAL);
        EXPECT_EQ(reinterpret_cast<intptr_t>(r), c.result) << c.name;
    }
    // Clearing the variable keeps the opener setting from reaching later tests.
    unsetenv("PAGELARK_OPENER");
}

}  // namespace
