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
    CPageItem(const CString& markup, const CString& text, const CString& precedingText, char kind);
    virtual ~CPageItem() = default;

    CString GetMarkup() const { return m_markup; }
    CString GetText() const { return m_text; }
    CString GetPrecedingText() const { return m_precedingText; }
    char GetKind() const { return m_kind; }

  private:
    CString m_markup;         // opening tag of an anchor or BUTTON; whole INPUT tag, lower-cased
    CString m_text;           // visible text; the image tag for an image link
    CString m_precedingText;  // last page text between the previous item and this one
    char m_kind = kItemTextLink;
};

// A list of page items; the list owns its items.
typedef CTypedPtrArray<CPtrArray, CPageItem*> CPageItemArray;

// Deletes every item of the list and empties it.
void DeleteNavItems(CPageItemArray& items);
