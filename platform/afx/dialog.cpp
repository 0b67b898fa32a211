// CDialog, CDataExchange and the DDX_ functions.
#include "afx/dialog.h"

#include <cstdio>
#include <cstdlib>

#include "afx/app.h"
#include "ui/front_end.h"
#include "win32/window_internal.h"

// ---- CDataExchange ----

HWND CDataExchange::PrepareCtrl(int id) {
    // The handle is remembered even when it is null, so Fail always refers to the control of the
    // current DDX call and never to one from an earlier call.
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    lastControl_ = h;
    return h;
}

void CDataExchange::Fail() {
    // When loading values into controls, the user has typed nothing to point at, so this path
    // throws without moving the focus. Both paths throw a heap object, which the catcher must
    // Delete().
    if (!m_bSaveAndValidate) throw new CUserException;
    // On save, the focus moves to the control that failed, and EM_SETSEL 0,-1 selects all of its
    // text so the user can type over it at once.
    if (lastControl_) {
        ::SetFocus(lastControl_);
        ::SendMessageA(lastControl_, EM_SETSEL, 0, -1);
    }
    throw new CUserException;
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // A control that is already attached to a window is left alone, so repeated exchanges subclass
    // each control only once.
    if (control.m_hWnd) return;
    HWND h = dx->PrepareCtrl(id);
    // An id that is not in the dialog leaves the control unattached, and no error is raised.
    if (h) control.SubclassWindow(h);
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareCtrl(id);
    // Each DDX_ function silently skips a control that the dialog lacks, and leaves the member
    // unchanged.
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        CWnd::FromHandle(h)->GetWindowText(value);
    } else {
        ::SetWindowTextA(h, value);
    }
}

namespace {
// Reads a whole number from a control; fails the exchange with the
// standard message when the text is not one.
long ReadNumber(CDataExchange* dx, HWND h, bool isSigned) {
    CString text;
    CWnd::FromHandle(h)->GetWindowText(text);
    // Trimming first lets "  42 " read as 42.
    text.Trim();
    const char* s = text;
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    // strtol gives 0 for empty text and leaves end on the terminator, so the IsEmpty test is
    // needed to reject "". For "12a", end stops on 'a' and the read fails. For "-3" in unsigned
    // mode, v is negative and the read fails.
    if (text.IsEmpty() || *end || (!isSigned && v < 0)) {
        AfxMessageBox("Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
        // Fail throws, so the return below is reached only when the text held a valid number.
        dx->Fail();
    }
    return v;
}
}  // namespace

void DDX_Text(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        value = static_cast<int>(ReadNumber(dx, h, true));
    } else {
        // 24 bytes hold any 64-bit value in decimal: at most 20 characters with the sign, plus the
        // terminator.
        char buf[24];
        std::snprintf(buf, sizeof buf, "%d", value);
        ::SetWindowTextA(h, buf);
    }
}

void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        // ReadNumber has already rejected negative text, so "-1" fails here instead of wrapping to
        // a large UINT.
        value = static_cast<UINT>(ReadNumber(dx, h, false));
    } else {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%u", value);
        ::SetWindowTextA(h, buf);
    }
}

void DDX_Text(CDataExchange* dx, int id, long& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        value = ReadNumber(dx, h, true);
    } else {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%ld", value);
        ::SetWindowTextA(h, buf);
    }
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        // The member receives the raw check state: 0 for unchecked, 1 for checked, 2 for
        // indeterminate.
        value = static_cast<int>(::SendMessageA(h, BM_GETCHECK, 0, 0));
    } else {
        ::SendMessageA(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

// The index of the checked button of the group that starts at id, -1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    int index = 0;
    // Starting from -1 on save means that a group with no checked button reports -1.
    if (dx->m_bSaveAndValidate) value = -1;
    // Because the increment also runs after continue, index counts every sibling, not only radio
    // buttons. In the sequence radio, label, radio, the second radio has index 2.
    for (HWND c = h; c; c = ::GetWindow(c, GW_HWNDNEXT), ++index) {
        // The group ends at the next sibling that has WS_GROUP. The first control's own WS_GROUP
        // is ignored because it starts the group.
        if (c != h && (::GetWindowLongA(c, GWL_STYLE) & WS_GROUP)) break;
        if (!(::SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) continue;
        if (dx->m_bSaveAndValidate) {
            // If several buttons are checked, the last one wins.
            if (::SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
        } else {
            ::SendMessageA(c, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        // With nothing selected, CB_GETCURSEL gives CB_ERR, so the index becomes -1. On load, -1
        // clears the selection.
        index = static_cast<int>(::SendMessageA(h, CB_GETCURSEL, 0, 0));
    } else {
        ::SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        // On save, the edit text is read, so a drop-down combo yields typed text even when that
        // text is not in the list.
        CWnd::FromHandle(h)->GetWindowText(value);
    } else if (::SendMessageA(h, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(static_cast<const char*>(value))) ==
               CB_ERR) {
        ::SetWindowTextA(h, value);
    }
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
    // Validators act only on save. They test the member that the preceding DDX call just stored,
    // and Fail focuses the control that call prepared, so each DDV_ must directly follow its DDX_.
    if (dx->m_bSaveAndValidate && value.GetLength() > maxChars) {
        CString msg;
        msg.Format("Enter no more than %d characters.", maxChars);
        AfxMessageBox(msg, MB_OK | MB_ICONEXCLAMATION);
        dx->Fail();
    }
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
    if (dx->m_bSaveAndValidate && (value < minValue || value > maxValue)) {
        CString msg;
        // With a range of 1 to 10 and a value of 0, the message reads "Enter an integer between 1
        // and 10."
        msg.Format("Enter an integer between %d and %d.", minValue, maxValue);
        AfxMessageBox(msg, MB_OK | MB_ICONEXCLAMATION);
        dx->Fail();
    }
}

// ---- CDialog ----

CDialog::CDialog() = default;
CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}
CDialog::~CDialog() = default;

// Every message gets FALSE here, which leaves it to the dialog manager's default handling.
INT_PTR CDialog::AfxDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The message map gets the first chance at WM_INITDIALOG. Otherwise the result of OnInitDialog
    // becomes the reply, where TRUE asks the dialog manager to set the default focus.
    if (message == WM_INITDIALOG) {
        // The map may handle it too (ON_MESSAGE); otherwise OnInitDialog answers.
        if (CWnd::OnWndMsg(message, wParam, lParam, result)) return TRUE;
        *result = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

BOOL CDialog::OnInitDialog() {
    // Controls receive the members' values; a failed exchange still shows the dialog.
    UpdateData(FALSE);
    // Returning TRUE lets the dialog manager focus the first tab-stop control. An override that
    // sets the focus itself should return FALSE.
    return TRUE;
}

void CDialog::OnOK() {
    // A failed exchange keeps the dialog open, with the focus already on the offending control.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

// Cancel runs no exchange, so the members keep the values they had before the dialog opened.
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
    // The result is stored before ::EndDialog so that DoModal can still report it when the modal
    // loop returns -1. Without a window, only the stored result changes.
    m_nModalResult = result;
    if (m_hWnd) ::EndDialog(m_hWnd, result);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    if (!m_hWnd) return FALSE;
    // Only keyboard messages go to IsDialogMessage, which handles Tab, arrows, Enter and Escape.
    // Every other message returns FALSE and is dispatched normally.
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
    return ::IsDialogMessageA(m_hWnd, msg);
}

namespace {
HWND SafeOwner(CWnd* parent) {
    // The parent's window is used first. Failing that, the thread's main window is used if it is
    // still a live window. With neither, the dialog has no owner.
    HWND owner = parent ? parent->m_hWnd : nullptr;
    if (!owner) {
        if (CWinThread* app = AfxGetThread()) {
            if (app->m_pMainWnd && ::IsWindow(app->m_pMainWnd->m_hWnd))
                owner = app->m_pMainWnd->m_hWnd;
        }
    }
    // Climbing to the root makes the owner a top-level window. A parent that is an edit control
    // inside a frame therefore yields the frame.
    return owner ? ::GetAncestor(owner, GA_ROOT) : nullptr;
}
}  // namespace

INT_PTR CDialog::DoModal() {
    pagelark::win::DialogTemplate t;
    // For an unknown template id, -1 is returned and no window is made.
    if (!pagelark::win::FindDialogTemplate(static_cast<int>(m_nIDTemplate), &t)) return -1;
    // With nobody at the screen the dialog is not made at all: like a
    // message box it takes the safe answer at once, and nothing in it can
    // wait for a person who is not there or answer for one.
    if (pagelark::ui::CurrentAnswerer() == pagelark::ui::Answerer::Nobody) {
        // A dialog program ends with its main dialog: one line tells why
        // it showed nothing.
        CWinApp* app = AfxGetApp();
        // Only the program's main dialog prints the explanation. Nested dialogs are only recorded.
        if (app && app->m_pMainWnd == this) {
            std::fprintf(stderr,
                         "%s: nobody at the screen to answer \"%s\" (no terminal, or "
                         "PAGELARK_UI=none): closed as with Cancel\n",
                         app->m_pszAppName ? app->m_pszAppName : "program", t.caption.c_str());
            std::fflush(stderr);
        }
        pagelark::ui::RecordUnansweredDialog(t.caption);
        // No exchange and no OnCancel run, so the members are left as they were.
        m_nModalResult = IDCANCEL;
        return m_nModalResult;
    }
    t.style &= ~static_cast<DWORD>(WS_VISIBLE);  // the modal loop shows it
    HWND owner = SafeOwner(m_pParentWnd);
    // A dialog must never own itself.
    if (owner == m_hWnd) owner = nullptr;
    // -1 means that EndDialog has not been called yet.
    m_nModalResult = -1;
    // The hook is cleared right after creation so that later windows are not attached to this
    // object. The check below confirms that the created window became this object's m_hWnd.
    HookNextCreation();
    HWND dlg = pagelark::win::CreateDialogFromTemplate(t, owner, &CDialog::AfxDlgProc, 0);
    pagelark::win::SetCreationHook(nullptr);
    if (!dlg || m_hWnd != dlg) return -1;

    INT_PTR r = pagelark::win::RunModalDialog(
        dlg, owner, [dlg](MSG* msg) { return CWnd::WalkPreTranslateTree(dlg, msg) != FALSE; });
    // The loop's result wins unless it is -1 after EndDialog stored a result. For example, if OnOK
    // stores IDOK and the loop returns -1, IDOK is kept.
    if (r != -1 || m_nModalResult == -1) m_nModalResult = static_cast<int>(r);
    if (m_hWnd) DestroyWindow();
    // The focus goes back to the owner only if that window still exists and is visible.
    if (owner && ::IsWindow(owner) && ::IsWindowVisible(owner)) ::SetActiveWindow(owner);
    return m_nModalResult;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    pagelark::win::DialogTemplate t;
    if (!pagelark::win::FindDialogTemplate(static_cast<int>(templateId), &t)) return FALSE;
    HWND owner = parent ? parent->m_hWnd : nullptr;
    // A child or DS_CONTROL template keeps the parent's own handle. A popup template gets a
    // top-level owner, as in DoModal.
    if (!(t.style & WS_CHILD) && !(t.style & DS_CONTROL)) owner = SafeOwner(parent);
    HookNextCreation();
    HWND dlg = pagelark::win::CreateDialogFromTemplate(t, owner, &CDialog::AfxDlgProc, 0);
    pagelark::win::SetCreationHook(nullptr);
    return dlg && m_hWnd == dlg;
}

// In WM_NEXTDLGCTL with lParam 0, a wParam of 0 moves to the next control and 1 moves to the
// previous one.
void CDialog::NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control)
        ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
}
void CDialog::SetDefID(UINT id) { ::SendMessageA(m_hWnd, DM_SETDEFID, id, 0); }
DWORD CDialog::GetDefID() const {
    // The high word holds DC_HASDEFID when a default button exists, and the low word holds its id.
    return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0));
}

// Enter and Escape arrive as IDOK and IDCANCEL commands, and this map routes them to OnOK and
// OnCancel.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()
