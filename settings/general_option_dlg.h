// GeneralOptionDlg: the General page of the options dialog. It edits the
// navigation mode, the page limit (1 to 100) and the waiting time (0 to
// 1000 s) of navigate.ini, refuses out-of-range keystrokes with a balloon
// tip, checks both numbers again before it writes, warns once after a
// switch to Invisible and asks before changes are dropped. A child of the
// main dialog, made and owned by the tab control; UI thread only.
#pragma once

#include "afx/afx.h"
#include "afx/balloon_support.h"

class CBalloonMsg;
class CMyTabCtrl;
class CPagelarkSettingsDlg;

class GeneralOptionDlg : public CDialog {
  public:
    GeneralOptionDlg();
    ~GeneralOptionDlg() override;

    void SetMainDialog(CPagelarkSettingsDlg* dialog) { m_pMainDlg = dialog; }
    void SetTabCtrl(CMyTabCtrl* tab) { m_pTabCtrl = tab; }
    // 1 when the three keys were written, 0 when nothing was written.
    int SaveSettings();
    void ClearModified() { m_bModified = 0; }
    void EmptyUndoBuffers();
    bool ConfirmDiscardChanges();
    bool HasEmptyField() const { return m_bWaitTimeLeftEmpty || m_bMaxPagesLeftEmpty; }

    int ValidateInput();
    static bool IsNumberText(const CString& text);
    static bool HasNoAlnum(const CString& text);
    static CString GetSettingsPath(const char* name);
    int ReadInstallPath(CString& out);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnVisible();
    afx_msg void OnInvisible();
    afx_msg void OnChangeMaxPages();
    afx_msg void OnChangeWaitTime();
    afx_msg void OnUpdateMaxPages();
    afx_msg void OnUpdateWaitTime();
    afx_msg void OnKillFocusMaxPages();
    afx_msg void OnKillFocusWaitTime();
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg void OnShowWindow(BOOL show, UINT status);

    CButton m_btnVisible;
    CButton m_btnInvisible;
    CEdit m_editMaxPages;
    CEdit m_editWaitTime;
    int m_bSwitchedToInvisible = 0;
    int m_bWaitTimeLeftEmpty = 0;
    int m_bMaxPagesLeftEmpty = 0;
    LOGFONT m_lfBalloon{};
    CBalloonMsg* m_pBalloon = nullptr;
    int m_bModified = 0;
    int m_bEditAccepted = 0;
    CPagelarkSettingsDlg* m_pMainDlg = nullptr;
    CMyTabCtrl* m_pTabCtrl = nullptr;
    int m_nMaxPages = 0;
    int m_nWaitTime = 0;

  private:
    // What differs between the two edits.
    struct EditRule {
        CEdit* edit;
        int low, high;
        const char* balloonText;
        int* leftEmpty;
    };
    EditRule MaxPagesRule();
    EditRule WaitTimeRule();
    void OnChange();
    void OnUpdate(const EditRule& rule);
    void OnKillFocusEdit(const EditRule& rule);
    void RefuseInput(const EditRule& rule);
    void FailField(CEdit& edit, const char* message);
    // Set while a refused keystroke is undone: the edit's own notifications
    // about the restored text are not the user's input.
    bool m_bRefusing = false;

    DECLARE_MESSAGE_MAP()
};
