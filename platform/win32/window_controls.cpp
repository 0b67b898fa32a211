// The built-in control classes: "Button", "Edit", "Static", "ComboBox" and
// "ListBox", with the messages, keys and notifications (WM_COMMAND to the
// parent) of their Windows counterparts. A control's state lives in its
// window's class data; its text is the window text.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "win32/clock.h"
#include "win32/window_state.h"

namespace pagelark::win::detail {

// Returns a copy of the window text taken under the state lock, or an empty string for an unknown
// handle.
std::string StoredText(HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mu);
    Window* w = FindLocked(hwnd);
    return w ? w->text : std::string();
}

// Writes the text directly and does not go through WM_SETTEXT. It counts a change, and the clock
// is notified only after the lock's scope ends; an unknown handle is ignored.
void StoreText(HWND hwnd, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(S().mu);
        Window* w = FindLocked(hwnd);
        if (!w) return;
        w->text = text;
        ++S().changes;
    }
    pagelark::clock::Notify();
}

// An unknown handle gives style 0.
DWORD StyleOf(HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mu);
    Window* w = FindLocked(hwnd);
    return w ? w->style : 0;
}

// The control's id goes in the low word of wParam and the code in the high word, with the
// control's handle in lParam (id 1001 with BN_CLICKED gives wParam 0x000003E9). The message is
// sent, so the parent's handler runs before this returns. A control without a parent notifies no
// one.
void NotifyParent(HWND control, UINT code) {
    HWND parent = GetParent(control);
    if (!parent) return;
    const int id = GetDlgCtrlID(control);
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

namespace {

void Changed() { pagelark::win::MarkChanged(); }

// Creates the control's data on first use and attaches it, so any message can reach it even before
// WM_NCCREATE has run.
template <typename T>
std::shared_ptr<T> DataOf(HWND hwnd) {
    auto d = GetClassData<T>(hwnd);
    if (!d) {
        d = std::make_shared<T>();
        SetClassData(hwnd, d);
    }
    return d;
}

// ---- Button ----

struct ButtonData : ClassData {
    // check holds a BST_ value. pressed records a press begun by the mouse or the space bar that
    // its release has not finished yet.
    UINT check = BST_UNCHECKED;
    bool pressed = false;
};

DWORD ButtonType(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

// A disabled button ignores the click. Auto check boxes toggle, auto three-state boxes cycle 0, 1,
// 2, 0, and auto radio buttons check themselves; any other type, a push button for one, only
// notifies.
void ButtonClick(HWND hwnd) {
    if (!IsWindowEnabled(hwnd)) return;
    auto d = DataOf<ButtonData>(hwnd);
    const DWORD type = ButtonType(hwnd);
    if (type == BS_AUTOCHECKBOX) {
        d->check = d->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    } else if (type == BS_AUTO3STATE) {
        d->check = (d->check + 1) % 3;
    } else if (type == BS_AUTORADIOBUTTON) {
        // An automatic radio button checks itself and clears the others of its group.
        HWND parent = GetParent(hwnd);
        if (parent) {
            // Walks forward through the group until it comes back to this button or finds no next
            // item. Only auto radio buttons are cleared, through BM_SETCHECK, so their own
            // procedures handle the change.
            for (HWND other = GetNextDlgGroupItem(parent, hwnd, FALSE); other && other != hwnd;
                 other = GetNextDlgGroupItem(parent, other, FALSE)) {
                if ((StyleOf(other) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
        d->check = BST_CHECKED;
    }
    // The new check state is stored before BN_CLICKED goes out, so a parent that reads BM_GETCHECK
    // in its handler sees it.
    Changed();
    NotifyParent(hwnd, BN_CLICKED);
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETDLGCODE: {
            const DWORD type = ButtonType(hwnd);
            // Tells the dialog code what kind of control this is: default or plain push button,
            // radio button, a static for a group box, and any other button as a plain button.
            if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
                return DLGC_BUTTON | DLGC_RADIOBUTTON;
            if (type == BS_GROUPBOX) return DLGC_STATIC;
            return DLGC_BUTTON;
        }
        case BM_CLICK:
            // Like a mouse click: the button takes the focus, then acts.
            if (IsWindowEnabled(hwnd) && IsWindowVisible(hwnd) && ButtonType(hwnd) != BS_GROUPBOX)
                SetFocus(hwnd);
            ButtonClick(hwnd);
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(hwnd);
            // A press is only marked here; the click happens on the release. Focus leaving or
            // arriving clears the mark (WM_SETFOCUS/WM_KILLFOCUS), so the release then does
            // nothing.
            DataOf<ButtonData>(hwnd)->pressed = true;
            return 0;
        case WM_LBUTTONUP: {
            auto d = DataOf<ButtonData>(hwnd);
            if (d->pressed) {
                d->pressed = false;
                ButtonClick(hwnd);
            }
            return 0;
        }
        case WM_KEYDOWN:
            // The space bar follows the same press-then-release rule as the mouse.
            if (wParam == VK_SPACE) DataOf<ButtonData>(hwnd)->pressed = true;
            return 0;
        case WM_KEYUP:
            if (wParam == VK_SPACE) {
                auto d = DataOf<ButtonData>(hwnd);
                if (d->pressed) {
                    d->pressed = false;
                    ButtonClick(hwnd);
                }
            }
            return 0;
        // WM_CHAR is taken here so the typed space does not reach DefWindowProcA.
        case WM_CHAR:
            return 0;
        case BM_GETCHECK:
            return DataOf<ButtonData>(hwnd)->check;
        case BM_SETCHECK:
            // Stores the value as given: no notification is sent and no other radio buttons are
            // cleared.
            DataOf<ButtonData>(hwnd)->check = static_cast<UINT>(wParam);
            Changed();
            return 0;
        case BM_GETSTATE: {
            auto d = DataOf<ButtonData>(hwnd);
            // The state joins the check value with BST_PUSHED while a press is held and BST_FOCUS
            // while the button has the focus.
            return d->check | (d->pressed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
        }
        case BM_SETSTATE:
            DataOf<ButtonData>(hwnd)->pressed = wParam != 0;
            return 0;
        case BM_SETSTYLE: {
            DWORD style = StyleOf(hwnd);
            // Replaces the low 16 bits of the style, the button type and BS_ flags, and keeps the
            // high window bits. For a style of 0x50010000 and wParam 1, the new style is
            // 0x50010001.
            style = (style & ~static_cast<DWORD>(0xFFFF)) | (static_cast<DWORD>(wParam) & 0xFFFF);
            SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style));
            Changed();
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            DataOf<ButtonData>(hwnd)->pressed = false;
            Changed();
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// ---- Edit ----

struct EditData : ClassData {
    // undo holds the text from before the last change, one level only. selStart and selEnd may
    // come in either order and are byte positions. limit starts at 30000 bytes.
    std::string undo;
    bool canUndo = false;
    int selStart = 0, selEnd = 0;
    int limit = 30000;
    bool modified = false;
};

// With keepUndo the text being replaced becomes the undo text; without it undo is dropped.
// EN_UPDATE and EN_CHANGE are sent whether or not the text differs.
void EditSetText(HWND hwnd, const std::string& text, bool keepUndo) {
    auto d = DataOf<EditData>(hwnd);
    std::string old = StoredText(hwnd);
    if (keepUndo) {
        d->undo = old;
        d->canUndo = true;
    } else {
        d->undo.clear();
        d->canUndo = false;
    }
    StoreText(hwnd, text);
    // Windows sends the update before the new text shows and the change after.
    NotifyParent(hwnd, EN_UPDATE);
    NotifyParent(hwnd, EN_CHANGE);
}

// Puts text in place of the selection as if typed; false when refused.
bool EditReplaceSelection(HWND hwnd, const std::string& insert) {
    auto d = DataOf<EditData>(hwnd);
    const DWORD style = StyleOf(hwnd);
    std::string text = StoredText(hwnd);
    // The selection is clamped into the text, since the text can change under it (an undo, for
    // one, leaves the selection as it was).
    int a = std::clamp(std::min(d->selStart, d->selEnd), 0, static_cast<int>(text.size()));
    int b = std::clamp(std::max(d->selStart, d->selEnd), 0, static_cast<int>(text.size()));
    std::string add = insert;
    // Case styles change only ASCII letters; other bytes pass through unchanged.
    if (style & ES_UPPERCASE)
        for (char& c : add) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    if (style & ES_LOWERCASE)
        for (char& c : add) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    // New length = old length - selected bytes + added bytes. With 30000 bytes already there, an
    // empty selection and one byte added, 30001 > 30000, so EN_MAXTEXT is sent and nothing
    // changes.
    if (static_cast<int>(text.size()) - (b - a) + static_cast<int>(add.size()) > d->limit) {
        NotifyParent(hwnd, EN_MAXTEXT);
        return false;
    }
    std::string next =
        text.substr(0, static_cast<size_t>(a)) + add + text.substr(static_cast<size_t>(b));
    // The caret moves to the end of the inserted text before the notifications go out, so the
    // parent's handler sees the new selection.
    d->selStart = d->selEnd = a + static_cast<int>(add.size());
    d->modified = true;
    EditSetText(hwnd, next, true);
    return true;
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE: {
            // Creates the edit's data before creation goes on.
            DataOf<EditData>(hwnd);
            return DefWindowProcA(hwnd, message, wParam, lParam);
        }
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // Text set by the program resets the selection to 0, clears the modified flag and drops
        // undo.
        case WM_SETTEXT: {
            auto d = DataOf<EditData>(hwnd);
            const char* t = lParam ? reinterpret_cast<const char*>(lParam) : "";
            d->selStart = d->selEnd = 0;
            d->modified = false;
            EditSetText(hwnd, t, false);
            return TRUE;
        }
        // Replaces the whole text as if the user had typed it, so the read-only style, the limit
        // and the case styles apply, the modified flag is set and undo keeps the old text. Returns
        // FALSE when read-only or over the limit.
        case pagelark::win::kUserTextFor: {
            auto d = DataOf<EditData>(hwnd);
            if (StyleOf(hwnd) & ES_READONLY) return FALSE;
            d->selStart = 0;
            d->selEnd = static_cast<int>(StoredText(hwnd).size());
            return EditReplaceSelection(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "");
        }
        case WM_CHAR: {
            const char ch = static_cast<char>(wParam);
            const DWORD style = StyleOf(hwnd);
            if (style & ES_READONLY) return 0;
            auto d = DataOf<EditData>(hwnd);
            // Backspace with an empty selection first takes the one byte to its left, then
            // deletes; at position 0 it does nothing.
            if (ch == '\b') {
                if (d->selStart == d->selEnd && d->selStart > 0) --d->selStart;
                if (d->selStart != d->selEnd) EditReplaceSelection(hwnd, "");
                return 0;
            }
            // Other control characters, Enter and Tab among them, are ignored.
            if (static_cast<unsigned char>(ch) < 0x20) return 0;
            // ES_NUMBER lets only the ASCII digits 0-9 through.
            if ((style & ES_NUMBER) && !(ch >= '0' && ch <= '9'))
                return 0;  // refused, as Windows does
            EditReplaceSelection(hwnd, std::string(1, ch));
            return 0;
        }
        case WM_KEYDOWN: {
            auto d = DataOf<EditData>(hwnd);
            const int len = static_cast<int>(StoredText(hwnd).size());
            switch (wParam) {
                case VK_LEFT:
                    // Left and Right each leave an empty selection one byte beyond the selection's
                    // near or far edge: from 2..5, Left gives 1 and Right gives 6, held within
                    // 0..len.
                    d->selStart = d->selEnd = std::max(0, std::min(d->selStart, d->selEnd) - 1);
                    break;
                case VK_RIGHT:
                    d->selStart = d->selEnd = std::min(len, std::max(d->selStart, d->selEnd) + 1);
                    break;
                case VK_HOME:
                    d->selStart = d->selEnd = 0;
                    break;
                case VK_END:
                    d->selStart = d->selEnd = len;
                    break;
                case VK_DELETE:
                    if (!(StyleOf(hwnd) & ES_READONLY)) {
                        // Delete with an empty selection takes the byte to the right; at the end
                        // of the text it does nothing.
                        if (d->selStart == d->selEnd && d->selEnd < len) ++d->selEnd;
                        if (d->selStart != d->selEnd) EditReplaceSelection(hwnd, "");
                    }
                    break;
                default:
                    break;
            }
            // Changed is called for every key, including ones this switch ignores.
            Changed();
            return 0;
        }
        case EM_GETSEL: {
            auto d = DataOf<EditData>(hwnd);
            DWORD a = static_cast<DWORD>(std::min(d->selStart, d->selEnd));
            DWORD b = static_cast<DWORD>(std::max(d->selStart, d->selEnd));
            // Either pointer may be null. The return value packs the start in the low 16 bits and
            // the end in the high 16 bits, so positions above 65535 come through only the
            // pointers.
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
            return MAKELONG(a, b);
        }
        case EM_SETSEL: {
            auto d = DataOf<EditData>(hwnd);
            const int len = static_cast<int>(StoredText(hwnd).size());
            int a = static_cast<int>(static_cast<LONG_PTR>(wParam));
            int b = static_cast<int>(lParam);
            // A negative start collapses the selection to its current end, held within the text.
            // Otherwise an end that is negative or past the text means the text's end, and the
            // start is capped at len; the order is kept, so (0, -1) selects all and (5, 2) stays
            // reversed.
            if (a < 0) {
                d->selStart = d->selEnd = std::max(0, std::min(d->selEnd, len));
            } else {
                if (b < 0 || b > len) b = len;
                a = std::min(a, len);
                d->selStart = a;
                d->selEnd = b;
            }
            Changed();
            return 0;
        }
        case EM_REPLACESEL: {
            EditReplaceSelection(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "");
            // A zero wParam drops undo after the replacement; a nonzero one keeps the text from
            // before it.
            if (!wParam) DataOf<EditData>(hwnd)->canUndo = false;
            return 0;
        }
        case EM_UNDO:
        case WM_UNDO: {
            auto d = DataOf<EditData>(hwnd);
            if (!d->canUndo) return FALSE;
            std::string before = d->undo;
            // EditSetText keeps the current text as the new undo text, so a second undo brings the
            // undone edit back.
            EditSetText(hwnd, before, true);
            return TRUE;
        }
        case EM_CANUNDO:
            return DataOf<EditData>(hwnd)->canUndo ? TRUE : FALSE;
        case EM_EMPTYUNDOBUFFER: {
            auto d = DataOf<EditData>(hwnd);
            d->canUndo = false;
            d->undo.clear();
            return 0;
        }
        case EM_SETREADONLY: {
            DWORD style = StyleOf(hwnd);
            style = wParam ? (style | ES_READONLY) : (style & ~static_cast<DWORD>(ES_READONLY));
            SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style));
            Changed();
            return TRUE;
        }
        case EM_LIMITTEXT:
            // A limit of 0 means the largest, 0x7FFFFFFE.
            DataOf<EditData>(hwnd)->limit = wParam ? static_cast<int>(wParam) : 0x7FFFFFFE;
            return 0;
        case EM_GETLIMITTEXT:
            return DataOf<EditData>(hwnd)->limit;
        case EM_GETMODIFY:
            return DataOf<EditData>(hwnd)->modified ? TRUE : FALSE;
        case EM_SETMODIFY:
            DataOf<EditData>(hwnd)->modified = wParam != 0;
            return 0;
        // The control keeps a single line: it never scrolls and always reports one line.
        case EM_SCROLLCARET:
            return TRUE;
        case EM_GETLINECOUNT:
            return 1;
        case WM_SETFOCUS:
            Changed();
            NotifyParent(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            Changed();
            NotifyParent(hwnd, EN_KILLFOCUS);
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// ---- Static ----

struct StaticData : ClassData {
    // image keeps whatever value it is given; nothing here frees it.
    LPARAM image = 0;
};

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_SETTEXT: {
            LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
            Changed();
            return r;
        }
        case STM_SETIMAGE:
        case STM_SETICON: {
            auto d = DataOf<StaticData>(hwnd);
            LPARAM old = d->image;
            // STM_SETICON takes the handle in wParam and STM_SETIMAGE in lParam; both share one
            // slot and return what it held before.
            d->image = message == STM_SETICON ? static_cast<LPARAM>(wParam) : lParam;
            return old;
        }
        case STM_GETIMAGE:
        case STM_GETICON:
            return DataOf<StaticData>(hwnd)->image;
        case WM_LBUTTONDOWN:
            // With SS_NOTIFY a click sends code 0 to the parent.
            if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, 0 /* STN_CLICKED */);
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// ---- ComboBox and ListBox share their item list ----

struct ListData : ClassData {
    // Each item holds its text and its item data. cur is -1 when nothing is selected. dropped is
    // used by combo boxes only.
    std::vector<std::pair<std::string, LPARAM>> items;
    int cur = -1;
    bool dropped = false;
};

// Case-insensitive ASCII match, exact or by prefix. The search starts after `after` and wraps,
// looking at each item once; with 3 items and after = 1 it checks 2, 0, 1, and a negative `after`
// starts at item 0. An empty list or a null text gives -1 without touching the modulo.
int FindItem(const ListData& d, int after, const char* text, bool exact) {
    if (!text) return -1;
    const int n = static_cast<int>(d.items.size());
    const std::string want = LowerAscii(text);
    for (int k = 1; k <= n; ++k) {
        int i = ((after < 0 ? -1 : after) + k) % n;
        std::string have = LowerAscii(d.items[static_cast<size_t>(i)].first);
        if (exact ? have == want : have.compare(0, want.size(), want) == 0) return i;
    }
    return -1;
}

// A sorted list inserts before the first item that is greater case-insensitively, so equal texts
// go after the ones already there. Unsorted, a negative or too-large index appends. The selection
// index shifts when the insert lands at or before it.
int InsertItem(ListData& d, int at, const char* text, bool sorted) {
    std::string s = text ? text : "";
    if (sorted) {
        auto it = std::find_if(d.items.begin(), d.items.end(), [&](const auto& item) {
            return LowerAscii(item.first) > LowerAscii(s);
        });
        at = static_cast<int>(it - d.items.begin());
    } else if (at < 0 || at > static_cast<int>(d.items.size())) {
        at = static_cast<int>(d.items.size());
    }
    d.items.insert(d.items.begin() + at, {s, 0});
    if (d.cur >= at) ++d.cur;
    return at;
}

// The low two style bits give the combo type; only the drop-down list type has no edit field.
bool ComboHasEdit(HWND hwnd) { return (StyleOf(hwnd) & 3) != CBS_DROPDOWNLIST; }

// With a valid selection the combo's text becomes that item's text. With none, a drop-down list
// shows nothing, while an edit combo keeps what was typed.
void ComboShowSelection(HWND hwnd, const ListData& d) {
    if (d.cur >= 0 && d.cur < static_cast<int>(d.items.size())) {
        StoreText(hwnd, d.items[static_cast<size_t>(d.cur)].first);
    } else if (!ComboHasEdit(hwnd)) {
        StoreText(hwnd, "");
    }
    Changed();
}

// Out-of-range indexes and the index already selected are ignored, so CBN_SELCHANGE goes out only
// for a real change.
void ComboUserSelect(HWND hwnd, int index) {
    auto d = DataOf<ListData>(hwnd);
    if (index < 0 || index >= static_cast<int>(d->items.size())) return;
    if (index == d->cur) return;
    d->cur = index;
    ComboShowSelection(hwnd, *d);
    NotifyParent(hwnd, CBN_SELCHANGE);
}

// Does nothing when already in the requested state. Opening notifies before dropped is set;
// closing clears it first, then sends CBN_CLOSEUP and then CBN_SELENDOK or CBN_SELENDCANCEL.
void ComboDrop(HWND hwnd, bool drop, bool accept) {
    auto d = DataOf<ListData>(hwnd);
    if (d->dropped == drop) return;
    if (drop) {
        NotifyParent(hwnd, CBN_DROPDOWN);
        d->dropped = true;
    } else {
        d->dropped = false;
        NotifyParent(hwnd, CBN_CLOSEUP);
        NotifyParent(hwnd, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    }
    Changed();
}

// Handles the messages that combo and list boxes share. handled comes back false for any other
// message, so the caller goes on to its own switch. n is the item count before this message
// changes it.
LRESULT ListCommon(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool combo,
                   bool* handled) {
    *handled = true;
    auto d = DataOf<ListData>(hwnd);
    const bool sorted = (StyleOf(hwnd) & (combo ? CBS_SORT : LBS_SORT)) != 0;
    const int n = static_cast<int>(d->items.size());
    const LRESULT err = combo ? CB_ERR : LB_ERR;
    // The int cast makes a WPARAM of -1 fail the check.
    auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < n; };
    switch (message) {
        case CB_ADDSTRING:
        case LB_ADDSTRING: {
            int at = InsertItem(*d, -1, reinterpret_cast<const char*>(lParam), sorted);
            Changed();
            return at;
        }
        case CB_INSERTSTRING:
        case LB_INSERTSTRING: {
            int at = static_cast<int>(static_cast<LONG_PTR>(wParam));
            // Only an index past the end is an error. A negative one appends through InsertItem,
            // and the sorted style is ignored here.
            if (at > n) return err;
            at = InsertItem(*d, at, reinterpret_cast<const char*>(lParam), false);
            Changed();
            return at;
        }
        case CB_DELETESTRING:
        case LB_DELETESTRING:
            if (!valid(wParam)) return err;
            // Returns how many items remain; a combo shows the selection again because it may have
            // been the deleted item.
            d->items.erase(d->items.begin() + static_cast<long>(wParam));
            if (d->cur == static_cast<int>(wParam)) {
                d->cur = -1;
            } else if (d->cur > static_cast<int>(wParam)) {
                --d->cur;
            }
            if (combo) ComboShowSelection(hwnd, *d);
            Changed();
            return static_cast<LRESULT>(d->items.size());
        case CB_RESETCONTENT:
        case LB_RESETCONTENT:
            d->items.clear();
            d->cur = -1;
            if (combo) ComboShowSelection(hwnd, *d);
            Changed();
            // Combo boxes answer CB_OKAY and list boxes 0.
            return combo ? CB_OKAY : 0;
        case CB_GETCOUNT:
        case LB_GETCOUNT:
            return n;
        case CB_GETCURSEL:
        case LB_GETCURSEL:
            return d->cur;
        case CB_SETCURSEL:
        case LB_SETCURSEL:
            // Like Windows: -1 or an index outside the list clears the selection.
            if (!valid(wParam)) {
                d->cur = -1;
                if (combo) ComboShowSelection(hwnd, *d);
                Changed();
                return err;
            }
            d->cur = static_cast<int>(wParam);
            if (combo) ComboShowSelection(hwnd, *d);
            Changed();
            return d->cur;
        case CB_GETLBTEXT:
        case LB_GETTEXT: {
            if (!valid(wParam) || !lParam) return err;
            // Copies the text with its terminating NUL into the caller's buffer, which is given no
            // size; the caller must allow at least the length from CB_GETLBTEXTLEN plus one byte.
            const std::string& s = d->items[wParam].first;
            std::memcpy(reinterpret_cast<char*>(lParam), s.c_str(), s.size() + 1);
            return static_cast<LRESULT>(s.size());
        }
        case CB_GETLBTEXTLEN:
        case LB_GETTEXTLEN:
            return valid(wParam) ? static_cast<LRESULT>(d->items[wParam].first.size()) : err;
        case CB_FINDSTRING:
        case LB_FINDSTRING:
            return FindItem(*d, static_cast<int>(static_cast<LONG_PTR>(wParam)),
                            reinterpret_cast<const char*>(lParam), false);
        case CB_FINDSTRINGEXACT:
        case LB_FINDSTRINGEXACT:
            return FindItem(*d, static_cast<int>(static_cast<LONG_PTR>(wParam)),
                            reinterpret_cast<const char*>(lParam), true);
        case CB_SELECTSTRING: {
            int i = FindItem(*d, static_cast<int>(static_cast<LONG_PTR>(wParam)),
                             reinterpret_cast<const char*>(lParam), false);
            // A prefix search from after wParam; on a match the selection moves without
            // CBN_SELCHANGE.
            if (i < 0) return err;
            d->cur = i;
            if (combo) ComboShowSelection(hwnd, *d);
            return i;
        }
        case CB_GETITEMDATA:
            // Only the CB_ message numbers are matched for item data.
            return valid(wParam) ? d->items[wParam].second : err;
        case CB_SETITEMDATA:
            if (!valid(wParam)) return err;
            d->items[wParam].second = lParam;
            return combo ? CB_OKAY : 0;
        // The user's pick: a combo selects the item and closes the list as accepted; a list box
        // changes the selection only for a valid, different index, and notifies only with
        // LBS_NOTIFY.
        case pagelark::win::kUserSelect:
            if (combo) {
                ComboUserSelect(hwnd, static_cast<int>(wParam));
                ComboDrop(hwnd, false, true);
            } else if (valid(wParam) && d->cur != static_cast<int>(wParam)) {
                d->cur = static_cast<int>(wParam);
                Changed();
                if (StyleOf(hwnd) & LBS_NOTIFY) NotifyParent(hwnd, LBN_SELCHANGE);
            }
            return 0;
        default:
            *handled = false;
            return 0;
    }
}

LRESULT ComboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    LRESULT r = ListCommon(hwnd, message, wParam, lParam, true, &handled);
    if (handled) return r;
    auto d = DataOf<ListData>(hwnd);
    const int n = static_cast<int>(d->items.size());
    switch (message) {
        case WM_GETDLGCODE: {
            LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
            // An open list takes Enter and Escape for itself.
            auto* msg = reinterpret_cast<MSG*>(lParam);
            // For these messages lParam may point to the pending MSG, and it is checked for null
            // before use.
            if (d->dropped && msg && msg->message == WM_KEYDOWN &&
                (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
                code |= DLGC_WANTMESSAGE;
            return code;
        }
        case CB_SHOWDROPDOWN:
            ComboDrop(hwnd, wParam != 0, true);
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return d->dropped ? TRUE : FALSE;
        case WM_KEYDOWN: {
            int next = d->cur;
            switch (wParam) {
                case VK_UP:
                    // From no selection, Up and Down go to item 0. Page Up and Page Down move 8
                    // items. An empty list gives n - 1 = -1, which the n > 0 check below keeps
                    // from being used.
                    next = d->cur < 0 ? 0 : std::max(0, d->cur - 1);
                    break;
                case VK_DOWN:
                    // GetKeyState is negative while Alt is down, and Alt+Down opens or closes the
                    // list instead of moving.
                    if (GetKeyState(VK_MENU) < 0) {
                        ComboDrop(hwnd, !d->dropped, true);
                        return 0;
                    }
                    next = d->cur < 0 ? 0 : std::min(n - 1, d->cur + 1);
                    break;
                case VK_HOME:
                    next = 0;
                    break;
                case VK_END:
                    next = n - 1;
                    break;
                case VK_PRIOR:
                    next = std::max(0, d->cur - 8);
                    break;
                case VK_NEXT:
                    next = std::min(n - 1, d->cur + 8);
                    break;
                case VK_F4:
                    ComboDrop(hwnd, !d->dropped, true);
                    return 0;
                case VK_RETURN:
                    ComboDrop(hwnd, false, true);
                    return 0;
                case VK_ESCAPE:
                    ComboDrop(hwnd, false, false);
                    return 0;
                default:
                    return 0;
            }
            if (n > 0) ComboUserSelect(hwnd, next);
            return 0;
        }
        case WM_SYSKEYDOWN:
            if (wParam == VK_DOWN || wParam == VK_UP) ComboDrop(hwnd, !d->dropped, true);
            return 0;
        case WM_CHAR: {
            const char ch = static_cast<char>(wParam);
            // An edit combo appends the typed byte to the end of its text, whatever the selection,
            // and sends CBN_EDITUPDATE and then CBN_EDITCHANGE; the list selection stays as it is.
            if (ComboHasEdit(hwnd)) {
                if (static_cast<unsigned char>(ch) >= 0x20) {
                    StoreText(hwnd, StoredText(hwnd) + ch);
                    NotifyParent(hwnd, CBN_EDITUPDATE);
                    NotifyParent(hwnd, CBN_EDITCHANGE);
                }
                return 0;
            }
            // A typed character selects the next entry that begins with it.
            if (static_cast<unsigned char>(ch) >= 0x20) {
                char s[2] = {ch, 0};
                // The search starts after the current item and wraps, so typing the same letter
                // again steps through the items that begin with it.
                int i = FindItem(*d, d->cur, s, false);
                if (i >= 0) ComboUserSelect(hwnd, i);
            }
            return 0;
        }
        case WM_SETFOCUS:
            Changed();
            NotifyParent(hwnd, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            // Losing the focus closes an open list as cancelled.
            ComboDrop(hwnd, false, false);
            Changed();
            NotifyParent(hwnd, CBN_KILLFOCUS);
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    LRESULT r = ListCommon(hwnd, message, wParam, lParam, false, &handled);
    if (handled) return r;
    auto d = DataOf<ListData>(hwnd);
    const int n = static_cast<int>(d->items.size());
    switch (message) {
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN: {
            int next = d->cur;
            // From no selection, Up gives max(0, -2) = 0. The move goes through kUserSelect so it
            // notifies like a pick.
            if (wParam == VK_UP)
                next = std::max(0, d->cur - 1);
            else if (wParam == VK_DOWN)
                next = std::min(n - 1, d->cur + 1);
            else
                return 0;
            if (n > 0)
                ListCommon(hwnd, pagelark::win::kUserSelect, static_cast<WPARAM>(next), 0, false,
                           &handled);
            return 0;
        }
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// Writes the class straight into the class table under the lock. The key is the lower-case name,
// so lookups ignore case. lpszClassName is pointed again at the stored name, because c, which it
// pointed into, is a local copy.
void Register(const char* name, WNDPROC proc) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    std::lock_guard<std::mutex> lock(S().mu);
    WindowClass c;
    c.name = name;
    c.wc = wc;
    std::string key = LowerAscii(name);
    S().classes[key] = c;
    S().classes[key].wc.lpszClassName = S().classes[key].name.c_str();
}

}  // namespace

void EnsureBuiltinClasses() {
    // call_once registers the built-in classes once, however many threads call this; "#32770" is
    // the class of dialogs, with DialogWindowProc.
    static std::once_flag once;
    std::call_once(once, [] {
        Register("Button", ButtonProc);
        Register("Edit", EditProc);
        Register("Static", StaticProc);
        Register("ComboBox", ComboProc);
        Register("ListBox", ListBoxProc);
        Register("#32770", DialogWindowProc);
    });
}

}  // namespace pagelark::win::detail
