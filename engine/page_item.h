// CPageItem: one candidate control of a listing page (text link, image link
// or button) as the item extractor took it from the saved markup. Items are
// created on the heap and owned by the list that receives them; an item
// never changes after construction. Engine calling thread only.
#pragma once

#include <memory>
#include <utility>

#include "afx/afx.h"

// Kinds of page item.
constexpr char kItemTextLink = 0;
constexpr char kItemImageLink = 1;
constexpr char kItemButton = 2;

class CPageItem {
  public:
    CPageItem() = default;
    CPageItem(CString markup, CString text, CString precedingText, char kind);
    virtual ~CPageItem() = default;

    const CString& GetMarkup() const { return m_markup; }
    const CString& GetText() const { return m_text; }
    const CString& GetPrecedingText() const { return m_precedingText; }
    char GetKind() const { return m_kind; }
    // Where the item starts in the page text it was taken from; -1 when
    // not known. Set once, by the extractor that made the item.
    int GetSourceOffset() const { return m_nSourceOffset; }
    void SetSourceOffset(int nOffset) { m_nSourceOffset = nOffset; }
    // The link's address as the page's document has its href (references
    // read as the characters they name), in the page text's own 8-bit
    // form; set once by the extractor. Without it the address is read from
    // the markup.
    bool HasHref() const { return m_bHasHref; }
    const CString& GetHref() const { return m_csHref; }
    void SetHref(CString csHref) {
        m_csHref = std::move(csHref);
        m_bHasHref = true;
    }

    // The text as NormaliseItemText leaves it; the button finder, the
    // template searches and their passes all read it. Worked out on first
    // use and kept for as long as the normaliser's rule for the current
    // page stays the same.
    const CString& GetNormalisedText() const;

  private:
    CString m_markup;         // opening tag of an anchor or BUTTON; whole INPUT tag, lower-cased
    CString m_text;           // visible text; the image tag for an image link
    CString m_precedingText;  // last page text between the previous item and this one
    char m_kind = kItemTextLink;
    int m_nSourceOffset = -1;  // start in the page text, or -1
    bool m_bHasHref = false;
    CString m_csHref;  // the document's href, when m_bHasHref
    // -1 before first use; else bit 0 the normaliser's rule the normalised
    // text was made under, bit 1 set when it equals m_text. Most texts are
    // clean: only a text that normalising changes is kept apart.
    mutable signed char m_normalisedState = -1;
    mutable std::unique_ptr<CString> m_normalisedText;
};

// A list of page items; the list owns its items.
typedef CTypedPtrArray<CPtrArray, CPageItem*> CPageItemArray;

// Deletes every item of the list and empties it.
void DeleteNavItems(CPageItemArray& items);
