// The about box.
#include "about_dlg.h"

#include "resource.h"

// Binds the dialog to IDD_ABOUTBOX. The empty map leaves every message to CDialog.
CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

void CAboutDlg::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()
