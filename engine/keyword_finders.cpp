#include "keyword_finders.h"

#include <algorithm>
#include <cstdlib>

#include "extra_keyword.h"
#include "html_entities.h"
#include "site_rules.h"
#include "text_functions.h"
#include "url_functions.h"

namespace {

const char* const NextKeywordTable[] = {
    "next",      "next>",          "next>>", "next >", "next >>", "next page", "go to next page",
    "view next", "view next page", ">",      ">>",
};

const char* const NextContextWords[] = {"view",     "page", "results", "records",
                                        "listings", "see",  ">"};

constexpr int kShortKeywordText = 16;
constexpr UINT kLetterRun = 0;
constexpr UINT kNumberRun = 1;
constexpr int kSymbolLinkWeight = 50;
constexpr int kWordLinkWeight = 80;
constexpr int kAfterLetterRunBonus = 10;
constexpr int kAfterNumberRunBonus = 20;
constexpr int kImageAfterLettersBonus = 20;
constexpr int kImageNextBonus = 40;
constexpr int kSimilarHrefPercent = 30;

int ItemCount(const CPageItemArray* items) {
    return items ? static_cast<int>(items->GetSize()) : 0;
}

}  // namespace

void NormaliseItemText(CString& text) {
    text.Replace("\r\n", " ");
    text.Replace("\n", " ");
    text.Replace("  ", " ");
    text.Replace("  ", " ");
    text.Replace('[', ' ');
    text.Replace(']', ' ');
    if (GetSourceUrl().Find(SiteRule20) < 0) Utf8ToCharRefs(text);
    DecodeHtmlEntities(text);
    text.Trim();
}

int FindValueIndex(const CUIntArray& values, int count, UINT value) {
    int n = std::min(count, static_cast<int>(values.GetSize()));
    for (int i = 0; i < n; ++i) {
        if (values.GetAt(i) == value) return i;
    }
    return -1;
}

int CNextElementFinder::IsNextKeyword(CString text) {
    // 1: normalised, without leading blanks and bars.
    NormaliseItemText(text);
    text.TrimLeft(" |");
    text.TrimRight();
    // 2: a whole keyword.
    for (const char* keyword : NextKeywordTable) {
        if (text.CompareNoCase(keyword) == 0) return 1;
    }
    // 3-4: a short text that starts with "next" not followed by a letter.
    text.MakeLower();
    int at = text.Find("next");
    if (at == 0 && text.GetLength() < kShortKeywordText) {
        if (text.GetLength() == 4 || !IsLetter(static_cast<unsigned char>(text[4]))) return 1;
    }
    // 5: "next" with a word that confirms it.
    if (at >= 0) {
        for (const char* word : NextContextWords) {
            if (text.Find(word) >= 0) return 1;
        }
    }
    // 6: the host's extra keyword.
    CString extra = GetExtraKeyword();
    if (!extra.IsEmpty() && text.Find(extra) >= 0) return 1;
    return 0;
}

int CNextButtonFinder::FindNextButton(CPageItemArray* items) {
    if (!items) return -1;
    m_items = items;
    int fallback = -1;
    for (int i = 0; i < ItemCount(items); ++i) {
        CPageItem* item = items->GetAt(i);
        if (!item) continue;
        if (IsNextKeyword(item->GetText())) {
            if (item->GetMarkup().Find("<input disabled") < 0) return i;
        } else if (IsNextKeyword(item->GetMarkup())) {
            fallback = i;
        }
    }
    return fallback;
}

int CNextButtonFinder::FindButtonAfterCurrent(CPageItemArray* items) {
    if (!items) return -1;
    m_items = items;
    int n = ItemCount(items);
    for (int i = 0; i < n; ++i) {
        CPageItem* item = items->GetAt(i);
        if (!item) continue;
        CString markup = item->GetMarkup();
        if (markup.Find("disabled") >= 0 && markup.Find("<input") >= 0)
            return i + 1 < n ? i + 1 : -1;
    }
    return -1;
}

int CNextLinkFinder::FindBestLink(CPageItemArray* items) {
    if (!items) return -1;
    m_items = items;
    ClassifyItems();
    if (!WeighItems()) return -1;
    return SelectBest();
}

void CNextLinkFinder::ClassifyItems() {
    bool afterLetter = false;
    bool afterNumber = false;
    for (int i = 0; i < ItemCount(m_items); ++i) {
        CPageItem* item = m_items->GetAt(i);
        if (!item) continue;
        bool textLink = item->GetKind() == kItemTextLink;
        if (textLink && IsSingleLetterText(item->GetText())) {
            afterLetter = true;
            afterNumber = false;
        } else if (textLink && IsPageNumberText(item->GetText())) {
            afterNumber = true;
            afterLetter = false;
        } else {
            // A run is recorded once, by its last item.
            if (afterLetter || afterNumber) {
                m_runEnds.Add(static_cast<UINT>(i - 1));
                m_runClasses.Add(afterLetter ? kLetterRun : kNumberRun);
            }
            afterLetter = afterNumber = false;
        }
    }
}

bool CNextLinkFinder::WeighItems() {
    // Run ends are recorded in ascending order, so one cursor walking with
    // the items finds the same run as FindValueIndex would, in one pass.
    const int runs = static_cast<int>(m_runEnds.GetSize());
    int nextRun = 0;
    for (int i = 0; i < ItemCount(m_items); ++i) {
        while (nextRun < runs && static_cast<int>(m_runEnds.GetAt(nextRun)) < i - 1) ++nextRun;
        int run = (i > 0 && nextRun < runs && static_cast<int>(m_runEnds.GetAt(nextRun)) == i - 1)
                      ? nextRun
                      : -1;
        CPageItem* item = m_items->GetAt(i);
        if (!item) continue;
        int weight = 0;
        if (item->GetKind() == kItemTextLink) {
            CString text = item->GetText();
            text.MakeLower();
            NormaliseItemText(text);
            if (!IsNextKeyword(text)) continue;
            weight = HasNoAlnum(text) ? kSymbolLinkWeight : kWordLinkWeight;
            if (run >= 0) {
                weight += m_runClasses.GetAt(run) == kLetterRun ? kAfterLetterRunBonus
                                                                : kAfterNumberRunBonus;
            }
        } else {
            if (run >= 0 && m_runClasses.GetAt(run) == kLetterRun) {
                CPageItem* previous = m_items->GetAt(i - 1);
                if (previous && HrefLengthDifference(previous, item) < kSimilarHrefPercent) {
                    weight += kImageAfterLettersBonus;
                }
            }
            CString tag = item->GetText();
            tag.MakeLower();
            if (tag.Find("prev") >= 0) continue;
            if (tag.Find("next") >= 0) {
                weight += kImageNextBonus;
            } else {
                CString alt;
                if (CUrlParams::GetUrlParameter(tag, "alt", alt)) {
                    if (alt == ">") {
                        weight += kImageNextBonus;
                    } else if (alt == "<") {
                        continue;
                    }
                }
            }
            if (weight <= 0) continue;
        }
        m_candidates.Add(static_cast<UINT>(i));
        m_weights.Add(static_cast<UINT>(weight));
    }
    return m_candidates.GetSize() > 0;
}

int CNextLinkFinder::SelectBest() {
    int count = static_cast<int>(m_candidates.GetSize());
    if (count == 0) return -1;
    // Only the first position of the weight sort is wanted: the first
    // candidate with the greatest weight. One pass finds it; sorting the
    // whole list would cost the square of the number of candidates.
    int best = 0;
    for (int i = 1; i < count; ++i) {
        if (m_weights.GetAt(i) > m_weights.GetAt(best)) best = i;
    }
    return static_cast<int>(m_candidates.GetAt(best));
}

void CNextLinkFinder::SortByWeight(CUIntArray& weights, CUIntArray& indexes, int count) {
    // Selection sort, descending; among equal weights the earlier stays first.
    for (int i = 0; i + 1 < count; ++i) {
        int best = i;
        for (int j = i + 1; j < count; ++j) {
            if (weights.GetAt(j) > weights.GetAt(best)) best = j;
        }
        if (best != i) {
            UINT w = weights.GetAt(i);
            weights.SetAt(i, weights.GetAt(best));
            weights.SetAt(best, w);
            UINT x = indexes.GetAt(i);
            indexes.SetAt(i, indexes.GetAt(best));
            indexes.SetAt(best, x);
        }
    }
}

int CNextLinkFinder::IsSingleLetterText(const CString& text) {
    if (HasNoAlnum(text)) return 0;
    return text.GetLength() == 1 && IsLetter(static_cast<unsigned char>(text[0])) ? 1 : 0;
}

int CNextLinkFinder::IsPageNumberText(const CString& text) {
    if (HasNoAlnum(text)) return 0;
    if (IsNumberText(text) && text.GetLength() <= 3) return 1;
    bool dashAfterFirst = text.Mid(1).Find('-') >= 0;
    if (CountDigits(text) < 6 && dashAfterFirst && CountLetters(text) == 0 && text.GetLength() <= 7)
        return 1;
    return 0;
}

int CNextLinkFinder::HrefLengthDifference(CPageItem* a, CPageItem* b) {
    if (!a || !b) return 100;
    CString hrefA = ExtractHref(a->GetMarkup());
    CString hrefB = ExtractHref(b->GetMarkup());
    if (ContainsJavascript(hrefA) && ContainsJavascript(hrefB)) return 0;
    int longest = std::max(hrefA.GetLength(), hrefB.GetLength());
    if (longest == 0) return 0;
    return std::abs(hrefA.GetLength() - hrefB.GetLength()) * 100 / longest;
}
