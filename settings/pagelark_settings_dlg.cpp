// The options program's main dialog.
#include "pagelark_settings_dlg.h"

#include "customize_dlg.h"
#include "general_option_dlg.h"
#include "help_opener.h"
#include "resource.h"

namespace {
constexpr char kInvalidEntry[] = "Please Correct the Invalid/Incomplete Entry";
constexpr UINT kBringToFront = WM_APP + 1;
}  // namespace

CPagelarkSettingsDlg::CPagelarkSettingsDlg(CWnd* parent)
    : CDialog(IDD_PAGELARKSETTINGS_DIALOG, parent) {
    // Icon 128 has no picture in the terminal; the handle stays null.
}

BEGIN_MESSAGE_MAP(CPagelarkSettingsDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_APPLY, OnApply)
ON_BN_CLICKED(IDC_HELP_BUTTON, OnHelpButton)
ON_MESSAGE(kBringToFront, OnBringToFront)
END_MESSAGE_MAP()

LRESULT CPagelarkSettingsDlg::OnBringToFront(WPARAM, LPARAM) {
    SetForegroundWindow();
    return 0;
}

void CPagelarkSettingsDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOK);
    DDX_Control(dx, IDC_APPLY, m_btnApply);
    DDX_Control(dx, IDC_TAB, m_tabCtrl);
}

void CPagelarkSettingsDlg::SetPages(GeneralOptionDlg* general, CCustomizeDlg* customize) {
    m_pGeneralPage = general;
    m_pCustomizePage = customize;
    if (general) general->SetMainDialog(this);
    if (customize) customize->SetMainDialog(this);
}

void CPagelarkSettingsDlg::EnableApply(bool enable) {
    if (!m_bApplyUsable) return;
    m_btnApply.EnableWindow(enable ? TRUE : FALSE);
}

BOOL CPagelarkSettingsDlg::OnInitDialog() {
    // 1.
    CDialog::OnInitDialog();
    // 2.
    m_tabCtrl.CreatePages();
    // 3.
    m_tabCtrl.InsertItem(0, "General Settings");
    m_tabCtrl.InsertItem(1, "Customize Option");
    // 4.
    m_tabCtrl.ShowPage(false);
    // 5. Only now may the pages' notifications enable Apply.
    m_btnApply.EnableWindow(FALSE);
    m_bApplyUsable = 1;
    // 6.
    SendMessage(WM_SETICON, 1, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, 0, reinterpret_cast<LPARAM>(m_hIcon));
    // The pages took the focus while the dialog was still hidden; once it
    // shows, it is brought to the front for the person's input.
    PostMessage(kBringToFront);
    return TRUE;
}

void CPagelarkSettingsDlg::RefuseInvalidRow() {
    AfxMessageBox(kInvalidEntry, MB_OK);
    m_tabCtrl.SetCurFocus(1);
}

void CPagelarkSettingsDlg::OnOK() {
    // 1.
    if (!m_tabCtrl.ValidatePages()) {
        RefuseInvalidRow();
        return;
    }
    // 2. A list that could not be written keeps the dialog open, as does a
    //    refused General page.
    if (m_pCustomizePage && m_pCustomizePage->SaveSiteList() != 1) return;
    if (m_pGeneralPage && m_pGeneralPage->SaveSettings()) EndDialog(IDOK);
}

void CPagelarkSettingsDlg::OnApply() {
    // 1.
    if (!m_tabCtrl.ValidatePages()) {
        RefuseInvalidRow();
    } else {
        // 2. Only a General page that really saved drops its unsaved state.
        if (m_pCustomizePage) m_pCustomizePage->SaveSiteList();
        if (m_pGeneralPage && m_pGeneralPage->SaveSettings()) {
            m_pGeneralPage->ClearModified();
            m_pGeneralPage->EmptyUndoBuffers();
        }
    }
    // 3.
    EnableApply(false);
    FocusOkButton();
}

void CPagelarkSettingsDlg::OnCancel() {
    if (m_tabCtrl.ConfirmDiscardChanges()) EndDialog(IDCANCEL);
}

void CPagelarkSettingsDlg::OnHelpButton() { OpenHelpPage(HelpPageAddress()); }

BOOL CPagelarkSettingsDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000)) {
        m_tabCtrl.TogglePage();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void CPagelarkSettingsDlg::OnPaint() {
    // A minimised dialog would draw icon 128 centred; the terminal draws
    // every window itself, so painting is the default one.
    Default();
}

HCURSOR CPagelarkSettingsDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CPagelarkSettingsDlg::OnSysCommand(UINT id, LPARAM lParam) {
    CDialog::OnSysCommand(id, lParam);
}
