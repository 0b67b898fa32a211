// CToolBar over the toolbar control, and the toolbar resources.
#include "afx/toolbar_ctrl.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace pagelark::afx {
namespace {
// Function-local statics: created on first use and shared by registration and LoadToolBar.
std::mutex& Mu() {
    static std::mutex mu;
    return mu;
}
std::map<UINT, ToolBarResource>& Resources() {
    static std::map<UINT, ToolBarResource> r;
    return r;
}
}  // namespace

// Registering the same id again replaces the earlier resource.
void RegisterToolBarResource(const ToolBarResource& resource) {
    std::lock_guard<std::mutex> lock(Mu());
    Resources()[resource.id] = resource;
}
}  // namespace pagelark::afx

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id) {
    // Only the low word, the bar styles, is kept in barStyle_.
    barStyle_ = style & 0xFFFFu & ~static_cast<DWORD>(WS_VISIBLE);
    // The window styles are the high word; the bar styles the low word.
    const DWORD windowStyle = (style & 0xFFFF0000u) | TBSTYLE_TOOLTIPS;
    // Created at zero size; CalcFixedLayout gives the size the bar needs.
    return CWnd::Create(TOOLBARCLASSNAMEA, "", windowStyle, CRect(0, 0, 0, 0), parent, id);
}

BOOL CToolBar::LoadToolBar(UINT resourceId) {
    // Copied out under the lock, so the messages below are sent without holding it.
    pagelark::afx::ToolBarResource r;
    {
        std::lock_guard<std::mutex> lock(pagelark::afx::Mu());
        auto it = pagelark::afx::Resources().find(resourceId);
        if (it == pagelark::afx::Resources().end()) return FALSE;
        r = it->second;
    }
    // Buttons are 7 pixels wider and 6 higher than their pictures.
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(r.imageWidth + 7, r.imageHeight + 6));
    std::vector<TBBUTTON> buttons;
    int image = 0;
    for (UINT command : r.commands) {
        TBBUTTON b{};
        // A command of 0 makes a separator, which takes no picture, so image counts only buttons:
        // commands 10, 0, 11 get pictures 0 and 1.
        if (command == 0) {
            b.fsStyle = TBSTYLE_SEP;
        } else {
            b.idCommand = static_cast<int>(command);
            b.iBitmap = image++;
            b.fsState = TBSTATE_ENABLED;
            b.fsStyle = TBSTYLE_BUTTON;
        }
        buttons.push_back(b);
    }
    SendMessage(TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    return TRUE;
}

// The first argument is not used. For three 23 by 22 buttons this gives 73 by 26 when horizontal
// and 26 by 73 otherwise.
CSize CToolBar::CalcFixedLayout(BOOL, BOOL horizontal) {
    const int n = GetCount();
    int along = 0;
    int across = 0;
    for (int i = 0; i < n; ++i) {
        RECT r{};
        // If the call fails, r stays all zero and adds nothing.
        GetItemRect(i, &r);
        along += r.right - r.left;
        across = std::max(across, static_cast<int>(r.bottom - r.top));
    }
    // Two pixels of border on each side of the row of buttons.
    return horizontal ? CSize(along + 4, across + 4) : CSize(across + 4, along + 4);
}

int CToolBar::GetCount() const { return static_cast<int>(SendMessage(TB_BUTTONCOUNT)); }

UINT CToolBar::GetItemID(int index) const {
    TBBUTTON b{};
    // A bad index yields 0, the same value a separator's command has.
    if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b)))
        return 0;
    return static_cast<UINT>(b.idCommand);
}

void CToolBar::GetItemRect(int index, LPRECT rect) const {
    SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect));
}
