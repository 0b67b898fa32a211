// The Customize page: the per-site rule list and its toolbar.
#include "customize_dlg.h"

#include <cstring>
#include <string>

#include "my_tab_ctrl.h"
#include "pagelark_settings_dlg.h"
#include "resource.h"
#include "resources.h"
#include "settings_files.h"

namespace {
// The rule file's name: SettingsFilePath turns it into the path that is loaded, and it is named in
// the report when a save fails.
constexpr char kRuleFile[] = "customnavigate.ini";
// Separates keywords from type inside one stored value: keywords "next, more" and type "button"
// are stored as "next, more", this byte, then "button".
constexpr char kPilcrow = static_cast<char>(0xB6);
constexpr char kQuitQuestion[] = "The changes are not saved.\r\n Do you want to quit?";
}  // namespace

CCustomizeDlg::CCustomizeDlg() : CDialog(IDD_CUSTOMIZE_PAGE) {}
CCustomizeDlg::~CCustomizeDlg() = default;

BEGIN_MESSAGE_MAP(CCustomizeDlg, CDialog)
ON_COMMAND(ID_ENTRY_DOWN, OnEntryDown)
ON_COMMAND(ID_ENTRY_UP, OnEntryUp)
ON_COMMAND(ID_ENTRY_DELETE, OnEntryDelete)
ON_COMMAND(ID_ENTRY_ADD, OnEntryAdd)
ON_WM_SHOWWINDOW()
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

void CCustomizeDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TOOLBAR_PLACE, m_staticToolbarPlace);
    DDX_Control(dx, IDC_SITE_LIST, m_listSites);
}

// The steps run in this order for these reasons: the toolbar must exist before it can be sized
// over its placeholder, and the columns must exist before LoadSiteList writes cells 1 and 2.
BOOL CCustomizeDlg::OnInitDialog() {
    // 1.
    CDialog::OnInitDialog();
    // 2.
    m_listSites.SetOwner(this);
    // 3.
    if (m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) &&
        m_wndToolBar.LoadToolBar(IDR_TOOLBAR_ENTRIES)) {
        m_wndToolBar.SetBarStyle(CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY);
        m_wndToolBar.ShowWindow(SW_SHOW);
        // 4. The toolbar takes the place of the group box 1019.
        const CSize size = m_wndToolBar.CalcFixedLayout(FALSE, TRUE);
        // The toolbar gets its own fixed size plus 4 pixels of width and keeps the placeholder's
        // top-left corner; the placeholder is then hidden so only the toolbar shows there.
        CRect place;
        m_staticToolbarPlace.GetWindowRect(&place);
        ScreenToClient(&place);
        place.right = place.left + size.cx + 4;
        place.bottom = place.top + size.cy;
        m_staticToolbarPlace.MoveWindow(&place);
        m_wndToolBar.MoveWindow(&place);
        m_staticToolbarPlace.ShowWindow(SW_HIDE);
    }
    // 5.
    m_listSites.SetExtendedStyle(m_listSites.GetExtendedStyle() | LVS_EX_FULLROWSELECT |
                                 LVS_EX_TRACKSELECT | LVS_EX_GRIDLINES);
    // 6.
    CRect client;
    m_listSites.GetClientRect(&client);
    const int W = client.Width();
    // Widths are counted in tenths of the client width, and the three always add up to W, up to
    // rounding: for W = 400, u = 40, giving 160, 140 (400 - 260) and 100 pixels.
    const int u = W / 10;
    m_listSites.InsertColumn(0, "Website Name", LVCFMT_LEFT, 4 * u);
    m_listSites.InsertColumn(1, "Navigation Keyword(s)", LVCFMT_LEFT,
                             static_cast<int>(W - 6.5 * u));
    m_listSites.InsertColumn(2, "Type", LVCFMT_LEFT, static_cast<int>(2.5 * u));
    // 7.
    m_listSites.SetComboColumn(true, 2);
    // 8.
    LoadSiteList();
    // 9.
    if (m_listSites.GetItemCount() > 0 && m_listSites.GetSelectionMark() == -1) {
        // The mask names LVIS_FOCUSED but the state leaves it out, so row 0 is selected and its
        // focus state cleared; up, down and delete then have a marked row.
        m_listSites.SetSelectionMark(0);
        m_listSites.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED | LVIS_FOCUSED);
        // This replaces the extended style instead of adding to it: when rows were loaded, the
        // track-select style from step 5 gives way to one-click activation.
        m_listSites.SetExtendedStyle(LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT |
                                     LVS_EX_GRIDLINES);
        m_listSites.EnsureVisible(0, FALSE);
    }
    // 10.
    m_listSites.m_listChoices.AddTail("anchor");
    // CComboItem copies these choices when it is built, so they only need to be in the list before
    // the first type cell is edited.
    m_listSites.m_listChoices.AddTail("button");
    m_listSites.m_listChoices.AddTail("image");
    return TRUE;
}

void CCustomizeDlg::LoadSiteList() {
    const CString path = SettingsFilePath(kRuleFile);
    m_iniFile.LoadFile(path);
    FillList();
}

// Rebuilds every row from the loaded keys and values. m_nSavedRowCount records the loaded count so
// that ConfirmDiscardChanges can see rows that were added or deleted since.
void CCustomizeDlg::FillList() {
    CStringArray* keys = m_iniFile.GetKeys();
    CStringArray* values = m_iniFile.GetValues();
    // 1.
    const int n = static_cast<int>(keys->GetSize());
    m_nSavedRowCount = n;
    // 2.
    m_listSites.DeleteAllItems();
    // 3.
    for (int i = 0; i < n; ++i) {
        const CString website = keys->GetAt(i);
        // A key with no matching value gets empty keywords and an empty type.
        const CString value = i < values->GetSize() ? values->GetAt(i) : CString();
        CString keywords = value;
        CString type;
        // The value is split at the first separator. Any later separators are removed from the
        // type. A value with no separator is all keywords with an empty type.
        const int cut = value.Find(kPilcrow);
        if (cut >= 0) {
            keywords = value.Left(cut);
            type = value.Mid(cut + 1);
            type.Remove(kPilcrow);
        }
        m_listSites.InsertItem(i, website);
        m_listSites.SetItemText(i, 1, keywords);
        m_listSites.SetItemText(i, 2, type);
    }
}

int CCustomizeDlg::SaveSiteList() {
    // 1.
    const int count = m_listSites.m_hWnd ? m_listSites.GetItemCount() : 0;
    // 2.
    m_iniFile.Clear();
    // 3.
    for (int i = 0; i < count; ++i) {
        CString key = m_listSites.GetItemText(i, 0);
        // Each row becomes one pair: the website is the key and the value is keywords, separator,
        // type, which is the form FillList splits again.
        CString value = m_listSites.GetItemText(i, 1) + kPilcrow + m_listSites.GetItemText(i, 2);
        m_iniFile.AddOrMerge(key, value);
    }
    // 4. The list replaces the file at the path the load stored, whole: a
    //    failed write leaves the old file as it was and is reported.
    if (m_iniFile.SaveFile() != 1) {
        ReportSettingsWriteFailure(kRuleFile, m_iniFile.SaveFailure());
        return 0;
    }
    // 5.
    m_nSavedRowCount = count;
    m_bModified = 0;
    return 1;
}

void CCustomizeDlg::SelectRow(int row) {
    // As in OnInitDialog, the row is selected and its focus state cleared.
    m_listSites.SetSelectionMark(row);
    m_listSites.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CCustomizeDlg::OnEntryUp() {
    const int mark = m_listSites.GetSelectionMark();
    // Up stops at row 0 and down stops at the last row. With no mark (-1), up does nothing, while
    // down marks row 0 when the list has any rows.
    if (mark > 0) SelectRow(mark - 1);
    m_listSites.FocusList();
}

void CCustomizeDlg::OnEntryDown() {
    const int mark = m_listSites.GetSelectionMark();
    if (mark < m_listSites.GetItemCount() - 1) SelectRow(mark + 1);
    m_listSites.FocusList();
}

void CCustomizeDlg::OnEntryDelete() {
    // An open cell editor ends first, into its own row, before any row
    // moves: its text can never land in the rule that takes that row's place.
    m_listSites.FocusList();
    const int mark = m_listSites.GetSelectionMark();
    if (mark == -1) return;
    m_listSites.DeleteItem(mark);
    // The mark is read again after the delete. Only when it still names an existing row is that
    // row selected and m_bModified set; Apply is enabled after every delete.
    const int after = m_listSites.GetSelectionMark();
    if (after >= 0 && after < m_listSites.GetItemCount()) {
        m_bModified = 1;
        SelectRow(after);
    }
    m_listSites.FocusList();
    if (m_pMainDlg) m_pMainDlg->EnableApply(true);
}

// A cell holding only spaces counts as blank, and all three columns are checked.
bool CCustomizeDlg::RowHasBlankCell(int row) {
    for (int c = 0; c < 3; ++c) {
        CString cell = m_listSites.GetItemText(row, c);
        if (cell.Trim().IsEmpty()) return true;
    }
    return false;
}

void CCustomizeDlg::OnEntryAdd() {
    // 1.
    m_listSites.FocusList();
    // 2.
    const int rows = m_listSites.GetItemCount();
    // With an empty list, last is 0, which FirstEmptyCell reads as the current edit row.
    const int last = rows > 0 ? rows - 1 : 0;
    // 3.
    const int col = m_listSites.FirstEmptyCell(last);
    // 4.
    if (col != -1) {
        // A partly filled edit row sends the user back to its first empty cell instead of adding a
        // row.
        m_listSites.ReopenEditCell(col);
        return;
    }
    if (!RowHasBlankCell(last)) {
        // 5. The row after the last does not exist, so the selection stays.
        m_listSites.SetItemState(last + 1, LVIS_SELECTED, LVIS_SELECTED);
        m_listSites.AddRowAndEdit(false);
    } else {
        // 6.
        m_listSites.SetItemState(last, LVIS_SELECTED, LVIS_SELECTED);
        // true makes AddRowAndEdit delete the last row first when a row is selected, so the
        // incomplete row is replaced by the new one.
        m_listSites.AddRowAndEdit(true);
    }
}

void CCustomizeDlg::OnShowWindow(BOOL show, UINT status) {
    CDialog::OnShowWindow(show, status);
    m_listSites.SetFocus();
}

// Serves both the ANSI and the wide tooltip requests. The tip is the part of the command's string
// resource after its first newline; a string with no newline gives an empty tip.
BOOL CCustomizeDlg::OnToolTipText(UINT, NMHDR* nm, LRESULT* result) {
    // 1.
    const UINT id = static_cast<UINT>(nm->idFrom);
    if (id == 0) return FALSE;
    // 2.
    char full[257];
    if (LoadResourceString(id, full, sizeof full) == 0) return FALSE;
    const char* newline = std::strchr(full, '\n');
    const std::string tip = newline ? newline + 1 : "";
    // 3. Into the notification's 80-character buffer, in the form it asks for.
    if (nm->code == TTN_NEEDTEXTW) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(nm);
        size_t i = 0;
        // Each byte is widened to one WCHAR with no code-page conversion. At most 79 characters
        // are copied, plus the terminator.
        for (; i < tip.size() && i < 79; ++i)
            info->szText[i] = static_cast<WCHAR>(static_cast<unsigned char>(tip[i]));
        info->szText[i] = 0;
    } else {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(nm);
        // strncpy adds no terminator when the tip has 79 or more bytes, so the next line always
        // sets one.
        std::strncpy(info->szText, tip.c_str(), 79);
        info->szText[79] = '\0';
    }
    // 4.
    *result = 0;
    ::SetWindowPos(nm->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE);
    return TRUE;
}

BOOL CCustomizeDlg::PreTranslateMessage(MSG* msg) {
    // Ctrl+Tab switches the tab page, and the message still goes on to the dialog afterwards.
    if (msg->wParam == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000) && m_pTabCtrl)
        m_pTabCtrl->TogglePage();
    return CDialog::PreTranslateMessage(msg);
}

bool CCustomizeDlg::ConfirmDiscardChanges() {
    // 1.
    const int rows = m_listSites.m_hWnd ? m_listSites.GetItemCount() : -1;
    // 2.
    if (rows != m_nSavedRowCount || m_bModified) {
        CWnd* main = AfxGetMainWnd();
        if (::MessageBoxA(main ? main->m_hWnd : nullptr, kQuitQuestion, PL_WARNING_CAPTION,
                          MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return false;
        // OK clears m_bModified and lets the caller drop the changes; Cancel returns false and
        // changes nothing.
        m_bModified = 0;
        return true;
    }
    // 3.
    return true;
}

void CCustomizeDlg::NoteCellEdited() { m_bModified = 1; }

void CCustomizeDlg::NotifyModified() {
    if (m_pMainDlg) m_pMainDlg->EnableApply(true);
}

// Enter does nothing on this page; Cancel goes through the main dialog's cancel path.
void CCustomizeDlg::OnOK() {}

void CCustomizeDlg::OnCancel() {
    if (m_pMainDlg) m_pMainDlg->DoCancel();
}
