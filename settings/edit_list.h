// CEditList: the Customize page's report-view list of site rules, edited
// in place: a double-click opens a cell editor (CEditItem, an edit, for the
// website and keyword columns; CComboItem, a drop-down list, for the type
// column). The list keeps a blank row at its end for new rules, steers the
// user back to the first empty or invalid cell of the row being edited,
// deletes the marked row with Delete and tells its owner page of changes.
// The editors report with the end-of-label-edit notification and delete
// themselves when their window goes. UI thread only.
#pragma once

#include "afx/afx.h"
#include "afx/list_ctrl.h"

class CCustomizeDlg;

class CEditList : public CListCtrl {
  public:
    CEditList();
    ~CEditList() override;

    void SetOwner(CCustomizeDlg* owner) { m_pOwner = owner; }
    void SetComboColumn(bool enabled, int column);
    void FocusList();
    int FirstEmptyCell(int row);
    void ReopenEditCell(int column);
    void AddRowAndEdit(bool replace);
    int ValidateEditRow();

    class CEditItem* EditCell(int row, int column);
    class CComboItem* ShowCellCombo(int row, int column);
    void EditClickedCell(NMITEMACTIVATE* nm);
    bool RowHasBlankCell(int row, int count);
    bool IsCellValid(int row, int column);
    static int CountLetters(const CString& text);
    int GetColumnCount();

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    afx_msg void OnEndLabelEdit(NMHDR* nm, LRESULT* result);
    afx_msg void OnClick(NMHDR* nm, LRESULT* result);
    afx_msg void OnListKeyDown(NMHDR* nm, LRESULT* result);
    afx_msg void OnDblClick(NMHDR* nm, LRESULT* result);

    CStringList m_listChoices;
    NMITEMACTIVATE* m_pLastDblClick = nullptr;
    int m_bComboEnabled = 0;
    int m_nComboColumn = -1;
    int m_nEditRow = -1;
    int m_nEditColumn = -1;
    CCustomizeDlg* m_pOwner = nullptr;

  private:
    // The blank-row rule: true when the last row (row 0 for up to one row) is complete.
    void AppendBlankRow();
    // Places an editor over a cell; false when the row cannot be shown.
    bool CellEditorRect(int row, int column, CRect& rect);

    DECLARE_MESSAGE_MAP()
};

// The in-place edit over a website or keyword cell (control id 4660).
class CEditItem : public CEdit {
  public:
    CEditItem(int row, int column, const CString& initial);
    BOOL PreTranslateMessage(MSG* msg) override;

    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnNcDestroy();
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg int OnCreate(LPCREATESTRUCT cs);

    int m_nRow;
    int m_nColumn;
    CString m_strInitial;
    int m_bEscape = 0;

    DECLARE_MESSAGE_MAP()
};

// The drop-down list over a type cell (control id 4661).
class CComboItem : public CComboBox {
  public:
    CComboItem(int row, int column, const CStringList& choices);
    BOOL PreTranslateMessage(MSG* msg) override;

    afx_msg void OnNcDestroy();
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg void OnCloseUp();
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);

    CStringList m_listChoices;
    int m_nColumn;
    int m_nRow;
    int m_bEscape = 0;

    DECLARE_MESSAGE_MAP()
};
