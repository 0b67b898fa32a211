/*
 * Holds one page item's markup, text, preceding text and kind, with a lazily cached normalised
 * text; DeleteNavItems frees an array of owned items.
 */
#include "page_item.h"

#include <utility>

#include "keyword_finders.h"

namespace {
constexpr signed char kSameAsText = 2;
}  // namespace

CPageItem::CPageItem(CString markup, CString text, CString precedingText, char kind)
    : m_markup(std::move(markup)),
      m_text(std::move(text)),
      m_precedingText(std::move(precedingText)),
      m_kind(kind) {}

// Bit 0 of the state records the UTF-8 rule the cache was built under, and bit 1 records that
// normalising leaves the text as is, so no copy is kept. A later call under another rule replaces
// the cache and invalidates an earlier returned reference.
const CString& CPageItem::GetNormalisedText() const {
    const signed char rule = NormalisingConvertsUtf8() ? 1 : 0;
    if (m_normalisedState < 0 || (m_normalisedState & 1) != rule) {
        if (!NormalisingMayChange(m_text.view())) {
            m_normalisedText.reset();
            m_normalisedState = static_cast<signed char>(rule | kSameAsText);
        } else {
            auto normalised = std::make_unique<CString>(m_text);
            NormaliseItemText(*normalised);
            m_normalisedText = std::move(normalised);
            m_normalisedState = rule;
        }
    }
    return (m_normalisedState & kSameAsText) ? m_text : *m_normalisedText;
}

// Deletes every item, nulls its slot, then empties the array and releases its capacity.
void DeleteNavItems(CPageItemArray& items) {
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        delete items.GetAt(i);
        items.SetAt(i, nullptr);
    }
    items.RemoveAll();
    items.FreeExtra();
}
