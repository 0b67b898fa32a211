// The General page inside the running options dialog: reading and saving
// navigate.ini, keystroke range checks with their balloon tips, the checks
// before saving and the Invisible warning. A scripted user acts on the
// virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "balloon_msg.h"
#include "general_option_dlg.h"
#include "pagelark_settings_dlg.h"
#include "settings_test_util.h"
#include "testkit/scripted_user.h"

namespace {

using namespace settings_test;
using pagelark::testkit::ScriptedUser;
using pagelark::testkit::VirtualClock;

// The exact bytes of a freshly written navigate.ini: CRLF line ends, and the keys in the order
// VISIBLE, MAXPAGES, HOLDTIME. Whole-file comparisons against it therefore check the key order and
// the line ends as well as the values.
constexpr char kDefaults[] = "[SETTINGS]\r\nVISIBLE=1\r\nMAXPAGES=100\r\nHOLDTIME=0\r\n";

INT_PTR RunOptions() { return RunOptionsDialog(); }

// Builds the expected file text in the same key order and with the same CRLF ends as kDefaults.
// For example, NavigateIni(0, 100, 0) gives VISIBLE=0, MAXPAGES=100 and HOLDTIME=0.
std::string NavigateIni(int visible, int maxPages, int holdTime) {
    return "[SETTINGS]\r\nVISIBLE=" + std::to_string(visible) +
           "\r\nMAXPAGES=" + std::to_string(maxPages) + "\r\nHOLDTIME=" + std::to_string(holdTime) +
           "\r\n";
}

// With no navigate.ini the page shows 100, 0 and Visible. OK with no edits still writes all three
// keys to a new file.
TEST(GeneralPage, NoFileShowsDefaultsAndOkWritesThemExactly) {
    VirtualClock clock;
    IsolatedSettings folder;
    std::string shownMax, shownWait;
    // Each flag starts at the opposite of its expected value, so the test fails if the scripted
    // action never ran.
    bool visibleChecked = false, applyEnabled = true;
    ScriptedUser user;
    // The actions are only scheduled here. They run on the virtual clock inside the dialog's loop,
    // once RunOptions starts below.
    user.At(100).Do([&] {
        shownMax = Text(Control(1005));
        shownWait = Text(Control(1006));
        visibleChecked = SendMessageA(Control(1007), BM_GETCHECK, 0, 0) == BST_CHECKED;
        applyEnabled = ApplyEnabled();
    });
    user.At(200).Click(IDOK);
    EXPECT_EQ(RunOptions(), IDOK);
    EXPECT_EQ(shownMax, "100");
    EXPECT_EQ(shownWait, "0");
    EXPECT_TRUE(visibleChecked);
    EXPECT_FALSE(applyEnabled) << "the pages' first texts never enable Apply";
    EXPECT_EQ(folder.Read("navigate.ini"), kDefaults);
}

// A MAXPAGES of 0 or 250 falls outside 1 to 100 and shows 100 instead. A HOLDTIME of 5000 is shown
// as read, so only the save check catches it. VISIBLE values 0 and 2 both check Invisible, and a
// missing HOLDTIME shows 0.
TEST(GeneralPage, ValuesReadFromTheFile) {
    struct Case {
        const char* file;
        const char* max;
        const char* wait;
        bool invisible;
    };
    const Case cases[] = {
        {"[SETTINGS]\r\nVISIBLE=2\r\nMAXPAGES=0\r\nHOLDTIME=7\r\n", "100", "7", true},
        {"[SETTINGS]\r\nVISIBLE=1\r\nMAXPAGES=250\r\nHOLDTIME=5000\r\n", "100", "5000", false},
        {"[SETTINGS]\r\nVISIBLE=0\r\nMAXPAGES=42\r\n", "42", "0", true},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh clock and folder, so no file or dialog state carries over into
        // the next case.
        VirtualClock clock;
        IsolatedSettings folder;
        folder.Write("navigate.ini", c.file);
        std::string max, wait;
        bool invisible = false;
        ScriptedUser user;
        user.At(100).Do([&] {
            max = Text(Control(1005));
            wait = Text(Control(1006));
            invisible = SendMessageA(Control(1008), BM_GETCHECK, 0, 0) == BST_CHECKED;
        });
        // Nothing was edited, so Cancel closes the dialog without asking.
        user.At(200).Click(IDCANCEL);
        EXPECT_EQ(RunOptions(), IDCANCEL) << c.file;
        EXPECT_EQ(max, c.max) << c.file;
        EXPECT_EQ(wait, c.wait) << c.file;
        EXPECT_EQ(invisible, c.invisible) << c.file;
    }
}

TEST(GeneralPage, RefusedKeystrokeIsUndoneWithABalloonForFiveSeconds) {
    VirtualClock clock;
    IsolatedSettings folder;
    std::string afterRefusal, balloonText;
    bool balloonShown = false, balloonShownLater = true, applyAfterRefusal = true;
    bool applyAfterGood = false;
    ScriptedUser user;
    // "100" with the caret at the start: a 5 makes 5100, which is refused.
    user.At(100).Do([] { TypeChars(Control(1005), "5"); });
    user.At(200).Do([&] {
        afterRefusal = Text(Control(1005));
        // The balloon counts as shown only if the object exists, has a window, and that window is
        // visible.
        balloonShown = g_pBalloon && g_pBalloon->m_hWnd && IsWindowVisible(g_pBalloon->m_hWnd);
        balloonText = g_pBalloon ? std::string(g_pBalloon->m_strText) : "";
        applyAfterRefusal = ApplyEnabled();
    });
    // At 5300 more than 5 s have passed since the refusal at 100, so the balloon should have
    // hidden itself.
    user.At(5300).Do(
        [&] { balloonShownLater = g_pBalloon && IsWindowVisible(g_pBalloon->m_hWnd); });
    // Selecting all first makes the typed 7 replace "100" rather than join it. "7" lies in range,
    // so it is taken and enables Apply.
    user.At(5400).Do([] {
        SelectAll(Control(1005));
        TypeChars(Control(1005), "7");
    });
    user.At(5500).Do([&] { applyAfterGood = ApplyEnabled(); });
    // OK then saves the accepted 7, as the final file check shows.
    user.At(5600).Click(IDOK);
    EXPECT_EQ(RunOptions(), IDOK);
    EXPECT_EQ(afterRefusal, "100");
    EXPECT_TRUE(balloonShown);
    EXPECT_EQ(balloonText, " Please enter value from \r\n 1 to 100 !!");
    EXPECT_FALSE(applyAfterRefusal) << "a refused keystroke is no change";
    EXPECT_FALSE(balloonShownLater) << "the balloon hides itself after 5 s";
    EXPECT_TRUE(applyAfterGood);
    EXPECT_EQ(folder.Read("navigate.ini"), NavigateIni(1, 7, 0));
}

// Maximum Pages takes 1 to 100 and Wait Time takes 0 to 1000, as the messages in the other tests
// state. A typed 0 therefore passes only for Wait Time.
TEST(GeneralPage, ZeroIsRefusedForMaximumPagesButTakenForWaitTime) {
    VirtualClock clock;
    IsolatedSettings folder;
    std::string max, wait;
    ScriptedUser user;
    user.At(100).Do([] {
        SelectAll(Control(1005));
        TypeChars(Control(1005), "0");
        SelectAll(Control(1006));
        TypeChars(Control(1006), "0");
    });
    user.At(300).Do([&] {
        max = Text(Control(1005));
        wait = Text(Control(1006));
    });
    // The 0 typed into Wait Time counts as a change even though the text is the same, so Cancel
    // brings the unsaved-changes question.
    user.At(400).Click(IDCANCEL);
    user.At(500).Click(IDOK);  // the typed 0 is a change: quit all the same
    // Only the texts read at 300 matter here, so the return value goes unchecked.
    RunOptions();
    EXPECT_EQ(max, "100");
    EXPECT_EQ(wait, "0");
}

// Values read from the file are not clamped until save. A MAXPAGES of -5 and a HOLDTIME of 1500
// each make OK show a warning box, and the dialog stays open.
TEST(GeneralPage, SaveRefusesOutOfRangeValuesFromTheFile) {
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"[SETTINGS]\r\nVISIBLE=1\r\nMAXPAGES=-5\r\nHOLDTIME=0\r\n",
         "Please enter a value between 1 and 100 for Maximum Pages"},
        {"[SETTINGS]\r\nVISIBLE=1\r\nMAXPAGES=10\r\nHOLDTIME=1500\r\n",
         "Please enter a value between 0 and 1000 for Wait Time"},
    };
    for (const Case& c : cases) {
        VirtualClock clock;
        IsolatedSettings folder;
        folder.Write("navigate.ini", c.file);
        ScriptedUser user;
        user.At(100).Click(IDOK);      // the refusal's box
        user.At(200).Click(IDOK);      // answered
        user.At(300).Click(IDCANCEL);  // nothing changed: closes at once
        // The refused save wrote nothing, so the later Cancel finds no change and the dialog
        // returns IDCANCEL.
        EXPECT_EQ(RunOptions(), IDCANCEL) << c.file;
        // The boxes are recorded in the order shown. The first one is the refusal.
        const auto boxes = pagelark::ui::RecordedMessageBoxes();
        ASSERT_FALSE(boxes.empty()) << c.file;
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].caption, "Vantoria Pagelark - Warning!");
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONWARNING));
        EXPECT_EQ(folder.Read("navigate.ini"), c.file) << "unchanged";
    }
}

TEST(GeneralPage, InvisibleWarningOncePerSwitch) {
    VirtualClock clock;
    IsolatedSettings folder;
    std::string afterCancel;
    ScriptedUser user;
    // PostMessageA queues the click, so the dialog's own loop handles it as a user click on
    // Invisible.
    user.At(100).Do([] { PostMessageA(Control(1008), BM_CLICK, 0, 0); });
    user.At(200).Click(IDOK);
    user.At(300).Click(IDCANCEL);  // the warning: Cancel stops the save
    // Read after the warning was cancelled. An empty result means no file was written.
    user.At(400).Do([&] { afterCancel = folder.Read("navigate.ini"); });
    user.At(500).Click(IDOK);  // no warning the second time
    EXPECT_EQ(RunOptions(), IDOK);
    EXPECT_EQ(afterCancel, "");
    EXPECT_EQ(folder.Read("navigate.ini"), NavigateIni(0, 100, 0));
    const auto texts = BoxTexts();
    // The second OK gives no warning, so exactly one box was shown.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0],
              "It is recommended to use Visible mode always.\r\nIf you encounter any problem in "
              "Invisible mode, switch back to Visible mode");
}

// Switching to Invisible and back ends in Visible, so the save shows no warning and writes the
// same text as the defaults.
TEST(GeneralPage, SwitchingThereAndBackWritesVisibleWithoutWarning) {
    VirtualClock clock;
    IsolatedSettings folder;
    ScriptedUser user;
    user.At(100).Do([] { PostMessageA(Control(1008), BM_CLICK, 0, 0); });
    user.At(200).Do([] { PostMessageA(Control(1007), BM_CLICK, 0, 0); });
    user.At(300).Click(IDOK);
    EXPECT_EQ(RunOptions(), IDOK);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(folder.Read("navigate.ini"), kDefaults);
}

TEST(GeneralPage, ArrowsOnARadioSwitchTheModeAndEnterWalksOn) {
    VirtualClock clock;
    IsolatedSettings folder;
    bool invisible = false;
    int focusAfterEnter = 0, focusAfterSecondEnter = 0;
    ScriptedUser user;
    user.At(100).Do([] { FocusControl(Control(1007)); });
    // Down on the focused Visible radio moves the check to Invisible.
    user.At(150).Do([] { Key(VK_DOWN); });
    user.At(200).Do([&] {
        invisible = SendMessageA(Control(1008), BM_GETCHECK, 0, 0) == BST_CHECKED &&
                    SendMessageA(Control(1007), BM_GETCHECK, 0, 0) != BST_CHECKED;
    });
    user.At(250).Do([] { Key(VK_RETURN); });
    user.At(300).Do([&] { focusAfterEnter = GetDlgCtrlID(pagelark::win::InputTarget()); });
    user.At(350).Do([] { Key(VK_RETURN); });
    user.At(400).Do([&] { focusAfterSecondEnter = GetDlgCtrlID(pagelark::win::InputTarget()); });
    user.At(450).Do([] { Key(VK_RETURN); });
    user.At(500).Click(IDCANCEL);  // modified: the question
    user.At(600).Click(IDOK);      // quit
    // The mode change makes Cancel ask the question, and quitting returns IDCANCEL without writing
    // navigate.ini.
    EXPECT_EQ(RunOptions(), IDCANCEL);
    EXPECT_TRUE(invisible);
    EXPECT_EQ(focusAfterEnter, 1005) << "Enter on a radio goes to Maximum Pages";
    EXPECT_EQ(focusAfterSecondEnter, 1006) << "then to Wait Time";
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"The changes are not saved.\r\n Do you want to quit?"});
    EXPECT_EQ(folder.Read("navigate.ini"), "");
}

// Blanks and commas at either end are ignored, while a blank inside, letters, a minus sign, or an
// empty or blank-only text each fail. Leading zeros pass. HasNoAlnum is true when the text holds
// no letter or digit.
TEST(GeneralPage, IsNumberTextIgnoresBlanksAndCommasAtTheEnds) {
    struct Case {
        const char* text;
        bool number;
    };
    const Case cases[] = {{"42", true},   {" ,42, ", true}, {"4 2", false}, {"", false},
                          {" , ", false}, {"42a", false},   {"-5", false},  {"007", true}};
    for (const Case& c : cases)
        EXPECT_EQ(GeneralOptionDlg::IsNumberText(c.text), c.number) << "'" << c.text << "'";
    EXPECT_TRUE(GeneralOptionDlg::HasNoAlnum(" ,;"));
    EXPECT_FALSE(GeneralOptionDlg::HasNoAlnum(" a"));
}

}  // namespace
