// Text renderings of the tab control, the list view and the toolbar.
#include "ui/term_commctrl.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "com/codepage.h"
#include "win32/commctrl.h"
#include "win32/files.h"

namespace pagelark::ui {
namespace {

constexpr int kCellX = 8;
constexpr UINT kSendTimeoutMs = 100;

// What a question to a control may write into. It lives on the heap: when
// the control has taken a question but not answered it in time, it may
// still write there, so the buffers are then left to it rather than freed.
struct Scratch {
    char text[256];
    LVITEMA item;
    LVCOLUMNA column;
    TCITEMA tab;
    TBBUTTON button;
    RECT rect;
    LVHITTESTINFO hit;
    NMTTDISPINFOW tip;
};

// The buffers of questions that got no answer in time, kept for the
// control that may still write into them (a few, each a few hundred bytes).
void KeepForTheControl(Scratch* s) {
    static std::mutex mu;
    static auto* kept = new std::vector<std::unique_ptr<Scratch>>;
    std::lock_guard<std::mutex> lock(mu);
    kept->emplace_back(s);
}

class Question {
  public:
    Question() : s_(new Scratch{}) {}
    ~Question() {
        if (answered_) {
            delete s_;
        } else {
            KeepForTheControl(s_);
        }
    }
    Question(const Question&) = delete;
    Question& operator=(const Question&) = delete;
    Scratch& operator*() { return *s_; }
    Scratch* operator->() { return s_; }
    // Sends the message; 0 when it got no answer in time.
    LRESULT Ask(HWND hwnd, UINT message, WPARAM wParam, const void* field) {
        DWORD_PTR result = 0;
        SetLastError(0);
        const bool ok = SendMessageTimeoutA(hwnd, message, wParam, reinterpret_cast<LPARAM>(field),
                                            0, kSendTimeoutMs, &result) != 0;
        // Only a question that timed out may still be in the control's hands
        // (one to a window that is gone was never asked).
        answered_ = ok || GetLastError() != ERROR_TIMEOUT;
        return ok ? static_cast<LRESULT>(result) : 0;
    }

    bool Answered() const { return answered_; }

  private:
    Scratch* s_;
    bool answered_ = true;
};

LRESULT Ask(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(hwnd, message, wParam, lParam, 0, kSendTimeoutMs, &result)) return 0;
    return static_cast<LRESULT>(result);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Fit(std::string s, int width) {
    if (width <= 0) return {};
    s.resize(static_cast<size_t>(width), ' ');
    return s;
}

std::vector<std::string> Tabs(HWND hwnd, int width) {
    const int count = static_cast<int>(Ask(hwnd, TCM_GETITEMCOUNT, 0, 0));
    const int sel = static_cast<int>(Ask(hwnd, TCM_GETCURSEL, 0, 0));
    std::string row;
    for (int i = 0; i < count; ++i) {
        Question q;
        q->tab.mask = TCIF_TEXT;
        q->tab.pszText = q->text;
        q->tab.cchTextMax = sizeof q->text;
        q.Ask(hwnd, TCM_GETITEMA, static_cast<WPARAM>(i), &q->tab);
        const std::string text = q->text;
        row += i == sel ? "[" + text + "]" : " " + text + " ";
    }
    return {Fit(row, width)};
}

// The widths of the list's columns in cells (each takes one for its "|").
std::vector<std::pair<std::string, int>> Columns(HWND hwnd) {
    std::vector<std::pair<std::string, int>> columns;
    for (int c = 0;; ++c) {
        Question q;
        q->column.mask = LVCF_TEXT | LVCF_WIDTH;
        q->column.pszText = q->text;
        q->column.cchTextMax = sizeof q->text;
        if (!q.Ask(hwnd, LVM_GETCOLUMNA, static_cast<WPARAM>(c), &q->column)) break;
        columns.emplace_back(q->text, std::max(1, q->column.cx / kCellX));
    }
    return columns;
}

std::vector<std::string> List(HWND hwnd, int width, int height) {
    const auto columns = Columns(hwnd);
    std::string header;
    for (const auto& [text, cells] : columns) header += Fit(text, cells - 1) + "|";
    std::vector<std::string> lines{Fit(header, width)};
    const int rows = static_cast<int>(Ask(hwnd, LVM_GETITEMCOUNT, 0, 0));
    const int top = static_cast<int>(Ask(hwnd, LVM_GETTOPINDEX, 0, 0));
    for (int r = top; r < rows && static_cast<int>(lines.size()) < height; ++r) {
        const bool selected =
            Ask(hwnd, LVM_GETITEMSTATE, static_cast<WPARAM>(r), LVIS_SELECTED) != 0;
        std::string line = selected ? ">" : " ";
        for (size_t c = 0; c < columns.size(); ++c) {
            Question q;
            q->item.iSubItem = static_cast<int>(c);
            q->item.pszText = q->text;
            q->item.cchTextMax = sizeof q->text;
            q.Ask(hwnd, LVM_GETITEMTEXTA, static_cast<WPARAM>(r), &q->item);
            line += Fit(q->text, columns[c].second - (c == 0 ? 2 : 1)) + "|";
        }
        lines.push_back(Fit(line, width));
    }
    return lines;
}

// The tool tip of a toolbar button, asked of the toolbar's parent as the
// tool tip window would ask it; kept, since tips do not change.
std::string ToolTip(HWND toolbar, int command) {
    static std::mutex mu;
    static std::map<std::pair<HWND, int>, std::string> known;
    {
        std::lock_guard<std::mutex> lock(mu);
        auto it = known.find({toolbar, command});
        if (it != known.end()) return it->second;
    }
    std::string tip;
    bool answered = true;
    if (HWND parent = GetParent(toolbar)) {
        Question q;
        q->tip.hdr.hwndFrom = reinterpret_cast<HWND>(Ask(toolbar, TB_GETTOOLTIPS, 0, 0));
        q->tip.hdr.idFrom = static_cast<UINT_PTR>(command);
        q->tip.hdr.code = TTN_NEEDTEXTW;
        q.Ask(parent, WM_NOTIFY, static_cast<WPARAM>(command), &q->tip);
        answered = q.Answered();
        std::u16string wide;
        for (const WCHAR* p = q->tip.szText; answered && *p && wide.size() < 80; ++p)
            wide.push_back(*p);
        tip = pagelark::com::AnsiFromUtf16(wide);
    }
    if (tip.empty()) tip = std::to_string(command);
    // A tip the parent had no time to give is asked again at the next drawing.
    if (!answered) return tip;
    std::lock_guard<std::mutex> lock(mu);
    known[{toolbar, command}] = tip;
    return tip;
}

// The toolbar's row: each button's name, separated by a blank (two at a
// separator); the spans of the buttons in that row.
std::string ToolbarRow(HWND hwnd, std::vector<Span>* spans) {
    const int count = static_cast<int>(Ask(hwnd, TB_BUTTONCOUNT, 0, 0));
    std::string row;
    for (int i = 0; i < count; ++i) {
        Question q;
        Span span;
        if (q.Ask(hwnd, TB_GETBUTTON, static_cast<WPARAM>(i), &q->button) &&
            !(q->button.fsStyle & TBSTYLE_SEP)) {
            if (!row.empty()) row += " ";
            const std::string name = ToolTip(hwnd, q->button.idCommand);
            span = Span{0, static_cast<int>(row.size()), static_cast<int>(name.size())};
            row += name;
        } else if (!row.empty()) {
            row += " ";
        }
        if (spans) spans->push_back(span);
    }
    return row;
}

}  // namespace

bool IsCommonControlClass(const std::string& className) {
    const std::string c = Lower(className);
    return c == Lower(WC_TABCONTROLA) || c == Lower(WC_LISTVIEWA) || c == Lower(TOOLBARCLASSNAMEA);
}

std::vector<std::string> RenderCommonControl(HWND control, int width, int height) {
    char cls[64] = "";
    GetClassNameA(control, cls, sizeof cls);
    const std::string c = Lower(cls);
    if (height <= 0) return {};
    if (c == Lower(WC_TABCONTROLA)) return Tabs(control, width);
    if (c == Lower(WC_LISTVIEWA)) return List(control, width, height);
    if (c == Lower(TOOLBARCLASSNAMEA)) return {Fit(ToolbarRow(control, nullptr), width)};
    return {};
}

int ListColumnCount(HWND list) { return static_cast<int>(Columns(list).size()); }

int ListRowCount(HWND list) { return static_cast<int>(Ask(list, LVM_GETITEMCOUNT, 0, 0)); }

int ListSelectionMark(HWND list) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(list, LVM_GETSELECTIONMARK, 0, 0, 0, kSendTimeoutMs, &result))
        return -1;
    return static_cast<int>(static_cast<INT_PTR>(result));
}

Span ListCellSpan(HWND list, int row, int column, int height) {
    const auto columns = Columns(list);
    const int top = static_cast<int>(Ask(list, LVM_GETTOPINDEX, 0, 0));
    if (column < 0 || column >= static_cast<int>(columns.size())) return {};
    if (row < top || row - top + 1 >= height) return {};
    int x = 0;
    for (int c = 0; c < column; ++c) x += columns[static_cast<size_t>(c)].second;
    const int cells = columns[static_cast<size_t>(column)].second;
    // Column 0 begins after the row's selection marker.
    if (column == 0) return Span{row - top + 1, 1, std::max(0, cells - 2)};
    return Span{row - top + 1, x, std::max(0, cells - 1)};
}

bool ListCellAt(HWND list, POINT point, int* row, int* column) {
    Question q;
    q->hit.pt = point;
    q.Ask(list, LVM_SUBITEMHITTEST, 0, &q->hit);
    if (q->hit.iItem < 0) return false;
    *row = q->hit.iItem;
    *column = q->hit.iSubItem;
    return true;
}

POINT ListCellCentre(HWND list, int row, int column) {
    Question q;
    q->rect = RECT{LVIR_BOUNDS, column, 0, 0};
    if (row >= 0 && q.Ask(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), &q->rect))
        return POINT{(q->rect.left + q->rect.right) / 2, (q->rect.top + q->rect.bottom) / 2};
    // Below the last row shown, where no row is hit.
    const int rows = ListRowCount(list);
    const int top = static_cast<int>(Ask(list, LVM_GETTOPINDEX, 0, 0));
    return POINT{4, kListRowHeight * (std::max(0, rows - top) + 1) + kListRowHeight / 2};
}

int ToolbarButtonCount(HWND toolbar) {
    return static_cast<int>(Ask(toolbar, TB_BUTTONCOUNT, 0, 0));
}

bool ToolbarIsSeparator(HWND toolbar, int index) {
    Question q;
    if (!q.Ask(toolbar, TB_GETBUTTON, static_cast<WPARAM>(index), &q->button)) return true;
    return (q->button.fsStyle & TBSTYLE_SEP) != 0;
}

Span ToolbarButtonSpan(HWND toolbar, int index) {
    std::vector<Span> spans;
    ToolbarRow(toolbar, &spans);
    if (index < 0 || index >= static_cast<int>(spans.size())) return {};
    return spans[static_cast<size_t>(index)];
}

POINT ToolbarButtonCentre(HWND toolbar, int index) {
    Question q;
    if (!q.Ask(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(index), &q->rect)) return POINT{-1, -1};
    return POINT{(q->rect.left + q->rect.right) / 2, (q->rect.top + q->rect.bottom) / 2};
}

}  // namespace pagelark::ui
