// The standard control classes: thin members over the control messages.
#include "afx/controls.h"

namespace {
// Widens through INT_PTR so that a negative int such as -1 is sign-extended. The control then
// reads the WPARAM back as the same signed index: -1 clears a selection, or makes a search start
// at the top.
inline WPARAM W(int v) { return static_cast<WPARAM>(static_cast<INT_PTR>(v)); }
inline LPARAM L(LPCTSTR s) { return reinterpret_cast<LPARAM>(s); }
}  // namespace

// ---- CStatic ----

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // Creates a window of the "Static" class through the general CWnd::Create and returns that
    // call's result.
    return CWnd::Create("Static", text, style, rect, parent, id);
}
HICON CStatic::SetIcon(HICON icon) {
    // The control returns the icon it showed before, as a handle.
    return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon), 0));
}
HICON CStatic::GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
    // wParam 0 selects a bitmap image; the result is the bitmap shown before.
    return reinterpret_cast<HBITMAP>(
        SendMessage(STM_SETIMAGE, 0 /* IMAGE_BITMAP */, reinterpret_cast<LPARAM>(bitmap)));
}
HBITMAP CStatic::GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE)); }

// ---- CButton ----

BOOL CButton::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("Button", text, style, rect, parent, id);
}
int CButton::GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, W(check)); }
UINT CButton::GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
void CButton::SetState(BOOL highlight) { SendMessage(BM_SETSTATE, W(highlight)); }
// Keeps only the low word of the window style, which holds the BS_ button type and flags; the WS_
// bits in the high word are dropped.
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFF; }
// BM_SETSTYLE takes the new style in wParam and the redraw flag in lParam.
void CButton::SetButtonStyle(UINT style, BOOL redraw) { SendMessage(BM_SETSTYLE, style, redraw); }

// ---- CEdit ----

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("Edit", "", style, rect, parent, id);
}
// The start goes through W so it is sign-extended, while the end travels as the LPARAM.
void CEdit::SetSel(int start, int end, BOOL) { SendMessage(EM_SETSEL, W(start), end); }
void CEdit::SetSel(DWORD selection, BOOL) {
    // Each word is cast to short so that 0xFFFF arrives as -1. A selection of 0xFFFF0000 therefore
    // sends start 0 and end -1, which selects all the text.
    SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(selection))),
                static_cast<short>(HIWORD(selection)));
}
DWORD CEdit::GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
void CEdit::GetSel(int& start, int& end) const {
    DWORD a = 0, b = 0;
    // EM_GETSEL writes the start and end into the two DWORDs whose addresses go in wParam and
    // lParam. This avoids the 16-bit limit of the packed value that GetSel() returns.
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    start = static_cast<int>(a);
    end = static_cast<int>(b);
}
void CEdit::ReplaceSel(LPCTSTR text, BOOL canUndo) {
    SendMessage(EM_REPLACESEL, W(canUndo), L(text));
}
// Deletes the selection by replacing it with empty text, and the deletion can be undone.
void CEdit::Clear() { ReplaceSel("", TRUE); }
BOOL CEdit::Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
BOOL CEdit::CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
void CEdit::EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
BOOL CEdit::SetReadOnly(BOOL readOnly) {
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, W(readOnly)));
}
// The default 0 asks the control for its largest limit; SetLimitText sends the same message with
// an unsigned value.
void CEdit::LimitText(int max) { SendMessage(EM_LIMITTEXT, W(max)); }
void CEdit::SetLimitText(UINT max) { SendMessage(EM_LIMITTEXT, max); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
BOOL CEdit::GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
void CEdit::SetModify(BOOL modified) { SendMessage(EM_SETMODIFY, W(modified)); }
int CEdit::GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }

// ---- CComboBox ----

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("ComboBox", "", style, rect, parent, id);
}
// Returns the new item's index, or a negative error code. In a sorted combo box the index need not
// be the last one.
int CComboBox::AddString(LPCTSTR text) {
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, L(text)));
}
int CComboBox::InsertString(int index, LPCTSTR text) {
    return static_cast<int>(SendMessage(CB_INSERTSTRING, W(index), L(text)));
}
int CComboBox::DeleteString(UINT index) {
    return static_cast<int>(SendMessage(CB_DELETESTRING, index));
}
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
int CComboBox::SetCurSel(int index) {
    return static_cast<int>(SendMessage(CB_SETCURSEL, W(index)));
}
int CComboBox::GetLBText(int index, LPTSTR buffer) const {
    return static_cast<int>(SendMessage(CB_GETLBTEXT, W(index), reinterpret_cast<LPARAM>(buffer)));
}
void CComboBox::GetLBText(int index, CString& text) const {
    // Asks for the length first so the buffer can be sized. For an item "Arial", n is 5 and the
    // buffer gets 6 bytes.
    const int n = GetLBTextLen(index);
    // A negative length is CB_ERR for a bad index; the text is emptied rather than left unchanged.
    if (n < 0) {
        text.Empty();
        return;
    }
    // Reserves n + 1 bytes because the control writes a terminating NUL after the text.
    GetLBText(index, text.GetBuffer(n + 1));
    // Cuts the string at that NUL, so old text beyond the new item cannot remain.
    text.ReleaseBuffer();
}
int CComboBox::GetLBTextLen(int index) const {
    return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, W(index)));
}
// The search starts after the item at startAfter and wraps round; -1 searches the whole list from
// the top.
int CComboBox::FindString(int startAfter, LPCTSTR prefix) const {
    return static_cast<int>(SendMessage(CB_FINDSTRING, W(startAfter), L(prefix)));
}
int CComboBox::FindStringExact(int startAfter, LPCTSTR text) const {
    return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, W(startAfter), L(text)));
}
// Like FindString, but it also makes the matching item the current selection.
int CComboBox::SelectString(int startAfter, LPCTSTR prefix) {
    return static_cast<int>(SendMessage(CB_SELECTSTRING, W(startAfter), L(prefix)));
}
DWORD_PTR CComboBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, W(index)));
}
int CComboBox::SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(SendMessage(CB_SETITEMDATA, W(index), static_cast<LPARAM>(data)));
}
void CComboBox::ShowDropDown(BOOL show) { SendMessage(CB_SHOWDROPDOWN, W(show)); }
BOOL CComboBox::GetDroppedState() const {
    return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE));
}

// ---- CListBox ----

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("ListBox", "", style, rect, parent, id);
}
int CListBox::AddString(LPCTSTR text) {
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, L(text)));
}
int CListBox::InsertString(int index, LPCTSTR text) {
    return static_cast<int>(SendMessage(LB_INSERTSTRING, W(index), L(text)));
}
int CListBox::DeleteString(UINT index) {
    return static_cast<int>(SendMessage(LB_DELETESTRING, index));
}
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
int CListBox::GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
int CListBox::GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
int CListBox::SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, W(index))); }
int CListBox::GetText(int index, LPTSTR buffer) const {
    return static_cast<int>(SendMessage(LB_GETTEXT, W(index), reinterpret_cast<LPARAM>(buffer)));
}
void CListBox::GetText(int index, CString& text) const {
    // Follows the same steps as CComboBox::GetLBText: the length first, empty text on a negative
    // length, then n + 1 bytes cut back at the NUL.
    const int n = GetTextLen(index);
    if (n < 0) {
        text.Empty();
        return;
    }
    GetText(index, text.GetBuffer(n + 1));
    text.ReleaseBuffer();
}
int CListBox::GetTextLen(int index) const {
    return static_cast<int>(SendMessage(LB_GETTEXTLEN, W(index)));
}
int CListBox::FindString(int startAfter, LPCTSTR prefix) const {
    return static_cast<int>(SendMessage(LB_FINDSTRING, W(startAfter), L(prefix)));
}
int CListBox::FindStringExact(int startAfter, LPCTSTR text) const {
    return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, W(startAfter), L(text)));
}
