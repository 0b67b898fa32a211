// CItemPickDlg: the small modal dialog in which the user confirms which
// element of a page sequence to click. A drop-down list offers the texts,
// the first preselected; OK (or Enter) takes the selected text, Cancel (or
// Escape) takes none. A person who is there but does not answer is not
// waited for long: the dialog counts down in 100 ms ticks and confirms its
// current choice by itself after 51.1 s, showing the seconds left in a
// read-only field. With nobody at the screen at all it is not shown and
// answers Cancel at once (the dialog layer's rule for every modal dialog).
// The offered texts belong to the caller and must outlive DoModal. Runs on
// the engine's calling thread.
#pragma once

#include "afx/afx.h"

#ifndef IDD_ITEM_PICK
#define IDD_ITEM_PICK 1000
#endif
#ifndef IDC_ITEM_COMBO
#define IDC_ITEM_COMBO 1006
#endif
#ifndef IDC_COUNTDOWN_EDIT
#define IDC_COUNTDOWN_EDIT 1008
#endif

class CItemPickDlg : public CDialog {
  public:
    explicit CItemPickDlg(CWnd* parent = nullptr);
    ~CItemPickDlg() override;

    // The texts to offer, in their order; call before DoModal.
    void SetItems(CStringArray* items);
    // 1 and the chosen text when one was chosen, else 0 (chosen untouched).
    int GetChosen(CString& chosen);

    // Not called by the system.
    LRESULT RestartCountdown(UINT message, WPARAM wParam, LPARAM lParam);
    static void SetCountdown(int ticks);
    int MiddleItemHasOneLetter();
    int WeighFirstItem();

    // The process-wide countdown counter, in ticks of 100 ms.
    static int GetCountdown();

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    afx_msg void OnOK() override;
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnTimer(UINT_PTR id);

    CEdit m_countdownEdit;
    CComboBox m_itemCombo;
    CString m_chosen;
    CStringArray* m_pItems = nullptr;

    DECLARE_MESSAGE_MAP()
};
