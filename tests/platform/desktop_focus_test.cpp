// Coming to the foreground: a dialog whose child pages take the focus while
// it is still hidden (which makes it the active window before it can be
// seen) comes to the front when it shows.
#include <gtest/gtest.h>

#include "testkit/testkit.h"
#include "win32/windows.h"

namespace {

using pagelark::win::DialogItemTemplate;
using pagelark::win::DialogTemplate;

constexpr int kMain = 9101;
constexpr int kPage = 9102;
constexpr int kPageEdit = 301;

const pagelark::win::DialogTemplateRegistrar mainTemplate([] {
    DialogTemplate t;
    t.id = kMain;
    t.caption = "Pages";
    t.cx = 200;
    t.cy = 100;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    DialogItemTemplate ok;
    ok.id = IDOK;
    ok.className = "Button";
    ok.text = "OK";
    ok.style = BS_DEFPUSHBUTTON | WS_TABSTOP;
    t.items.push_back(ok);
    return t;
}());

const pagelark::win::DialogTemplateRegistrar pageTemplate([] {
    DialogTemplate t;
    t.id = kPage;
    t.cx = 150;
    t.cy = 60;
    t.style = WS_CHILD | DS_CONTROL | WS_VISIBLE;
    DialogItemTemplate edit;
    edit.id = kPageEdit;
    edit.className = "Edit";
    edit.style = WS_TABSTOP | WS_BORDER;
    t.items.push_back(edit);
    return t;
}());

struct Seen {
    HWND dialog = nullptr;
    HWND page = nullptr;
    HWND foreground = nullptr;
    HWND focusParent = nullptr;
    int focusId = 0;
    bool visible = false;
};
Seen* gSeen = nullptr;

INT_PTR CALLBACK PageProc(HWND, UINT m, WPARAM, LPARAM) {
    return m == WM_INITDIALOG ? TRUE : FALSE;
}

INT_PTR CALLBACK MainProc(HWND hwnd, UINT m, WPARAM w, LPARAM) {
    if (m == WM_INITDIALOG) {
        gSeen->dialog = hwnd;
        // The page takes the focus for its first control while the dialog
        // is still hidden.
        gSeen->page = CreateDialogParamA(nullptr, MAKEINTRESOURCE(kPage), hwnd, PageProc, 0);
        SetTimer(hwnd, 1, 100, nullptr);
        return FALSE;  // the focus stays where the page put it
    }
    if (m == WM_TIMER && w == 1) {
        KillTimer(hwnd, 1);
        gSeen->foreground = GetForegroundWindow();
        gSeen->focusParent = GetParent(GetFocus());
        gSeen->focusId = GetDlgCtrlID(GetFocus());
        gSeen->visible = IsWindowVisible(hwnd) != FALSE;
        EndDialog(hwnd, IDOK);
        return TRUE;
    }
    return FALSE;
}

TEST(Foreground, ADialogWhosePagesTookTheFocusWhileHiddenComesToTheFront) {
    pagelark::testkit::VirtualClock clock;
    // Another window of the process is in front before the dialog opens.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "FocusTestOther";
    RegisterClassA(&wc);
    HWND other = CreateWindowExA(0, "FocusTestOther", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(other);
    ASSERT_EQ(GetForegroundWindow(), other);

    Seen seen;
    gSeen = &seen;
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(kMain), nullptr, MainProc, 0), IDOK);
    gSeen = nullptr;
    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(seen.foreground, seen.dialog);
    ASSERT_NE(seen.page, nullptr);
    EXPECT_EQ(seen.focusParent, seen.page) << "the page kept its focus";
    EXPECT_EQ(seen.focusId, kPageEdit);
    DestroyWindow(other);
}

}  // namespace
