// CNavItemExtractor: one forward scan over a page's saved markup with a
// hand-written tag scanner, producing a CPageItem for every anchor, every
// clickable INPUT and every BUTTON, in page order, with its visible text
// and the page text that stood before it. Made on the stack for one page
// step; the items it creates belong to the caller's lists. The cursor only
// moves forward. Engine calling thread only.
#pragma once

#include "afx/afx.h"
#include "page_item.h"

class CNavItemExtractor {
  public:
    CNavItemExtractor() = default;
    CNavItemExtractor(const CNavItemExtractor&) = delete;
    CNavItemExtractor& operator=(const CNavItemExtractor&) = delete;
    virtual ~CNavItemExtractor() = default;

    // Fills the lists (buttons: kind 2; links: the others). 1 when items were
    // produced or the page is one for the per-site template alone, else 0.
    int PopulateNavItems(const char* pageText, CPageItemArray& links, CPageItemArray& buttons);
    // A new item, or null at the end of the page.
    CPageItem* GetNextNavItem();
    bool ReadNextItem(CString& markup, CString& text, char& kind);
    // The scan loop: 1 with an element's tokens (code 0 anchor, 1 INPUT,
    // 2 BUTTON), 0 at the end of the text.
    int GtNxtNavElmtBkTns(CStringArray& tokens, int& code);

    // The item's markup is taken out of the tokens (the first one).
    void BuildAnchorItemText(CStringArray& tokens, CString& markup, CString& text, char& kind);
    void BuildInputItemText(CStringArray& tokens, CString& markup, CString& text, char& kind);
    void BuildButtonItemText(CStringArray& tokens, CString& markup, CString& text, char& kind);

    // Scanner primitives on the cursor.
    int ExtCrntTxtTk(CString& text);
    int IsCrntTkn(const char* position, const char* name);
    void SkipTag();
    void SkipTagQuoted();
    int TakeTextFrom(const char* start, CString& text);
    int TakeTagText(const char* name, CString& tag);
    int CollectElement(const char* name, CStringArray& tokens);
    int SkipElement(const char* name);
    int IsClickableInput(CString& tag);
    int IsTgThRqrdOne(const char* name);

    // Debug message boxes listing the items.
    void DumpItems(CPageItemArray& items);
    void DumpWeightedItems(CPageItemArray& items, CUIntArray& weights, CUIntArray& candidates);

    // For tests: the scan position and the latest preceding text.
    const char* GetCursor() const { return m_cursor; }
    void SetCursor(const char* cursor) { m_cursor = cursor; }
    CString GetPrecedingText() const { return m_precedingText; }

  private:
    const char* m_cursor = "";
    const char* m_pageStart = "";  // the page text being read
    const char* m_itemStart = "";  // the tag that starts the item read last
    CString m_precedingText;
    // One element's tokens; kept between items so that its room is reused.
    CStringArray m_tokens;
};
