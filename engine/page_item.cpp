#include "page_item.h"

#include <utility>

#include "keyword_finders.h"

CPageItem::CPageItem(CString markup, CString text, CString precedingText, char kind)
    : m_markup(std::move(markup)),
      m_text(std::move(text)),
      m_precedingText(std::move(precedingText)),
      m_kind(kind) {}

const CString& CPageItem::GetNormalisedText() const {
    return Derive(m_normalisedText, m_normalisedState, false);
}

const CString& CPageItem::GetLowerNormalisedText() const {
    return Derive(m_lowerNormalisedText, m_lowerNormalisedState, true);
}

const CString& CPageItem::Derive(CString& slot, signed char& state, bool lowerFirst) const {
    constexpr signed char kSameAsText = 2;
    const signed char rule = NormalisingConvertsUtf8() ? 1 : 0;
    if (state >= 0 && (state & 1) == rule) return (state & kSameAsText) ? m_text : slot;
    bool same = !NormalisingMayChange(m_text.view());
    if (same && lowerFirst) {
        for (char c : m_text.view()) {
            if (c >= 'A' && c <= 'Z') {
                same = false;
                break;
            }
        }
    }
    if (same) {
        slot.Empty();
        state = static_cast<signed char>(rule | kSameAsText);
        return m_text;
    }
    slot = m_text;
    if (lowerFirst) slot.MakeLower();
    NormaliseItemText(slot);
    state = rule;
    return slot;
}

void DeleteNavItems(CPageItemArray& items) {
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        delete items.GetAt(i);
        items.SetAt(i, nullptr);
    }
    items.RemoveAll();
}
