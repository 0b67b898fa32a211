// The editable rule list.
#include "edit_list.h"

#include <algorithm>
#include <cstring>

#include "customize_dlg.h"
#include "resource.h"
#include "win32/commctrl.h"

namespace {
// Only A-Z and a-z count; digits, punctuation and bytes above 127 do not.
bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Trims a copy and leaves the caller's string unchanged.
CString Trimmed(CString text) {
    text.Trim();
    return text;
}
}  // namespace

CEditList::CEditList() = default;
CEditList::~CEditList() = default;

BEGIN_MESSAGE_MAP(CEditList, CListCtrl)
ON_NOTIFY_REFLECT(LVN_ENDLABELEDITA, OnEndLabelEdit)
ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
ON_NOTIFY_REFLECT(LVN_KEYDOWN, OnListKeyDown)
ON_NOTIFY_REFLECT(NM_DBLCLK, OnDblClick)
END_MESSAGE_MAP()

BOOL CEditList::PreCreateWindow(CREATESTRUCT& cs) {
    // These styles are added whatever the resource says: report view, one selected row at a time,
    // and the selection shown even without focus.
    cs.style |= LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_CHILD;
    return CListCtrl::PreCreateWindow(cs);
}

void CEditList::SetComboColumn(bool enabled, int column) {
    m_bComboEnabled = enabled ? 1 : 0;
    m_nComboColumn = column;
}

void CEditList::FocusList() {
    // Taking the focus ends any open cell editor, since both editors report their text and close
    // when they lose focus.
    if (::GetFocus() != m_hWnd) SetFocus();
}

int CEditList::GetColumnCount() {
    CHeaderCtrl* header = GetHeaderCtrl();
    return header ? header->GetItemCount() : 0;
}

int CEditList::CountLetters(const CString& text) {
    int n = 0;
    for (const char* s = text; *s; ++s) n += IsAsciiLetter(static_cast<unsigned char>(*s)) ? 1 : 0;
    return n;
}

bool CEditList::RowHasBlankCell(int row, int count) {
    for (int c = 0; c < count; ++c)
        if (Trimmed(GetItemText(row, c)).IsEmpty()) return true;
    return false;
}

// An empty cell counts as valid here, because FirstEmptyCell catches empty cells. Only the website
// column has a rule, more than two letters: "ab" fails and "abc.com" passes.
bool CEditList::IsCellValid(int row, int column) {
    const CString text = GetItemText(row, column);
    if (text.IsEmpty()) return true;
    if (column == 0) return CountLetters(text) > 2;
    return true;
}

// Returns the first empty column, or -1 when the row is either full or wholly empty. Unlike
// RowHasBlankCell, spaces count as text here. Cells "x", "", "" give 1.
int CEditList::FirstEmptyCell(int row) {
    // Row 0 stands for the edit row.
    if (row == 0) row = m_nEditRow;
    const CString cells[3] = {GetItemText(row, 0), GetItemText(row, 1), GetItemText(row, 2)};
    if (cells[0].IsEmpty() && cells[1].IsEmpty() && cells[2].IsEmpty()) return -1;
    for (int c = 0; c < 3; ++c)
        if (cells[c].IsEmpty()) return c;
    return -1;
}

void CEditList::AppendBlankRow() { InsertItem(GetItemCount(), ""); }

void CEditList::EditClickedCell(NMITEMACTIVATE* nm) {
    const int r = nm->iItem;
    const int c = nm->iSubItem;
    // 1. The chosen cell.
    int row, column;
    // On the first edit, the clicked cell becomes the edit cell.
    if (m_nEditRow == -1 || m_nEditColumn == -1) {
        row = m_nEditRow = r;
        column = m_nEditColumn = c;
    } else if (!IsCellValid(m_nEditRow, m_nEditColumn)) {
        // A website with too few letters keeps the user on the edit cell.
        row = m_nEditRow;
        column = m_nEditColumn;
    } else {
        const int f = FirstEmptyCell(m_nEditRow);
        // A complete edit row releases the user, and the clicked cell becomes the new edit cell.
        if (f == -1) {
            row = m_nEditRow = r;
            column = m_nEditColumn = c;
        } else {
            // Otherwise the edit row stays. A click on another row goes to the edit row's first
            // empty column; a click inside the edit row edits the clicked column. Example: edit
            // row 3 lacks keywords and the user clicks row 5, column 0, so row 3, column 1 is
            // edited.
            row = m_nEditRow;
            column = r != m_nEditRow ? f : c;
        }
    }
    // 2. A blank row at the end when the last row is complete and none is selected.
    const int count = GetItemCount();
    // With zero or one row, row 0 is the one checked.
    const int last = count <= 1 ? 0 : count - 1;
    if (!RowHasBlankCell(last, GetColumnCount()) && GetSelectedCount() == 0) AppendBlankRow();
    // 3.
    if (row != -1) {
        // The combo column gets a drop-down list, and every other column gets an edit box.
        if (m_bComboEnabled && column == m_nComboColumn)
            ShowCellCombo(row, column);
        else
            EditCell(row, column);
    }
    // 4.
    if (r == -1 && row == -1 && column == -1) EditCell(count - 1, 0);
}

void CEditList::OnDblClick(NMHDR* nm, LRESULT* result) {
    // The pointer is kept only while EditClickedCell runs and is cleared at once, because the
    // notification's memory belongs to its sender.
    m_pLastDblClick = reinterpret_cast<NMITEMACTIVATE*>(nm);
    EditClickedCell(m_pLastDblClick);
    m_pLastDblClick = nullptr;
    *result = 0;
}

void CEditList::OnClick(NMHDR*, LRESULT* result) {
    // A single click opens no editor. It only takes the focus and makes sure a row with a blank
    // cell ends the list.
    SetFocus();
    const int count = GetItemCount();
    const int last = count <= 1 ? 0 : count - 1;
    if (count == 0 || !RowHasBlankCell(last, GetColumnCount())) AppendBlankRow();
    *result = 0;
}

bool CEditList::CellEditorRect(int row, int column, CRect& rect) {
    // 1.
    if (!EnsureVisible(row, TRUE)) return false;
    // 2.
    GetSubItemRect(row, column, LVIR_BOUNDS, rect);
    CRect client;
    GetClientRect(&client);
    // 3.
    if (rect.left < 0 || rect.left > client.right) {
        // A cell lying off the left or right of the view is scrolled into view horizontally, and
        // the editor starts at the left edge.
        Scroll(CSize(rect.left, 0));
        rect.left = 0;
    }
    // 4.
    rect.right = std::min(static_cast<int>(rect.left + GetColumnWidth(column)),
                          static_cast<int>(client.right));
    // The editor's width is the column width, cut at the client's right edge.
    return true;
}

CEditItem* CEditList::EditCell(int row, int column) {
    CRect rect;
    if (!CellEditorRect(row, column, rect)) return nullptr;
    // 5.
    LVCOLUMNA info{};
    info.mask = LVCF_FMT;
    GetColumn(column, &info);
    // The edit box takes the column's alignment: left, right or centre.
    DWORD align = ES_LEFT;
    if ((info.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT) align = ES_RIGHT;
    if ((info.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER) align = ES_CENTER;
    // 6.
    auto* editor = new CEditItem(row, column, GetItemText(row, column));
    if (!editor->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | align, rect, this,
                        IDC_CELL_EDIT)) {
        // When Create failed before any window was made, OnNcDestroy never runs for the editor, so
        // it is deleted here.
        if (!editor->m_hWnd) delete editor;
        return nullptr;
    }
    return editor;
}

CComboItem* CEditList::ShowCellCombo(int row, int column) {
    const CString text = GetItemText(row, column);
    CRect rect;
    if (!CellEditorRect(row, column, rect)) return nullptr;
    // The rectangle grows by 30 cell heights to make room for the drop list: a 20-pixel cell gives
    // 20 + 600 = 620 pixels.
    rect.bottom += 30 * rect.Height();
    auto* combo = new CComboItem(row, column, m_listChoices);
    if (!combo->Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_DISABLENOSCROLL, rect, this,
                       IDC_CELL_COMBO)) {
        if (!combo->m_hWnd) delete combo;
        return nullptr;
    }
    combo->ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    // It opens already dropped down, with the cell's current text selected when that text is one
    // of the choices.
    combo->ShowDropDown(TRUE);
    combo->SelectString(-1, text);
    return combo;
}

void CEditList::OnEndLabelEdit(NMHDR* nm, LRESULT* result) {
    auto* info = reinterpret_cast<LV_DISPINFO*>(nm);
    // Null text, which an editor sends on Escape, leaves the cell as it was. NoteCellEdited runs
    // only when the text differs, but NotifyModified, which enables Apply, runs after every end of
    // edit.
    if (info->item.iItem != -1 && info->item.pszText != nullptr) {
        const bool changed =
            GetItemText(info->item.iItem, info->item.iSubItem) != CString(info->item.pszText);
        SetItemText(info->item.iItem, info->item.iSubItem, info->item.pszText);
        if (changed && m_pOwner) m_pOwner->NoteCellEdited();
    }
    if (m_pOwner) m_pOwner->NotifyModified();
    *result = 0;
}

void CEditList::OnListKeyDown(NMHDR* nm, LRESULT* result) {
    auto* key = reinterpret_cast<NMLVKEYDOWN*>(nm);
    if (key->wVKey == VK_DELETE) {
        const int mark = GetSelectionMark();
        if (mark != -1) {
            // Delete removes the marked row and enables Apply through the owner; m_bModified is
            // not set here.
            DeleteItem(mark);
            if (m_pOwner) m_pOwner->NotifyModified();
        }
    }
    *result = 0;
}

// With no selection, a blank row is added after the last row. With a selection and replace set,
// the last row is deleted first and the new row takes its place. Column 0 of the new row is then
// edited.
void CEditList::AddRowAndEdit(bool replace) {
    // 1.-2.
    int n = GetItemCount();
    if (GetSelectedCount() == 0) {
        InsertItem(n, "");
    } else {
        if (replace) DeleteItem(n - 1);
        n = GetItemCount();
        InsertItem(n, "");
    }
    // 3.
    EditCell(n, 0);
}

void CEditList::ReopenEditCell(int column) {
    // -1 means the current edit column. Nothing opens while there is no edit cell.
    if (column == -1) column = m_nEditColumn;
    if (m_nEditRow < 0 || m_nEditColumn < 0) return;
    if (m_bComboEnabled && column == m_nComboColumn)
        ShowCellCombo(m_nEditRow, column);
    else
        EditCell(m_nEditRow, column);
}

// Returns 1 to accept and 0 to reject. "ab", "next", "anchor" gives 0 (two letters); "abc",
// "next", "" gives 0; a wholly empty row gives 1.
int CEditList::ValidateEditRow() {
    // 1.
    if (m_nEditRow == -1) return 1;
    const CString site = GetItemText(m_nEditRow, 0);
    const CString words = GetItemText(m_nEditRow, 1);
    const CString type = GetItemText(m_nEditRow, 2);
    // 2.
    if (site.IsEmpty() && words.IsEmpty() && type.IsEmpty()) return 1;
    // 3.-4.
    if (site.IsEmpty() || CountLetters(site) <= 2) return 0;
    if (words.IsEmpty() || type.IsEmpty()) return 0;
    return 1;
}

// ---- The cell editors ----

namespace {
// Sends the end-of-edit notification of an editor to the list's parent.
void SendEndEdit(CWnd* editor, int row, int column, UINT mask, const char* text, LPARAM param) {
    // The notification goes to the list's parent page; the list's ON_NOTIFY_REFLECT entry sends it
    // back to OnEndLabelEdit.
    CWnd* list = editor->GetParent();
    if (!list) return;
    CWnd* page = list->GetParent();
    if (!page) return;
    LV_DISPINFO info{};
    info.hdr.hwndFrom = list->m_hWnd;
    info.hdr.idFrom = static_cast<UINT_PTR>(editor->GetDlgCtrlID());
    info.hdr.code = LVN_ENDLABELEDITA;
    info.item.mask = mask;
    info.item.iItem = row;
    info.item.iSubItem = column;
    info.item.pszText = const_cast<LPSTR>(text);
    // The length of the text, or 0 for null (a cancelled edit).
    info.item.cchTextMax = text ? static_cast<int>(std::strlen(text)) : 0;
    info.item.lParam = param;
    page->SendMessage(WM_NOTIFY, static_cast<WPARAM>(list->GetDlgCtrlID()),
                      reinterpret_cast<LPARAM>(&info));
}

// Dispatches the key straight to the editor so that the dialog's own Enter and Escape handling
// never sees it. It always returns true, so the caller reports the message as handled.
bool TranslateAtOnce(MSG* msg) {
    ::TranslateMessage(msg);
    ::DispatchMessageA(msg);
    return true;
}
}  // namespace

CEditItem::CEditItem(int row, int column, const CString& initial)
    : m_nRow(row), m_nColumn(column), m_strInitial(initial) {}

BEGIN_MESSAGE_MAP(CEditItem, CEdit)
ON_WM_CHAR()
ON_WM_NCDESTROY()
ON_WM_KILLFOCUS()
ON_WM_CREATE()
END_MESSAGE_MAP()

int CEditItem::OnCreate(LPCREATESTRUCT cs) {
    if (CEdit::OnCreate(cs) == -1) return -1;
    // The editor opens with the cell's text, takes the focus and puts the caret at the start.
    SetWindowText(m_strInitial);
    SetFocus();
    SetSel(0, 0);
    SendMessage(EM_SCROLLCARET);
    return 0;
}

BOOL CEditItem::PreTranslateMessage(MSG* msg) {
    // Enter, Delete, Escape and every key pressed with Ctrl go straight to the edit box.
    if (msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_DELETE || msg->wParam == VK_ESCAPE ||
         (GetKeyState(VK_CONTROL) & 0x8000)))
        return TranslateAtOnce(msg) ? TRUE : FALSE;
    return CEdit::PreTranslateMessage(msg);
}

void CEditItem::OnChar(UINT ch, UINT repeat, UINT flags) {
    if (ch == VK_ESCAPE || ch == VK_RETURN) {
        // Escape marks the edit as cancelled. Both keys end the edit by moving focus to the list,
        // which runs OnKillFocus.
        if (ch == VK_ESCAPE) m_bEscape = 1;
        if (CWnd* list = GetParent()) list->SetFocus();
        return;
    }
    CEdit::OnChar(ch, repeat, flags);
    // The editor grows with its text, up to the list's right edge.
    CString text;
    GetWindowText(text);
    // A 60-pixel editor whose text is 80 pixels wide grows to 85 pixels, unless that would pass
    // the list's right edge. It never shrinks.
    const int width = pagelark::win::TextWidthPixels(text) + 5;
    CWnd* list = GetParent();
    if (!list) return;
    CRect rect, client;
    GetWindowRect(&rect);
    list->ScreenToClient(&rect);
    list->GetClientRect(&client);
    if (rect.Width() < width) {
        rect.right = std::min(static_cast<int>(rect.left + width), static_cast<int>(client.right));
        MoveWindow(&rect, TRUE);
    }
}

void CEditItem::OnKillFocus(CWnd* newWnd) {
    CEdit::OnKillFocus(newWnd);
    CString text;
    GetWindowText(text);
    // Escape sends null text so the cell keeps its text. DestroyWindow ends in OnNcDestroy, which
    // deletes this object.
    SendEndEdit(this, m_nRow, m_nColumn, LVIF_TEXT, m_bEscape ? nullptr : text.GetString(), 0);
    DestroyWindow();
}

void CEditItem::OnNcDestroy() {
    CEdit::OnNcDestroy();
    // The object must come from new, as EditCell does.
    delete this;
}

CComboItem::CComboItem(int row, int column, const CStringList& choices)
    : m_nColumn(column), m_nRow(row) {
    // The choices are copied, so the open combo is not affected by later changes to the list's
    // choices.
    m_listChoices.AddTail(choices);
}

BEGIN_MESSAGE_MAP(CComboItem, CComboBox)
ON_WM_NCDESTROY()
ON_WM_CHAR()
ON_WM_KILLFOCUS()
ON_CONTROL_REFLECT(CBN_CLOSEUP, OnCloseUp)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

int CComboItem::OnCreate(LPCREATESTRUCT cs) {
    if (CComboBox::OnCreate(cs) == -1) return -1;
    for (POSITION pos = m_listChoices.GetHeadPosition(); pos;)
        AddString(m_listChoices.GetNext(pos));
    SetFocus();
    return 0;
}

BOOL CComboItem::PreTranslateMessage(MSG* msg) {
    // Only Enter and Escape bypass the dialog; arrows and other keys work the combo as usual.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TranslateAtOnce(msg) ? TRUE : FALSE;
    return CComboBox::PreTranslateMessage(msg);
}

void CComboItem::OnChar(UINT ch, UINT repeat, UINT flags) {
    if (ch == VK_ESCAPE || ch == VK_RETURN) {
        if (ch == VK_ESCAPE) m_bEscape = 1;
        if (CWnd* list = GetParent()) list->SetFocus();
        return;
    }
    CComboBox::OnChar(ch, repeat, flags);
}

void CComboItem::OnCloseUp() {
    // Closing the drop list moves focus to the list, which ends the edit through OnKillFocus.
    if (CWnd* list = GetParent()) list->SetFocus();
}

void CComboItem::OnKillFocus(CWnd* newWnd) {
    // The selection is read before the base handler runs.
    const int sel = GetCurSel();
    CComboBox::OnKillFocus(newWnd);
    // With nothing selected nothing is sent, so the cell keeps its text.
    if (sel != -1) {
        CString text;
        GetLBText(sel, text);
        SendEndEdit(this, m_nRow, m_nColumn, LVIF_TEXT | LVIF_PARAM, text,
                    static_cast<LPARAM>(GetItemData(sel)));
    }
    // The window is closed by a posted message, after this handler returns, and not destroyed
    // inside it; the window's end deletes the object.
    PostMessage(WM_CLOSE);
}

void CComboItem::OnSize(UINT type, int cx, int cy) { CComboBox::OnSize(type, cx, cy); }

void CComboItem::OnNcDestroy() {
    CComboBox::OnNcDestroy();
    delete this;
}
