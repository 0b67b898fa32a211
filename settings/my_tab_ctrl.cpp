// Page creation, placement and switching of the options dialog's tabs.
#include "my_tab_ctrl.h"

#include "customize_dlg.h"
#include "general_option_dlg.h"
#include "pagelark_settings_dlg.h"
#include "resource.h"

// Only the page objects are made here; their windows come later from CreatePages. Slot 0 is always
// the General page and slot 1 the Customize page, and GeneralPage and CustomizePage cast by
// exactly these indices.
CMyTabCtrl::CMyTabCtrl()
    : m_nPageTemplates{IDD_GENERAL_PAGE, IDD_CUSTOMIZE_PAGE},
      m_pPages{new GeneralOptionDlg, new CCustomizeDlg} {}

// A page whose window was created is destroyed before it is deleted, and the slot is nulled so a
// later access finds null rather than a freed page.
CMyTabCtrl::~CMyTabCtrl() {
    for (CDialog*& page : m_pPages) {
        if (page && page->m_hWnd) page->DestroyWindow();
        delete page;
        page = nullptr;
    }
}

BEGIN_MESSAGE_MAP(CMyTabCtrl, CTabCtrl)
ON_NOTIFY_REFLECT(TCN_SELCHANGE, OnSelChange)
END_MESSAGE_MAP()

GeneralOptionDlg* CMyTabCtrl::GeneralPage() const {
    return static_cast<GeneralOptionDlg*>(m_pPages[0]);
}
CCustomizeDlg* CMyTabCtrl::CustomizePage() const {
    return static_cast<CCustomizeDlg*>(m_pPages[1]);
}

// Both pages become children of the tab's parent, not of the tab, which is why ShowPage converts
// the display area into the parent's client coordinates. Only a parent that is a
// CPagelarkSettingsDlg learns of the pages.
void CMyTabCtrl::CreatePages() {
    CWnd* parent = GetParent();
    m_pPages[0]->Create(static_cast<UINT>(m_nPageTemplates[0]), parent);
    m_pPages[1]->Create(static_cast<UINT>(m_nPageTemplates[1]), parent);
    if (auto* main = dynamic_cast<CPagelarkSettingsDlg*>(parent))
        main->SetPages(GeneralPage(), CustomizePage());
    GeneralPage()->SetTabCtrl(this);
    CustomizePage()->SetTabCtrl(this);
}

// With flip, 1 becomes 0 and anything else becomes 1. Without flip, no selection (-1) or any index
// outside 0 to m_nPageCount-1 falls back to 0.
void CMyTabCtrl::ShowPage(bool flip) {
    // 1.
    int sel = GetCurSel();
    if (flip) sel = sel == 1 ? 0 : 1;
    if (sel < 0 || sel >= m_nPageCount) sel = 0;
    // 2.
    SetCurSel(sel);
    // 3.
    if (m_pPages[sel]->m_hWnd) m_pPages[sel]->ShowWindow(SW_HIDE);
    // 4. The display area, in the main dialog's client coordinates.
    CRect client;
    // AdjustRect(FALSE) shrinks the client rect to the display area in tab coordinates. The tab's
    // own top-left in parent coordinates then shifts it: a tab at (10,10) with its area starting
    // at (2,24) puts the page at (8,34), after the two-pixel widening.
    GetClientRect(&client);
    AdjustRect(FALSE, &client);
    CRect window;
    GetWindowRect(&window);
    CWnd* parent = GetParent();
    if (parent) parent->ScreenToClient(&window);
    client.OffsetRect(window.left, window.top);
    // 5.-6. Each page covers the display area and two pixels more to the left.
    for (int i = 0; i < m_nPageCount; ++i) {
        // Pages whose windows do not exist yet, as before CreatePages, are skipped.
        if (!m_pPages[i]->m_hWnd) continue;
        m_pPages[i]->SetWindowPos(nullptr, client.left - 2, client.top, client.Width() + 2,
                                  client.Height(), SWP_HIDEWINDOW);
    }
    // The selected page is shown last, after every page was placed hidden.
    if (m_pPages[sel]->m_hWnd) {
        m_pPages[sel]->SetWindowPos(nullptr, client.left - 2, client.top, client.Width() + 2,
                                    client.Height(), SWP_SHOWWINDOW);
        m_pPages[sel]->ShowWindow(SW_SHOW);
    }
}

// The selection is flipped here, so ShowPage is called without flip.
void CMyTabCtrl::TogglePage() {
    SetCurSel(GetCurSel() == 1 ? 0 : 1);
    ShowPage(false);
}

void CMyTabCtrl::SelectPage(int index) {
    // Indexes other than 0 and 1 are ignored.
    if (index != 0 && index != 1) return;
    SetCurSel(index);
    ShowPage(true);
}

void CMyTabCtrl::OnSelChange(NMHDR*, LRESULT* result) {
    SetFocus();
    // After a tab click GetCurSel already names the new tab. While the General page has an empty
    // field, the flip selects the other index, so the page shown before the click stays shown.
    ShowPage(GeneralPage()->HasEmptyField());
    *result = 0;
}

// Only the Customize page's edit row is checked here; General page values are checked when
// SaveSettings runs.
int CMyTabCtrl::ValidatePages() { return CustomizePage()->ValidateEditRow(); }

bool CMyTabCtrl::ConfirmDiscardChanges() {
    if (!m_pPages[0] || !m_pPages[1]) return false;
    // Customize is asked first, and the && means General is asked only when Customize agreed.
    return CustomizePage()->ConfirmDiscardChanges() && GeneralPage()->ConfirmDiscardChanges();
}

BOOL CMyTabCtrl::PreTranslateMessage(MSG* msg) {
    // Every T keydown while the tab itself has focus is swallowed. Only with Ctrl held is the
    // current page laid out again.
    if (msg->message == WM_KEYDOWN && msg->wParam == 'T' && ::GetFocus() == m_hWnd) {
        if (GetKeyState(VK_CONTROL) & 0x8000) ShowPage(false);
        return TRUE;
    }
    return CTabCtrl::PreTranslateMessage(msg);
}
