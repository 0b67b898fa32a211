// The common controls the options program uses, driven by their messages:
// the tab control's notifications (and their refusal), the list view's
// rows, cells, selection mark, geometry and notifications, and the
// toolbar's commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/list_ctrl.h"
#include "afx/tab_ctrl.h"
#include "afx/toolbar_ctrl.h"
#include "testkit/testkit.h"

namespace {

// A parent window that records the notifications and commands it gets.
struct Recorder {
    // The log and the flag are function-local statics, so every parent made by MakeParent shares
    // them.
    static std::vector<std::string>& Log() {
        static std::vector<std::string> log;
        return log;
    }
    static bool& RefuseChanging() {
        static bool refuse = false;
        return refuse;
    }
    // Each WM_NOTIFY is logged as "notify <code>"; NM_CLICK and NM_DBLCLK add " item,subitem", and
    // LVN_KEYDOWN adds " key <virtual key>". WM_NOTIFY never reaches DefWindowProcA.
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NOTIFY) {
            auto* nm = reinterpret_cast<NMHDR*>(lParam);
            std::string entry = "notify " + std::to_string(static_cast<int>(nm->code));
            if (nm->code == NM_CLICK || nm->code == NM_DBLCLK) {
                auto* a = reinterpret_cast<NMITEMACTIVATE*>(lParam);
                entry.append(1, ' ').append(std::to_string(a->iItem)).append(1, ',').append(std::to_string(a->iSubItem));
            }
            if (nm->code == LVN_KEYDOWN)
                entry += " key " + std::to_string(reinterpret_cast<NMLVKEYDOWN*>(lParam)->wVKey);
            Log().push_back(entry);
            // A nonzero reply to TCN_SELCHANGING refuses the tab change; every other notification
            // gets 0.
            return nm->code == TCN_SELCHANGING && RefuseChanging() ? TRUE : 0;
        }
        // Only the command id, the low word of wParam, is logged; the message still goes on to
        // DefWindowProcA.
        if (message == WM_COMMAND) Log().push_back("command " + std::to_string(LOWORD(wParam)));
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
};

HWND MakeParent() {
    // The class is registered once per process, since a second RegisterClassA of the same name
    // would fail.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Recorder::Proc;
        wc.lpszClassName = "CommonControlsTestParent";
        RegisterClassA(&wc);
        registered = true;
    }
    // The statics outlive each test, so every new parent starts with an empty log and no refusal.
    Recorder::Log().clear();
    Recorder::RefuseChanging() = false;
    return CreateWindowExA(0, "CommonControlsTestParent", "parent", WS_POPUP, 0, 0, 400, 300,
                           nullptr, nullptr, nullptr, nullptr);
}

TEST(CommonControls, TabSelectionWithAndWithoutNotifications) {
    pagelark::testkit::VirtualClock clock;
    HWND parent = MakeParent();
    CTabCtrl tab;
    ASSERT_TRUE(
        tab.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), CWnd::FromHandle(parent), 7));
    // InsertItem returns the index it used, and the first tab inserted becomes the current one.
    EXPECT_EQ(tab.InsertItem(0, "General Settings"), 0);
    EXPECT_EQ(tab.InsertItem(1, "Customize Option"), 1);
    EXPECT_EQ(tab.GetCurSel(), 0);
    tab.SetCurSel(1);
    EXPECT_TRUE(Recorder::Log().empty()) << "TCM_SETCURSEL tells nobody";
    // SetCurFocus, unlike SetCurSel, goes through the parent: TCN_SELCHANGING (-552), then
    // TCN_SELCHANGE (-551).
    tab.SetCurFocus(0);
    EXPECT_EQ(Recorder::Log(), (std::vector<std::string>{"notify -552", "notify -551"}));
    Recorder::Log().clear();
    // With the refusal on, only TCN_SELCHANGING is sent and the selection stays on tab 0.
    Recorder::RefuseChanging() = true;
    tab.SetCurFocus(1);
    EXPECT_EQ(tab.GetCurSel(), 0) << "refused by the parent";
    EXPECT_EQ(Recorder::Log(), (std::vector<std::string>{"notify -552"}));
    CRect area(0, 0, 300, 200);
    // FALSE asks for the display area inside the window rectangle: 2 pixels in from the left,
    // right and bottom, and the tab row plus 2 down from the top.
    tab.AdjustRect(FALSE, &area);
    EXPECT_EQ(area, CRect(2, kTabRowHeight + 2, 298, 198));
    DestroyWindow(parent);
}

TEST(CommonControls, ListRowsCellsMarkAndNotifications) {
    pagelark::testkit::VirtualClock clock;
    HWND parent = MakeParent();
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL,
                            CRect(0, 0, 300, 160), CWnd::FromHandle(parent), 9));
    list.InsertColumn(0, "A", LVCFMT_LEFT, 100);
    list.InsertColumn(1, "B", LVCFMT_RIGHT, 120);
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 2);
    list.InsertItem(0, "r0");
    list.InsertItem(1, "r1");
    list.SetItemText(1, 1, "cell");
    EXPECT_STREQ(list.GetItemText(1, 1), "cell");
    // A row that does not exist reads as an empty string.
    EXPECT_STREQ(list.GetItemText(5, 0), "");
    CRect r;
    ASSERT_TRUE(list.GetSubItemRect(1, 1, LVIR_BOUNDS, r));
    // Row 1's top is 2 * kListRowHeight, so row r spans (r + 1) to (r + 2) row heights; column 1
    // starts after column 0's 100 pixels and is 120 wide, giving 100 to 220.
    EXPECT_EQ(r, CRect(100, 2 * kListRowHeight, 220, 3 * kListRowHeight));
    EXPECT_FALSE(list.EnsureVisible(2, TRUE)) << "no such row";

    // A press on a cell selects the row, moves the mark and sends NM_CLICK.
    ::SendMessageA(list, WM_LBUTTONDOWN, 1, MAKELPARAM(150, 2 * kListRowHeight + 3));
    // y = 2 * kListRowHeight + 3 falls in row 1 and x = 150 falls in column 1, so row 1 is
    // selected and marked, and NM_CLICK carries 1,1.
    EXPECT_EQ(list.GetSelectionMark(), 1);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    ::SendMessageA(list, WM_LBUTTONDOWN, 1, MAKELPARAM(10, kListRowHeight + 3));
    // With LVS_SINGLESEL, selecting row 0 drops row 1.
    EXPECT_EQ(list.GetSelectedCount(), 1u) << "single selection";
    ::SendMessageA(list, WM_LBUTTONDBLCLK, 1, MAKELPARAM(10, 150));
    // y 150 lies below both rows, so NM_DBLCLK carries item -1.
    EXPECT_EQ(list.GetSelectedCount(), 0u) << "off the rows: nothing selected";
    ::SendMessageA(list, WM_KEYDOWN, VK_DELETE, 0);
    // The first press also gives the list the focus, hence NM_SETFOCUS ahead of the clicks; -2 is
    // NM_CLICK, -3 NM_DBLCLK, and -155 LVN_KEYDOWN with VK_DELETE, 46.
    const std::vector<std::string> expected = {"notify -7",  // NM_SETFOCUS
                                               "notify -2 1,1", "notify -2 0,0", "notify -3 -1,0",
                                               "notify -155 key 46"};
    EXPECT_EQ(Recorder::Log(), expected);

    // Deleting the marked row leaves the mark at its index.
    list.SetSelectionMark(0);
    // After this delete, index 0 names the row that was row 1.
    list.DeleteItem(0);
    EXPECT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetSelectionMark(), 0);
    list.DeleteItem(0);
    EXPECT_EQ(list.GetSelectionMark(), 0) << "now below the row count";
    DestroyWindow(parent);
}

TEST(CommonControls, ToolbarButtonsSendTheirCommands) {
    pagelark::testkit::VirtualClock clock;
    // The resource is registered by id for LoadToolBar to find; a 0 in the command list stands for
    // a separator.
    pagelark::afx::ToolBarResource res;
    res.id = 9138;
    res.imageWidth = 16;
    res.imageHeight = 13;
    res.commands = {101, 0, 102};
    pagelark::afx::RegisterToolBarResource(res);
    HWND parent = MakeParent();
    CToolBar bar;
    ASSERT_TRUE(bar.Create(CWnd::FromHandle(parent)));
    ASSERT_TRUE(bar.LoadToolBar(9138));
    // An unknown id fails and leaves the buttons already loaded in place, as the count of 3 shows.
    EXPECT_FALSE(bar.LoadToolBar(4242));
    // The count includes the separator.
    EXPECT_EQ(bar.GetCount(), 3);
    EXPECT_EQ(bar.GetItemID(2), 102u);
    RECT r{};
    bar.GetItemRect(2, &r);
    // A 16-pixel-wide image gives a 23-pixel button.
    EXPECT_EQ(r.right - r.left, 23);
    // Width is two 23-pixel buttons and an 8-pixel separator plus 4; height is the 19-pixel button
    // plus 4.
    EXPECT_EQ(bar.CalcFixedLayout(FALSE, TRUE), CSize(23 + 8 + 23 + 4, 19 + 4));
    // Both presses hit button 2 at its centre, but only the first is released over it, so the
    // parent gets a single WM_COMMAND with 102.
    const int x = (r.left + r.right) / 2;
    ::SendMessageA(bar, WM_LBUTTONDOWN, 1, MAKELPARAM(x, 5));
    ::SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(x, 5));
    ::SendMessageA(bar, WM_LBUTTONDOWN, 1, MAKELPARAM(x, 5));
    ::SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(2, 5));  // released elsewhere
    EXPECT_EQ(Recorder::Log(), (std::vector<std::string>{"command 102"}));
    DestroyWindow(parent);
}

}  // namespace

#include "ui/term_commctrl.h"

namespace {

TEST(CommonControls, TerminalRenderingOfTabsAndRows) {
    pagelark::testkit::VirtualClock clock;
    HWND parent = MakeParent();
    CTabCtrl tab;
    ASSERT_TRUE(
        tab.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), CWnd::FromHandle(parent), 7));
    tab.InsertItem(0, "General");
    tab.InsertItem(1, "Customize");
    // The tab strip renders as one line padded to the width of 24, with the current tab in
    // brackets, even though 3 lines are allowed.
    EXPECT_EQ(pagelark::ui::RenderCommonControl(tab, 24, 3),
              std::vector<std::string>{"[General] Customize     "});
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 160),
                            CWnd::FromHandle(parent), 9));
    // Columns map to 8 pixels per character: 64 pixels give 8 characters and 48 give 6, each
    // ending in a bar.
    list.InsertColumn(0, "Site", LVCFMT_LEFT, 64);
    list.InsertColumn(1, "Words", LVCFMT_LEFT, 48);
    list.InsertItem(0, "alpha.example");
    list.SetItemText(0, 1, "next");
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // The header comes first and each row follows; the selected row starts with ">", and texts are
    // cut to fit, so "alpha.example" becomes "alpha.". Lines are padded to 16, and no lines are
    // made for the unused height.
    EXPECT_EQ(pagelark::ui::RenderCommonControl(list, 16, 4),
              (std::vector<std::string>{"Site   |Words|  ", ">alpha.|next |  "}));
    // The lower-case list-view class name is accepted; Edit is not treated as a common control.
    EXPECT_TRUE(pagelark::ui::IsCommonControlClass("syslistview32"));
    EXPECT_FALSE(pagelark::ui::IsCommonControlClass("Edit"));
    DestroyWindow(parent);
}

}  // namespace

namespace {

// A parent that names toolbar buttons as the options page does: the tool
// tip of command n is "Tip<n>", none for command 103.
LRESULT TipParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Text is given only for TTN_NEEDTEXTW and only for ids other than 103; the answer is widened
    // one char at a time into szText, terminator included.
    if (message == WM_NOTIFY) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        if (info->hdr.code != TTN_NEEDTEXTW || info->hdr.idFrom == 103) return 0;
        const std::string tip = "Tip" + std::to_string(info->hdr.idFrom);
        for (size_t i = 0; i <= tip.size(); ++i)
            info->szText[i] = static_cast<WCHAR>(tip.c_str()[i]);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST(CommonControls, TerminalToolbarNamesButtonsByTheirToolTips) {
    pagelark::testkit::VirtualClock clock;
    WNDCLASSA wc{};
    wc.lpfnWndProc = TipParentProc;
    wc.lpszClassName = "TipParentForTerminal";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, "TipParentForTerminal", "", WS_POPUP, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
    pagelark::afx::ToolBarResource res;
    res.id = 9139;
    res.imageWidth = 16;
    res.imageHeight = 13;
    res.commands = {101, 0, 102, 103};
    pagelark::afx::RegisterToolBarResource(res);
    CToolBar bar;
    ASSERT_TRUE(bar.Create(CWnd::FromHandle(parent)));
    ASSERT_TRUE(bar.LoadToolBar(9139));
    // A separator stands as a second blank; a button without a tip by its command.
    EXPECT_EQ(pagelark::ui::RenderCommonControl(bar, 24, 1),
              std::vector<std::string>{"Tip101  Tip102 103      "});
    // The count includes the separator.
    EXPECT_EQ(pagelark::ui::ToolbarButtonCount(bar), 4);
    EXPECT_TRUE(pagelark::ui::ToolbarIsSeparator(bar, 1));
    // Tip101 covers x 0 to 5, and one blank plus the separator's blank follow, so Tip102 starts at
    // 8; one more blank puts 103 at 15, three wide.
    struct Case {
        int index, x, width;
    } cases[] = {{0, 0, 6}, {2, 8, 6}, {3, 15, 3}};
    for (const Case& c : cases) {
        const pagelark::ui::Span span = pagelark::ui::ToolbarButtonSpan(bar, c.index);
        EXPECT_EQ(span.line, 0) << "button " << c.index;
        EXPECT_EQ(span.x, c.x) << "button " << c.index;
        EXPECT_EQ(span.width, c.width) << "button " << c.index;
    }
    EXPECT_EQ(pagelark::ui::ToolbarButtonSpan(bar, 1).line, -1) << "a separator has no span";
    // The centre of a button is where a click presses it.
    RECT r{};
    bar.GetItemRect(2, &r);
    // The centre matches that of the item rectangle, so a click sent there lands on the button.
    const POINT centre = pagelark::ui::ToolbarButtonCentre(bar, 2);
    EXPECT_EQ(centre.x, (r.left + r.right) / 2);
    EXPECT_EQ(centre.y, (r.top + r.bottom) / 2);
    DestroyWindow(parent);
}

TEST(CommonControls, TerminalListCellsAndTheirPlaces) {
    pagelark::testkit::VirtualClock clock;
    HWND parent = MakeParent();
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 160),
                            CWnd::FromHandle(parent), 9));
    list.InsertColumn(0, "Site", LVCFMT_LEFT, 64);   // 8 cells
    list.InsertColumn(1, "Words", LVCFMT_LEFT, 48);  // 6 cells
    list.InsertItem(0, "alpha.example");
    list.InsertItem(1, "beta.example");
    EXPECT_EQ(pagelark::ui::ListColumnCount(list), 2);
    EXPECT_EQ(pagelark::ui::ListRowCount(list), 2);
    // No row is marked yet, so the mark is -1.
    EXPECT_EQ(pagelark::ui::ListSelectionMark(list), -1);
    struct Case {
        const char* name;
        int row, column, height;
        int line, x, width;
    } cases[] = {
        {"first cell, after the row marker", 0, 0, 4, 1, 1, 6},
        {"second column", 1, 1, 4, 2, 8, 5},
        {"a row below the lines shown", 1, 0, 2, -1, 0, 0},
        {"no such column", 0, 2, 4, -1, 0, 0},
    };
    for (const Case& c : cases) {
        const pagelark::ui::Span span = pagelark::ui::ListCellSpan(list, c.row, c.column, c.height);
        EXPECT_EQ(span.line, c.line) << c.name;
        if (c.line >= 0) {
            EXPECT_EQ(span.x, c.x) << c.name;
            EXPECT_EQ(span.width, c.width) << c.name;
        }
    }
    // A cell's centre hits that cell; a missing row's point hits no row.
    const POINT centre = pagelark::ui::ListCellCentre(list, 1, 1);
    int row = -1, column = -1;
    // ListCellAt maps the point back to the row and column it was made from.
    ASSERT_TRUE(pagelark::ui::ListCellAt(list, centre, &row, &column));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 1);
    // ListCellCentre still yields a point for row -1, but ListCellAt finds no row there.
    EXPECT_FALSE(
        pagelark::ui::ListCellAt(list, pagelark::ui::ListCellCentre(list, -1, 0), &row, &column));
    DestroyWindow(parent);
}

}  // namespace
