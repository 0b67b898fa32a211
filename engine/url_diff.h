// CUrlDiff: learns from two neighbouring sequence links where their
// addresses carry their visible texts (a prefix and a suffix around the
// varying part), then reads the current element out of the current page's
// address. One object serves one comparison; engine calling thread only.
#pragma once

#include "afx/afx.h"

class CUrlDiff {
  public:
    CUrlDiff() = default;
    virtual ~CUrlDiff() = default;

    void CompareSequenceUrls(CString textA, CString markupA, CString textB, CString markupB);
    // The part of the address between the learned prefix and suffix.
    CString DeriveUrl(CString address);
    void SetPrefixAndSuffix(const CString& address, const CString& text);

    int SplitDifferingSegments(CString a, CString b, CStringArray* listA, CStringArray* listB);
    int MatchSegment(CString segment, CString text);
    int HasBoundaryBefore(const CString& text, int position);
    int HasBoundaryAfter(const CString& text, int position);
    int ResolveCommonParts();
    void CommonPart(int which);

    CString GetResultPrefix() const { return m_resultPrefix; }
    CString GetResultSuffix() const { return m_resultSuffix; }

  private:
    CString m_resultSuffix;
    CString m_resultPrefix;
    CString m_firstSuffix;
    CString m_firstPrefix;
    CString m_secondSuffix;
    CString m_secondPrefix;
};
