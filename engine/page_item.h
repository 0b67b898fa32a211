// CPageItem: one candidate control of a listing page (text link, image link
// or button) as the item extractor took it from the saved markup. Items are
// created on the heap and owned by the list that receives them; an item
// never changes after construction. Engine calling thread only.
#pragma once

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

    // The text as NormaliseItemText leaves it, and the text lower-cased
    // first and then normalised (the keyword finders read both, some more
    // than once). Each is worked out on first use and kept for as long as
    // the normaliser's rule for the current page stays the same.
    const CString& GetNormalisedText() const;
    const CString& GetLowerNormalisedText() const;

  private:
    // Works out one derived text into slot, or notes in state that it
    // equals the item's text (then the slot stays empty).
    const CString& Derive(CString& slot, signed char& state, bool lowerFirst) const;

    CString m_markup;         // opening tag of an anchor or BUTTON; whole INPUT tag, lower-cased
    CString m_text;           // visible text; the image tag for an image link
    CString m_precedingText;  // last page text between the previous item and this one
    char m_kind = kItemTextLink;
    // State of each derived text: -1 not made yet; else bit 0 the
    // normaliser's rule it was made under, bit 1 set when it equals m_text.
    mutable signed char m_normalisedState = -1;
    mutable signed char m_lowerNormalisedState = -1;
    mutable CString m_normalisedText;
    mutable CString m_lowerNormalisedText;
};

// A list of page items; the list owns its items.
typedef CTypedPtrArray<CPtrArray, CPageItem*> CPageItemArray;

// Deletes every item of the list and empties it.
void DeleteNavItems(CPageItemArray& items);
