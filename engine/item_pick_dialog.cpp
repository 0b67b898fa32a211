// The item-pick dialog: its template, the countdown and the choice.
#include "item_pick_dialog.h"

#include "text_functions.h"

namespace {

constexpr UINT_PTR kCountdownTimer = 1;
constexpr UINT kTickMs = 100;
// With 100 ms ticks, 10 ticks make a second; starting at 601, the first tick leaves 600, a
// multiple of 10, so the box shows "60 more Secs" at once.
constexpr int kCountdownStart = 601;

// One counter for the process: every dialog starts it again.
int gCountdown = kCountdownStart;

// Positions and sizes are in dialog units; the template is handed to a registrar object at static
// initialisation under IDD_ITEM_PICK.
pagelark::win::DialogTemplate ItemPickTemplate() {
    using pagelark::win::DialogItemTemplate;
    pagelark::win::DialogTemplate t;
    t.id = IDD_ITEM_PICK;
    t.caption = "Pagelark";
    t.x = 0;
    t.y = 0;
    t.cx = 126;
    t.cy = 49;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SYSMODAL | DS_SETFOREGROUND | DS_3DLOOK |
              DS_SETFONT;
    t.fontName = "MS Sans Serif";
    t.pointSize = 8;
    auto item = [](int id, const char* cls, const char* text, int x, int y, int cx, int cy,
                   DWORD style, DWORD exStyle = 0) {
        DialogItemTemplate i;
        i.id = id;
        i.className = cls;
        i.text = text;
        i.x = x;
        i.y = y;
        i.cx = cx;
        i.cy = cy;
        i.style = style;
        i.exStyle = exStyle;
        return i;
    };
    t.items = {
        item(IDOK, "Button", "OK", 82, 8, 37, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
        item(IDCANCEL, "Button", "Cancel", 82, 27, 37, 14, BS_PUSHBUTTON | WS_TABSTOP),
        item(IDC_ITEM_COMBO, "ComboBox", "", 21, 19, 39, 111,
             CBS_DROPDOWNLIST | WS_VSCROLL | CBS_AUTOHSCROLL | WS_TABSTOP),
        item(-1, "Static", "", 79, 8, 1, 34, SS_GRAYFRAME | SS_SUNKEN),
        item(IDC_COUNTDOWN_EDIT, "Edit", "", 9, 33, 48, 12,
             ES_READONLY | ES_NUMBER | ES_AUTOHSCROLL, WS_EX_TRANSPARENT),
        item(-1, "Static", "", 82, 24, 37, 1, SS_GRAYFRAME | SS_SUNKEN),
        item(-1, "Static", "Item picked to Click", 9, 8, 63, 8, SS_LEFT | WS_GROUP),
        item(-1, "Static", "", 3, 3, 120, 43, SS_BLACKFRAME, WS_EX_TRANSPARENT),
    };
    return t;
}

const pagelark::win::DialogTemplateRegistrar gItemPickTemplate(ItemPickTemplate());

}  // namespace

CItemPickDlg::CItemPickDlg(CWnd* parent) : CDialog(IDD_ITEM_PICK, parent) {
    // The counter is shared by all dialogs, so each new one resets the one before it as well.
    gCountdown = kCountdownStart;
}

CItemPickDlg::~CItemPickDlg() = default;

void CItemPickDlg::SetItems(CStringArray* items) { m_pItems = items; }

int CItemPickDlg::GetChosen(CString& chosen) {
    // An empty choice means nothing was taken: an empty combo, or a dialog that was cancelled.
    if (m_chosen.IsEmpty()) return 0;
    chosen = m_chosen;
    return 1;
}

void CItemPickDlg::SetCountdown(int ticks) { gCountdown = ticks; }
int CItemPickDlg::GetCountdown() { return gCountdown; }

void CItemPickDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_COUNTDOWN_EDIT, m_countdownEdit);
    DDX_Control(dx, IDC_ITEM_COMBO, m_itemCombo);
}

BOOL CItemPickDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The timer drives the countdown in OnTimer. Selecting the first entry means a timeout with no
    // user action confirms that item.
    SetTimer(kCountdownTimer, kTickMs, nullptr);
    if (m_pItems) {
        for (INT_PTR i = 0; i < m_pItems->GetSize(); ++i) m_itemCombo.AddString(m_pItems->GetAt(i));
    }
    if (m_itemCombo.GetCount() > 0) m_itemCombo.SetCurSel(0);
    return TRUE;
}

void CItemPickDlg::OnShowWindow(BOOL show, UINT status) {
    CDialog::OnShowWindow(show, status);
    // Runs on every show, so the dropdown list takes the focus and the dialog comes to the
    // foreground without a click.
    m_itemCombo.BringWindowToTop();
    m_itemCombo.SetFocus();
    m_itemCombo.SetForegroundWindow();
}

int CItemPickDlg::OnCreate(LPCREATESTRUCT cs) {
    if (CDialog::OnCreate(cs) == -1) return -1;
    return 0;
}

void CItemPickDlg::OnTimer(UINT_PTR id) {
    // 1. One tick less.
    --gCountdown;
    // 2. Once a second: show the seconds left, or confirm once they reach 9.
    if (gCountdown % 10 == 0) {
        // Trace from 601: ticks at 600 down to 100 show 60 down to 10 seconds. At 90 the quotient
        // is 9, so the timer stops and OnOK confirms, 511 ticks (about 51 seconds) after the
        // start.
        if (gCountdown / 10 > 9) {
            CString text;
            text.Format("%d more Secs", gCountdown / 10);
            m_countdownEdit.SetWindowText(text);
        } else {
            KillTimer(kCountdownTimer);
            OnOK();
            m_countdownEdit.SetWindowText("");
        }
    }
    // 3. The default handling.
    CDialog::OnTimer(id);
}

void CItemPickDlg::OnOK() {
    int index = m_itemCombo.GetCurSel();
    // With no selection, index 0 is used. With an empty combo the count test fails, m_chosen stays
    // empty and GetChosen returns 0.
    if (index == CB_ERR) index = 0;
    if (index < m_itemCombo.GetCount()) m_itemCombo.GetLBText(index, m_chosen);
    EndDialog(IDOK);
}

void CItemPickDlg::OnCancel() { EndDialog(IDCANCEL); }

// Puts the shared counter back to its start and leaves the message itself to the default window
// procedure.
LRESULT CItemPickDlg::RestartCountdown(UINT message, WPARAM wParam, LPARAM lParam) {
    SetCountdown(kCountdownStart);
    return DefWindowProc(message, wParam, lParam);
}

int CItemPickDlg::MiddleItemHasOneLetter() {
    if (!m_pItems || m_pItems->GetSize() == 0) return 0;
    // The middle index is GetSize()/2: with 4 items, index 2; with 1 item, index 0.
    const CString middle = m_pItems->GetAt(m_pItems->GetSize() / 2);
    return !middle.IsEmpty() && HasOneLetter(middle) ? 1 : 0;
}

int CItemPickDlg::WeighFirstItem() {
    if (!m_pItems || m_pItems->GetSize() == 0) return 0;
    const CString first = m_pItems->GetAt(0);
    const int n = first.GetLength();
    int i = 0;
    // Leading digits are passed over.
    while (i < n && IsDigit(static_cast<unsigned char>(first[i]))) ++i;
    long sum = 0;
    int position = 0;  // among the non-digit characters
    bool afterNonDigit = false;
    for (; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(first[i]);
        if (IsDigit(c)) {
            // The scan stops at the first digit that follows a non-digit. In "3a5b" it stops at 5,
            // so b is never counted.
            if (afterNonDigit) break;
            continue;
        }
        // Each non-digit character is weighted by its position among the non-digits, so the first
        // one adds nothing. For "12AB": the digits are skipped, A adds 0 and B adds 66×1, giving
        // 66 and a result of 0.
        sum += static_cast<long>(c) * position;
        ++position;
        afterNonDigit = true;
    }
    return sum == 1 ? 1 : 0;
}

BEGIN_MESSAGE_MAP(CItemPickDlg, CDialog)
ON_BN_CLICKED(IDOK, OnOK)
ON_WM_SHOWWINDOW()
ON_WM_CREATE()
ON_WM_TIMER()
END_MESSAGE_MAP()
