// Message boxes: the safe answer with nobody to answer, the scripted
// user's answer, Escape's meaning per kind of box, and the record of
// every box.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "testkit/scripted_user.h"
#include "testkit/testkit.h"
#include "ui/front_end.h"
#include "win32/windows.h"

namespace {

using pagelark::testkit::ScriptedUser;
using pagelark::testkit::VirtualClock;
using pagelark::ui::RecordedMessageBoxes;

struct EnvOff {
    EnvOff() { setenv("PAGELARK_UI", "none", 1); }
};
const EnvOff kNoTerminal;  // the tests never talk to a terminal

TEST(MessageBoxes, NobodyToAnswerGivesTheSafeAnswer) {
    struct Case {
        UINT type;
        int answer;
    } cases[] = {{MB_OK, IDOK},
                 {MB_OKCANCEL, IDCANCEL},
                 {MB_YESNO, IDNO},
                 {MB_YESNOCANCEL, IDCANCEL},
                 {MB_RETRYCANCEL, IDCANCEL},
                 {MB_ABORTRETRYIGNORE, IDABORT}};
    pagelark::ui::ClearRecordedMessageBoxes();
    for (const Case& c : cases) {
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type | MB_ICONWARNING), c.answer)
            << "type " << c.type;
    }
    auto boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(boxes[1].text, "text");
    EXPECT_EQ(boxes[1].caption, "caption");
    EXPECT_EQ(boxes[1].answer, IDCANCEL);
    EXPECT_EQ(boxes[1].answeredBy, pagelark::ui::Answerer::Nobody);
    EXPECT_EQ(FindWindowA(nullptr, "caption"), nullptr) << "nothing was shown";
}

TEST(MessageBoxes, TheScriptedUserAnswers) {
    VirtualClock clock;
    pagelark::ui::ClearRecordedMessageBoxes();
    ScriptedUser user;
    user.At(1000).ExpectTitle("Vantoria Pagelark - Warning!").Click(IDOK);
    user.At(2000).Key(VK_RETURN);  // the default button: the second one here
    user.At(3000).Key(VK_ESCAPE);
    user.At(4000).Key(VK_ESCAPE);  // OK alone: Escape is OK
    EXPECT_EQ(MessageBoxA(nullptr, "The changes are not saved.\r\n Do you want to quit?",
                          "Vantoria Pagelark - Warning!", MB_OKCANCEL | MB_ICONWARNING),
              IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "q", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "q", "c", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "note", "c", MB_OK), IDOK);
    auto boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].answeredBy, pagelark::ui::Answerer::Script);
    EXPECT_EQ(boxes[0].text, "The changes are not saved.\r\n Do you want to quit?");
    EXPECT_EQ(GetTickCount64(), 4000u);
}

TEST(MessageBoxes, AScriptThatRunsOutFailsInsteadOfHanging) {
    VirtualClock clock;
    int answer = 0;
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            ScriptedUser user;
            user.GiveUpAfter(5000);
            answer = MessageBoxA(nullptr, "Anyone?", "Question", MB_YESNOCANCEL);
        },
        "the script ran out");
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(GetTickCount64(), 5000u);
}

TEST(MessageBoxes, OwnerIsDisabledWhileTheBoxIsUp) {
    VirtualClock clock;
    HWND owner = CreateWindowExA(0, "Static", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    BOOL enabledDuring = TRUE;
    ScriptedUser user;
    user.At(10).Do([&] { enabledDuring = IsWindowEnabled(owner); }).At(20).Click(IDOK);
    EXPECT_EQ(MessageBoxA(owner, "x", "y", MB_OK), IDOK);
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

}  // namespace
