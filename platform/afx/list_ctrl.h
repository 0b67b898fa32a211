// CListCtrl (with CHeaderCtrl): the list view as a CWnd class; each member
// sends the control's message, so results are those of Windows. Bind it
// to a dialog's control with DDX_Control.
#pragma once

#include "afx/cstring.h"
#include "afx/wnd.h"
#include "win32/commctrl.h"

class CHeaderCtrl : public CWnd {
  public:
    int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
};

class CListCtrl : public CWnd {
  public:
    CListCtrl() { InitCommonControls(); }
    ~CListCtrl() override { header_.m_hWnd = nullptr; }
    using CWnd::Create;  // the general window form stays callable beside this one
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int InsertColumn(int column, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1,
                     int subItem = -1);
    BOOL GetColumn(int column, LVCOLUMNA* info) const;
    int GetColumnWidth(int column) const;
    BOOL SetColumnWidth(int column, int width);
    CHeaderCtrl* GetHeaderCtrl() const;

    int GetItemCount() const;
    int InsertItem(int item, LPCTSTR text);
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    BOOL SetItemText(int item, int subItem, LPCTSTR text);
    CString GetItemText(int item, int subItem) const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    int GetNextItem(int item, int flags) const;
    UINT GetSelectedCount() const;
    int GetSelectionMark() const;
    int SetSelectionMark(int index);
    DWORD SetExtendedStyle(DWORD exStyle);
    DWORD GetExtendedStyle() const;
    BOOL EnsureVisible(int item, BOOL partialOK);
    BOOL Scroll(CSize size);
    BOOL GetSubItemRect(int item, int subItem, int area, CRect& rect) const;
    BOOL GetItemRect(int item, LPRECT rect, UINT code) const;
    int SubItemHitTest(LVHITTESTINFO* info) const;
    int GetTopIndex() const;
    int GetCountPerPage() const;

  private:
    // A view of the header window; it never owns or destroys it.
    mutable CHeaderCtrl header_;
};
