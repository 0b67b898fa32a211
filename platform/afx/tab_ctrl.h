// CTabCtrl: the tab control as a CWnd class; each member sends the
// control's message, so results are those of Windows (-1 for a bad index).
// Bind it to a dialog's control with DDX_Control.
#pragma once

#include "afx/wnd.h"
#include "win32/commctrl.h"

class CTabCtrl : public CWnd {
  public:
    CTabCtrl() { InitCommonControls(); }
    using CWnd::Create;  // the general window form stays callable beside this one
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    LONG InsertItem(int item, LPCTSTR text);
    BOOL GetItem(int item, TCITEMA* info) const;
    int GetItemCount() const;
    int GetCurSel() const;
    int SetCurSel(int item);
    int GetCurFocus() const;
    void SetCurFocus(int item);
    void AdjustRect(BOOL larger, LPRECT rect);
    BOOL GetItemRect(int item, LPRECT rect) const;
    BOOL DeleteAllItems();
};
