// CListCtrl members over the list view's messages.
#include "afx/list_ctrl.h"

#include <vector>

// Creates the window with the list view class and an empty title; the class is registered by the
// InitCommonControls call in the constructor.
BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_LISTVIEWA, "", style, rect, parent, id);
}
// The mask always carries the text and the format; the width and the subitem join it only when
// they differ from -1, their defaults, so otherwise the control picks them. The result is the
// message's: the new column's index, or -1.
int CListCtrl::InsertColumn(int column, LPCTSTR heading, int format, int width, int subItem) {
    LVCOLUMNA c{};
    c.mask = LVCF_TEXT | LVCF_FMT;
    // The cast only satisfies the structure's type; the insert message reads the heading and does
    // not write it.
    c.pszText = const_cast<LPSTR>(heading);
    c.fmt = format;
    if (width != -1) {
        c.mask |= LVCF_WIDTH;
        c.cx = width;
    }
    if (subItem != -1) {
        c.mask |= LVCF_SUBITEM;
        c.iSubItem = subItem;
    }
    return static_cast<int>(
        SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c)));
}
BOOL CListCtrl::GetColumn(int column, LVCOLUMNA* info) const {
    return static_cast<BOOL>(
        SendMessage(LVM_GETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(info)));
}
int CListCtrl::GetColumnWidth(int column) const {
    return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column)));
}
BOOL CListCtrl::SetColumnWidth(int column, int width) {
    // MAKELPARAM puts the width in the low word and zero in the high word.
    return static_cast<BOOL>(
        SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0)));
}
// Every call refreshes the one shared header_ object with the handle from LVM_GETHEADER, so each
// caller gets the same pointer. It stays valid only while this list lives, and it is null when the
// list has no header.
CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
    header_.m_hWnd = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    return header_.m_hWnd ? &header_ : nullptr;
}
int CListCtrl::GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
// Only the text is set, and iItem is the wished position; the control may place the item
// elsewhere, so the returned index (or -1) is the one to use.
int CListCtrl::InsertItem(int item, LPCTSTR text) {
    LVITEMA i{};
    i.mask = LVIF_TEXT;
    i.iItem = item;
    i.pszText = const_cast<LPSTR>(text);
    return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&i)));
}
BOOL CListCtrl::DeleteItem(int item) {
    return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(item)));
}
BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
// No mask is needed: LVM_SETITEMTEXT reads only iSubItem and pszText.
BOOL CListCtrl::SetItemText(int item, int subItem, LPCTSTR text) {
    LVITEMA i{};
    i.iSubItem = subItem;
    i.pszText = const_cast<LPSTR>(text);
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&i)));
}
// The message returns the count of characters copied, without the terminator. A count below size -
// 1 proves the text fit; a count of size - 1 may mean it was cut, so the buffer doubles. For a
// 300-character text: 256 gives 255 and a retry, 512 gives 300 and the result.
CString CListCtrl::GetItemText(int item, int subItem) const {
    // Grows the buffer until the text fits, as MFC does.
    for (int size = 256;; size *= 2) {
        std::vector<char> buffer(static_cast<size_t>(size));
        LVITEMA i{};
        i.iSubItem = subItem;
        i.pszText = buffer.data();
        i.cchTextMax = size;
        const int n = static_cast<int>(
            SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&i)));
        if (n < size - 1) return CString(buffer.data());
    }
}
// Only the bits set in mask change; for example, state LVIS_SELECTED with mask LVIS_SELECTED |
// LVIS_FOCUSED selects the item and clears its focus.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    LVITEMA i{};
    i.state = state;
    i.stateMask = mask;
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&i)));
}
UINT CListCtrl::GetItemState(int item, UINT mask) const {
    return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(item), mask));
}
// The flags go in the low word of lParam; an item of -1 starts the search before the first item.
int CListCtrl::GetNextItem(int item, int flags) const {
    return static_cast<int>(
        SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(item), MAKELPARAM(flags, 0)));
}
UINT CListCtrl::GetSelectedCount() const {
    return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT));
}
int CListCtrl::GetSelectionMark() const {
    return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK));
}
int CListCtrl::SetSelectionMark(int index) {
    return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, index));
}
DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
    // wParam 0 is an empty mask, which the control treats as all bits, so this replaces the whole
    // extended style; the previous style is returned.
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, exStyle));
}
DWORD CListCtrl::GetExtendedStyle() const {
    return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE));
}
BOOL CListCtrl::EnsureVisible(int item, BOOL partialOK) {
    return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), partialOK));
}
BOOL CListCtrl::Scroll(CSize size) {
    // cx scrolls horizontally and cy vertically, both in pixels.
    return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy));
}
BOOL CListCtrl::GetSubItemRect(int item, int subItem, int area, CRect& rect) const {
    // On input LVM_GETSUBITEMRECT reads the area code from left and the subitem from top; on
    // success the control overwrites them with the rectangle, and only then is rect changed.
    RECT r{area, subItem, 0, 0};
    const BOOL ok = static_cast<BOOL>(
        SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r)));
    if (ok) rect = r;
    return ok;
}
BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT code) const {
    // The same scheme with the code in left; a null rect skips that step and is sent as it is.
    if (rect) rect->left = static_cast<LONG>(code);
    return static_cast<BOOL>(
        SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
}
// Fills info and returns the item index, or -1 when no item is hit.
int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) const {
    return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(info)));
}
int CListCtrl::GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
int CListCtrl::GetCountPerPage() const {
    return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE));
}
