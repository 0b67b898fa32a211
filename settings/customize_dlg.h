// CCustomizeDlg: the Customize page of the options dialog: the per-site
// rules of customnavigate.ini as an editable three-column list (website,
// navigation keywords, control type) with a toolbar that adds a row,
// deletes the marked row and moves the mark. Rows are saved through
// CINIArrayManager (the value is keywords, byte 0xB6, type). A child of the
// main dialog, made and owned by the tab control; UI thread only.
#pragma once

#include "afx/afx.h"
#include "afx/toolbar_ctrl.h"
#include "edit_list.h"
#include "ini_array_manager.h"

class CMyTabCtrl;
class CPagelarkSettingsDlg;

class CCustomizeDlg : public CDialog {
  public:
    CCustomizeDlg();
    ~CCustomizeDlg() override;

    void SetMainDialog(CPagelarkSettingsDlg* dialog) { m_pMainDlg = dialog; }
    void SetTabCtrl(CMyTabCtrl* tab) { m_pTabCtrl = tab; }
    // 1 written; 0 when the file could not be written (the person is told,
    // and the rows stay unsaved).
    int SaveSiteList();
    int ValidateEditRow() { return m_listSites.ValidateEditRow(); }
    bool ConfirmDiscardChanges();
    void NotifyModified();
    // A cell got a new text: Cancel asks before it drops that, as for rows.
    void NoteCellEdited();

    void LoadSiteList();
    void FillList();
    bool RowHasBlankCell(int row);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnEntryDown();
    afx_msg void OnEntryUp();
    afx_msg void OnEntryDelete();
    afx_msg void OnEntryAdd();
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* nm, LRESULT* result);

    CStatic m_staticToolbarPlace;
    CEditList m_listSites;
    // Also set by an edited cell, so that Cancel asks before dropping it.
    int m_bModified = 0;
    int m_nSavedRowCount = 0;
    CToolBar m_wndToolBar;
    CINIArrayManager m_iniFile;
    CMyTabCtrl* m_pTabCtrl = nullptr;
    CPagelarkSettingsDlg* m_pMainDlg = nullptr;

  private:
    void SelectRow(int row);

    DECLARE_MESSAGE_MAP()
};
