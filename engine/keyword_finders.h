// The keyword finders: which control of a listing page reads as "next
// page". CNextLinkFinder weighs the page's links and returns the best one,
// CNextButtonFinder the first enabled next-page button; both rest on the
// keyword test of CNextElementFinder and on NormaliseItemText. Finders are
// short-lived stack objects of one search; they read the caller's item list
// and own nothing. Engine calling thread only.
#pragma once

#include <string_view>

#include "afx/afx.h"
#include "page_item.h"

// Rewrites an item text in place: line breaks and blank runs, brackets,
// UTF-8 to character references, entities decoded, trimmed.
void NormaliseItemText(CString& text);
// Whether NormaliseItemText turns UTF-8 into character references on the
// current page (all pages but those of one site). Read from the source
// address once per page.
bool NormalisingConvertsUtf8();
// False when NormaliseItemText would leave the text exactly as it is (no
// line break, blank pair, bracket, "&", whole UTF-8 sequence or NUL, and
// nothing to trim); true when it may change it.
bool NormalisingMayChange(std::string_view text);

// Index of the first of the first count elements equal to value, or -1.
int FindValueIndex(const CUIntArray& values, int count, UINT value);

class CNextElementFinder {
  public:
    virtual ~CNextElementFinder() = default;
    // 1 when the text reads as a next-page keyword; the caller's text stays.
    int IsNextKeyword(CString text);
    // IsNextKeyword on a text the caller keeps: a copy is normalised only
    // when normalising changes the text.
    int IsNextKeywordOf(const CString& text);
    // The steps of the keyword test after the normaliser, on a text that is
    // normalised already.
    int IsNormalisedNextKeyword(std::string_view text);
};

class CNextButtonFinder : public CNextElementFinder {
  public:
    ~CNextButtonFinder() override = default;
    // Index of the next-page button, -1 when none or no list.
    int FindNextButton(CPageItemArray* items);
    // Index of the item right after the disabled input that marks the
    // current page, -1 when none.
    int FindButtonAfterCurrent(CPageItemArray* items);

  private:
    CPageItemArray* m_items = nullptr;
};

class CNextLinkFinder : public CNextElementFinder {
  public:
    ~CNextLinkFinder() override = default;
    // Index of the best-weighted next link, -1 when none qualifies.
    int FindBestLink(CPageItemArray* items);

    void ClassifyItems();
    bool WeighItems();
    int SelectBest();
    void SortByWeight(CUIntArray& weights, CUIntArray& indexes, int count);
    int IsSingleLetterText(const CString& text);
    int IsPageNumberText(const CString& text);
    int HrefLengthDifference(CPageItem* a, CPageItem* b);

    // For tests: the candidates of the latest search and their weights.
    const CUIntArray& GetCandidates() const { return m_candidates; }
    const CUIntArray& GetWeights() const { return m_weights; }

  private:
    CPageItemArray* m_items = nullptr;
    CUIntArray m_runEnds;     // last item of each run of letter or number links
    CUIntArray m_runClasses;  // 0 letter run, 1 number run
    CUIntArray m_candidates;  // item indexes
    CUIntArray m_weights;     // parallel to m_candidates
};
