// The tab control: a row of tabs above a display area. A click on a tab or
// Left/Right while it has the focus asks the parent (TCN_SELCHANGING, which
// may refuse with TRUE), selects the tab and tells the parent
// (TCN_SELCHANGE). TCM_SETCURSEL selects without notifications;
// TCM_SETCURFOCUS selects as a user would.
#include <algorithm>
#include <string>
#include <vector>

#include "win32/commctrl_common.h"

namespace pagelark::win::commctrl {
namespace {

// items and params are parallel and always have the same length. sel is -1 only while there are no
// tabs.
struct TabData : ClassData {
    std::vector<std::string> items;
    std::vector<LPARAM> params;
    int sel = -1;
};

// Text width plus 16 pixels of padding. For example, "General" is 7 * 8 + 16 = 72.
int TabWidth(const std::string& text) { return TextWidthPixels(text.c_str()) + 16; }

// Tabs sit left to right with no gaps from x = 0. The index must be valid. For example, tabs 72
// and 56 wide give tab 1 the span {72, 0, 128, 16}.
RECT ItemRect(const TabData& d, int index) {
    int x = 0;
    for (int i = 0; i < index; ++i) x += TabWidth(d.items[static_cast<size_t>(i)]);
    return RECT{x, 0, x + TabWidth(d.items[static_cast<size_t>(index)]), kTabRowHeight};
}

// Selects as a user does; false when the parent refused or nothing changed.
bool UserSelect(HWND hwnd, int index) {
    auto d = DataOf<TabData>(hwnd);
    // An invalid index, or the tab already selected, returns false without any notification.
    if (index < 0 || index >= static_cast<int>(d->items.size()) || index == d->sel) return false;
    NMHDR nm{};
    // A nonzero answer to TCN_SELCHANGING cancels, and TCN_SELCHANGE is not sent.
    if (Notify(hwnd, &nm, TCN_SELCHANGING)) return false;
    d->sel = index;
    MarkChanged();
    NMHDR nm2{};
    Notify(hwnd, &nm2, TCN_SELCHANGE);
    return true;
}

LRESULT TabProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            DataOf<TabData>(hwnd);
            return DefWindowProcA(hwnd, message, wParam, lParam);
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case TCM_GETITEMCOUNT:
            return static_cast<LRESULT>(DataOf<TabData>(hwnd)->items.size());
        case TCM_INSERTITEMA: {
            auto d = DataOf<TabData>(hwnd);
            const auto* item = reinterpret_cast<const TCITEMA*>(lParam);
            if (!item) return -1;
            // A wParam past the end appends; a negative one is refused.
            int at = std::min(static_cast<int>(wParam), static_cast<int>(d->items.size()));
            if (at < 0) return -1;
            std::string text = (item->mask & TCIF_TEXT) && item->pszText ? item->pszText : "";
            d->items.insert(d->items.begin() + at, text);
            d->params.insert(d->params.begin() + at, (item->mask & TCIF_PARAM) ? item->lParam : 0);
            // The first tab inserted becomes selected. An insert at or before the selection moves
            // sel so the same tab stays selected. For example, sel 1 with an insert at 0 gives sel
            // 2.
            if (d->sel < 0)
                d->sel = 0;
            else if (at <= d->sel && d->items.size() > 1)
                ++d->sel;
            MarkChanged();
            return at;
        }
        case TCM_GETITEMA: {
            auto d = DataOf<TabData>(hwnd);
            auto* item = reinterpret_cast<TCITEMA*>(lParam);
            const int i = static_cast<int>(wParam);
            if (!item || i < 0 || i >= static_cast<int>(d->items.size())) return FALSE;
            if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
                std::string t = d->items[static_cast<size_t>(i)].substr(
                    0, static_cast<size_t>(item->cchTextMax - 1));
                std::copy(t.begin(), t.end(), item->pszText);
                item->pszText[t.size()] = '\0';
            }
            if (item->mask & TCIF_PARAM) item->lParam = d->params[static_cast<size_t>(i)];
            return TRUE;
        }
        case TCM_DELETEALLITEMS: {
            auto d = DataOf<TabData>(hwnd);
            d->items.clear();
            d->params.clear();
            d->sel = -1;
            MarkChanged();
            return TRUE;
        }
        case TCM_GETCURSEL:
            return DataOf<TabData>(hwnd)->sel;
        case TCM_GETCURFOCUS:
            // Focus and selection are the same tab in this control.
            return DataOf<TabData>(hwnd)->sel;
        case TCM_SETCURSEL: {
            auto d = DataOf<TabData>(hwnd);
            const int i = static_cast<int>(wParam);
            // Selects without notifying the parent and returns the previous selection.
            if (i < 0 || i >= static_cast<int>(d->items.size())) return -1;
            const int old = d->sel;
            d->sel = i;
            MarkChanged();
            return old;
        }
        case TCM_SETCURFOCUS:
            // Goes through UserSelect, so the parent is asked and may refuse.
            UserSelect(hwnd, static_cast<int>(wParam));
            return 0;
        case TCM_GETITEMRECT: {
            auto d = DataOf<TabData>(hwnd);
            const int i = static_cast<int>(wParam);
            if (!lParam || i < 0 || i >= static_cast<int>(d->items.size())) return FALSE;
            *reinterpret_cast<RECT*>(lParam) = ItemRect(*d, i);
            return TRUE;
        }
        case TCM_ADJUSTRECT: {
            // The display area lies below the row of tabs inside a 2-pixel frame.
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!r) return 0;
            // A nonzero wParam grows a display rectangle back into a window rectangle. For
            // example, with wParam 0, {0, 0, 200, 100} becomes {2, 18, 198, 98}.
            const int sign = wParam ? -1 : 1;
            r->left += sign * 2;
            r->right -= sign * 2;
            r->top += sign * (kTabRowHeight + 2);
            r->bottom -= sign * 2;
            return 0;
        }
        case WM_LBUTTONDOWN: {
            auto d = DataOf<TabData>(hwnd);
            const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            // Like Windows, a click takes the focus only with TCS_FOCUSONBUTTONDOWN.
            if (StyleOf(hwnd) & TCS_FOCUSONBUTTONDOWN) SetFocus(hwnd);
            // A click outside every tab selects nothing.
            for (int i = 0; i < static_cast<int>(d->items.size()); ++i) {
                RECT r = ItemRect(*d, i);
                if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
                    UserSelect(hwnd, i);
                    break;
                }
            }
            return 0;
        }
        case WM_KEYDOWN: {
            auto d = DataOf<TabData>(hwnd);
            // At the first or last tab the index falls out of range, and UserSelect ignores it.
            if (wParam == VK_LEFT) UserSelect(hwnd, d->sel - 1);
            if (wParam == VK_RIGHT) UserSelect(hwnd, d->sel + 1);
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // Focus changes only mark the control as changed; no notification is sent.
            MarkChanged();
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

void RegisterTabControl() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = TabProc;
    wc.lpszClassName = WC_TABCONTROLA;
    RegisterClassA(&wc);
}

}  // namespace pagelark::win::commctrl
