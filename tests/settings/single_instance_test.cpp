// The single-instance check of the options program's start-up: it looks
// for a window with the title the options dialog really has.
#include <gtest/gtest.h>

#include "pagelark_settings_app.h"

namespace {

HWND MakeWindow(const char* title) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "SingleInstanceTestWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "SingleInstanceTestWindow", title, WS_POPUP | WS_VISIBLE, 0, 0, 10,
                           10, nullptr, nullptr, nullptr, nullptr);
}

TEST(SingleInstance, NoRunningDialogLetsTheStartGoOn) {
    HWND other = MakeWindow("Vantoria Pagelark Options");  // not the dialog's title
    CPagelarkSettingsApp* app = static_cast<CPagelarkSettingsApp*>(AfxGetApp());
    EXPECT_EQ(app->ActivateRunningInstance(), 1);
    DestroyWindow(other);
}

TEST(SingleInstanceDeathTest, RunningDialogIsBroughtForwardAndTheNewStartEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            MakeWindow("Pagelark Options");
            static_cast<CPagelarkSettingsApp*>(AfxGetApp())->ActivateRunningInstance();
        },
        testing::ExitedWithCode(1), "");
}

}  // namespace
