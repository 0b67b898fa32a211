// Painting without a screen: UpdateWindow sends WM_PAINT only to a visible
// window with something to paint, and what a plain top-level window drew is
// shown to the person (here: printed, as no terminal is attached); a child
// window's text is only recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/front_end.h"
#include "win32/paint.h"
#include "win32/windows.h"

namespace {

std::vector<std::string> g_printed;
int g_paints = 0;

void Capture(const std::string& output) { g_printed.push_back(output); }

LRESULT CALLBACK NoticeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        ++g_paints;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        DrawTextA(dc, "Navigation \x01started", -1, &client, DT_CENTER | DT_SINGLELINE);
        EndPaint(hwnd, &paint);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

struct PaintPresent : ::testing::Test {
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = NoticeProc;
        wc.lpszClassName = "PlPaintNotice";
        RegisterClassA(&wc);
        g_printed.clear();
        g_paints = 0;
        pagelark::ui::SetPresentedTextWriter(Capture);
    }
    void TearDown() override { pagelark::ui::SetPresentedTextWriter(nullptr); }
};

TEST_F(PaintPresent, TopLevelWindowIsPaintedOnceUntilInvalidatedAndPrinted) {
    HWND hwnd = CreateWindowExA(0, "PlPaintNotice", "Pagelark", WS_OVERLAPPEDWINDOW, 0, 0, 200, 60,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_EQ(g_paints, 0) << "a hidden window does not paint";
    ShowWindow(hwnd, SW_SHOW);
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_EQ(g_paints, 1);
    ASSERT_EQ(g_printed.size(), 1u);
    EXPECT_EQ(g_printed[0], "Pagelark: Navigation  started\n")
        << "control bytes never reach the terminal";
    UpdateWindow(hwnd);
    EXPECT_EQ(g_paints, 1) << "nothing left to paint";
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    EXPECT_EQ(g_paints, 2);
    EXPECT_EQ(g_printed.size(), 2u);
    DestroyWindow(hwnd);
    EXPECT_FALSE(UpdateWindow(hwnd));
}

TEST_F(PaintPresent, ChildWindowTextIsOnlyRecorded) {
    HWND parent = CreateWindowExA(0, "PlPaintNotice", "Parent", WS_POPUP, 0, 0, 200, 60, nullptr,
                                  nullptr, nullptr, nullptr);
    HWND child = CreateWindowExA(0, "PlPaintNotice", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20,
                                 parent, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    const int paintsBefore = g_paints;
    UpdateWindow(child);
    EXPECT_EQ(g_paints, paintsBefore) << "the child of a hidden window is not visible";
    ShowWindow(parent, SW_SHOW);
    UpdateWindow(parent);
    pagelark::paint::ClearDrawnTexts();
    g_printed.clear();
    UpdateWindow(child);
    EXPECT_EQ(g_paints, paintsBefore + 2);
    EXPECT_TRUE(g_printed.empty());
    ASSERT_EQ(pagelark::paint::DrawnTexts().size(), 1u);
    EXPECT_EQ(pagelark::paint::DrawnTexts()[0].hwnd, child);
    DestroyWindow(parent);
}

}  // namespace
