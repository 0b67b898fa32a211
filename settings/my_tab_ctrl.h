// CMyTabCtrl: the tab control of the main dialog. It makes and owns the
// two pages (General, Customize), places the selected one over its display
// area and switches them by tab, by Ctrl+Tab (TogglePage) and by
// SetCurFocus. UI thread only.
#pragma once

#include "afx/afx.h"
#include "afx/tab_ctrl.h"

class GeneralOptionDlg;
class CCustomizeDlg;

class CMyTabCtrl : public CTabCtrl {
  public:
    CMyTabCtrl();
    ~CMyTabCtrl() override;

    void CreatePages();
    void ShowPage(bool flip);
    void TogglePage();
    void SelectPage(int index);
    int ValidatePages();
    bool ConfirmDiscardChanges();
    BOOL PreTranslateMessage(MSG* msg) override;

    afx_msg void OnSelChange(NMHDR* nm, LRESULT* result);

    GeneralOptionDlg* GeneralPage() const;
    CCustomizeDlg* CustomizePage() const;

    int m_nPageTemplates[2];
    CDialog* m_pPages[2];
    int m_nPageCount = 2;

    DECLARE_MESSAGE_MAP()
};
