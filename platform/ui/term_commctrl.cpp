// Text renderings of the tab control, the list view and the toolbar.
#include "ui/term_commctrl.h"

#include <algorithm>
#include <cctype>

#include "win32/commctrl.h"

namespace pagelark::ui {
namespace {

constexpr int kCellX = 8;
constexpr UINT kSendTimeoutMs = 50;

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
        char text[128] = "";
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        Ask(hwnd, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        row += i == sel ? "[" + std::string(text) + "]" : " " + std::string(text) + " ";
    }
    return {Fit(row, width)};
}

std::vector<std::string> List(HWND hwnd, int width, int height) {
    std::vector<int> widths;
    std::string header;
    for (int c = 0;; ++c) {
        char text[128] = "";
        LVCOLUMNA col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.pszText = text;
        col.cchTextMax = sizeof text;
        if (!Ask(hwnd, LVM_GETCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col)))
            break;
        const int cells = std::max(1, col.cx / kCellX);
        widths.push_back(cells);
        header += Fit(text, cells - 1) + "|";
    }
    std::vector<std::string> lines{Fit(header, width)};
    const int rows = static_cast<int>(Ask(hwnd, LVM_GETITEMCOUNT, 0, 0));
    const int top = static_cast<int>(Ask(hwnd, LVM_GETTOPINDEX, 0, 0));
    for (int r = top; r < rows && static_cast<int>(lines.size()) < height; ++r) {
        const bool selected =
            Ask(hwnd, LVM_GETITEMSTATE, static_cast<WPARAM>(r), LVIS_SELECTED) != 0;
        std::string line = selected ? ">" : " ";
        for (size_t c = 0; c < widths.size(); ++c) {
            char text[256] = "";
            LVITEMA item{};
            item.iSubItem = static_cast<int>(c);
            item.pszText = text;
            item.cchTextMax = sizeof text;
            Ask(hwnd, LVM_GETITEMTEXTA, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
            line += Fit(text, widths[c] - (c == 0 ? 2 : 1)) + "|";
        }
        lines.push_back(Fit(line, width));
    }
    return lines;
}

std::vector<std::string> Toolbar(HWND hwnd, int width) {
    const int count = static_cast<int>(Ask(hwnd, TB_BUTTONCOUNT, 0, 0));
    std::string row;
    for (int i = 0; i < count; ++i) {
        TBBUTTON b{};
        if (!Ask(hwnd, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b)))
            continue;
        if (b.fsStyle & TBSTYLE_SEP) {
            row += " ";
            continue;
        }
        row += "[" + std::to_string(b.idCommand) + "]";
    }
    return {Fit(row, width)};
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
    if (c == Lower(TOOLBARCLASSNAMEA)) return Toolbar(control, width);
    return {};
}

}  // namespace pagelark::ui
