// The Customize page inside the running options dialog: rules read from
// customnavigate.ini, added with the toolbar and edited in place, deleted,
// and saved so that the engine's lookup finds them. A scripted user acts
// on the virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "ini_array_manager.h"
#include "settings_test_util.h"
#include "testkit/scripted_user.h"

namespace {

using namespace settings_test;
using pagelark::testkit::ScriptedUser;
using pagelark::testkit::VirtualClock;

// kP is the one-byte separator between a rule's keywords and its type in customnavigate.ini.
const std::string kP(1, static_cast<char>(0xB6));

// The rule the engine would find for a page address in the saved file.
struct Lookup {
    int found = 0;
    std::string tokens;
    std::string type;
};
// found is LookupValueList's own result, and the tokens are joined with "|" so that one string
// comparison checks the whole list.
Lookup LookUp(const std::string& file, const char* address) {
    CINIArrayManager rules;
    rules.LoadFile(file.c_str());
    CStringArray tokens;
    CString type;
    Lookup result;
    result.found = rules.LookupValueList(address, tokens, ",", type);
    for (INT_PTR i = 0; i < tokens.GetSize(); ++i)
        result.tokens += std::string(i ? "|" : "") + tokens[i].GetString();
    result.type = type.GetString();
    return result;
}

// The message is TCM_SETCURFOCUS, not TCM_SETCURSEL, so the tab control notifies the dialog and
// the Customize page, index 1, comes up; it is posted so the running dialog's loop handles it at
// the given time.
void ShowCustomize(ScriptedUser& user, DWORD at) {
    user.At(at).Do([] { PostMessageA(Control(1000), TCM_SETCURFOCUS, 1, 0); });
}

TEST(CustomizePage, RowsComeFromTheFileSplitAtThePilcrow) {
    VirtualClock clock;
    IsolatedSettings folder;
    // Lines end in \r\r\n; the second has no kP and the third has two.
    folder.Write("customnavigate.ini", "shop.example = next,more" + kP + "button\r\r\n" +
                                           "plain.example = onward\r\r\n" + "both.example = one" +
                                           kP + "anchor , two" + kP + "image\r\r\n");
    std::vector<std::string> cells;
    // mark starts at -2 so that a value never read cannot pass for a real -1.
    int rows = 0, mark = -2;
    ScriptedUser user;
    user.At(100).Do([&] {
        rows = Rows();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 3; ++c) cells.push_back(Cell(r, c));
        mark = static_cast<int>(SendMessageA(Control(1009), LVM_GETSELECTIONMARK, 0, 0));
    });
    user.At(200).Click(IDCANCEL);
    EXPECT_EQ(RunOptionsDialog(), IDCANCEL);
    ASSERT_EQ(rows, 3);
    // The first kP splits the keywords from the type; a line without kP has an empty type, and in
    // the third row the rest after the first kP forms the type with the later kP removed.
    const std::vector<std::string> expected = {"shop.example",  "next,more", "button",
                                               "plain.example", "onward",    "",
                                               "both.example",  "one",       "anchor , twoimage"};
    EXPECT_EQ(cells, expected);
    EXPECT_EQ(mark, 0) << "the first row is marked";
}

TEST(CustomizePage, AddEditAndSaveARuleThatTheEngineFinds) {
    VirtualClock clock;
    IsolatedSettings folder;
    bool applyAfterEdit = false;
    ScriptedUser user;
    ShowCustomize(user, 100);
    user.At(200).Do([] { ToolbarButton(32784); });  // Add: a blank row, editing its website
    // The website typed in mixed case is saved in lower case, and so are the keywords.
    user.At(300).Do([] { TypeChars(Control(4660), "Listings.Example"); });
    user.At(400).Do([] { Key(VK_RETURN); });
    user.At(500).Do([] { DoubleClickCell(0, 1); });
    user.At(600).Do([] { TypeChars(Control(4660), "Next Page,more"); });
    user.At(700).Do([] { Key(VK_RETURN); });
    user.At(800).Do([] { DoubleClickCell(0, 2); });  // the drop-down list
    // Choosing entry 1 of the drop-down makes the saved type button.
    user.At(900).Do([] { PostMessageA(Control(4661), pagelark::win::kUserSelect, 1, 0); });
    user.At(1000).Do([&] { applyAfterEdit = ApplyEnabled(); });
    user.At(1100).Click(IDOK);
    EXPECT_EQ(RunOptionsDialog(), IDOK);
    EXPECT_TRUE(applyAfterEdit);
    const std::string file = folder.Path("customnavigate.ini");
    EXPECT_EQ(folder.Read("customnavigate.ini"),
              "listings.example = next page,more" + kP + "button\r\r\n");
    const Lookup hit = LookUp(file, "http://www.listings.example/results?page=2");
    EXPECT_EQ(hit.found, 1);
    EXPECT_EQ(hit.tokens, "next page|more");
    EXPECT_EQ(hit.type, "button");
    EXPECT_EQ(LookUp(file, "http://elsewhere.example/").found, 0);
}

TEST(CustomizePage, IncompleteRowStopsOkWithTheCustomizeTabInFront) {
    VirtualClock clock;
    IsolatedSettings folder;
    int tab = -1;
    ScriptedUser user;
    ShowCustomize(user, 100);
    // A click appends a blank row; the double-click makes it the row being edited.
    user.At(200).Do([] { DoubleClickCell(0, 0); });
    user.At(300).Do([] { TypeChars(Control(4660), "ab"); });  // two letters: invalid
    user.At(400).Do([] { Key(VK_RETURN); });
    // Switching back to the first tab before OK shows that the failed check brings the Customize
    // tab to the front again.
    user.At(500).Do([] { PostMessageA(Control(1000), TCM_SETCURFOCUS, 0, 0); });
    user.At(600).Click(IDOK);
    user.At(700).Click(IDOK);  // the message
    user.At(800).Do([&] { tab = SelectedTab(); });
    user.At(900).Click(IDCANCEL);
    user.At(1000).Click(IDOK);  // quit without saving
    EXPECT_EQ(RunOptionsDialog(), IDCANCEL);
    EXPECT_EQ(tab, 1);
    const auto boxes = pagelark::ui::RecordedMessageBoxes();
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Please Correct the Invalid/Incomplete Entry");
    EXPECT_EQ(boxes[0].caption, "tests_settings") << "the program's name";
    EXPECT_EQ(folder.Read("customnavigate.ini"), "") << "nothing written";
    EXPECT_EQ(folder.Read("navigate.ini"), "");
}

TEST(CustomizePage, DeleteTheMarkedRowsAndApply) {
    VirtualClock clock;
    IsolatedSettings folder;
    folder.Write("customnavigate.ini",
                 "alpha.example = a" + kP + "anchor\r\r\nbeta.example = b" + kP + "image\r\r\n");
    int rowsAfterFirst = -1;
    ScriptedUser user;
    ShowCustomize(user, 100);
    user.At(200).Do([] { ToolbarButton(32783); });  // Delete row 0 (marked)
    user.At(300).Do([&] { rowsAfterFirst = Rows(); });
    // Apply saves the one remaining row.
    user.At(400).Click(1017);  // Apply
    user.At(500).Do([] { ToolbarButton(32783); });
    user.At(600).Do([] { Key(VK_DELETE); });  // nothing left to delete
    user.At(700).Click(1017);
    user.At(800).Click(IDCANCEL);  // saved: no question
    EXPECT_EQ(RunOptionsDialog(), IDCANCEL);
    EXPECT_EQ(rowsAfterFirst, 1);
    // Applying an empty list leaves customnavigate.ini empty.
    EXPECT_EQ(folder.Read("customnavigate.ini"), "");
    EXPECT_TRUE(BoxTexts().empty());
}

TEST(CustomizePage, RowsOfOneWebsiteAreSavedAsOneRule) {
    VirtualClock clock;
    IsolatedSettings folder;
    // Alpha and alpha differ only in case and so are one website; XAlpha is another.
    folder.Write("customnavigate.ini", "Alpha = one" + kP + "anchor\r\r\nalpha = two" + kP +
                                           "button\r\r\nXAlpha = z" + kP + "image\r\r\n");
    ScriptedUser user;
    ShowCustomize(user, 100);
    user.At(200).Click(IDOK);
    EXPECT_EQ(RunOptionsDialog(), IDOK);
    // OK with no edits still rewrites the file: names in lower case, and the two alpha rows joined
    // by " , " in their file order.
    EXPECT_EQ(folder.Read("customnavigate.ini"), "alpha = one" + kP + "anchor , two" + kP +
                                                     "button\r\r\nxalpha = z" + kP + "image\r\r\n");
}

TEST(CustomizePage, CancelAsksAboutAnEditedCell) {
    VirtualClock clock;
    IsolatedSettings folder;
    const std::string before = "alpha.example = a" + kP + "anchor\r\r\n";
    folder.Write("customnavigate.ini", before);
    std::string edited;
    ScriptedUser user;
    ShowCustomize(user, 100);
    // Typing x here yields xa, so the typed text goes in front of the old keywords.
    user.At(200).Do([] { DoubleClickCell(0, 1); });
    user.At(300).Do([] { TypeChars(Control(4660), "x"); });
    user.At(400).Do([] { Key(VK_RETURN); });
    user.At(500).Do([&] {
        edited = Cell(0, 1);
        // The double-click appended a blank row; remove it so that only the
        // edited cell is unsaved.
        SendMessageA(Control(1009), LVM_DELETEITEM, 1, 0);
    });
    // The first Cancel asks; cancelling the question keeps the dialog open, so the second Cancel
    // asks again and OK then quits.
    user.At(600).Click(IDCANCEL);
    user.At(700).Click(IDCANCEL);  // keep the dialog
    user.At(800).Click(IDCANCEL);
    user.At(900).Click(IDOK);  // now quit
    EXPECT_EQ(RunOptionsDialog(), IDCANCEL);
    EXPECT_EQ(edited, "xa");
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{"The changes are not saved.\r\n Do you want to quit?",
                                        "The changes are not saved.\r\n Do you want to quit?"}));
    EXPECT_EQ(folder.Read("customnavigate.ini"), before);
}

TEST(CustomizePage, ToolbarDeleteWhileEditingKeepsTheTextInItsOwnRow) {
    VirtualClock clock;
    IsolatedSettings folder;
    folder.Write("customnavigate.ini",
                 "alpha.example = a" + kP + "anchor\r\r\nbeta.example = b" + kP + "image\r\r\n");
    ScriptedUser user;
    ShowCustomize(user, 100);
    // Edit the keywords of row 1 while row 0 stays marked, then Delete.
    user.At(200).Do([] { DoubleClickCell(1, 1); });
    user.At(300).Do([] {
        // The mark moves back to row 0 while the editor stays open on row 1.
        PostMessageA(Control(1009), LVM_SETSELECTIONMARK, 0, 0);
        TypeChars(Control(4660), "typed ");
    });
    // Delete removes the marked row 0, shifting beta to index 0, yet the editor's text is still
    // saved with beta.
    user.At(400).Do([] { ToolbarButton(32783); });
    user.At(500).Click(IDOK);
    EXPECT_EQ(RunOptionsDialog(), IDOK);
    const std::string saved = folder.Read("customnavigate.ini");
    EXPECT_EQ(saved.find("alpha"), std::string::npos) << saved;
    EXPECT_NE(saved.find("beta.example = typed b"), std::string::npos) << saved;
}

TEST(CustomizePage, ToolTipsOfTheToolbar) {
    VirtualClock clock;
    IsolatedSettings folder;
    std::vector<std::string> tips;
    ScriptedUser user;
    ShowCustomize(user, 100);
    // Each button is found by its command, the mouse is moved to its centre at y 5, and the tip
    // then shown is read.
    for (UINT command : {32784u, 32783u, 32782u, 32781u}) {
        user.At(200 + command - 32780).Do([command, &tips] {
            HWND bar = Control(0xE800);
            const int index = static_cast<int>(SendMessageA(bar, TB_COMMANDTOINDEX, command, 0));
            RECT r{};
            SendMessageA(bar, TB_GETITEMRECT, static_cast<WPARAM>(index),
                         reinterpret_cast<LPARAM>(&r));
            SendMessageA(bar, WM_MOUSEMOVE, 0, Point((r.left + r.right) / 2, 5));
            tips.push_back(pagelark::win::ToolTipText(bar));
        });
    }
    user.At(400).Click(IDCANCEL);
    RunOptionsDialog();
    EXPECT_EQ(tips, (std::vector<std::string>{"Add", "Delete", "Down", "Up"}));
}

}  // namespace

namespace {

TEST(CustomizePage, OkWithAnEditorOpenKeepsTheTypedText) {
    VirtualClock clock;
    IsolatedSettings folder;
    folder.Write("customnavigate.ini", "alpha.example = a" + kP + "anchor\r\r\n");
    ScriptedUser user;
    ShowCustomize(user, 100);
    user.At(200).Do([] { DoubleClickCell(0, 1); });
    user.At(300).Do([] { TypeChars(Control(4660), "more,"); });
    user.At(400).Click(IDOK);  // the click on OK takes the focus: the edit ends first
    EXPECT_EQ(RunOptionsDialog(), IDOK);
    // The typed text went in front of the old keywords.
    EXPECT_EQ(folder.Read("customnavigate.ini"), "alpha.example = more,a" + kP + "anchor\r\r\n");
}

TEST(CustomizePage, CancelWithAnEditorOpenAsksAndDropsIt) {
    VirtualClock clock;
    IsolatedSettings folder;
    const std::string before = "alpha.example = a" + kP + "anchor\r\r\n";
    folder.Write("customnavigate.ini", before);
    ScriptedUser user;
    ShowCustomize(user, 100);
    user.At(200).Do([] { DoubleClickCell(0, 0); });
    user.At(300).Do([] { TypeChars(Control(4660), "x"); });
    // Cancel with the editor still open asks once, and the OK on the question quits, dropping the
    // typed x.
    user.At(400).Click(IDCANCEL);
    user.At(500).Click(IDOK);  // quit
    EXPECT_EQ(RunOptionsDialog(), IDCANCEL);
    EXPECT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(folder.Read("customnavigate.ini"), before);
}

}  // namespace
