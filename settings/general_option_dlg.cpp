// The General page: navigation mode, maximum pages and wait time.
#include "general_option_dlg.h"

#include <cstdlib>
#include <cstring>

#include "balloon_msg.h"
#include "file_class.h"
#include "my_tab_ctrl.h"
#include "navigate_settings.h"
#include "pagelark_settings_dlg.h"
#include "reg_reader.h"
#include "resource.h"
#include "settings_files.h"

namespace {
// Same range as the check in ValidateInput.
constexpr char kMaxPagesMessage[] = "Please enter a value between 1 and 100 for Maximum Pages";
constexpr char kWaitTimeMessage[] = "Please enter a value between 0 and 1000 for Wait Time";
constexpr char kInvisibleWarning[] =
    "It is recommended to use Visible mode always.\r\nIf you encounter any problem in Invisible "
    "mode, switch back to Visible mode";
constexpr char kQuitQuestion[] = "The changes are not saved.\r\n Do you want to quit?";

// The main window owns the message boxes, or none when there is no main window.
HWND MainWindow() {
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

int Warn(const char* text, UINT buttons) {
    return MessageBoxA(MainWindow(), text, PL_WARNING_CAPTION, buttons | MB_ICONWARNING);
}

// ASCII digits and letters only.
bool IsAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
}  // namespace

GeneralOptionDlg::GeneralOptionDlg() : CDialog(IDD_GENERAL_PAGE) {}

GeneralOptionDlg::~GeneralOptionDlg() {
    // With no balloon there is nothing to release.
    if (!m_pBalloon) return;
    if (m_pBalloon->m_hWnd) {
        m_pBalloon->DestroyBalloon();  // the window's end deletes the object
    } else {
        // A balloon that was never shown has no window to end it: it goes here.
        if (g_pBalloon == m_pBalloon) g_pBalloon = nullptr;
        delete m_pBalloon;
    }
    m_pBalloon = nullptr;
}

BEGIN_MESSAGE_MAP(GeneralOptionDlg, CDialog)
ON_BN_CLICKED(IDC_VISIBLE, OnVisible)
ON_BN_CLICKED(IDC_INVISIBLE, OnInvisible)
ON_EN_CHANGE(IDC_MAXPAGES, OnChangeMaxPages)
ON_EN_CHANGE(IDC_WAITTIME, OnChangeWaitTime)
ON_EN_UPDATE(IDC_MAXPAGES, OnUpdateMaxPages)
ON_EN_UPDATE(IDC_WAITTIME, OnUpdateWaitTime)
ON_EN_KILLFOCUS(IDC_MAXPAGES, OnKillFocusMaxPages)
ON_EN_KILLFOCUS(IDC_WAITTIME, OnKillFocusWaitTime)
ON_WM_KILLFOCUS()
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

void GeneralOptionDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_VISIBLE, m_btnVisible);
    DDX_Control(dx, IDC_INVISIBLE, m_btnInvisible);
    DDX_Control(dx, IDC_MAXPAGES, m_editMaxPages);
    DDX_Control(dx, IDC_WAITTIME, m_editWaitTime);
}

CString GeneralOptionDlg::GetSettingsPath(const char* name) { return SettingsFilePath(name); }

BOOL GeneralOptionDlg::OnInitDialog() {
    // 1.
    CDialog::OnInitDialog();
    // 2.
    std::memset(&m_lfBalloon, 0, sizeof m_lfBalloon);
    // The font used for the balloon text: Arial, 16 units high, weight 500.
    m_lfBalloon.lfHeight = 16;
    m_lfBalloon.lfWeight = 500;
    m_lfBalloon.lfOutPrecision = OUT_STROKE_PRECIS;
    m_lfBalloon.lfQuality = PROOF_QUALITY;
    m_lfBalloon.lfUnderline = 0;
    std::strcpy(m_lfBalloon.lfFaceName, "Arial");
    // 3.
    m_pBalloon = CreateBalloon("", m_lfBalloon, 1);
    // 4.
    const CString path = GetSettingsPath(navigate_settings::kFileName);
    const int visible = static_cast<int>(
        GetPrivateProfileIntA(navigate_settings::kSection, navigate_settings::kVisible, 1, path));
    CheckRadioButton(IDC_VISIBLE, IDC_INVISIBLE, visible == 1 ? IDC_VISIBLE : IDC_INVISIBLE);
    // 5.
    m_nMaxPages = static_cast<int>(GetPrivateProfileIntA(navigate_settings::kSection,
                                                         navigate_settings::kMaxPages, 100, path));
    // A stored 250 or 0 becomes 100.
    if (m_nMaxPages > 100 || m_nMaxPages == 0) m_nMaxPages = 100;
    // 6.
    m_nWaitTime = static_cast<int>(
        GetPrivateProfileIntA(navigate_settings::kSection, navigate_settings::kHoldTime, 0, path));
    // 7.
    CString text;
    text.Format("%d", m_nMaxPages);
    m_editMaxPages.SetWindowText(text);
    text.Format("%d", m_nWaitTime);
    m_editWaitTime.SetWindowText(text);
    return TRUE;
}

// The text needs at least one ASCII letter or digit. Spaces and commas are stripped from both
// ends, and what remains must be all digits: " 12," passes, while "1 2", "12a" and "," fail.
bool GeneralOptionDlg::IsNumberText(const CString& text) {
    const char* s = text;
    const size_t n = std::strlen(s);
    bool any = false;
    for (size_t i = 0; i < n; ++i) any = any || IsAlnum(static_cast<unsigned char>(s[i]));
    if (!any) return false;
    size_t a = 0, b = n;
    while (a < b && (s[a] == ' ' || s[a] == ',')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == ',')) --b;
    if (a == b) return false;
    for (size_t i = a; i < b; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// True for empty text or text with only punctuation and spaces.
bool GeneralOptionDlg::HasNoAlnum(const CString& text) {
    for (const char* s = text; *s; ++s)
        if (IsAlnum(static_cast<unsigned char>(*s))) return false;
    return true;
}

void GeneralOptionDlg::FailField(CEdit& edit, const char* message) {
    Warn(message, MB_OK);
    // Asks the tab control for tab 0 before focusing the field, then selects all of its text so
    // the user can retype it.
    if (m_pTabCtrl) m_pTabCtrl->SetCurFocus(0);
    edit.SetFocus();
    edit.SetSel(0, -1);
    edit.SendMessage(EM_SCROLLCARET);
}

int GeneralOptionDlg::ValidateInput() {
    // 1.
    CString maxText, waitText;
    m_editMaxPages.GetWindowText(maxText);
    m_editWaitTime.GetWindowText(waitText);
    // 2.-3.
    if (!IsNumberText(maxText)) {
        FailField(m_editMaxPages, kMaxPagesMessage);
        return 0;
    }
    if (!IsNumberText(waitText)) {
        FailField(m_editWaitTime, kWaitTimeMessage);
        return 0;
    }
    // 4. The leading digits, stored before the range checks.
    m_nMaxPages = std::atoi(maxText);
    m_nWaitTime = std::atoi(waitText);
    // 5.-6.
    if (m_nMaxPages <= 0 || m_nMaxPages > 100) {
        FailField(m_editMaxPages, kMaxPagesMessage);
        return 0;
    }
    if (m_nWaitTime < 0 || m_nWaitTime > 1000) {
        FailField(m_editWaitTime, kWaitTimeMessage);
        return 0;
    }
    return 1;
}

int GeneralOptionDlg::SaveSettings() {
    // 1.
    if (!ValidateInput()) return 0;
    const char* visible = "1";
    // 2.-3.
    if (GetCheckedRadioButton(IDC_VISIBLE, IDC_INVISIBLE) == IDC_INVISIBLE) {
        // The warning comes only on the first save after switching to Invisible. The flag is
        // cleared before asking, so after a Cancel the next save writes Invisible without asking
        // again.
        if (m_bSwitchedToInvisible) {
            m_bSwitchedToInvisible = 0;
            if (Warn(kInvisibleWarning, MB_OKCANCEL) != IDOK) return 0;
        }
        visible = "0";
    }
    // 4. Every write is checked: a failed one is reported and the page keeps
    //    its unsaved state, so nothing the person typed is lost.
    CString maxText, waitText;
    maxText.Format("%d", m_nMaxPages);
    waitText.Format("%d", m_nWaitTime);
    const char* section = navigate_settings::kSection;
    const char* file = navigate_settings::kFileName;
    const pagelark::profile::CallerSaysFailedWrites saidHere;
    // The writes stop at the first failure, and earlier writes stay on disk.
    if (!WritePrivateProfileStringA(section, navigate_settings::kVisible, visible,
                                    GetSettingsPath(file)) ||
        !WritePrivateProfileStringA(section, navigate_settings::kMaxPages, maxText,
                                    GetSettingsPath(file)) ||
        !WritePrivateProfileStringA(section, navigate_settings::kHoldTime, waitText,
                                    GetSettingsPath(file))) {
        ReportSettingsWriteFailure(file, pagelark::profile::LastWriteReason().c_str());
        return 0;
    }
    // 5.
    return 1;
}

void GeneralOptionDlg::EmptyUndoBuffers() {
    m_editWaitTime.EmptyUndoBuffer();
    m_editMaxPages.EmptyUndoBuffer();
}

bool GeneralOptionDlg::ConfirmDiscardChanges() {
    // Only m_bModified triggers the question; unchanged pages close at once.
    if (!m_bModified) return true;
    return Warn(kQuitQuestion, MB_OKCANCEL) == IDOK;
}

int GeneralOptionDlg::ReadInstallPath(CString& out) {
    CRegReader reader;
    HKEY key = nullptr;
    // Reads the Path value of the install key under HKEY_LOCAL_MACHINE. It returns 1 only when the
    // key opens and the value is read, and the key is closed after any successful open.
    if (!reader.OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kestrava\\Pagelark", &key)) return 0;
    const int ok = reader.QueryString(key, "Path", out);
    RegCloseKey(key);
    return ok ? 1 : 0;
}

void GeneralOptionDlg::OnVisible() {
    // Acts only when the mode really changes; Apply and the modified flag change only when there
    // is a main dialog.
    if (GetCheckedRadioButton(IDC_VISIBLE, IDC_INVISIBLE) != IDC_INVISIBLE) return;
    if (m_pMainDlg) {
        m_bModified = 1;
        m_bSwitchedToInvisible = 0;
        m_pMainDlg->EnableApply(true);
    }
    CheckRadioButton(IDC_VISIBLE, IDC_INVISIBLE, IDC_VISIBLE);
}

void GeneralOptionDlg::OnInvisible() {
    // The click has already checked the automatic button 1008, but the first
    // checked button of the pair is still Visible when the mode changes.
    if (GetCheckedRadioButton(IDC_VISIBLE, IDC_INVISIBLE) != IDC_VISIBLE) return;
    if (m_pMainDlg) {
        m_bModified = 1;
        m_bSwitchedToInvisible = 1;
        m_pMainDlg->EnableApply(true);
    }
    CheckRadioButton(IDC_VISIBLE, IDC_INVISIBLE, IDC_INVISIBLE);
}

// Bundles the edit box, its allowed range, the balloon text and the flag that records that the
// field was left empty.
GeneralOptionDlg::EditRule GeneralOptionDlg::MaxPagesRule() {
    return EditRule{&m_editMaxPages, 1, 100, " Please enter value from \r\n 1 to 100 !!",
                    &m_bMaxPagesLeftEmpty};
}

GeneralOptionDlg::EditRule GeneralOptionDlg::WaitTimeRule() {
    return EditRule{&m_editWaitTime, 0, 1000, " Please enter value from \r\n 0 to 1000 !!",
                    &m_bWaitTimeLeftEmpty};
}

void GeneralOptionDlg::OnChange() {
    // Change notifications caused by a refusal are ignored. Only an update that OnUpdate accepted
    // marks the page modified, and that acceptance is used up, so each accepted edit enables Apply
    // once.
    if (m_bRefusing) return;
    if (m_pMainDlg && m_bEditAccepted == 1) {
        m_bModified = 1;
        m_pMainDlg->EnableApply(true);
        m_bEditAccepted = 0;
    }
}

void GeneralOptionDlg::OnChangeMaxPages() { OnChange(); }
void GeneralOptionDlg::OnChangeWaitTime() { OnChange(); }

void GeneralOptionDlg::RefuseInput(const EditRule& rule) {
    CEdit& edit = *rule.edit;
    CRect rect;
    edit.GetWindowRect(&rect);
    const CPoint anchor = rect.CenterPoint();
    // m_bRefusing silences the update, change and kill-focus handlers that SetFocus and Undo set
    // off. Undo puts back the text from before the refused keystroke.
    m_bRefusing = true;
    edit.SetFocus();
    edit.Undo();
    edit.EmptyUndoBuffer();
    edit.SetSel(0, -1);
    edit.SendMessage(EM_SCROLLCARET);
    m_bRefusing = false;
    // The change notification of the refused text that follows is no change.
    m_bEditAccepted = 0;
    // The balloon is anchored at the field's centre, 200 by 100, and hides itself after 5 seconds.
    // Focus then returns to the dialog's window.
    if (m_pBalloon) m_pBalloon->ShowBalloon(anchor.x, anchor.y, 200, 100, rule.balloonText, 5, 0);
    SetActiveWindow();
}

void GeneralOptionDlg::OnUpdate(const EditRule& rule) {
    if (m_bRefusing) return;
    CString text;
    rule.edit->GetWindowText(text);
    // 1.
    if (text.IsEmpty()) return;
    // 2.
    const int value = std::atoi(text);
    // Max Pages "150" is refused and undone, while "12x" reads as 12 and is accepted. "abc" reads
    // as 0, so Max Pages refuses it and Wait Time accepts it.
    if (value >= rule.low && value <= rule.high) {
        m_bEditAccepted = 1;
        return;
    }
    // 3.
    RefuseInput(rule);
}

void GeneralOptionDlg::OnUpdateMaxPages() { OnUpdate(MaxPagesRule()); }
void GeneralOptionDlg::OnUpdateWaitTime() { OnUpdate(WaitTimeRule()); }

void GeneralOptionDlg::OnKillFocusEdit(const EditRule& rule) {
    if (m_bRefusing) return;
    CString text;
    rule.edit->GetWindowText(text);
    // Any non-empty text is left for ValidateInput to check at save time, and the balloon closes.
    if (!text.IsEmpty()) {
        *rule.leftEmpty = 0;
        if (m_pBalloon) m_pBalloon->HideIfShown();
        return;
    }
    // An empty field is refused, which puts its last text back. m_bEditAccepted is then set, so
    // the next change notification marks the page modified.
    RefuseInput(rule);
    m_bEditAccepted = 1;
    *rule.leftEmpty = 1;
}

void GeneralOptionDlg::OnKillFocusMaxPages() { OnKillFocusEdit(MaxPagesRule()); }
void GeneralOptionDlg::OnKillFocusWaitTime() { OnKillFocusEdit(WaitTimeRule()); }

void GeneralOptionDlg::OnKillFocus(CWnd* newWnd) {
    CDialog::OnKillFocus(newWnd);
    // Losing the focus also hides the balloon.
    if (m_pBalloon) m_pBalloon->HideIfShown();
}

void GeneralOptionDlg::OnShowWindow(BOOL show, UINT status) { CDialog::OnShowWindow(show, status); }

BOOL GeneralOptionDlg::PreTranslateMessage(MSG* msg) {
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // 1.
    if (msg->wParam == VK_TAB) {
        // Ctrl+Tab switches the page only on key down, and the key is used up.
        if (ctrl && msg->message == WM_KEYDOWN) {
            if (m_pTabCtrl) m_pTabCtrl->TogglePage();
            return TRUE;
        }
        return CDialog::PreTranslateMessage(msg);
    }
    if (msg->message == WM_KEYDOWN) {
        HWND focus = ::GetFocus();
        // 2. Each radio button is a group of its own, so the arrows are ours.
        if (msg->wParam == VK_UP || msg->wParam == VK_DOWN) {
            // Up or Down on either mode button moves to the other one and switches the mode. Both
            // keys are used up anywhere on the page, edit fields included.
            if (focus == m_btnVisible.m_hWnd) {
                OnInvisible();
                m_btnInvisible.SetFocus();
            } else if (focus == m_btnInvisible.m_hWnd) {
                OnVisible();
                m_btnVisible.SetFocus();
            }
            return TRUE;
        }
        // 3. Enter walks on through the page; it never closes the dialog.
        if (msg->wParam == VK_RETURN) {
            if (focus == m_btnVisible.m_hWnd || focus == m_btnInvisible.m_hWnd)
                m_editMaxPages.SetFocus();
            else if (focus == m_editMaxPages.m_hWnd)
                m_editWaitTime.SetFocus();
            else if (focus == m_editWaitTime.m_hWnd && m_pMainDlg)
                m_pMainDlg->FocusOkButton();
            return TRUE;
        }
    }
    // 4.
    return CDialog::PreTranslateMessage(msg);
}

// Enter is handled in PreTranslateMessage, so OnOK does nothing; Cancel goes through the main
// dialog's cancel path.
void GeneralOptionDlg::OnOK() {}

void GeneralOptionDlg::OnCancel() {
    if (m_pMainDlg) m_pMainDlg->DoCancel();
}
