// The list view in report view: columns under a header, rows of cells,
// selection (single selection), a selection mark, scrolling by rows and
// pixels. Mouse: a button press selects the row under it, moves the mark
// and sends NM_CLICK; a double click sends NM_DBLCLK (both with an
// NMITEMACTIVATE naming the row, -1 off the rows, and the column). Keys
// go to the parent first as LVN_KEYDOWN; Up and Down then move the
// selection. The header ("SysHeader32") is a child that reports the
// column count.
#include <algorithm>
#include <string>
#include <vector>

#include "win32/commctrl_common.h"

namespace pagelark::win::commctrl {
namespace {

// One column of the report: header text, width in pixels (0 when the inserter gave none), and
// justification. In this file the justification is only stored and handed back by LVM_GETCOLUMNA.
struct Column {
    std::string text;
    int width = 0;
    int fmt = LVCFMT_LEFT;
};

// One row. cells is indexed by column, and it can be shorter than the column list because columns
// inserted later do not grow existing rows. state holds LVIS_ bits, and param is the caller's
// value from LVIF_PARAM.
struct Row {
    std::vector<std::string> cells;
    UINT state = 0;
    LPARAM param = 0;
};

// Per-window state, created at WM_NCCREATE. The header child reads it through its parent.
struct ListData : ClassData {
    std::vector<Column> columns;
    std::vector<Row> rows;
    // Index of the selection mark, or -1 for none. It is not checked against the row count when
    // set by message.
    int mark = -1;
    DWORD exStyle = 0;
    int top = 0;      // first visible row
    int scrollX = 0;  // pixels scrolled to the right
    // The "SysHeader32" child made in WM_CREATE, returned by LVM_GETHEADER.
    HWND header = nullptr;
};

int Count(const ListData& d) { return static_cast<int>(d.rows.size()); }

// Rows that fit below the header, never less than 1. For example, a client height of 100 gives
// (100 - 16) / 16 = 5, and a height of 20 gives 0, which becomes 1.
int PerPage(HWND hwnd) {
    RECT c{};
    GetClientRect(hwnd, &c);
    return std::max(1, (c.bottom - c.top - kListRowHeight) / kListRowHeight);
}

// Any row out of range, a negative column, or a column past the row's cells yields an empty
// string. This lets callers read cells that were never set.
std::string Cell(const ListData& d, int row, int col) {
    if (row < 0 || row >= Count(d) || col < 0) return {};
    const auto& cells = d.rows[static_cast<size_t>(row)].cells;
    return col < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(col)] : std::string();
}

// Grows the row's cells so the column exists. The caller must already have checked that row is in
// range and col is not negative.
void SetCell(ListData& d, int row, int col, const std::string& text) {
    auto& cells = d.rows[static_cast<size_t>(row)].cells;
    if (static_cast<int>(cells.size()) <= col) cells.resize(static_cast<size_t>(col) + 1);
    cells[static_cast<size_t>(col)] = text;
}

// x is the sum of the widths of the columns before col, shifted left by the horizontal scroll. y
// is counted from the header's bottom, relative to the top row. For example, widths 100 and 60,
// scrollX 10, col 1, row 5, top 3 give {90, 48, 150, 64}. A col past the last column gets width 0.
RECT SubItemRect(const ListData& d, int row, int col) {
    int x = -d.scrollX;
    for (int i = 0; i < col && i < static_cast<int>(d.columns.size()); ++i)
        x += d.columns[static_cast<size_t>(i)].width;
    const int w =
        col < static_cast<int>(d.columns.size()) ? d.columns[static_cast<size_t>(col)].width : 0;
    const int y = kListRowHeight + (row - d.top) * kListRowHeight;
    return RECT{x, y, x + w, y + kListRowHeight};
}

// Reports LVHT_NOWHERE with iItem -1 for a point in the header row, below the last row, or right
// of the last column. For example, p.y 40 with top 2 gives row 2 + 24 / 16 = 3.
void HitTest(const ListData& d, POINT p, LVHITTESTINFO* info) {
    info->iItem = -1;
    info->iSubItem = 0;
    info->flags = LVHT_NOWHERE;
    if (p.y < kListRowHeight) return;
    const int row = d.top + (p.y - kListRowHeight) / kListRowHeight;
    if (row < 0 || row >= Count(d)) return;
    int x = -d.scrollX;
    for (int c = 0; c < static_cast<int>(d.columns.size()); ++c) {
        const int w = d.columns[static_cast<size_t>(c)].width;
        if (p.x >= x && p.x < x + w) {
            info->iItem = row;
            info->iSubItem = c;
            info->flags = LVHT_ONITEM;
            return;
        }
        x += w;
    }
}

// Replaces only the bits in mask with those of state. Row -1 applies the change to every row
// directly, without the single-selection or focus clearing that apply performs for one row.
void SetState(HWND hwnd, ListData& d, int row, UINT state, UINT mask) {
    auto apply = [&](int i) {
        auto& r = d.rows[static_cast<size_t>(i)];
        // next is taken from this row's state before the loops below clear the selected and
        // focused bits of all rows, including this one. Assigning it last restores this row's own
        // bits.
        UINT next = (r.state & ~mask) | (state & mask);
        // Single selection: selecting one row clears the others.
        if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (StyleOf(hwnd) & LVS_SINGLESEL))
            for (auto& o : d.rows) o.state &= ~static_cast<UINT>(LVIS_SELECTED);
        // Focus belongs to one row whatever the style: focusing a row removes LVIS_FOCUSED from
        // all others.
        if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
            for (auto& o : d.rows) o.state &= ~static_cast<UINT>(LVIS_FOCUSED);
        r.state = next;
    };
    if (row == -1) {
        for (int i = 0; i < Count(d); ++i) {
            auto& r = d.rows[static_cast<size_t>(i)];
            r.state = (r.state & ~mask) | (state & mask);
        }
    } else if (row >= 0 && row < Count(d)) {
        apply(row);
    }
    MarkChanged();
}

// A row press as the user makes it: select the row (or clear the selection
// off the rows), move the mark.
void PressAt(HWND hwnd, ListData& d, const LVHITTESTINFO& hit) {
    // A row hit selects and focuses that row and moves the mark to it. A miss only clears the
    // selection of every row, leaving focus and mark where they were.
    if (hit.iItem >= 0) {
        SetState(hwnd, d, hit.iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        d.mark = hit.iItem;
    } else {
        SetState(hwnd, d, -1, 0, LVIS_SELECTED);
    }
}

// Only the row, column and point are filled. The state fields and lParam stay zero.
void SendActivate(HWND hwnd, UINT code, const LVHITTESTINFO& hit, POINT p) {
    NMITEMACTIVATE nm{};
    nm.iItem = hit.iItem;
    nm.iSubItem = hit.iSubItem;
    nm.ptAction = p;
    Notify(hwnd, &nm.hdr, code);
}

// Scrolls as little as possible. For example, a page of 5 with top 0 and row 7 gives top 7 - 5 + 1
// = 3, so rows 3 to 7 are shown.
void EnsureVisible(HWND hwnd, ListData& d, int row) {
    const int page = PerPage(hwnd);
    if (row < d.top) d.top = row;
    if (row >= d.top + page) d.top = row - page + 1;
}

// The header keeps no data of its own. The column count comes from the parent list view's data,
// and is 0 when the parent has none.
LRESULT HeaderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == HDM_GETITEMCOUNT) {
        auto d = GetClassData<ListData>(GetParent(hwnd));
        return d ? static_cast<LRESULT>(d->columns.size()) : 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // The data is created before creation continues, so any message during or after creation
        // finds it.
        case WM_NCCREATE:
            DataOf<ListData>(hwnd);
            return DefWindowProcA(hwnd, message, wParam, lParam);
        case WM_CREATE: {
            RECT c{};
            GetClientRect(hwnd, &c);
            // The header spans the client width at creation and one row height. Nothing in this
            // file resizes it afterwards.
            DataOf<ListData>(hwnd)->header =
                CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | WS_VISIBLE, 0, 0, c.right,
                                kListRowHeight, hwnd, nullptr, nullptr, nullptr);
            return 0;
        }
        case WM_GETDLGCODE:
            // Asking for arrows keeps dialog navigation from taking Up and Down away from the
            // list.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case LVM_GETHEADER:
            return reinterpret_cast<LRESULT>(DataOf<ListData>(hwnd)->header);
        case LVM_GETITEMCOUNT:
            return Count(*DataOf<ListData>(hwnd));
        case LVM_INSERTCOLUMNA: {
            auto d = DataOf<ListData>(hwnd);
            const auto* col = reinterpret_cast<const LVCOLUMNA*>(lParam);
            if (!col) return -1;
            // The insert index is clamped, so a large wParam appends. For example, with 2 columns,
            // wParam 9 gives at = 2. Fields not named in mask keep width 0 and left justification.
            const int at =
                std::clamp(static_cast<int>(wParam), 0, static_cast<int>(d->columns.size()));
            Column c;
            if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
            if (col->mask & LVCF_WIDTH) c.width = col->cx;
            if (col->mask & LVCF_FMT) c.fmt = col->fmt;
            d->columns.insert(d->columns.begin() + at, c);
            MarkChanged();
            return at;
        }
        case LVM_GETCOLUMNA: {
            auto d = DataOf<ListData>(hwnd);
            auto* col = reinterpret_cast<LVCOLUMNA*>(lParam);
            const int i = static_cast<int>(wParam);
            if (!col || i < 0 || i >= static_cast<int>(d->columns.size())) return FALSE;
            const Column& c = d->columns[static_cast<size_t>(i)];
            if (col->mask & LVCF_FMT) col->fmt = c.fmt;
            if (col->mask & LVCF_WIDTH) col->cx = c.width;
            // Copies at most cchTextMax - 1 characters plus a terminator. For example, cchTextMax
            // 4 with text "Name" gives "Nam".
            if ((col->mask & LVCF_TEXT) && col->pszText && col->cchTextMax > 0) {
                std::string t = c.text.substr(0, static_cast<size_t>(col->cchTextMax - 1));
                std::copy(t.begin(), t.end(), col->pszText);
                col->pszText[t.size()] = '\0';
            }
            return TRUE;
        }
        case LVM_GETCOLUMNWIDTH: {
            auto d = DataOf<ListData>(hwnd);
            const int i = static_cast<int>(wParam);
            return i >= 0 && i < static_cast<int>(d->columns.size())
                       ? d->columns[static_cast<size_t>(i)].width
                       : 0;
        }
        case LVM_SETCOLUMNWIDTH: {
            auto d = DataOf<ListData>(hwnd);
            const int i = static_cast<int>(wParam);
            if (i < 0 || i >= static_cast<int>(d->columns.size())) return FALSE;
            // The width is the low word of lParam read as a signed 16-bit value.
            d->columns[static_cast<size_t>(i)].width = static_cast<short>(LOWORD(lParam));
            MarkChanged();
            return TRUE;
        }
        case LVM_INSERTITEMA: {
            auto d = DataOf<ListData>(hwnd);
            const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
            // Subitems cannot be inserted this way; their text is set with LVM_SETITEMTEXTA.
            if (!item || item->iSubItem != 0) return -1;
            const int at = std::clamp(item->iItem, 0, Count(*d));
            Row r;
            // Cells are sized to the current columns, with at least one for the label.
            r.cells.resize(std::max<size_t>(1, d->columns.size()));
            if ((item->mask & LVIF_TEXT) && item->pszText) r.cells[0] = item->pszText;
            if (item->mask & LVIF_PARAM) r.param = item->lParam;
            if (item->mask & LVIF_STATE) r.state = item->state & item->stateMask;
            d->rows.insert(d->rows.begin() + at, r);
            // Keeps the mark on the same row. For example, with mark 2, an insert at 2 moves the
            // mark to 3.
            if (d->mark >= at) ++d->mark;
            MarkChanged();
            return at;
        }
        case LVM_DELETEITEM: {
            auto d = DataOf<ListData>(hwnd);
            const int i = static_cast<int>(wParam);
            if (i < 0 || i >= Count(*d)) return FALSE;
            d->rows.erase(d->rows.begin() + i);
            // Like Windows, the mark stays at its index; it only follows rows above it.
            if (d->mark > i) --d->mark;
            // Keeps top on an existing row; with no rows left it becomes 0.
            d->top = std::clamp(d->top, 0, std::max(0, Count(*d) - 1));
            MarkChanged();
            return TRUE;
        }
        case LVM_DELETEALLITEMS: {
            auto d = DataOf<ListData>(hwnd);
            d->rows.clear();
            d->mark = -1;
            d->top = 0;
            MarkChanged();
            return TRUE;
        }
        case LVM_SETITEMTEXTA: {
            auto d = DataOf<ListData>(hwnd);
            const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
            const int row = static_cast<int>(wParam);
            if (!item || row < 0 || row >= Count(*d) || item->iSubItem < 0) return FALSE;
            // The row comes from wParam and the column from iSubItem. A null text stores an empty
            // cell.
            SetCell(*d, row, item->iSubItem, item->pszText ? item->pszText : "");
            MarkChanged();
            return TRUE;
        }
        case LVM_GETITEMTEXTA: {
            auto d = DataOf<ListData>(hwnd);
            auto* item = reinterpret_cast<LVITEMA*>(lParam);
            // Returns the number of characters copied. An out-of-range row or column copies an
            // empty string and returns 0.
            if (!item || !item->pszText || item->cchTextMax <= 0) return 0;
            std::string t = Cell(*d, static_cast<int>(wParam), item->iSubItem)
                                .substr(0, static_cast<size_t>(item->cchTextMax - 1));
            std::copy(t.begin(), t.end(), item->pszText);
            item->pszText[t.size()] = '\0';
            return static_cast<LRESULT>(t.size());
        }
        case LVM_SETITEMSTATE: {
            auto d = DataOf<ListData>(hwnd);
            const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
            if (!item) return FALSE;
            // wParam is read as signed so that -1 reaches SetState as "every row".
            const int row = static_cast<int>(static_cast<LONG_PTR>(wParam));
            if (row != -1 && (row < 0 || row >= Count(*d))) return FALSE;
            SetState(hwnd, *d, row, item->state, item->stateMask);
            return TRUE;
        }
        case LVM_GETITEMSTATE: {
            auto d = DataOf<ListData>(hwnd);
            const int row = static_cast<int>(wParam);
            if (row < 0 || row >= Count(*d)) return 0;
            // lParam is the mask of state bits the caller wants back.
            return d->rows[static_cast<size_t>(row)].state & static_cast<UINT>(lParam);
        }
        case LVM_GETNEXTITEM: {
            auto d = DataOf<ListData>(hwnd);
            const int start = static_cast<int>(static_cast<LONG_PTR>(wParam));
            const UINT flags = static_cast<UINT>(LOWORD(lParam));
            // Searches forward only, starting after start, with no wrap. A start of -1 begins at
            // row 0. With LVNI_ALL the next row is returned as is.
            for (int i = start + 1; i < Count(*d); ++i) {
                const UINT s = d->rows[static_cast<size_t>(i)].state;
                if (((flags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) ||
                    ((flags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)))
                    continue;
                return i;
            }
            return -1;
        }
        case LVM_GETSELECTEDCOUNT: {
            auto d = DataOf<ListData>(hwnd);
            return std::count_if(d->rows.begin(), d->rows.end(),
                                 [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; });
        }
        case LVM_GETSELECTIONMARK:
            return DataOf<ListData>(hwnd)->mark;
        case LVM_SETSELECTIONMARK: {
            auto d = DataOf<ListData>(hwnd);
            const int old = d->mark;
            // The new mark is not checked against the row count. The previous mark is returned.
            d->mark = static_cast<int>(lParam);
            return old;
        }
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            auto d = DataOf<ListData>(hwnd);
            const DWORD old = d->exStyle;
            // A zero wParam means every bit is replaced by lParam. For example, old 0x21 with
            // wParam 0x20 and lParam 0 gives 0x01.
            const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
            d->exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
            MarkChanged();
            return old;
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            return DataOf<ListData>(hwnd)->exStyle;
        case LVM_ENSUREVISIBLE: {
            auto d = DataOf<ListData>(hwnd);
            const int row = static_cast<int>(wParam);
            if (row < 0 || row >= Count(*d)) return FALSE;
            EnsureVisible(hwnd, *d, row);
            MarkChanged();
            return TRUE;
        }
        case LVM_GETTOPINDEX:
            return DataOf<ListData>(hwnd)->top;
        case LVM_GETCOUNTPERPAGE:
            return PerPage(hwnd);
        case LVM_SCROLL: {
            auto d = DataOf<ListData>(hwnd);
            // wParam is horizontal pixels, kept at or above 0. lParam is vertical pixels turned
            // into whole rows by truncating division. For example, 40 moves 2 rows and -20 moves 1
            // row up. top stays within the rows.
            d->scrollX = std::max(0, d->scrollX + static_cast<int>(wParam));
            d->top = std::clamp(d->top + static_cast<int>(lParam) / kListRowHeight, 0,
                                std::max(0, Count(*d) - 1));
            MarkChanged();
            return TRUE;
        }
        case LVM_GETSUBITEMRECT: {
            auto d = DataOf<ListData>(hwnd);
            auto* r = reinterpret_cast<RECT*>(lParam);
            const int row = static_cast<int>(wParam);
            // The column index comes in through r->top and is checked before the rectangle is
            // overwritten.
            if (!r || row < 0 || row >= Count(*d) || r->top < 0 ||
                r->top >= static_cast<int>(d->columns.size()))
                return FALSE;
            *r = SubItemRect(*d, row, r->top);
            return TRUE;
        }
        case LVM_GETITEMRECT: {
            auto d = DataOf<ListData>(hwnd);
            auto* r = reinterpret_cast<RECT*>(lParam);
            const int row = static_cast<int>(wParam);
            if (!r || row < 0 || row >= Count(*d)) return FALSE;
            // Spans from the left of column 0 to the right of the last column. With no columns the
            // width is 0.
            RECT first = SubItemRect(*d, row, 0);
            RECT last = SubItemRect(*d, row, std::max(0, static_cast<int>(d->columns.size()) - 1));
            *r = RECT{first.left, first.top, last.right, first.bottom};
            return TRUE;
        }
        case LVM_HITTEST:
        // Both messages return the row and leave the column in info.
        case LVM_SUBITEMHITTEST: {
            auto d = DataOf<ListData>(hwnd);
            auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
            if (!info) return -1;
            HitTest(*d, info->pt, info);
            return info->iItem;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            auto d = DataOf<ListData>(hwnd);
            const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            // Taking the focus first sends NM_SETFOCUS to the parent before the NM_CLICK below.
            if (GetFocus() != hwnd) SetFocus(hwnd);
            LVHITTESTINFO hit{};
            HitTest(*d, p, &hit);
            // A press in the header or below the last row clears the selection and still sends a
            // notification, with iItem -1.
            PressAt(hwnd, *d, hit);
            SendActivate(hwnd, message == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK, hit, p);
            return 0;
        }
        case WM_KEYDOWN: {
            NMLVKEYDOWN nm{};
            nm.wVKey = static_cast<WORD>(wParam);
            // The parent sees the key before the list acts on it.
            Notify(hwnd, &nm.hdr, LVN_KEYDOWN);
            // The parent may destroy the list while handling LVN_KEYDOWN; this check stops the key
            // handling in that case.
            if (!IsWindow(hwnd)) return 0;
            auto d = DataOf<ListData>(hwnd);
            int target = -1;
            // Moves from the mark, not from the focused row. With mark -1, Down targets 0. In an
            // empty list Down gives -1, and nothing happens.
            if (wParam == VK_DOWN) target = std::min(Count(*d) - 1, d->mark + 1);
            // With mark 0 or -1, Up targets row 0.
            if (wParam == VK_UP) target = std::max(0, d->mark - 1);
            if (target >= 0 && target < Count(*d)) {
                SetState(hwnd, *d, target, LVIS_SELECTED | LVIS_FOCUSED,
                         LVIS_SELECTED | LVIS_FOCUSED);
                d->mark = target;
                EnsureVisible(hwnd, *d, target);
            }
            return 0;
        }
        // Focus changes are passed to the parent as NM_SETFOCUS and NM_KILLFOCUS.
        case WM_SETFOCUS: {
            MarkChanged();
            NMHDR nm{};
            Notify(hwnd, &nm, NM_SETFOCUS);
            return 0;
        }
        case WM_KILLFOCUS: {
            MarkChanged();
            NMHDR nm{};
            Notify(hwnd, &nm, NM_KILLFOCUS);
            return 0;
        }
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

// The header class is registered here too, so that the CreateWindowExA in WM_CREATE can find it.
void RegisterListView() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ListProc;
    wc.lpszClassName = WC_LISTVIEWA;
    RegisterClassA(&wc);
    WNDCLASSA hc{};
    hc.lpfnWndProc = HeaderProc;
    hc.lpszClassName = WC_HEADERA;
    RegisterClassA(&hc);
}

}  // namespace pagelark::win::commctrl
