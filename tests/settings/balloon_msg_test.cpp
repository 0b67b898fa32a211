// The balloon tip window: its place from the worked example, the shape and
// text layout, hiding by timer and by click, dropped requests while shown,
// a failed region and destruction.
#include "balloon_msg.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testkit/testkit.h"
#include "ui/front_end.h"
#include "win32/window_internal.h"

namespace {

using pagelark::testkit::VirtualClock;

// The font every balloon here is created with: all fields zeroed, then a 16-unit height and the
// Arial face name.
LOGFONT Font() {
    LOGFONT f;
    std::memset(&f, 0, sizeof f);
    f.lfHeight = 16;
    std::strcpy(f.lfFaceName, "Arial");
    return f;
}

// Lets the window manager deliver the timers due within ms of virtual time.
void Pump(DWORD ms) {
    // Messages are drained and the loop sleeps in 50 ms steps until ms have passed; the drain
    // after the loop delivers a timer that came due during the final step.
    const ULONGLONG end = GetTickCount64() + ms;
    MSG msg;
    while (GetTickCount64() < end) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(50);
    }
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

TEST(BalloonMsg, WorkedExamplePlaceAndShape) {
    VirtualClock clock;
    // CreateBalloon records the object in g_pBalloon; the window itself is only made by the first
    // ShowBalloon.
    CBalloonMsg* balloon = CreateBalloon("", Font(), 1);
    ASSERT_EQ(g_pBalloon, balloon);
    EXPECT_EQ(balloon->m_hWnd, nullptr) << "no window before the first show";
    // With x 500, y 300, width 200 and height 100 the body lands at left 390 (110 left of x) and
    // top 200 (y minus the height), so right is 390 + 200 = 590 and bottom is 200 + 100 = 300.
    balloon->ShowBalloon(500, 300, 200, 100, " Please enter value from \r\n 1 to 100 !!", 5, 0);
    EXPECT_EQ(balloon->m_nLeft, 390);
    EXPECT_EQ(balloon->m_nTop, 200);
    EXPECT_EQ(balloon->m_nRight, 590);
    EXPECT_EQ(balloon->m_nBottom, 300);
    ASSERT_TRUE(balloon->m_hWnd);
    EXPECT_TRUE(IsWindowVisible(balloon->m_hWnd));
    RECT r{};
    GetWindowRect(balloon->m_hWnd, &r);
    EXPECT_EQ(r.left, 390);
    // The window's top is m_nTop pushed down by one caption height and two frame heights from the
    // running system's metrics, even though the style has no caption.
    EXPECT_EQ(r.top, 200 + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME));
    EXPECT_EQ(r.right - r.left, 590) << "the size passed is the right coordinate itself";
    EXPECT_EQ(r.bottom - r.top, 300);
    EXPECT_TRUE(GetWindowLongA(balloon->m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_FALSE(GetWindowLongA(balloon->m_hWnd, GWL_STYLE) & WS_CAPTION);
    EXPECT_NE(GetWindow(balloon->m_hWnd, GW_OWNER), nullptr) << "owned: no task-bar button";
    pagelark::afx::RegionData region;
    ASSERT_TRUE(GetWindowRegionData(balloon->m_hWnd, &region));
    // Body above (rounded), tail below pointing down at 0.65 of the width.
    const int W = 200, H = 100;  // the client size at creation
    // (100, 33) is inside the body and (138, 90) is inside the tail near its tip, while (5, 95),
    // beside the tail in the bottom strip, lies outside.
    EXPECT_TRUE(region.Contains(POINT{W / 2, H / 3}));
    EXPECT_TRUE(region.Contains(POINT{static_cast<int>(0.7 * W) - 2, H - 10}));
    EXPECT_FALSE(region.Contains(POINT{5, H - 5}));
    EXPECT_FALSE(region.Contains(POINT{0, 0})) << "a rounded corner";
    SendMessageA(balloon->m_hWnd, WM_PAINT, 0, 0);
    // The text holds \r\n, so it is drawn with word breaks; a one-line text such as "first" gets
    // DT_SINGLELINE instead.
    EXPECT_EQ(balloon->m_nLastDrawFormat, static_cast<UINT>(DT_CENTER | DT_VCENTER | DT_WORDBREAK));
    balloon->DestroyBalloon();
    EXPECT_EQ(g_pBalloon, nullptr);
}

TEST(BalloonMsg, HidesAfterItsSecondsOrAClickAndDropsRequestsWhileShown) {
    VirtualClock clock;
    CBalloonMsg* balloon = CreateBalloon("", Font(), 1);
    balloon->ShowBalloon(500, 300, 200, 100, "first", 5, 0);
    // A show while one is on screen is ignored, so the text stays that of the first.
    balloon->ShowBalloon(100, 100, 200, 100, "second", 5, 0);
    EXPECT_STREQ(balloon->m_strText, "first") << "dropped while shown";
    SendMessageA(balloon->m_hWnd, WM_PAINT, 0, 0);
    EXPECT_EQ(balloon->m_nLastDrawFormat,
              static_cast<UINT>(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
    // The 5 passed to ShowBalloon is seconds: at 4.9 s the balloon is still up, and by 5.1 s its
    // timer has hidden it.
    Pump(4900);
    EXPECT_TRUE(IsWindowVisible(balloon->m_hWnd));
    Pump(200);
    EXPECT_FALSE(IsWindowVisible(balloon->m_hWnd)) << "hidden after 5 s";
    // Once hidden, the balloon takes a new request again.
    balloon->ShowBalloon(100, 100, 200, 100, "second", 5, 0);
    EXPECT_STREQ(balloon->m_strText, "second");
    EXPECT_TRUE(IsWindowVisible(balloon->m_hWnd));
    // A right-button press hides it at once and clears m_bShowing, the flag that makes ShowBalloon
    // drop requests.
    SendMessageA(balloon->m_hWnd, WM_RBUTTONDOWN, 0, 0);
    EXPECT_FALSE(IsWindowVisible(balloon->m_hWnd));
    EXPECT_EQ(balloon->m_bShowing, 0);
    balloon->DestroyBalloon();
}

TEST(BalloonMsg, FailedRegionStopsCreationOnceAndDropsLaterRequests) {
    VirtualClock clock;
    pagelark::ui::ClearRecordedMessageBoxes();
    CBalloonMsg* balloon = CreateBalloon("", Font(), 0);
    // Only the next region combine fails: ShowBalloon reports it in one message box and makes no
    // window, yet leaves m_bShowing at 1.
    pagelark::afx::FailNextRegionCombine();
    balloon->ShowBalloon(500, 300, 200, 100, "text", 5, 1);
    const auto boxes = pagelark::ui::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "ERROR in Combining Region");
    EXPECT_EQ(balloon->m_hWnd, nullptr);
    EXPECT_EQ(balloon->m_bShowing, 1);
    // With m_bShowing stuck at 1, this request is dropped as well.
    balloon->ShowBalloon(10, 10, 200, 100, "later", 5, 1);
    EXPECT_STREQ(balloon->m_strText, "text");
    // Without a window there is nothing to destroy; the object is still ours.
    balloon->DestroyBalloon();
    EXPECT_EQ(g_pBalloon, balloon);
    // The global is cleared before the delete so that no later test sees a pointer to freed
    // memory.
    g_pBalloon = nullptr;
    delete balloon;
}

}  // namespace
