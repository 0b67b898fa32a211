// The toolbar: a row of buttons of one size. A press and release of the
// left button over an enabled button sends WM_COMMAND (the button's
// command, BN_CLICKED) to the parent. With TBSTYLE_TOOLTIPS the mouse
// resting over a button asks the parent for the tip (TTN_NEEDTEXTW, id
// = the command, from the tool tip window) and the tool tip window, a
// top-most pop-up, shows it until the mouse leaves.
#include <algorithm>
#include <string>
#include <vector>

#include "com/codepage.h"
#include "win32/commctrl_common.h"

namespace pagelark::win::commctrl {
namespace {

// Per-window state of a toolbar, reached through DataOf; the button list, the size used to lay
// buttons out, and the press and hover tracking that the mouse handlers share with ShowTip.
struct ToolbarData : ClassData {
    std::vector<TBBUTTON> buttons;
    int cx = 23, cy = 22;
    // Index of the button under the last left-button press, -1 when the press missed every button;
    // WM_LBUTTONUP compares it with the button under the release.
    int pressed = -1;
    // Index that ShowTip last handled, -1 for none; it is updated even when there is no tip
    // window.
    int hover = -1;
    // Made in WM_CREATE only under TBSTYLE_TOOLTIPS, owned by the toolbar, and destroyed and
    // cleared in WM_DESTROY.
    HWND tips = nullptr;
    // ANSI text last given to the tip window; ToolTipText returns it while that window is visible.
    std::string tipText;
};

// Sums the widths of the buttons before index, 8 for a separator and cx for any other. For
// example, with cx 23 and buttons [button, separator, button], index 2 gives x = 23 + 8 = 31 and
// the rect 31..54 by 0..cy. Index must be within the list.
RECT ButtonRect(const ToolbarData& d, int index) {
    int x = 0;
    for (int i = 0; i < index; ++i)
        x += (d.buttons[static_cast<size_t>(i)].fsStyle & TBSTYLE_SEP) ? 8 : d.cx;
    const int w = (d.buttons[static_cast<size_t>(index)].fsStyle & TBSTYLE_SEP) ? 8 : d.cx;
    return RECT{x, 0, x + w, d.cy};
}

// Separators are skipped, so they never take a press or a tip; the test is half-open, so a point
// on a right or bottom edge belongs to the next button or to none.
int ButtonAt(const ToolbarData& d, POINT p) {
    for (int i = 0; i < static_cast<int>(d.buttons.size()); ++i) {
        if (d.buttons[static_cast<size_t>(i)].fsStyle & TBSTYLE_SEP) continue;
        RECT r = ButtonRect(d, i);
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return i;
    }
    return -1;
}

void ShowTip(HWND hwnd, ToolbarData& d, int index) {
    // Repeated moves inside one button return here, so the parent is asked for the tip once per
    // entry and not on every WM_MOUSEMOVE.
    if (index == d.hover) return;
    d.hover = index;
    d.tipText.clear();
    if (!d.tips) return;
    if (index < 0) {
        ShowWindow(d.tips, SW_HIDE);
        return;
    }
    // Zero-filled, so a parent that sets nothing leaves lpszText null and szText empty, and the
    // tip is hidden below.
    NMTTDISPINFOW nm{};
    nm.hdr.hwndFrom = d.tips;
    nm.hdr.idFrom = static_cast<UINT_PTR>(d.buttons[static_cast<size_t>(index)].idCommand);
    nm.hdr.code = TTN_NEEDTEXTW;
    HWND parent = GetParent(hwnd);
    if (parent) SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    // The parent may destroy the toolbar while it handles the notification; nothing more is done
    // then.
    if (!IsWindow(hwnd)) return;
    const WCHAR* text = nm.lpszText ? nm.lpszText : nm.szText;
    std::u16string wide;
    // Copies the null-terminated wide text unit by unit into the UTF-16 string that AnsiFromUtf16
    // takes.
    for (const WCHAR* p = text; *p; ++p) wide.push_back(*p);
    d.tipText = pagelark::com::AnsiFromUtf16(wide);
    SetWindowTextA(d.tips, d.tipText.c_str());
    if (d.tipText.empty()) {
        ShowWindow(d.tips, SW_HIDE);
        return;
    }
    RECT r = ButtonRect(d, index);
    // Places the tip 4 pixels below the button's bottom edge, in screen coordinates because the
    // tip is a pop-up; it is 8 pixels wider than the text and 16 high.
    POINT at{r.left, r.bottom + 4};
    ClientToScreen(hwnd, &at);
    SetWindowPos(d.tips, HWND_TOPMOST, at.x, at.y, TextWidthPixels(d.tipText.c_str()) + 8, 16,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

LRESULT ToolbarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            DataOf<ToolbarData>(hwnd);
            return DefWindowProcA(hwnd, message, wParam, lParam);
        case WM_CREATE:
            if (StyleOf(hwnd) & TBSTYLE_TOOLTIPS) {
                DataOf<ToolbarData>(hwnd)->tips =
                    CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASSA, "", WS_POPUP,
                                    0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
            }
            return 0;
        case WM_DESTROY: {
            auto d = DataOf<ToolbarData>(hwnd);
            if (d->tips) DestroyWindow(d->tips);
            // Cleared so that later ShowTip calls and TB_GETTOOLTIPS see no window.
            d->tips = nullptr;
            return 0;
        }
        // The size is ignored; every button is read as a whole TBBUTTON.
        case TB_BUTTONSTRUCTSIZE:
            return 0;
        case TB_ADDBUTTONSA: {
            auto d = DataOf<ToolbarData>(hwnd);
            const auto* b = reinterpret_cast<const TBBUTTON*>(lParam);
            if (!b) return FALSE;
            // wParam is the count and lParam the array; buttons are appended in order after any
            // already present.
            for (WPARAM i = 0; i < wParam; ++i) d->buttons.push_back(b[i]);
            MarkChanged();
            return TRUE;
        }
        case TB_BUTTONCOUNT:
            return static_cast<LRESULT>(DataOf<ToolbarData>(hwnd)->buttons.size());
        case TB_GETBUTTON: {
            auto d = DataOf<ToolbarData>(hwnd);
            const int i = static_cast<int>(wParam);
            if (!lParam || i < 0 || i >= static_cast<int>(d->buttons.size())) return FALSE;
            *reinterpret_cast<TBBUTTON*>(lParam) = d->buttons[static_cast<size_t>(i)];
            return TRUE;
        }
        // Returns the index of the first button with the command in wParam, -1 when none has it.
        case TB_COMMANDTOINDEX: {
            auto d = DataOf<ToolbarData>(hwnd);
            for (size_t i = 0; i < d->buttons.size(); ++i)
                if (d->buttons[i].idCommand == static_cast<int>(wParam))
                    return static_cast<LRESULT>(i);
            return -1;
        }
        // Both act on the first button whose command is wParam: one reports TBSTATE_ENABLED, the
        // other sets or clears it by LOWORD(lParam); FALSE when no button has the command.
        case TB_ENABLEBUTTON:
        case TB_ISBUTTONENABLED: {
            auto d = DataOf<ToolbarData>(hwnd);
            for (auto& b : d->buttons) {
                if (b.idCommand != static_cast<int>(wParam)) continue;
                if (message == TB_ISBUTTONENABLED)
                    return (b.fsState & TBSTATE_ENABLED) ? TRUE : FALSE;
                b.fsState = static_cast<BYTE>(LOWORD(lParam) ? (b.fsState | TBSTATE_ENABLED)
                                                             : (b.fsState & ~TBSTATE_ENABLED));
                MarkChanged();
                return TRUE;
            }
            return FALSE;
        }
        case TB_SETBUTTONSIZE: {
            auto d = DataOf<ToolbarData>(hwnd);
            // LOWORD is the width and HIWORD the height, each read as signed: lParam 0x00160017
            // gives cx 23 and cy 22.
            d->cx = static_cast<short>(LOWORD(lParam));
            d->cy = static_cast<short>(HIWORD(lParam));
            return TRUE;
        }
        // Accepted without effect, as TB_AUTOSIZE below is.
        case TB_SETBITMAPSIZE:
            return TRUE;
        case TB_GETBUTTONSIZE: {
            auto d = DataOf<ToolbarData>(hwnd);
            return MAKELONG(d->cx, d->cy);
        }
        case TB_GETITEMRECT: {
            auto d = DataOf<ToolbarData>(hwnd);
            const int i = static_cast<int>(wParam);
            if (!lParam || i < 0 || i >= static_cast<int>(d->buttons.size())) return FALSE;
            *reinterpret_cast<RECT*>(lParam) = ButtonRect(*d, i);
            return TRUE;
        }
        case TB_GETTOOLTIPS:
            return reinterpret_cast<LRESULT>(DataOf<ToolbarData>(hwnd)->tips);
        case TB_AUTOSIZE:
            return 0;
        case WM_MOUSEMOVE: {
            auto d = DataOf<ToolbarData>(hwnd);
            // Read as signed shorts so points left of or above the client area come out negative
            // and hit no button.
            const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ShowTip(hwnd, *d, ButtonAt(*d, p));
            return 0;
        }
        case WM_LBUTTONDOWN: {
            auto d = DataOf<ToolbarData>(hwnd);
            const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            d->pressed = ButtonAt(*d, p);
            MarkChanged();
            return 0;
        }
        case WM_LBUTTONUP: {
            auto d = DataOf<ToolbarData>(hwnd);
            const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            const int at = ButtonAt(*d, p);
            const int was = d->pressed;
            d->pressed = -1;
            MarkChanged();
            // A click counts only when the release is over the button that took the press; moving
            // off before release cancels it.
            if (at < 0 || at != was) return 0;
            // Copied because the parent's handling of WM_COMMAND may change the list.
            const TBBUTTON b = d->buttons[static_cast<size_t>(at)];
            if (!(b.fsState & TBSTATE_ENABLED)) return 0;
            // Hides the tip and resets hover to -1, so the next move over any button asks for its
            // tip again.
            ShowTip(hwnd, *d, -1);
            HWND parent = GetParent(hwnd);
            if (parent)
                SendMessageA(parent, WM_COMMAND, MAKEWPARAM(b.idCommand, BN_CLICKED),
                             reinterpret_cast<LPARAM>(hwnd));
            return 0;
        }
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

LRESULT ToolTipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A click on the tip leaves the active window as it is.
    if (message == WM_MOUSEACTIVATE) return 3;  // MA_NOACTIVATE
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

// Registers the toolbar class and the tip class that WM_CREATE creates; the results of
// RegisterClassA are not checked.
void RegisterToolbar() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ToolbarProc;
    wc.lpszClassName = TOOLBARCLASSNAMEA;
    RegisterClassA(&wc);
    WNDCLASSA tc{};
    tc.lpfnWndProc = ToolTipProc;
    tc.lpszClassName = TOOLTIPS_CLASSA;
    RegisterClassA(&tc);
}

}  // namespace pagelark::win::commctrl

namespace pagelark::win {
std::string ToolTipText(HWND toolbar) {
    auto d = GetClassData<commctrl::ToolbarData>(toolbar);
    // Empty when the window has no toolbar data, no tip window, or a hidden tip.
    if (!d || !d->tips || !IsWindowVisible(d->tips)) return {};
    return d->tipText;
}
}  // namespace pagelark::win
