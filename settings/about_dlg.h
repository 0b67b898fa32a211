// CAboutDlg: the options program's about box (template 100): its name and
// version, a rights line and OK. The program defines it but never shows
// it. UI thread only.
#pragma once

#include "afx/afx.h"

class CAboutDlg : public CDialog {
  public:
    CAboutDlg();

    void DoDataExchange(CDataExchange* dx) override;

    DECLARE_MESSAGE_MAP()
};
