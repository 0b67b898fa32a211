// CToolBar: a control bar holding a toolbar control, loaded from a toolbar
// resource (button size and the command of each button, 0 for a
// separator). Like MFC: the bar is a child of its parent with the id
// AFX_IDW_TOOLBAR; button commands arrive at the parent as WM_COMMAND;
// with CBRS_TOOLTIPS a resting mouse makes the toolbar ask its parent for
// the tip with TTN_NEEDTEXTW (id = the command). Toolbar resources are
// registered by id once per process.
#pragma once

#include <vector>

#include "afx/wnd.h"
#include "win32/commctrl.h"

#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define AFX_IDW_TOOLBAR 0xE800

namespace pagelark::afx {
struct ToolBarResource {
    UINT id = 0;
    int imageWidth = 16;
    int imageHeight = 15;
    std::vector<UINT> commands;  // 0 is a separator
};
void RegisterToolBarResource(const ToolBarResource& resource);
struct ToolBarResourceRegistrar {
    explicit ToolBarResourceRegistrar(const ToolBarResource& r) { RegisterToolBarResource(r); }
};
}  // namespace pagelark::afx

class CToolBar : public CWnd {
  public:
    CToolBar() { InitCommonControls(); }
    using CWnd::Create;  // the general window form stays callable beside this one
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                UINT id = AFX_IDW_TOOLBAR);
    BOOL LoadToolBar(UINT resourceId);
    void SetBarStyle(DWORD style) { barStyle_ = style; }
    DWORD GetBarStyle() const { return barStyle_; }
    // The bar's size when laid out on its own (horizontal or vertical).
    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal);
    int GetCount() const;
    UINT GetItemID(int index) const;
    void GetItemRect(int index, LPRECT rect) const;

  private:
    DWORD barStyle_ = 0;
};
