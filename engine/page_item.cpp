#include "page_item.h"

CPageItem::CPageItem(const CString& markup, const CString& text, const CString& precedingText,
                     char kind)
    : m_markup(markup), m_text(text), m_precedingText(precedingText), m_kind(kind) {}

void DeleteNavItems(CPageItemArray& items) {
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        delete items.GetAt(i);
        items.SetAt(i, nullptr);
    }
    items.RemoveAll();
}
