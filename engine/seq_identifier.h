// CNextSeqElementIdentifier: abstract base of the sequence identifiers
// (page numbers, number ranges, letters). It walks the page's link items,
// keeps every run of sequence elements as a candidate, picks the longest
// and decides which item leads to the next page, remembering the element
// followed in the navigation context. Derived classes supply the run check,
// the element test and the neighbour test. An identifier serves one pass of
// the navigator; it reads the caller's item list and owns its candidates.
// Engine calling thread only.
#pragma once

#include "afx/afx.h"
#include "navigation_context.h"
#include "page_item.h"

// The separators trimmed from sequence element texts.
extern const char kSeqSeparatorSet[];

// One run of sequence elements found by a run check.
struct SeqCandidate {
    int start = -1;  // first item of the run; -1 when the check named only the next item
    int count = 0;   // elements in the run
    int next = -1;   // item that leads to the next page when the check knows it
};

class CNextSeqElementIdentifier {
  public:
    CNextSeqElementIdentifier() = default;
    CNextSeqElementIdentifier(const CNextSeqElementIdentifier&) = delete;
    CNextSeqElementIdentifier& operator=(const CNextSeqElementIdentifier&) = delete;
    virtual ~CNextSeqElementIdentifier();

    virtual CString GetIdentifierName();
    virtual void TrimSeparators(CString& text);
    // Index of the item to click, or -1.
    virtual int GetNextElementIndex(CPageItemArray* items);
    virtual int IsSameUrl(CString markup, CString address);
    virtual int FindNextByUrl(int start);
    virtual int IsNextKeywordItem(CString text, int index, int* outIndex);
    virtual int FindByUrlDifference(int start);
    virtual int AskUserToPick(int candidate);
    virtual int FindNextElementAfter(CString text, int start);
    virtual int FindItemByText(CString text, int start);
    virtual void AddCandidate(int count, int start, int next);
    virtual void StoreElementText(int index, CNavigationContext* context);
    virtual CString GetStoredElementText(CNavigationContext* context);
    virtual void ClearCandidates();
    virtual void ScanItems();
    virtual int ChooseCandidate();
    virtual int ResolveCandidate(int* candidate);
    // The run check: may move *index forward; fills count, start and next.
    virtual int CheckSequence(int* index, int* count, int* start, int* next) = 0;
    virtual int IsSequenceElement(CString text) = 0;
    // 1 when b follows a.
    virtual int IsNeighbour(CString a, CString b) = 0;

    // The run's texts for the pick dialog; 1 when more of its items carry an
    // href longer than 5 characters than not.
    int BuildChoiceList(int candidate, CStringArray& texts);
    CString GetNormalisedItemText(int index);
    int GetItemHref(CString& markup);

    // For tests: the candidates of the latest scan.
    int GetCandidateCount() const { return static_cast<int>(m_candidates.GetSize()); }
    SeqCandidate GetCandidate(int i) const;

  protected:
    int ItemCount() const { return m_items ? static_cast<int>(m_items->GetSize()) : 0; }
    CPageItem* ItemAt(int i) const;
    // The item's strings; an empty text for an index outside the list.
    const CString& ItemText(int i) const;
    const CString& ItemMarkup(int i) const;
    const CString& ItemPrecedingText(int i) const;
    // Item text entity-decoded, then separator-trimmed.
    CString DecodedTrimmedText(int i);

    CPageItemArray* m_items = nullptr;
    CTypedPtrArray<CPtrArray, SeqCandidate*> m_candidates;
};
