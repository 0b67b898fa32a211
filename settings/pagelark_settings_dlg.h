// CPagelarkSettingsDlg: the main dialog of the options program: the tab
// control with the two pages, and OK, Cancel, Apply and Help. OK and Apply
// save both pages; Cancel asks before unsaved changes are dropped; Ctrl+Tab
// switches the pages. Runs modally on the UI thread.
#pragma once

#include "afx/afx.h"
#include "my_tab_ctrl.h"

class GeneralOptionDlg;
class CCustomizeDlg;

class CPagelarkSettingsDlg : public CDialog {
  public:
    explicit CPagelarkSettingsDlg(CWnd* parent = nullptr);

    void SetPages(GeneralOptionDlg* general, CCustomizeDlg* customize);
    void EnableApply(bool enable);
    void DoCancel() { OnCancel(); }
    void FocusOkButton() { m_btnOK.SetFocus(); }

    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnApply();
    afx_msg void OnHelpButton();
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg LRESULT OnBringToFront(WPARAM, LPARAM);

    int m_bApplyUsable = 0;
    CButton m_btnOK;
    CButton m_btnApply;
    CMyTabCtrl m_tabCtrl;
    HICON m_hIcon = nullptr;
    GeneralOptionDlg* m_pGeneralPage = nullptr;
    CCustomizeDlg* m_pCustomizePage = nullptr;

  private:
    // Shows the invalid-entry message and brings the Customize tab forward.
    void RefuseInvalidRow();

    DECLARE_MESSAGE_MAP()
};
