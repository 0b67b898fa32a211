/*
 * Works out which part of a page address carries a sequence element's text, using two neighbouring
 * items, and then reads that part out of another address. CompareSequenceUrls splits the two hrefs
 * into the path segments that differ. It keeps the pairs whose segments hold their item's text in
 * an .htm name and leaves a prefix and suffix around it. DeriveUrl cuts the current address
 * between them.
 */
#include "url_diff.h"

#include <algorithm>

#include "html_entities.h"
#include "text_functions.h"

namespace {

constexpr int kPrefixes = 1;
constexpr int kSuffixes = 2;

// Everything up to and including the first "//" is dropped, so the host becomes the first segment.
void KeepAfterScheme(CString& markup) {
    int slashes = markup.Find("//");
    if (slashes >= 0) markup = markup.Mid(slashes + 2);
}

}  // namespace

void CUrlDiff::CompareSequenceUrls(CString textA, CString markupA, CString textB, CString markupB) {
    KeepAfterScheme(markupA);
    KeepAfterScheme(markupB);
    CStringArray segmentsA, segmentsB;
    if (!SplitDifferingSegments(markupA, markupB, &segmentsA, &segmentsB)) return;
    INT_PTR i = 0;
    while (i < segmentsA.GetSize() && i < segmentsB.GetSize()) {
        // B is tried only when A has matched. A pair where either fails is removed, and the same
        // index is read again.
        if (MatchSegment(segmentsA[i], textA) && MatchSegment(segmentsB[i], textB)) {
            ResolveCommonParts();
            ++i;
        } else {
            segmentsA.RemoveAt(i);
            segmentsB.RemoveAt(i);
        }
    }
}

int CUrlDiff::SplitDifferingSegments(CString a, CString b, CStringArray* listA,
                                     CStringArray* listB) {
    StripToHref(a);
    StripToHref(b);
    int differ = 0;
    for (;;) {
        int slashA = a.Find('/');
        int slashB = b.Find('/');
        // The split ends when either address has no slash or starts with one. The remainder of
        // each is then compared whole below.
        if (slashA <= 0 || slashB <= 0) break;
        CString segmentA = a.Left(slashA);
        CString segmentB = b.Left(slashB);
        bool shortened = false;
        if (slashA + 1 < a.GetLength()) {
            a = a.Mid(slashA + 1);
            shortened = true;
        }
        if (slashB + 1 < b.GetLength()) {
            b = b.Mid(slashB + 1);
            shortened = true;
        }
        // For "host/list/page-2.htm" against "host/list/page-3.htm", "host" and "list" agree, so
        // only the tails "page-2.htm" and "page-3.htm" are added.
        if (segmentA != segmentB) {
            listA->Add(segmentA);
            listB->Add(segmentB);
            differ = 1;
        }
        // Both addresses end in "/": another pass would change nothing.
        if (!shortened) break;
    }
    if (a != b) {
        listA->Add(a);
        listB->Add(b);
        differ = 1;
    }
    return differ;
}

int CUrlDiff::MatchSegment(CString segment, CString text) {
    segment.MakeLower();
    text.MakeLower();
    if (text.IsEmpty()) return 0;
    int at = segment.Find(text);
    if (at < 0 || segment.Find(".htm") < 0) return 0;
    for (; at >= 0; at = segment.Find(text, at + 1)) {
        int after = at + text.GetLength();
        // In "page-2.htm" with text "2", the match at 5 has '-' before it and '.' after it, which
        // gives prefix "page-" and suffix ".htm". In "page2.htm" the 'e' before the digit rejects
        // the match.
        if (!HasBoundaryBefore(segment, at) || !HasBoundaryAfter(segment, after)) continue;
        CString prefix = segment.Left(at);
        CString suffix = segment.Mid(after);
        if (m_firstPrefix.IsEmpty() && m_firstSuffix.IsEmpty()) {
            m_firstPrefix = prefix;
            m_firstSuffix = suffix;
        } else {
            m_secondPrefix = prefix;
            m_secondSuffix = suffix;
        }
        return 1;
    }
    return 0;
}

int CUrlDiff::HasBoundaryBefore(const CString& text, int position) {
    if (position == 0) return 1;
    if (position < 0 || position > text.GetLength()) return 0;
    return IsNotAlnum(static_cast<unsigned char>(text[position - 1]));
}

int CUrlDiff::HasBoundaryAfter(const CString& text, int position) {
    if (position <= 0 || position > text.GetLength()) return 0;
    if (position == text.GetLength()) return 1;
    return IsNotAlnum(static_cast<unsigned char>(text[position]));
}

int CUrlDiff::ResolveCommonParts() {
    // An empty side counts as agreeing, so in that case the first pair stands as the result.
    bool suffixesAgree =
        m_firstSuffix.IsEmpty() || m_secondSuffix.IsEmpty() || m_firstSuffix == m_secondSuffix;
    bool prefixesAgree =
        m_firstPrefix.IsEmpty() || m_secondPrefix.IsEmpty() || m_firstPrefix == m_secondPrefix;
    m_resultPrefix = m_firstPrefix;
    m_resultSuffix = m_firstSuffix;
    if (!suffixesAgree) CommonPart(kSuffixes);
    if (!prefixesAgree) CommonPart(kPrefixes);
    return 1;
}

void CUrlDiff::CommonPart(int which) {
    if (which == kPrefixes) {
        // The run of equal characters that reaches the end of the shorter one.
        m_resultPrefix.Empty();
        int n = std::min(m_firstPrefix.GetLength(), m_secondPrefix.GetLength());
        // A mismatch empties the run, so "list-a-" against "item-a-" gives "-a-".
        for (int i = 0; i < n; ++i) {
            if (m_firstPrefix[i] == m_secondPrefix[i]) {
                m_resultPrefix += m_firstPrefix[i];
            } else {
                m_resultPrefix.Empty();
            }
        }
    } else if (which == kSuffixes) {
        // The common beginning.
        m_resultSuffix.Empty();
        int n = std::min(m_firstSuffix.GetLength(), m_secondSuffix.GetLength());
        for (int i = 0; i < n && m_firstSuffix[i] == m_secondSuffix[i]; ++i) {
            m_resultSuffix += m_firstSuffix[i];
        }
    }
}

CString CUrlDiff::DeriveUrl(CString address) {
    DecodeHtmlEntities(m_resultPrefix);
    DecodeHtmlEntities(m_resultSuffix);
    // The cuts are found in a lower-cased copy but taken from the address as written. A part that
    // is not found leaves its end uncut, so "host/list/page-7.htm" with "page-" and ".htm" gives
    // "7", and with neither found the whole address is returned.
    CString lower(address);
    lower.MakeLower();
    if (!m_resultPrefix.IsEmpty()) {
        int at = lower.Find(m_resultPrefix);
        if (at >= 0) {
            address = address.Mid(at + m_resultPrefix.GetLength());
            lower = lower.Mid(at + m_resultPrefix.GetLength());
        }
    }
    if (!m_resultSuffix.IsEmpty()) {
        int at = lower.Find(m_resultSuffix);
        if (at >= 0) address = address.Left(at);
    }
    return address;
}

void CUrlDiff::SetPrefixAndSuffix(const CString& address, const CString& text) {
    // The search is case-sensitive. When the text is absent, the result fields keep their values.
    int at = address.Find(text);
    if (at < 0) return;
    m_resultPrefix = address.Left(at);
    m_resultSuffix = address.Mid(at + text.GetLength());
}
