// The item-pick dialog: the countdown and its confirmation by itself, a
// pick by the user, Cancel and Escape, one entry, an empty list, two
// dialogs in a row, and Cancel at once with nobody at the screen.
// Everything runs on the virtual clock.
#include "item_pick_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/scripted_user.h"
#include "testkit/testkit.h"
#include "win32/window_internal.h"

namespace {

using pagelark::testkit::NobodyAtTheScreen;
using pagelark::testkit::ScriptedUser;
using pagelark::testkit::VirtualClock;

// Drives the item-pick dialog under the virtual clock. Each test fills a CStringArray, opens a
// fresh dialog through RunPick, and lets a ScriptedUser act at fixed virtual times. It then checks
// three things: DoModal's result, what GetChosen hands back, and how many virtual milliseconds the
// dialog stayed open. The countdown tests read the edit field through the window found by its
// dialog class and caption, and they read the static GetCountdown counter after the dialog closes.
// The tests show that NobodyAtTheScreen without any ScriptedUser brings Cancel at once, while a
// ScriptedUser keeps the normal countdown.
CStringArray Items(const std::vector<const char*>& texts) {
    CStringArray a;
    for (const char* t : texts) a.Add(t);
    return a;
}

// Watches the countdown field from a second participant thread.
struct FieldWatch {
    // Each entry pairs the virtual milliseconds since the dialog opened with the countdown text
    // seen at that moment.
    std::vector<std::pair<ULONGLONG, std::string>> changes;  // (ms after open, text)
};

// Runs a dialog over the items; returns DoModal's result.
struct PickRun {
    INT_PTR result = 0;
    // GetChosen's return value: the tests expect 1 when an entry was taken and 0 after Cancel,
    // after Escape, with an empty list and with no list.
    int chosenResult = 0;
    // Starts as a marker, so a test can tell whether GetChosen wrote to it; the Cancel and
    // nobody-at-the-screen tests expect it to be unchanged.
    CString chosen = "untouched";
    ULONGLONG closedAfterMs = 0;
};

// Builds a dialog with no parent over the given array, which may be null, and blocks in DoModal
// while any ScriptedUser acts. GetChosen is only called once DoModal has returned.
PickRun RunPick(CStringArray* items) {
    PickRun run;
    // The tick count is virtual, so the difference counts only the clock steps the run took, for
    // example 51100 for a countdown left to run out.
    const ULONGLONG start = GetTickCount64();
    CItemPickDlg dialog(nullptr);
    dialog.SetItems(items);
    run.result = dialog.DoModal();
    run.closedAfterMs = GetTickCount64() - start;
    run.chosenResult = dialog.GetChosen(run.chosen);
    return run;
}

// Checks the dialog resource. It has eight controls in creation order, where -1 marks controls
// without an id. The list is a drop-down list, and the countdown edit is read-only and outside the
// tab order.
TEST(ItemPickDialog, TemplateHoldsTheControlsInOrder) {
    pagelark::win::DialogTemplate t;
    ASSERT_TRUE(pagelark::win::FindDialogTemplate(IDD_ITEM_PICK, &t));
    EXPECT_EQ(t.caption, "Pagelark");
    EXPECT_EQ(t.cx, 126);
    EXPECT_EQ(t.cy, 49);
    EXPECT_FALSE(t.style & WS_SYSMENU) << "no close box";
    ASSERT_EQ(t.items.size(), 8u);
    const int ids[] = {IDOK, IDCANCEL, IDC_ITEM_COMBO, -1, IDC_COUNTDOWN_EDIT, -1, -1, -1};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(t.items[i].id, ids[i]) << "item " << i;
    EXPECT_EQ(t.items[6].text, "Item picked to Click");
    // Masking with 3 keeps the combo-box kind bits, which must equal CBS_DROPDOWNLIST exactly.
    EXPECT_EQ(t.items[2].style & 3, static_cast<DWORD>(CBS_DROPDOWNLIST));
    EXPECT_TRUE(t.items[4].style & ES_READONLY);
    EXPECT_FALSE(t.items[4].style & WS_TABSTOP);
}

// After k ticks of 100 ms the counter is 601 - k, and the field shows a new number every ten
// ticks: 60 after tick 1 (counter 600), 59 after tick 11 (590) and 10 after tick 501 (100). At
// tick 511 the counter reaches 90 and the dialog confirms the first entry instead of showing 9.
TEST(ItemPickDialog, CountsDownAndConfirmsTheFirstEntryByItself) {
    VirtualClock clock;
    CStringArray items = Items({"2", "3", "4"});
    std::vector<std::pair<ULONGLONG, std::string>> shown;
    std::vector<int> counters;
    ULONGLONG start = 0;
    // A user who only looks: reads the field at every tick that shows a change.
    ScriptedUser user;
    // Looks fall at 50, 150, and so on, halfway between ticks, so no look races a tick. The last
    // look at 51050 comes just before the close at 51100.
    for (DWORD t = 50; t < 51100; t += 100) {
        user.At(t).Do([&] {
            // "#32770" is the standard dialog window class; the caption is the one the template
            // test checks.
            HWND dlg = FindWindowA("#32770", "Pagelark");
            // Before the dialog exists, and after it is gone, the look records nothing.
            if (!dlg) return;
            char text[64] = "";
            GetWindowTextA(GetDlgItem(dlg, IDC_COUNTDOWN_EDIT), text, sizeof text);
            // Only changes are recorded, so shown holds one entry per distinct text, in order.
            if (shown.empty() || shown.back().second != text)
                shown.emplace_back(GetTickCount64() - start, text);
        });
    }
    // The lambdas capture start by reference, so the times they record are measured from this
    // moment, just before the dialog opens.
    start = GetTickCount64();
    PickRun run = RunPick(&items);
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(run.chosenResult, 1);
    EXPECT_EQ(run.chosen, "2");
    EXPECT_EQ(run.closedAfterMs, 51100u) << "511 ticks of 100 ms";
    // The counter is static and keeps its last value after the dialog has closed.
    EXPECT_EQ(CItemPickDlg::GetCountdown(), 90) << "confirmed at a counter of 90, not 0";
    ASSERT_GE(shown.size(), 3u);
    // The first look at 50 ms comes before the first tick at 100 ms.
    EXPECT_EQ(shown[0].second, "") << "empty before the first tick";
    EXPECT_EQ(shown[1].first, 150u) << "seen at the first look after the first tick";
    EXPECT_EQ(shown[1].second, "60 more Secs");
    EXPECT_EQ(shown[2].second, "59 more Secs");
    EXPECT_EQ(shown[2].first, 1150u);
    EXPECT_EQ(shown.back().second, "10 more Secs") << "never below 10";
    // One empty text plus the 51 numbers from 60 down to 10.
    EXPECT_EQ(shown.size(), 1u + 51u) << "60 down to 10";
}

// The pick at 3000 ms and OK at 4000 ms end the dialog long before the countdown would.
TEST(ItemPickDialog, UserPicksAnEntryAndPressesOk) {
    VirtualClock clock;
    CStringArray items = Items({"A", "B", "C", "D"});
    ScriptedUser user;
    user.At(3000).ExpectTitle("Pagelark").Select(IDC_ITEM_COMBO, 2).At(4000).Click(IDOK);
    PickRun run = RunPick(&items);
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(run.chosenResult, 1);
    EXPECT_EQ(run.chosen, "C");
    EXPECT_EQ(run.closedAfterMs, 4000u);
    // The three steps are the title check, the selection and the click; At only sets when they
    // happen.
    EXPECT_EQ(user.StepsDone(), 3u);
}

// Down moves from the entry selected at the start, which is index 0, to index 1.
TEST(ItemPickDialog, ArrowKeyAndEnterPickTheNextEntry) {
    VirtualClock clock;
    CStringArray items = Items({"11-20", "21-30", "31-40"});
    ScriptedUser user;
    // The list has the focus once the dialog shows; Down moves to the next entry.
    user.At(500).Key(VK_DOWN).At(600).Key(VK_RETURN);
    PickRun run = RunPick(&items);
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(run.chosen, "21-30");
}

// A selection made at 20000 ms neither stops nor restarts the countdown: it still closes at 51100
// ms, but it confirms the chosen "b" instead of the first entry.
TEST(ItemPickDialog, AutomaticConfirmationTakesTheUserSelection) {
    VirtualClock clock;
    CStringArray items = Items({"a", "b", "c"});
    ScriptedUser user;
    user.At(20000).Select(IDC_ITEM_COMBO, 1);
    PickRun run = RunPick(&items);
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(run.chosen, "b");
    EXPECT_EQ(run.closedAfterMs, 51100u);
}

// Both ways out return IDCANCEL at the moment of the action, and GetChosen reports 0.
TEST(ItemPickDialog, CancelAndEscapeChooseNothing) {
    struct Case {
        const char* name;
        bool escape;
    } cases[] = {{"Cancel button", false}, {"Escape key", true}};
    for (const Case& c : cases) {
        VirtualClock clock;
        CStringArray items = Items({"1", "2"});
        ScriptedUser user;
        // At only sets the time; the action chosen below is taken at 1000 ms.
        user.At(1000);
        if (c.escape) {
            user.Key(VK_ESCAPE);
        } else {
            user.Click(IDCANCEL);
        }
        PickRun run = RunPick(&items);
        EXPECT_EQ(run.result, IDCANCEL) << c.name;
        EXPECT_EQ(run.chosenResult, 0) << c.name;
        EXPECT_EQ(run.chosen, "untouched") << c.name << ": GetChosen leaves the string alone";
        EXPECT_EQ(run.closedAfterMs, 1000u) << c.name;
    }
}

// With a single entry it is already selected, so Enter at 100 ms confirms it.
TEST(ItemPickDialog, OneEntryIsPreselected) {
    VirtualClock clock;
    CStringArray items = Items({"next"});
    ScriptedUser user;
    user.At(100).Key(VK_RETURN);
    PickRun run = RunPick(&items);
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(run.chosen, "next");
}

// An empty array and a null pointer behave alike: OK still closes with IDOK, but nothing is
// chosen.
TEST(ItemPickDialog, EmptyListAndNoItemsChooseNothing) {
    for (bool withArray : {true, false}) {
        VirtualClock clock;
        CStringArray items;
        ScriptedUser user;
        user.At(700).Click(IDOK);
        PickRun run = RunPick(withArray ? &items : nullptr);
        EXPECT_EQ(run.result, IDOK) << withArray;
        EXPECT_EQ(run.chosenResult, 0) << withArray;
        EXPECT_EQ(run.closedAfterMs, 700u);
    }
}

// With nobody at the screen, DoModal returns IDCANCEL without a single tick. The counter stays at
// its starting 601, the output string is untouched, and no dialog window is left behind, whether
// or not the list has entries.
TEST(ItemPickDialog, NobodyAtTheScreenGetsCancelAtOnceAndNoGuess) {
    for (bool empty : {false, true}) {
        NobodyAtTheScreen nobody;
        VirtualClock clock;
        CStringArray items = empty ? Items({}) : Items({"1", "2", "3"});
        PickRun run = RunPick(&items);
        EXPECT_EQ(run.result, IDCANCEL) << empty;
        EXPECT_EQ(run.chosenResult, 0) << empty << ": the first entry is never taken for nobody";
        EXPECT_EQ(run.chosen, "untouched") << empty;
        EXPECT_EQ(run.closedAfterMs, 0u) << empty << ": not one tick of the countdown";
        EXPECT_EQ(CItemPickDlg::GetCountdown(), 601) << empty;
        EXPECT_EQ(FindWindowA("#32770", "Pagelark"), nullptr) << empty;
    }
}

// A ScriptedUser makes the dialog run its full countdown even while NobodyAtTheScreen is in force;
// the selection made at 2500 ms is what gets confirmed.
TEST(ItemPickDialog, AScriptedUserCountsAsSomebodyWhateverTheEnvironment) {
    NobodyAtTheScreen nobody;
    VirtualClock clock;
    CStringArray items = Items({"1", "2"});
    ScriptedUser user;
    user.At(2500).ExpectTitle("Pagelark").Select(IDC_ITEM_COMBO, 1);
    PickRun run = RunPick(&items);
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(run.chosen, "2");
    EXPECT_EQ(run.closedAfterMs, 51100u) << "the countdown runs as before";
}

// Cancel at 5050 ms comes after 50 ticks, leaving 551. The second dialog must start again from
// 601, which shows in its full 51100 ms run.
TEST(ItemPickDialog, TwoDialogsInARowEachCountFrom601) {
    VirtualClock clock;
    CStringArray items = Items({"x", "y"});
    {
        ScriptedUser user;
        // Between two ticks, so the count does not hang on which of a tick
        // and the click at the same instant comes first.
        user.At(5050).Click(IDCANCEL);
        PickRun first = RunPick(&items);
        EXPECT_EQ(first.result, IDCANCEL);
        EXPECT_EQ(CItemPickDlg::GetCountdown(), 601 - 50);
    }
    // A user who only looks: the second countdown runs out by itself.
    ScriptedUser watcher;
    PickRun second = RunPick(&items);
    EXPECT_EQ(second.result, IDOK);
    EXPECT_EQ(second.chosen, "x");
    EXPECT_EQ(second.closedAfterMs, 51100u) << "the second countdown starts at 601 again";
    // Neither dialog leaves a window with the Pagelark caption behind.
    EXPECT_FALSE(IsWindow(FindWindowA("#32770", "Pagelark"))) << "each dialog is destroyed";
}

// At 10 ms the dialog is the foreground window. GW_CHILD gives its child at the top of the
// z-order, and the template lists the OK button first, so getting the list back means the list was
// raised.
TEST(ItemPickDialog, ShowingPutsTheListInFrontWithTheFocus) {
    VirtualClock clock;
    CStringArray items = Items({"p", "q"});
    HWND focus = nullptr, first = nullptr, fg = nullptr, dlg = nullptr;
    ScriptedUser user;
    user.At(10).Do([&] {
        dlg = GetForegroundWindow();
        fg = dlg;
        first = GetWindow(dlg, GW_CHILD);
        focus = pagelark::win::FocusOfThread(GetWindowThreadProcessId(dlg, nullptr));
    });
    // Escape ends the dialog right away, so the test does not wait out the countdown.
    user.At(20).Key(VK_ESCAPE);
    RunPick(&items);
    ASSERT_NE(dlg, nullptr);
    // The child handle is dead once the dialog is closed, so it really belonged to this dialog.
    EXPECT_FALSE(IsWindow(first)) << "destroyed with the dialog";
    EXPECT_EQ(first, focus) << "the list was brought to the top and has the focus";
    EXPECT_NE(fg, nullptr);
}

// Each case gives the items and what the two helpers must return for them. A dialog that never had
// SetItems called answers 0 to both.
TEST(ItemPickDialog, UnusedHelpers) {
    struct Case {
        std::vector<const char*> items;
        int middleOneLetter;
        int weighFirst;
    } cases[] = {
        {{}, 0, 0},
        {{"A", "B", "C"}, 1, 0},
        {{"1", "22", "3"}, 0, 0},
        {{"AB", "B1", "CD"}, 1, 0},
        {{"12", "xy"}, 0, 0},
        {{"7\x01"}, 0, 0},   // one non-digit: weight 0
        {{"5a\x01"}, 1, 1},  // 'a'*0 + 1*1 = 1
        {{"a\x01"
          "9\x05"},
         1,
         1},  // stops at the digit after a non-digit
    };
    // sizeof over sizeof gives the number of cases, eight here.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        CStringArray items = Items(cases[i].items);
        CItemPickDlg dialog(nullptr);
        dialog.SetItems(&items);
        EXPECT_EQ(dialog.MiddleItemHasOneLetter(), cases[i].middleOneLetter) << "case " << i;
        EXPECT_EQ(dialog.WeighFirstItem(), cases[i].weighFirst) << "case " << i;
    }
    CItemPickDlg none(nullptr);
    EXPECT_EQ(none.MiddleItemHasOneLetter(), 0);
    EXPECT_EQ(none.WeighFirstItem(), 0);
}

}  // namespace
