// CNavItemExtractor: one forward scan over a page's saved markup with a
// hand-written tag scanner, producing a CPageItem for every anchor, every
// clickable INPUT and every BUTTON, in page order, with its visible text
// and the page text that stood before it. Made on the stack for one page
// step; the items it creates belong to the caller's lists. The cursor only
// moves forward. Engine calling thread only.
#pragma once

#include <string>
#include <vector>

#include "afx/afx.h"
#include "ie/page_controls.h"
#include "page_item.h"

class CNavItemExtractor {
  public:
    CNavItemExtractor() = default;
    CNavItemExtractor(const CNavItemExtractor&) = delete;
    CNavItemExtractor& operator=(const CNavItemExtractor&) = delete;
    virtual ~CNavItemExtractor() = default;

    // Fills the lists (buttons: kind 2; links: the others). 1 when items were
    // produced or the page is one for the per-site template alone, else 0.
    // The items are the controls of the tree the browser's parser builds of
    // the page text: their texts and addresses as its document has them,
    // their markup the page text's own bytes.
    int PopulateNavItems(const char* pageText, CPageItemArray& links, CPageItemArray& buttons);
    // Where the documents of a page text that holds several one after the
    // other (a page read with its frames) start in it; each is parsed as a
    // document of its own. None: the text is one document.
    void SetDocumentStarts(std::vector<int> starts) { m_documentStarts = std::move(starts); }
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
    // The controls of the page's tree, read once per page; false when the
    // page could not be parsed (the scan alone then finds the items).
    void ReadPageTree(const char* pageText);
    // Takes the tree's control as the scan's next element; the cursor is at
    // its start tag when `here`, else past it already. False for an input
    // that is not clickable.
    bool TakeTreeControl(const pagelark::ie::PageControl& control, bool here, CStringArray& tokens,
                         int& code);
    // The item of the control taken last, from its tokens and the tree.
    void BuildTreeItem(CStringArray& tokens, CString& markup, CString& text, char& kind);
    // The tag that starts at an offset of the page text, left-trimmed.
    CString TagTextAt(size_t offset);
    // Text of the tree (UTF-8) in the page text's own 8-bit form.
    CString InPageText(const std::string& utf8) const;

    bool m_bTree = false;
    std::vector<pagelark::ie::PageControl> m_controls;          // in the order of the page text
    size_t m_nextControl = 0;                                   // the next one not yet taken
    const pagelark::ie::PageControl* m_pTreeControl = nullptr;  // the one taken last
    std::vector<int> m_documentStarts;
    CString m_csCharset;  // of the page text's bytes; empty: Windows-1252
    bool m_bItemHref = false;
    CString m_csItemHref;  // the address of the item built last

    const char* m_cursor = "";
    const char* m_pageStart = "";  // the page text being read
    const char* m_itemStart = "";  // the tag that starts the item read last
    CString m_precedingText;
    // One element's tokens; kept between items so that its room is reused.
    CStringArray m_tokens;
};
