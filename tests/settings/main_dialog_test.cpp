// The options dialog as a whole: OK, Apply and Cancel with and without
// unsaved changes on either page, Ctrl+Tab and the tab control's keys, a
// tab change refused while an edit was left empty, a failed write, and
// the help page's opener. A scripted user acts on the virtual clock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "help_opener.h"
#include "settings_test_util.h"
#include "testkit/scripted_user.h"

namespace {

using namespace settings_test;
using pagelark::testkit::ScriptedUser;
using pagelark::testkit::VirtualClock;

const std::string kP(1, static_cast<char>(0xB6));
constexpr char kQuit[] = "The changes are not saved.\r\n Do you want to quit?";

std::string NavigateIni(int visible, int maxPages, int holdTime) {
    return "[SETTINGS]\r\nVISIBLE=" + std::to_string(visible) +
           "\r\nMAXPAGES=" + std::to_string(maxPages) + "\r\nHOLDTIME=" + std::to_string(holdTime) +
           "\r\n";
}

void SetMaxPages(ScriptedUser& user, DWORD at, const std::string& text) {
    user.At(at).Do([text] {
        SelectAll(Control(1005));
        TypeChars(Control(1005), text);
    });
}

TEST(OptionsDialog, CancelWithoutChangesClosesAtOnce) {
    VirtualClock clock;
    IsolatedSettings folder;
    ScriptedUser user;
    user.At(100).Click(IDCANCEL);
    EXPECT_EQ(RunOptionsDialog(), IDCANCEL);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(folder.Read("navigate.ini"), "");
    EXPECT_EQ(folder.Read("customnavigate.ini"), "");
}

TEST(OptionsDialog, CancelWithChangesAsksAndKeepsTheDialogOnCancel) {
    VirtualClock clock;
    IsolatedSettings folder;
    ScriptedUser user;
    SetMaxPages(user, 100, "50");
    user.At(200).Click(IDCANCEL);
    user.At(300).Click(IDCANCEL);  // keep the dialog
    user.At(400).Click(IDCANCEL);
    user.At(500).Click(IDOK);  // quit
    EXPECT_EQ(RunOptionsDialog(), IDCANCEL);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kQuit, kQuit}));
    EXPECT_EQ(folder.Read("navigate.ini"), "");
}

TEST(OptionsDialog, CancelAsksFirstAboutTheCustomizePage) {
    VirtualClock clock;
    IsolatedSettings folder;
    folder.Write("customnavigate.ini", "alpha.example = a" + kP + "anchor\r\r\n");
    ScriptedUser user;
    SetMaxPages(user, 100, "50");
    user.At(200).Do([] { PostMessageA(Control(1000), TCM_SETCURFOCUS, 1, 0); });
    user.At(300).Do([] { ToolbarButton(32783); });  // the only row goes
    user.At(400).Click(IDCANCEL);
    user.At(500).Click(IDCANCEL);  // first question: keep the dialog
    user.At(600).Click(IDCANCEL);
    user.At(700).Click(IDOK);  // Customize: quit
    user.At(800).Click(IDOK);  // General: quit
    EXPECT_EQ(RunOptionsDialog(), IDCANCEL);
    EXPECT_EQ(BoxTexts().size(), 3u);
    EXPECT_EQ(folder.Read("customnavigate.ini"), "alpha.example = a" + kP + "anchor\r\r\n");
}

TEST(OptionsDialog, ApplySavesBothPagesAndDisablesItself) {
    VirtualClock clock;
    IsolatedSettings folder;
    bool enabledBefore = false, enabledAfter = true;
    std::string navigateAfterApply;
    int focusAfterApply = 0;
    ScriptedUser user;
    SetMaxPages(user, 100, "25");
    user.At(200).Do([&] { enabledBefore = ApplyEnabled(); });
    user.At(300).Click(1017);
    user.At(400).Do([&] {
        enabledAfter = ApplyEnabled();
        navigateAfterApply = folder.Read("navigate.ini");
        focusAfterApply = GetDlgCtrlID(pagelark::win::InputTarget());
    });
    user.At(500).Click(IDCANCEL);  // saved: no question
    EXPECT_EQ(RunOptionsDialog(), IDCANCEL);
    EXPECT_TRUE(enabledBefore);
    EXPECT_FALSE(enabledAfter);
    EXPECT_EQ(focusAfterApply, IDOK);
    EXPECT_EQ(navigateAfterApply, NavigateIni(1, 25, 0));
    EXPECT_TRUE(BoxTexts().empty());
}

TEST(OptionsDialog, ApplyRefusedByTheGeneralPageKeepsItsChangesUnsaved) {
    VirtualClock clock;
    IsolatedSettings folder;
    const std::string file = NavigateIni(1, 10, 1500);
    folder.Write("navigate.ini", file);
    ScriptedUser user;
    user.At(100).Do([] { PostMessageA(Control(1008), BM_CLICK, 0, 0); });  // a change
    user.At(200).Click(1017);
    user.At(300).Click(IDOK);  // the Wait Time message
    user.At(400).Click(IDCANCEL);
    user.At(500).Click(IDOK);  // the question still comes: quit
    EXPECT_EQ(RunOptionsDialog(), IDCANCEL);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              "Please enter a value between 0 and 1000 for Wait Time", kQuit}));
    EXPECT_EQ(folder.Read("navigate.ini"), file);
}

TEST(OptionsDialog, OkWritesTheListEvenWhenTheGeneralPageRefuses) {
    VirtualClock clock;
    IsolatedSettings folder;
    folder.Write("navigate.ini", NavigateIni(1, 10, 1500));
    folder.Write("customnavigate.ini", "Alpha.Example = a" + kP + "anchor\r\r\n");
    ScriptedUser user;
    user.At(100).Click(IDOK);
    user.At(200).Click(IDOK);  // the Wait Time message; the dialog stays
    user.At(300).Do([] {
        SelectAll(Control(1006));
        TypeChars(Control(1006), "15");
    });
    user.At(400).Click(IDOK);
    EXPECT_EQ(RunOptionsDialog(), IDOK);
    EXPECT_EQ(folder.Read("customnavigate.ini"), "alpha.example = a" + kP + "anchor\r\r\n");
    EXPECT_EQ(folder.Read("navigate.ini"), NavigateIni(1, 10, 15));
}

TEST(OptionsDialog, CtrlTabSwitchesThePagesBothWays) {
    VirtualClock clock;
    IsolatedSettings folder;
    std::vector<int> tabs;
    std::vector<bool> customizeShown;
    auto look = [&] {
        tabs.push_back(SelectedTab());
        customizeShown.push_back(IsWindowVisible(GetParent(Control(1009))) != FALSE);
    };
    ScriptedUser user;
    user.At(100).Do([] { FocusControl(Control(IDOK)); });
    user.At(150).Do([] { CtrlKey(VK_TAB); });  // from a button of the main dialog
    user.At(200).Do(look);
    user.At(250).Do([] { CtrlKey(VK_TAB); });  // from the Customize page's list
    user.At(300).Do(look);
    user.At(350).Do([] { FocusControl(Control(1005)); });
    user.At(400).Do([] { CtrlKey(VK_TAB); });  // from the General page's edit
    user.At(450).Do(look);
    user.At(500).Click(IDCANCEL);
    RunOptionsDialog();
    EXPECT_EQ(tabs, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(customizeShown, (std::vector<bool>{true, false, true}));
}

TEST(OptionsDialog, TabChangeIsUndoneWhileAnEditWasLeftEmpty) {
    VirtualClock clock;
    IsolatedSettings folder;
    int tabAfterClick = -1, tabAfterRefill = -1;
    std::string restored;
    ScriptedUser user;
    user.At(100).Do([] {
        FocusControl(Control(1005));
        PostMessageA(Control(1005), pagelark::win::kUserTextFor, 0, reinterpret_cast<LPARAM>(""));
    });
    // A click on the second tab: the tab control takes the focus, the empty
    // edit is refused (its last text restored) and the tab change undone.
    user.At(400).Do([] { ClickAt(Control(1000), POINT{150, 8}); });
    user.At(500).Do([&] {
        tabAfterClick = SelectedTab();
        restored = Text(Control(1005));
    });
    // The edit now holds a text again, so the next click switches.
    user.At(700).Do([] { ClickAt(Control(1000), POINT{150, 8}); });
    user.At(800).Do([&] { tabAfterRefill = SelectedTab(); });
    user.At(900).Click(IDCANCEL);
    user.At(1000).Click(IDOK);
    RunOptionsDialog();
    EXPECT_EQ(restored, "100") << "the last text comes back";
    EXPECT_EQ(tabAfterClick, 0);
    EXPECT_EQ(tabAfterRefill, 1);
}

TEST(OptionsDialog, FailedWriteIsReportedAndKeepsTheDialogOpen) {
    VirtualClock clock;
    IsolatedSettings folder;
    // A folder in place of the file: it cannot be written.
    ASSERT_EQ(mkdir(folder.Path("navigate.ini").c_str(), 0700), 0);
    ScriptedUser user;
    SetMaxPages(user, 100, "30");
    user.At(200).Click(IDOK);
    user.At(300).Click(IDOK);  // the report
    user.At(400).Click(IDCANCEL);
    user.At(500).Click(IDOK);  // unsaved: the question
    EXPECT_EQ(RunOptionsDialog(), IDCANCEL);
    const auto texts = BoxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("could not be saved in navigate.ini"), std::string::npos);
    EXPECT_EQ(texts[1], kQuit);
}

// A pipe or a device at navigate.ini is never written: the box says it is
// not a regular file, not the system's "Invalid argument", and the page
// stays open; nothing else is said on standard error than its read.
TEST(OptionsDialog, ASaveOfAPipeOrADeviceIsNotARegularFile) {
    for (const char* shape : {"pipe", "device"}) {
        SCOPED_TRACE(shape);
        VirtualClock clock;
        IsolatedSettings folder;
        const std::string ini = folder.Path("navigate.ini");
        ASSERT_EQ(std::string(shape) == "pipe" ? ::mkfifo(ini.c_str(), 0600)
                                               : ::symlink("/dev/null", ini.c_str()),
                  0);
        ScriptedUser user;
        SetMaxPages(user, 100, "30");
        user.At(200).Click(IDOK);
        user.At(300).Click(IDOK);  // the report
        user.At(400).Click(IDCANCEL);
        user.At(500).Click(IDOK);  // unsaved: the question
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunOptionsDialog(), IDCANCEL);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors.find("could not be saved"), std::string::npos) << errors;
        const auto texts = BoxTexts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_NE(texts[0].find("could not be saved in navigate.ini: not a regular file."),
                  std::string::npos)
            << texts[0];
    }
}

// A save of navigate.ini through root's link to another user's file is
// refused: the box names the file at fault, and their file stays theirs,
// with its mode and its text.
TEST(OptionsDialog, ASaveThroughALinkToAnotherUsersFileIsRefusedWithItsReason) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own files for another user";
    VirtualClock clock;
    IsolatedSettings folder;
    pagelark::testkit::TempDir shared;
    ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
    const std::string theirs = shared.Join("navigate.ini");
    const std::string text = "[SETTINGS]\r\nMAXPAGES=7\r\n";
    shared.Write("navigate.ini", text);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
    ASSERT_EQ(::symlink(theirs.c_str(), folder.Path("navigate.ini").c_str()), 0);
    ScriptedUser user;
    SetMaxPages(user, 100, "30");
    user.At(200).Click(IDOK);
    user.At(300).Click(IDOK);  // the report
    user.At(400).Click(IDCANCEL);
    user.At(500).Click(IDOK);  // unsaved: the question
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunOptionsDialog(), IDCANCEL);
    (void)testing::internal::GetCapturedStderr();  // the read as missing
    const auto texts = BoxTexts();
    ASSERT_EQ(texts.size(), 2u);
    char real[PATH_MAX];
    ASSERT_NE(::realpath(theirs.c_str(), real), nullptr);
    EXPECT_NE(texts[0].find("could not be saved in navigate.ini: it leads to " + std::string(real) +
                            ", which belongs to another user."),
              std::string::npos)
        << texts[0];
    struct stat st {};
    ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(shared.Read("navigate.ini"), text);
}

TEST(OptionsDialog, HelpStartsTheOpenerWithTheAddressAsOneArgument) {
    pagelark::testkit::TempDir dir;
    const std::string script = dir.Join("opener.sh");
    const std::string out = dir.Join("args");
    pagelark::testkit::WriteFileBytes(
        script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + "'\n");
    chmod(script.c_str(), 0700);
    setenv("PAGELARK_OPENER", script.c_str(), 1);
    setenv("PAGELARK_HELP_URL", "https://help.example/a b;c", 1);
    EXPECT_EQ(OpenHelpPage(HelpPageAddress()), 1);
    // The opener runs outside the test's clock; wait for its file for real.
    for (int i = 0; i < 200 && pagelark::testkit::ReadFileBytes(out).empty(); ++i) usleep(10000);
    EXPECT_EQ(pagelark::testkit::ReadFileBytes(out), "https://help.example/a b;c\n");
    EXPECT_EQ(OpenHelpPage("--version"), 0) << "an address never passes for an option";
    unsetenv("PAGELARK_OPENER");
    unsetenv("PAGELARK_HELP_URL");
    EXPECT_EQ(HelpPageAddress().Left(8), CString("https://"));
}

}  // namespace

namespace {

TEST(OptionsDialog, FailedRuleListWriteIsReportedAndKeepsTheRows) {
    VirtualClock clock;
    IsolatedSettings folder;
    // A folder in place of the rule file: the new file cannot be renamed over it.
    ASSERT_EQ(mkdir(folder.Path("customnavigate.ini").c_str(), 0700), 0);
    int rowsAfter = -1;
    ScriptedUser user;
    user.At(100).Do([] { PostMessageA(Control(1000), TCM_SETCURFOCUS, 1, 0); });
    user.At(200).Do([] { ToolbarButton(32784); });
    user.At(300).Do([] { TypeChars(Control(4660), "shop.example"); });
    user.At(400).Do([] { Key(VK_RETURN); });
    user.At(500).Click(IDOK);
    user.At(600).Click(IDOK);  // the report; the dialog stays
    user.At(700).Do([&] { rowsAfter = Rows(); });
    user.At(800).Click(IDCANCEL);
    user.At(900).Click(IDOK);  // the rows are still unsaved: quit
    EXPECT_EQ(RunOptionsDialog(), IDCANCEL);
    EXPECT_EQ(rowsAfter, 1);
    const auto texts = BoxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("could not be saved in customnavigate.ini"), std::string::npos);
    EXPECT_EQ(texts[1], kQuit);
    EXPECT_EQ(folder.Read("navigate.ini"), "") << "OK stopped before the General page saved";
}

}  // namespace
