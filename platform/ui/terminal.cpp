// Drawing dialogs in the terminal and feeding the keys typed to them.
#include "ui/terminal.h"

#include <curses.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/front_end.h"
#include "ui/term_commctrl.h"
#include "win32/window.h"
#include "win32/window_internal.h"

namespace pagelark::ui {
namespace {

using win::WindowView;

constexpr int kCellX = win::kBaseUnitX;  // pixels per cell across
constexpr int kCellY = win::kBaseUnitY;  // pixels per cell down

// ---- Drawing ----

void Put(int y, int x, const std::string& s, int maxWidth, attr_t attr = A_NORMAL) {
    if (maxWidth <= 0 || y < 0 || y >= LINES) return;
    std::string t = s.substr(0, static_cast<size_t>(maxWidth));
    attron(attr);
    mvaddnstr(y, x, t.c_str(), static_cast<int>(t.size()));
    attroff(attr);
}

std::string WithoutMnemonic(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) {
            out += s[++i];
        } else if (s[i] != '&') {
            out += s[i];
        }
    }
    return out;
}

void Frame(int top, int left, int height, int width) {
    if (width <= 1 && height <= 1) return;
    if (width <= 1) {
        mvvline(top, left, ACS_VLINE, height);
        return;
    }
    if (height <= 1) {
        mvhline(top, left, ACS_HLINE, width);
        return;
    }
    mvhline(top, left + 1, ACS_HLINE, width - 2);
    mvhline(top + height - 1, left + 1, ACS_HLINE, width - 2);
    mvvline(top + 1, left, ACS_VLINE, height - 2);
    mvvline(top + 1, left + width - 1, ACS_VLINE, height - 2);
    mvaddch(top, left, ACS_ULCORNER);
    mvaddch(top, left + width - 1, ACS_URCORNER);
    mvaddch(top + height - 1, left, ACS_LLCORNER);
    mvaddch(top + height - 1, left + width - 1, ACS_LRCORNER);
}

std::string LowerClass(const std::string& s) {
    std::string o = s;
    for (char& ch : o)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    return o;
}

struct Cells {
    int y, x, h, w;
};

// Both edges are rounded to the nearest cell, so that neighbours that do
// not overlap in dialog units do not overlap in cells either.
Cells ToCells(const RECT& r, int originY, int originX) {
    auto col = [](LONG px) { return static_cast<int>((px + kCellX / 2) / kCellX); };
    auto row = [](LONG px) { return static_cast<int>((px + kCellY / 2) / kCellY); };
    Cells c;
    c.x = originX + col(r.left);
    c.y = originY + row(r.top);
    c.w = std::max(1, col(r.right) - col(r.left));
    c.h = std::max(1, row(r.bottom) - row(r.top));
    return c;
}

bool IsFrame(const WindowView& v) {
    if (LowerClass(v.className) != "static") return false;
    const DWORD type = v.style & SS_TYPEMASK;
    return type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME ||
           type == SS_ETCHEDFRAME || type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT ||
           type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT;
}

// A frame drawn only into blank cells, so that it never hides a text.
void SoftFrame(int top, int left, int height, int width) {
    auto put = [](int y, int x, chtype ch) {
        if (y < 0 || x < 0 || y >= LINES || x >= COLS) return;
        if ((mvinch(y, x) & A_CHARTEXT) == ' ') mvaddch(y, x, ch);
    };
    if (width <= 1) {
        for (int i = 0; i < height; ++i) put(top + i, left, ACS_VLINE);
        return;
    }
    if (height <= 1) {
        for (int i = 0; i < width; ++i) put(top, left + i, ACS_HLINE);
        return;
    }
    for (int i = 1; i < width - 1; ++i) {
        put(top, left + i, ACS_HLINE);
        put(top + height - 1, left + i, ACS_HLINE);
    }
    for (int i = 1; i < height - 1; ++i) {
        put(top + i, left, ACS_VLINE);
        put(top + i, left + width - 1, ACS_VLINE);
    }
    put(top, left, ACS_ULCORNER);
    put(top, left + width - 1, ACS_URCORNER);
    put(top + height - 1, left, ACS_LLCORNER);
    put(top + height - 1, left + width - 1, ACS_LRCORNER);
}

void DrawCombo(HWND hwnd, const WindowView& v, const Cells& c, int* cursorY, int* cursorX) {
    const int width = std::max(c.w, 6);
    attr_t attr = v.focused ? A_REVERSE : A_UNDERLINE;
    std::string shown = v.text;
    shown.resize(static_cast<size_t>(width - 2), ' ');
    Put(c.y, c.x, shown + " v", width, attr);
    if (v.focused) {
        *cursorY = c.y;
        *cursorX = c.x;
    }
    if (!SendMessageTimeoutA(hwnd, CB_GETDROPPEDSTATE, 0, 0, 0, 50, nullptr)) return;
    DWORD_PTR dropped = 0, count = 0, sel = 0;
    SendMessageTimeoutA(hwnd, CB_GETDROPPEDSTATE, 0, 0, 0, 50, &dropped);
    if (!dropped) return;
    SendMessageTimeoutA(hwnd, CB_GETCOUNT, 0, 0, 0, 50, &count);
    SendMessageTimeoutA(hwnd, CB_GETCURSEL, 0, 0, 0, 50, &sel);
    for (int i = 0; i < static_cast<int>(count) && c.y + 1 + i < LINES; ++i) {
        char buf[256] = "";
        DWORD_PTR len = 0;
        SendMessageTimeoutA(hwnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0, 0, 50, &len);
        if (len < sizeof buf)
            SendMessageTimeoutA(hwnd, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                reinterpret_cast<LPARAM>(buf), 0, 50, nullptr);
        std::string item = buf;
        item.resize(static_cast<size_t>(width), ' ');
        Put(c.y + 1 + i, c.x, item, width,
            static_cast<int>(static_cast<INT_PTR>(sel)) == i ? A_REVERSE : A_NORMAL);
    }
}

// The lines of a text wrapped at blanks to `width` cells (a word longer
// than that is cut); CR LF and LF end lines.
std::vector<std::string> WrapWords(const std::string& text, int width) {
    std::vector<std::string> lines;
    if (width <= 0) return lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string para =
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        std::string line;
        size_t p = 0;
        while (p < para.size()) {
            const size_t sp = para.find(' ', p);
            const std::string word =
                para.substr(p, sp == std::string::npos ? std::string::npos : sp - p);
            p = sp == std::string::npos ? para.size() : sp + 1;
            if (word.empty()) continue;
            const std::string joined = line.empty() ? word : line + " " + word;
            if (static_cast<int>(joined.size()) <= width) {
                line = joined;
                continue;
            }
            if (!line.empty()) lines.push_back(line);
            line = word.substr(0, static_cast<size_t>(width));
        }
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

// The column where the dialog's inside ends (texts may run up to it).
int textRoom = 0;

// ---- Keyboard cursors of the common controls ----
// A list view's cell cursor (Left/Right choose the column; the row is the
// cell last edited, or else the list's selection mark, which Up/Down
// move) and a toolbar's button cursor. Kept by the drawing thread only.

struct ListCursor {
    int row = -1;  // -1: the list's selection mark
    int column = 0;
};
std::map<HWND, ListCursor> gListCursors;
std::map<HWND, int> gToolbarCursors;

bool IsClass(HWND hwnd, const char* lowerName) {
    char cls[64] = "";
    GetClassNameA(hwnd, cls, sizeof cls);
    return LowerClass(cls) == lowerName;
}

int CursorRow(HWND list) {
    const ListCursor& cur = gListCursors[list];
    const int rows = ListRowCount(list);
    if (cur.row >= 0 && cur.row < rows) return cur.row;
    const int mark = ListSelectionMark(list);
    return mark >= 0 && mark < rows ? mark : -1;
}

int ToolbarCursor(HWND toolbar) {
    auto it = gToolbarCursors.find(toolbar);
    int index = it == gToolbarCursors.end() ? 0 : it->second;
    const int count = ToolbarButtonCount(toolbar);
    index = std::clamp(index, 0, std::max(0, count - 1));
    for (int i = index; i < count; ++i)
        if (!ToolbarIsSeparator(toolbar, i)) return i;
    return index;
}

// A cell editor open over a list (an edit or drop-down list that is its
// child) moves the list's cursor to the cell it edits; the centre of its
// first line is in that cell (a drop-down editor is taller than its cell).
void FollowCellEditor(const WindowView& list) {
    for (const auto& child : list.children) {
        const std::string cls = LowerClass(child.className);
        if (!child.visible || (cls != "edit" && cls != "combobox")) continue;
        const POINT centre{
            (child.rect.left + child.rect.right) / 2,
            (child.rect.top + std::min(child.rect.bottom, child.rect.top + kCellY)) / 2};
        int row = -1, column = 0;
        if (ListCellAt(list.hwnd, centre, &row, &column)) gListCursors[list.hwnd] = {row, column};
    }
}

void DrawCommonControl(const WindowView& v, const Cells& c, int* cursorY, int* cursorX) {
    const std::string cls = LowerClass(v.className);
    const bool toolbar = cls == "toolbarwindow32";
    // A toolbar's names are wider than its pictures: they may run on to the dialog's edge.
    const int width = toolbar ? std::max(c.w, textRoom - c.x) : c.w;
    const std::vector<std::string> lines = RenderCommonControl(v.hwnd, width, c.h);
    for (size_t i = 0; i < lines.size(); ++i) Put(c.y + static_cast<int>(i), c.x, lines[i], width);
    if (cls == "syslistview32") FollowCellEditor(v);
    if (!v.focused) return;
    Span span;
    if (cls == "syslistview32") {
        const int row = CursorRow(v.hwnd);
        span = row >= 0 ? ListCellSpan(v.hwnd, row, gListCursors[v.hwnd].column, c.h) : Span{};
        if (span.line < 0) span = Span{0, 0, static_cast<int>(lines.empty() ? 0 : c.w)};
    } else if (toolbar) {
        span = ToolbarButtonSpan(v.hwnd, ToolbarCursor(v.hwnd));
    } else if (!lines.empty()) {
        // The tab control: its selected tab.
        const size_t open = lines[0].find('['), close = lines[0].find(']');
        if (open != std::string::npos && close != std::string::npos && close > open)
            span = Span{0, static_cast<int>(open), static_cast<int>(close - open + 1)};
    }
    if (span.line < 0 || span.line >= static_cast<int>(lines.size())) return;
    const std::string& line = lines[static_cast<size_t>(span.line)];
    const size_t from = std::min(line.size(), static_cast<size_t>(span.x));
    Put(c.y + span.line, c.x + span.x, line.substr(from, static_cast<size_t>(span.width)),
        span.width, A_REVERSE);
    *cursorY = c.y + span.line;
    *cursorX = c.x + span.x;
}

void DrawControl(const WindowView& v, int originY, int originX, int* cursorY, int* cursorX) {
    if (!v.visible) return;
    const Cells c = ToCells(v.rect, originY, originX);
    const std::string cls = LowerClass(v.className);
    const std::string text = WithoutMnemonic(v.text);
    if (cls == "button") {
        const DWORD type = v.style & BS_TYPEMASK;
        std::string label;
        if (type == BS_GROUPBOX) {
            Frame(c.y, c.x, c.h, c.w);
            Put(c.y, c.x + 1, text, c.w - 2);
            return;
        }
        DWORD_PTR check = 0;
        SendMessageTimeoutA(v.hwnd, BM_GETCHECK, 0, 0, 0, 50, &check);
        if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
            type == BS_AUTO3STATE) {
            label = std::string(check ? "[x] " : "[ ] ") + text;
        } else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
            label = std::string(check ? "(*) " : "( ) ") + text;
        } else {
            // A push button: its text centred between brackets; <> marks the default one.
            const bool def = type == BS_DEFPUSHBUTTON;
            int inner = std::max(static_cast<int>(text.size()), c.w - 2);
            int pad = inner - static_cast<int>(text.size());
            label = std::string(def ? "<" : "[") + std::string(static_cast<size_t>(pad / 2), ' ') +
                    text + std::string(static_cast<size_t>(pad - pad / 2), ' ') + (def ? ">" : "]");
        }
        attr_t attr = v.focused ? A_REVERSE : A_NORMAL;
        if (!v.enabled) attr |= A_DIM;
        const int labelY = c.y + (c.h > 1 ? c.h / 2 : 0);
        Put(labelY, c.x, label, std::max(c.w, static_cast<int>(label.size())), attr);
        if (v.focused) {
            *cursorY = labelY;
            *cursorX = c.x;
        }
        return;
    }
    if (cls == "static") {
        if (IsFrame(v)) {
            const bool thinX = v.rect.right - v.rect.left < kCellX;
            const bool thinY = v.rect.bottom - v.rect.top < kCellY;
            SoftFrame(c.y, c.x, thinY ? 1 : c.h, thinX ? 1 : c.w);
            return;
        }
        // A text of several lines that fits its control when wrapped at
        // blanks is drawn so, inside the control.
        const std::vector<std::string> words = WrapWords(text, c.w);
        const int tall = static_cast<int>((v.rect.bottom - v.rect.top + kCellY - 1) / kCellY);
        if (c.h > 1 && static_cast<int>(words.size()) <= std::max(c.h, tall)) {
            for (size_t i = 0; i < words.size(); ++i)
                Put(c.y + static_cast<int>(i), c.x, words[i], c.w);
            return;
        }
        // Else wrapped to the control's width.
        int row = 0;
        size_t start = 0;
        while (start < text.size() && row < c.h) {
            size_t nl = text.find('\n', start);
            std::string line =
                text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Cells are coarser than a proportional font: a line may run on
            // past its control up to the dialog's edge before it wraps.
            const int room = std::max(c.w, textRoom - c.x);
            for (size_t p = 0; p <= line.size() && row < c.h; p += static_cast<size_t>(room)) {
                Put(c.y + row++, c.x, line.substr(p, static_cast<size_t>(room)), room);
                if (line.size() <= p + static_cast<size_t>(room)) break;
            }
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        return;
    }
    if (cls == "edit") {
        std::string shown = (v.style & ES_PASSWORD) ? std::string(text.size(), '*') : text;
        std::string field = shown;
        field.resize(static_cast<size_t>(c.w), ' ');
        const bool plain = (v.style & ES_READONLY) && !(v.style & WS_BORDER);
        attr_t attr = v.focused ? A_REVERSE : (plain ? A_NORMAL : A_UNDERLINE);
        Put(c.y, c.x, field, c.w, attr);
        if (v.focused) {
            *cursorY = c.y;
            *cursorX = c.x + std::min(static_cast<int>(shown.size()), c.w - 1);
        }
        return;
    }
    if (cls == "combobox") {
        DrawCombo(v.hwnd, v, c, cursorY, cursorX);
        return;
    }
    if (cls == "listbox") {
        Frame(c.y, c.x, c.h, c.w);
        return;
    }
    if (cls == "#32770") return;  // a page: its controls are drawn in its place
    if (IsCommonControlClass(v.className)) {
        DrawCommonControl(v, c, cursorY, cursorX);
        return;
    }
    // Other classes: their text in their place.
    Put(c.y, c.x, text, c.w);
}

// A window to draw and the cell where its parent's client area begins.
struct Placed {
    const WindowView* view;
    int originY, originX;
    const WindowView* parent;
};

bool IsPage(const WindowView& v) {
    return LowerClass(v.className) == "#32770" || (v.exStyle & WS_EX_CONTROLPARENT);
}

// The visible windows below `parent` in drawing order: a page (a dialog
// inside the dialog) after its siblings, since it lies over the tab
// control, each followed by its own controls; the editors that a list
// opens over its cells after the list (its header is part of its text).
void Collect(const WindowView& parent, int originY, int originX, std::vector<Placed>* out) {
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& child : parent.children) {
            if (!child.visible || IsPage(child) != (pass == 1)) continue;
            out->push_back({&child, originY, originX, &parent});
            const std::string cls = LowerClass(child.className);
            const bool list = cls == "syslistview32";
            if (!pass && !list) continue;
            const Cells c = ToCells(child.rect, originY, originX);
            if (list) {
                for (const auto& inner : child.children)
                    if (inner.visible && LowerClass(inner.className) != "sysheader32")
                        out->push_back({&inner, c.y, c.x, &child});
                continue;
            }
            Collect(child, c.y, c.x, out);
        }
    }
}

// A toolbar has no place in the Tab order of a dialog; in a terminal,
// where there is no mouse, it gets one, so that its buttons can be reached.
void MakeToolbarsTabStops(const std::vector<Placed>& placed) {
    static std::map<HWND, bool> done;
    for (const Placed& p : placed) {
        const WindowView& v = *p.view;
        if (LowerClass(v.className) != "toolbarwindow32" || (v.style & WS_TABSTOP) || done[v.hwnd])
            continue;
        done[v.hwnd] = true;
        SetWindowLongA(
            v.hwnd, GWL_STYLE,
            static_cast<LONG>(GetWindowLongA(v.hwnd, GWL_STYLE) | static_cast<LONG>(WS_TABSTOP)));
    }
}

// The line under the dialog: the keys of the control in focus.
std::string KeyHints(const std::vector<Placed>& placed) {
    bool tabs = false;
    std::string focus, parent;
    for (const Placed& p : placed) {
        tabs = tabs || LowerClass(p.view->className) == "systabcontrol32";
        if (p.view->focused) {
            focus = LowerClass(p.view->className);
            parent = p.parent ? LowerClass(p.parent->className) : "";
        }
    }
    const std::string f6 = tabs ? "  F6: tab" : "";
    if (focus == "syslistview32")
        return "Arrows: cell  Enter/F2: edit  Del: delete row  Tab: next" + f6;
    if (focus == "toolbarwindow32") return "Left/Right: button  Enter/Space: press  Tab: next" + f6;
    if (parent == "syslistview32" && focus == "edit")
        return "Type the cell  Enter: keep  Esc: undo  Tab: next";
    if (parent == "syslistview32" && focus == "combobox")
        return "Arrows: choose  Enter: take  Esc: undo";
    return "Tab: next  Arrows: choose  Enter: OK/press  Esc: cancel" + f6;
}

void DrawWindow(HWND top) {
    erase();
    WindowView v;
    if (!top || !win::ViewWindow(top, &v) || !v.visible) {
        refresh();
        return;
    }
    const int w = std::max(10, (v.rect.right - v.rect.left) / kCellX + 2);
    const int h = std::max(3, (v.rect.bottom - v.rect.top) / kCellY + 2);
    const int y0 = std::max(0, (LINES - h) / 2);
    const int x0 = std::max(0, (COLS - w) / 2);
    Frame(y0, x0, h, w);
    Put(y0, x0 + 2, " " + v.text + " ", w - 4, A_BOLD);
    textRoom = x0 + w - 1;
    int cursorY = -1, cursorX = -1;
    std::vector<Placed> placed;
    Collect(v, y0 + 1, x0 + 1, &placed);
    MakeToolbarsTabStops(placed);
    // Texts and controls first; frames then fill only the cells left blank
    // (a character cell is coarser than a dialog unit, so they may meet);
    // a tab control's display area is such a frame below its row of tabs.
    // A toolbar comes after the frames, as it may stand on a tab control's
    // edge; a combo box last, as its list overlaps.
    auto isCombo = [](const WindowView& c) { return LowerClass(c.className) == "combobox"; };
    auto isToolbar = [](const WindowView& c) {
        return LowerClass(c.className) == "toolbarwindow32";
    };
    for (const Placed& p : placed) {
        if (IsFrame(*p.view) || isCombo(*p.view) || isToolbar(*p.view)) continue;
        DrawControl(*p.view, p.originY, p.originX, &cursorY, &cursorX);
    }
    for (const Placed& p : placed) {
        if (IsFrame(*p.view)) DrawControl(*p.view, p.originY, p.originX, &cursorY, &cursorX);
        if (LowerClass(p.view->className) == "systabcontrol32") {
            const Cells c = ToCells(p.view->rect, p.originY, p.originX);
            if (c.h > 2) SoftFrame(c.y + 1, c.x, c.h - 1, c.w);
        }
    }
    for (const Placed& p : placed)
        if (isToolbar(*p.view)) DrawControl(*p.view, p.originY, p.originX, &cursorY, &cursorX);
    for (const Placed& p : placed)
        if (isCombo(*p.view)) DrawControl(*p.view, p.originY, p.originX, &cursorY, &cursorX);
    Put(std::min(LINES - 1, y0 + h), x0, KeyHints(placed), COLS - x0);
    if (cursorY >= 0) move(cursorY, cursorX);
    refresh();
}

// ---- Keys ----

void PostKey(int vk) {
    win::PostInput(WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
    win::PostInput(WM_KEYUP, static_cast<WPARAM>(vk), static_cast<LPARAM>(0xC0000001u));
}

// A key pressed with Ctrl (and Shift) held down: the key state that the
// program reads with GetKeyState shows Ctrl down while the key arrives.
// Ctrl is let go before the key, so that the key's release is a plain one.
void PostCtrlKey(int vk, bool shift) {
    if (shift) win::PostInput(WM_KEYDOWN, VK_SHIFT, 1);
    win::PostInput(WM_KEYDOWN, VK_CONTROL, 1);
    win::PostInput(WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
    win::PostInput(WM_KEYUP, VK_CONTROL, static_cast<LPARAM>(0xC0000001u));
    win::PostInput(WM_KEYUP, static_cast<WPARAM>(vk), static_cast<LPARAM>(0xC0000001u));
    if (shift) win::PostInput(WM_KEYUP, VK_SHIFT, static_cast<LPARAM>(0xC0000001u));
}

// A click of the left button at a point of the window's client area, and
// a double click (which Windows sends after a first click).
constexpr WPARAM kLeftButtonDown = 0x0001;  // the mouse-key flag of a pressed left button
void PostClick(HWND hwnd, POINT p) {
    PostMessageA(hwnd, WM_LBUTTONDOWN, kLeftButtonDown, MAKELPARAM(p.x, p.y));
    PostMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}
void PostDoubleClick(HWND hwnd, POINT p) {
    PostClick(hwnd, p);
    PostMessageA(hwnd, WM_LBUTTONDBLCLK, kLeftButtonDown, MAKELPARAM(p.x, p.y));
    PostMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

bool IsEnter(int ch) { return ch == '\n' || ch == '\r' || ch == KEY_ENTER; }

// Keys of a focused list view: Left/Right move the cell cursor, Enter and
// F2 double-click the cell under it (or below the rows when there is no
// row), Up/Down go to the list and the cursor follows its mark. True when
// the key was taken here.
bool ListKey(HWND list, int ch) {
    ListCursor& cur = gListCursors[list];
    if (ch == KEY_LEFT || ch == KEY_RIGHT) {
        const int columns = ListColumnCount(list);
        cur.column =
            std::clamp(cur.column + (ch == KEY_LEFT ? -1 : 1), 0, std::max(0, columns - 1));
        if (cur.row < 0) cur.row = CursorRow(list);
        return true;
    }
    if (ch == KEY_UP || ch == KEY_DOWN) {
        cur.row = -1;
        return false;
    }
    if (IsEnter(ch) || ch == KEY_F(2)) {
        PostDoubleClick(list, ListCellCentre(list, CursorRow(list), cur.column));
        return true;
    }
    return false;
}

// Keys of a focused toolbar: Left/Right move between its buttons, Enter
// and Space press the one under the cursor as a click would.
bool ToolbarKey(HWND toolbar, int ch) {
    const int count = ToolbarButtonCount(toolbar);
    int index = ToolbarCursor(toolbar);
    if (ch == KEY_LEFT || ch == KEY_RIGHT) {
        const int step = ch == KEY_LEFT ? -1 : 1;
        for (int i = index + step; i >= 0 && i < count; i += step) {
            if (ToolbarIsSeparator(toolbar, i)) continue;
            index = i;
            break;
        }
        gToolbarCursors[toolbar] = index;
        return true;
    }
    if (IsEnter(ch) || ch == ' ') {
        const POINT p = ToolbarButtonCentre(toolbar, index);
        if (p.x >= 0) PostClick(toolbar, p);
        return true;
    }
    return false;
}

// Keys that stand in for what a terminal cannot send or a mouse would do.
// True when the key was taken here.
bool FeedSpecialKey(int ch) {
    // F6 (Shift+F6 backwards) is Ctrl+Tab, the key that switches tabs.
    if (ch == KEY_F(6) || ch == KEY_F(18)) {
        PostCtrlKey(VK_TAB, ch == KEY_F(18));
        return true;
    }
    HWND focus = win::InputTarget();
    if (!focus) return false;
    if (IsClass(focus, "syslistview32")) return ListKey(focus, ch);
    if (IsClass(focus, "toolbarwindow32")) return ToolbarKey(focus, ch);
    return false;
}

void FeedKey(int ch) {
    if (FeedSpecialKey(ch)) return;
    switch (ch) {
        case KEY_UP:
            PostKey(VK_UP);
            return;
        case KEY_DOWN:
            PostKey(VK_DOWN);
            return;
        case KEY_LEFT:
            PostKey(VK_LEFT);
            return;
        case KEY_RIGHT:
            PostKey(VK_RIGHT);
            return;
        case KEY_HOME:
            PostKey(VK_HOME);
            return;
        case KEY_END:
            PostKey(VK_END);
            return;
        case KEY_PPAGE:
            PostKey(VK_PRIOR);
            return;
        case KEY_NPAGE:
            PostKey(VK_NEXT);
            return;
        case KEY_DC:
            PostKey(VK_DELETE);
            return;
        case KEY_F(4):
            PostKey(VK_F4);
            return;
        case KEY_BACKSPACE:
        case 127:
        case 8:
            PostKey(VK_BACK);
            return;
        case '\t':
            PostKey(VK_TAB);
            return;
        case KEY_BTAB:
            win::PostInput(WM_KEYDOWN, VK_SHIFT, 1);
            PostKey(VK_TAB);
            win::PostInput(WM_KEYUP, VK_SHIFT, static_cast<LPARAM>(0xC0000001u));
            return;
        case '\n':
        case '\r':
        case KEY_ENTER:
            PostKey(VK_RETURN);
            return;
        case 27:
            PostKey(VK_ESCAPE);
            return;
        case ' ':
            PostKey(VK_SPACE);
            return;
        default:
            break;
    }
    if (ch >= 'a' && ch <= 'z') {
        PostKey(ch - 32);
    } else if (ch >= '0' && ch <= '9') {
        PostKey(ch);
    } else if (ch >= 0x20 && ch < 0x100) {
        // Other characters arrive as typed characters.
        win::PostInput(WM_CHAR, static_cast<WPARAM>(ch), 1);
    }
    if (ch >= 'A' && ch <= 'Z') {
        win::PostInput(WM_KEYDOWN, VK_SHIFT, 1);
        PostKey(ch);
        win::PostInput(WM_KEYUP, VK_SHIFT, static_cast<LPARAM>(0xC0000001u));
    }
}

// ---- The front end ----

class TerminalFrontEnd : public win::ModalObserver {
  public:
    void ModalStarted(HWND) override {
        if (CurrentAnswerer() != Answerer::Terminal) return;
        std::lock_guard<std::mutex> lock(mu_);
        if (modals_++ == 0) {
            stop_ = false;
            thread_ = std::thread([this] { Loop(); });
        }
    }

    void ModalEnded(HWND) override {
        std::thread t;
        {
            std::lock_guard<std::mutex> lock(mu_);
            if (modals_ == 0 || --modals_ > 0) return;
            stop_ = true;
            t = std::move(thread_);
        }
        if (t.joinable()) t.join();
    }

  private:
    void Loop() {
        if (!std::getenv("ESCDELAY")) set_escdelay(25);
        SCREEN* screen = newterm(nullptr, stdout, stdin);
        if (!screen) return;
        set_term(screen);
        cbreak();
        noecho();
        keypad(stdscr, TRUE);
        timeout(50);
        unsigned long drawn = ~0ul;
        HWND drawnTop = nullptr;
        auto lastDraw = std::chrono::steady_clock::now();
        while (!stop_) {
            const unsigned long changes = win::ChangeCount();
            HWND top = GetForegroundWindow();
            const auto now = std::chrono::steady_clock::now();
            if (changes != drawn || top != drawnTop ||
                now - lastDraw > std::chrono::milliseconds(500)) {
                DrawWindow(top);
                drawn = changes;
                drawnTop = top;
                lastDraw = now;
            }
            const int ch = getch();
            if (ch == ERR) continue;
            if (ch == KEY_RESIZE) {
                drawn = ~0ul;
                continue;
            }
            FeedKey(ch);
            drawn = ~0ul;  // a cursor of the front end's own may have moved
        }
        erase();
        refresh();
        endwin();
        delscreen(screen);
    }

    std::mutex mu_;
    int modals_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

void InstallTerminalFrontEnd() {
    static TerminalFrontEnd* frontEnd = new TerminalFrontEnd;  // lives for the process
    win::SetModalObserver(frontEnd);
}

namespace {
// Installed when the layer is loaded, so that every program gets it.
const bool gInstalled = (InstallTerminalFrontEnd(), true);
}  // namespace

}  // namespace pagelark::ui
