#include "keyword_finders.h"

#include <algorithm>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The first position of word in the lower-cased text, without lower-casing
// a copy: a word with a capital letter occurs nowhere in a lower-cased text.
size_t FindLowered(std::string_view text, std::string_view word) {
    for (char c : word) {
        if (c >= 'A' && c <= 'Z') return std::string_view::npos;
    }
    if (word.size() > text.size()) return std::string_view::npos;
    if (word.empty()) return 0;
    // Positions whose byte is not the word's first letter in either case
    // are passed over at once.
    const char first = word[0];
    const char firstUpper = pagelark::text::AsciiUpper(first);
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        if (text[i] != first && text[i] != firstUpper) continue;
        size_t k = 1;
        while (k < word.size() && pagelark::text::AsciiLower(text[i + k]) == word[k]) ++k;
        if (k == word.size()) return i;
    }
    return std::string_view::npos;
}

// Whether the lead byte at i starts a whole UTF-8 sequence, the only thing
// the conversion to character references rewrites: a lead byte without its
// continuation bytes (8-bit text) stays as it is.
bool IsWholeUtf8Sequence(std::string_view text, size_t i) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t follow = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    if (i + follow >= text.size()) return false;
    for (size_t k = 1; k <= follow; ++k) {
        const unsigned char b = static_cast<unsigned char>(text[i + k]);
        if (b < 0x80 || b > 0xBF) return false;
    }
    return true;
}

// The text lower-cased and then normalised: the text itself when neither
// changes it, else the copy made in scratch.
const CString& LowerNormalised(const CString& text, CString& scratch) {
    bool clean = !NormalisingMayChange(text.view());
    for (size_t i = 0; clean && i < text.view().size(); ++i) {
        if (text.view()[i] >= 'A' && text.view()[i] <= 'Z') clean = false;
    }
    if (clean) return text;
    scratch = text;
    scratch.MakeLower();
    NormaliseItemText(scratch);
    return scratch;
}

// Equal without regard to case; texts of different lengths never are.
bool EqualsNoCase(std::string_view text, std::string_view word) {
    return text.size() == word.size() && pagelark::text::CompareNoCase(text, word) == 0;
}

}  // namespace

bool NormalisingConvertsUtf8() {
    static unsigned version = 0;
    static bool known = false;
    static bool converts = true;
    if (!known || version != GetSourceUrlVersion()) {
        version = GetSourceUrlVersion();
        converts = GetSourceUrl().Find(SiteRule20) < 0;
        known = true;
    }
    return converts;
}

namespace {

// Which steps of the normaliser have something to rewrite in a text. The
// steps for line breaks, blank runs and brackets only turn those into
// blanks, so they never make or break a UTF-8 sequence, a NUL or an "&":
// one look at the text before the first step settles every step but the
// last, the trim.
struct NormaliserWork {
    bool lineBreaks = false;
    bool blankRuns = false;
    bool brackets = false;
    bool utf8 = false;  // a whole UTF-8 sequence or a NUL, when the page converts UTF-8
    bool entities = false;
    bool Any() const { return lineBreaks || blankRuns || brackets || utf8 || entities; }
};

// Bytes that some step may rewrite or that start something it rewrites.
struct NormaliserBytes {
    bool marks[256] = {};
    constexpr NormaliserBytes() {
        for (unsigned char c : {'\n', ' ', '[', ']', '&', '\0'}) marks[c] = true;
        for (int c = 0xC0; c <= 0xFF; ++c) marks[c] = true;
    }
};
constexpr NormaliserBytes kNormaliserBytes;

// The first position from i on (i at least 1) whose byte some step may
// read: a marked byte other than a blank, or a blank after a blank. Whole
// sixteen-byte blocks without one are passed over; the tail shorter than a
// block is left to the byte loop.
size_t SkipUnmarked(std::string_view text, size_t i) {
#if defined(__SSE2__)
    const char* data = text.data();
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i open = _mm_set1_epi8('[');
    const __m128i close = _mm_set1_epi8(']');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i leadBits = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i - 1));
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(cur, lineFeed), _mm_cmpeq_epi8(cur, amp));
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(cur, open), _mm_cmpeq_epi8(cur, close)));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(cur, zero));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_and_si128(cur, leadBits), leadBits));
        hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(cur, blank), _mm_cmpeq_epi8(prev, blank)));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#else
    (void)text;
#endif
    return i;
}

// With firstOnly the scan stops at the first step that has work.
NormaliserWork WorkFor(std::string_view text, bool convertsUtf8, bool firstOnly) {
    NormaliserWork work;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && i + 16 <= n) {
            i = SkipUnmarked(text, i);
            if (i >= n) break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!kNormaliserBytes.marks[c]) continue;
        switch (c) {
            case '\n':
                work.lineBreaks = true;
                break;
            case ' ':
                if (i > 0 && text[i - 1] == ' ') work.blankRuns = true;
                break;
            case '[':
            case ']':
                work.brackets = true;
                break;
            case '&':
                work.entities = true;
                break;
            case '\0':  // the UTF-8 conversion ends the text there
                if (convertsUtf8) work.utf8 = true;
                break;
            default:
                if (convertsUtf8 && IsWholeUtf8Sequence(text, i)) work.utf8 = true;
        }
        if (firstOnly && work.Any()) break;
    }
    return work;
}

bool NeedsTrim(std::string_view text) {
    return !text.empty() && (pagelark::text::IsAsciiSpace(text.front()) ||
                             pagelark::text::IsAsciiSpace(text.back()));
}

}  // namespace

bool NormalisingMayChange(std::string_view text) {
    return NeedsTrim(text) || WorkFor(text, NormalisingConvertsUtf8(), true).Any();
}

void NormaliseItemText(CString& text) {
    // Each step runs only when the text holds something it rewrites; most
    // item texts need none of them.
    const bool convertsUtf8 = NormalisingConvertsUtf8();
    const NormaliserWork work = WorkFor(text.view(), convertsUtf8, false);
    if (work.lineBreaks) {
        text.Replace("\r\n", " ");
        text.Replace("\n", " ");
    }
    // Line breaks turned into blanks may stand next to blanks.
    if (work.lineBreaks || work.blankRuns) {
        text.Replace("  ", " ");
        text.Replace("  ", " ");
    }
    if (work.brackets) {
        text.Replace('[', ' ');
        text.Replace(']', ' ');
    }
    // The conversion writes character references, which the decoding reads.
    if (work.utf8) Utf8ToCharRefs(text);
    if (work.utf8 || work.entities) DecodeHtmlEntities(text);
    if (NeedsTrim(text.view())) text.Trim();
}

int FindValueIndex(const CUIntArray& values, int count, UINT value) {
    int n = std::min(count, static_cast<int>(values.GetSize()));
    for (int i = 0; i < n; ++i) {
        if (values.GetAt(i) == value) return i;
    }
    return -1;
}

int CNextElementFinder::IsNextKeyword(CString text) {
    // 1: normalised.
    NormaliseItemText(text);
    return IsNormalisedNextKeyword(text.view());
}

int CNextElementFinder::IsNextKeywordOf(const CString& text) {
    if (!NormalisingMayChange(text.view())) return IsNormalisedNextKeyword(text.view());
    CString copy(text);
    NormaliseItemText(copy);
    return IsNormalisedNextKeyword(copy.view());
}

int CNextElementFinder::IsNormalisedNextKeyword(std::string_view text) {
    // 1: without leading blanks and bars, and trailing white space.
    while (!text.empty() && (text.front() == ' ' || text.front() == '|')) text.remove_prefix(1);
    while (!text.empty() && pagelark::text::IsAsciiSpace(text.back())) text.remove_suffix(1);
    // 2: a whole keyword.
    for (const char* keyword : NextKeywordTable) {
        if (EqualsNoCase(text, keyword)) return 1;
    }
    // 3-4: a short text that starts with "next" not followed by a letter.
    // The text is lower-cased for the searches below; searching the text as
    // it is without regard to case for words written in small letters gives
    // the same positions.
    size_t at = FindLowered(text, "next");
    if (at == 0 && text.size() < kShortKeywordText) {
        if (text.size() == 4 || !IsLetter(static_cast<unsigned char>(text[4]))) return 1;
    }
    // 5: "next" with a word that confirms it.
    if (at != std::string_view::npos) {
        for (const char* word : NextContextWords) {
            if (FindLowered(text, word) != std::string_view::npos) return 1;
        }
    }
    // 6: the host's extra keyword, searched in the lower-cased text.
    const CString& extra = GetExtraKeyword();
    if (!extra.IsEmpty() && FindLowered(text, extra.GetString()) != std::string_view::npos)
        return 1;
    return 0;
}

int CNextButtonFinder::FindNextButton(CPageItemArray* items) {
    if (!items) return -1;
    m_items = items;
    int fallback = -1;
    for (int i = 0; i < ItemCount(items); ++i) {
        CPageItem* item = items->GetAt(i);
        if (!item) continue;
        if (IsNormalisedNextKeyword(item->GetNormalisedText().view())) {
            if (item->GetMarkup().Find("<input disabled") < 0) return i;
        } else if (IsNextKeywordOf(item->GetMarkup())) {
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
        const CString& markup = item->GetMarkup();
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
            // Lower-cased, normalised, and normalised once more by the test.
            CString lowered;
            const CString& text = LowerNormalised(item->GetText(), lowered);
            if (!IsNextKeywordOf(text)) continue;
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
            // The image tag, lower-cased.
            const CString& image = item->GetText();
            if (FindLowered(image.view(), "prev") != std::string_view::npos) continue;
            if (FindLowered(image.view(), "next") != std::string_view::npos) {
                weight += kImageNextBonus;
            } else {
                CString tag(image);
                tag.MakeLower();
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
    bool dashAfterFirst = text.Find('-', 1) >= 0;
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
