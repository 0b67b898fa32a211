// The classes the options program defines but never uses: the about box
// shows its texts and closes with OK; the picture static enables itself
// when the mouse moves over it.
#include <gtest/gtest.h>

#include <string>

#include "about_dlg.h"
#include "my_static.h"
#include "testkit/scripted_user.h"
#include "testkit/testkit.h"

namespace {

using pagelark::testkit::ScriptedUser;
using pagelark::testkit::VirtualClock;

TEST(UnusedClasses, AboutBoxShowsItsTextsAndClosesWithOk) {
    VirtualClock clock;
    std::string version;
    ScriptedUser user;
    user.At(100).ExpectTitle("About PagelarkSettings");
    user.At(100).Do([&] {
        char text[128] = "";
        GetDlgItemTextA(FindWindowA(nullptr, "About PagelarkSettings"), 1001, text, sizeof text);
        version = text;
    });
    user.At(200).Click(IDOK);
    CAboutDlg about;
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_EQ(version, "PagelarkSettings Version 1.0");
}

TEST(UnusedClasses, PictureStaticEnablesItselfUnderTheMouse) {
    VirtualClock clock;
    HWND parent = CreateWindowExA(0, "#32770", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    CMyStatic picture;
    ASSERT_TRUE(picture.Create("", WS_CHILD | WS_VISIBLE | WS_DISABLED | SS_BITMAP,
                               CRect(0, 0, 20, 20), CWnd::FromHandle(parent), 77));
    EXPECT_FALSE(picture.IsWindowEnabled());
    picture.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(picture.IsWindowEnabled());
    EXPECT_EQ(picture.GetBitmap(), nullptr) << "bitmap 135 is not among the resources";
    DestroyWindow(parent);
}

}  // namespace
