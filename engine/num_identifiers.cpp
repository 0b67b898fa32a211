/*
 * Recognises runs of page-number links among a page's items and picks the item that leads to the
 * next page. CNextNumIdentifier reads each item's leading number and walks forward while numbers
 * rise by one. A skip of two counts as the current page when the missing number stands as plain
 * text before the link. CNextNumSetIdentifier does the same for "from-to" ranges. Both report the
 * run's start, its item count and the next-page item through CheckSequence's pointer outputs.
 */
#include "num_identifiers.h"

#include <climits>

#include "html_entities.h"
#include "logging.h"
#include "text_functions.h"

namespace {

// A leading number that matches no page number, for outputs that a failed
// read would leave unset.
constexpr int kNoNumber = INT_MIN / 2;
// A run that ends at a number which does not follow counts only with at least this many items: 1 2
// 3 4 then 9 gives 1, but 1 2 3 then 9 gives 0.
constexpr int kShortestRun = 4;

// A failed read yields kNoNumber, which Follows never accepts.
int LeadingNumber(const CString& text) {
    int number = kNoNumber;
    return GetLeadingNumber(text, number) ? number : kNoNumber;
}

// True only for two numbers that were read and differ by exactly one, e.g. 7 then 8; the
// difference is taken in long long so values near the int limits cannot overflow.
bool Follows(int previous, int next) {
    return previous != kNoNumber && next != kNoNumber &&
           static_cast<long long>(next) - previous == 1;
}

}  // namespace

// ---- page numbers ---------------------------------------------------------

CString CNextNumIdentifier::GetIdentifierName() { return "CNextNumIdentifier"; }

int CNextNumIdentifier::IsSequenceElement(CString text) {
    text.Trim();
    return IsNumberText(text);
}

int CNextNumIdentifier::IsNeighbour(CString a, CString b) {
    if (!IsNumberText(a) || !IsNumberText(b)) return 0;
    return Follows(LeadingNumber(a), LeadingNumber(b)) ? 1 : 0;
}

// 1 when the separator-trimmed, entity-decoded text just before the item is a number and the
// item's normalised text is that number plus one, e.g. plain "3" then link "4"; index 0 is
// refused.
int CNextNumIdentifier::FollowsCurrentNumber(int index) {
    if (index < 1 || index >= ItemCount()) return 0;
    CString before = ItemPrecedingText(index);
    TrimSeparators(before);
    DecodeHtmlEntities(before);
    if (!IsNumberText(before)) return 0;
    return Follows(LeadingNumber(before), LeadingNumber(GetNormalisedItemText(index))) ? 1 : 0;
}

// The same test on the item's raw text, and here index 0 is accepted.
int CNextNumIdentifier::FollowsCurrentNumberPlain(int index) {
    if (index < 0 || index >= ItemCount()) return 0;
    CString before = ItemPrecedingText(index);
    TrimSeparators(before);
    DecodeHtmlEntities(before);
    if (!IsNumberText(before)) return 0;
    return Follows(LeadingNumber(before), LeadingNumber(ItemText(index))) ? 1 : 0;
}

// If the text before the first item does not start with a number and is longer than three
// characters, only its last character is read, so "Page 3" before "4" matches but a two-digit
// current page does not.
int CNextNumIdentifier::NextAtRunStart(int* start) {
    if (!start || *start < 0 || *start >= ItemCount()) return -1;
    int first = LeadingNumber(GetNormalisedItemText(*start));
    if (first == kNoNumber) return -1;
    CString before = ItemPrecedingText(*start);
    TrimSeparators(before);
    int current = LeadingNumber(before);
    if (current == kNoNumber && before.GetLength() > 3) current = LeadingNumber(before.Right(1));
    if (current == kNoNumber) return -1;
    return Follows(current, first) ? *start : -1;
}

// Leaves *index on the last item consumed. The caller must pass *next as -1, because a found item
// only ever overwrites it. *start and *count are written only when a later number joined the run.
int CNextNumIdentifier::CheckSequence(int* index, int* count, int* start, int* next) {
    // 1: an item to start from.
    LogMode0("In Seq Check- Num");
    if (!m_items) return 0;
    int& p = *index;
    const int items = ItemCount();
    if (p >= items) {
        LogMode0("Out Seq Check- Num");
        return 0;
    }
    // 2: the run so far is item p.
    int previous = LeadingNumber(GetNormalisedItemText(p));
    // run counts items joined by +1 steps; steps counts every item passed, so step 4 recovers the
    // first item as p - steps.
    int run = 1;
    int steps = 0;
    bool inRun = false;
    int result = 0;
    // 3: walk the following items.
    while (p + 1 < items) {
        ++p;
        ++steps;
        CString text = GetNormalisedItemText(p);
        if (IsNumberText(text)) {
            int number = LeadingNumber(text);
            if (Follows(previous, number)) {
                ++run;
                previous = number;
                inRun = true;
                continue;
            }
            // E.g. links 1 2 4 with plain "3" before 4: item 4 becomes next and previous becomes
            // 4, but run does not grow.
            if (previous != kNoNumber && number != kNoNumber &&
                static_cast<long long>(number) - previous == 2 && FollowsCurrentNumber(p)) {
                // The skipped number stands as plain text before item p: the current page.
                *next = p;
                previous = number;
                inRun = true;
                continue;
            }
            // Any other number ends the walk; p steps back so the caller resumes at that number.
            --p;
            --steps;
            result = run >= kShortestRun ? 1 : 0;
            break;
        }
        // Non-number text right after a 2: outside a run, the starting item (p - 1) is next;
        // inside a run the walk stops with 0.
        if (previous == 2) {
            if (inRun) {
                --p;
                --steps;
                result = 0;
            } else {
                *next = p - 1;  // the link "2" after a plain "1"
                result = 1;
            }
            break;
        }
        // Still outside a run, the starting item is next when the plain text before it holds its
        // number minus one, e.g. "5" then link "6".
        if (!inRun && FollowsCurrentNumberPlain(p - 1)) {
            *next = p - 1;
            result = 1;
            break;
        }
        // IsNextKeywordItem may write *next itself; the keyword item takes it over when its
        // preceding text holds the number after the run's last, e.g. links 1 2 3 4, plain "5",
        // then the keyword link.
        if (inRun && IsNextKeywordItem(text, p, next) == 1) {
            // A next keyword after the run counts as part of it.
            if (Follows(previous, LeadingNumber(ItemPrecedingText(p)))) *next = p;
            result = 1;
            break;
        }
        // Any other text ends the walk; 1 only if a run formed.
        --p;
        --steps;
        result = inRun ? 1 : 0;
        break;
    }
    // 4: the run's extent.
    if (inRun) {
        *start = p - steps;
        *count = steps + 1;
        // E.g. plain "3" followed by links 4 5 6 7 with no gap makes item 4 the next.
        if (*next == -1) *next = NextAtRunStart(start);
    }
    // 5.
    LogMode0("Out Seq Check- Num");
    return result;
}

// ---- number ranges --------------------------------------------------------

CString CNextNumSetIdentifier::GetIdentifierName() { return "CNextNumSetIdentifier"; }

int CNextNumSetIdentifier::IsSequenceElement(CString text) { return IsNumberRangeText(text); }

int CNextNumSetIdentifier::IsNeighbour(CString a, CString b) {
    int fromA, toA, sizeA, fromB, toB, sizeB;
    if (!ParseRange(a, fromA, toA, sizeA) || !ParseRange(b, fromB, toB, sizeB)) return 0;
    // Neighbours when the second range starts right after the first ends, e.g. "1-10" and "11-20".
    return static_cast<long long>(toA) + 1 == fromB ? 1 : 0;
}

// Each digit group is read; the first becomes from and every later one overwrites to, and exactly
// two are needed: "11-20" gives 11, 20 and size 10, while "5" or "1-10 of 50" fail.
int CNextNumSetIdentifier::ParseRange(CString text, int& from, int& to, int& size) {
    from = to = size = -1;
    if (HasNoAlnum(text)) return 0;
    text += "-";
    int groups = 0;
    const char* s = text;
    while (*s) {
        if (!IsDigit(static_cast<unsigned char>(*s))) {
            ++s;
            continue;
        }
        long long value = 0;
        for (; IsDigit(static_cast<unsigned char>(*s)); ++s) {
            value = value * 10 + (*s - '0');
            if (value > INT_MAX / 2) value = INT_MAX / 2;  // saturated; leaves room for size
        }
        if (groups == 0) {
            from = static_cast<int>(value);
        } else {
            to = static_cast<int>(value);
        }
        ++groups;
    }
    if (groups != 2) {
        from = to = size = -1;
        return 0;
    }
    size = to - from + 1;
    return 1;
}

CString CNextNumSetIdentifier::GetRangeItemText(int index) { return DecodedTrimmedText(index); }

int CNextNumSetIdentifier::FollowsRange(int index) {
    if (index < 1 || index >= ItemCount()) return 0;
    int fromA, toA, sizeA, fromB, toB, sizeB;
    if (!ParseRange(GetRangeItemText(index - 1), fromA, toA, sizeA) ||
        !ParseRange(GetRangeItemText(index), fromB, toB, sizeB)) {
        return 0;
    }
    return static_cast<long long>(toA) + 1 == fromB ? 1 : 0;
}

// 1 when exactly one range of the same size fits between them, e.g. "1-10" then "21-30": 10 + 10 +
// 1 = 21, the missing 11-20 being the current page.
int CNextNumSetIdentifier::SkipsOneRange(int index) {
    if (index < 1 || index >= ItemCount()) return 0;
    int fromA, toA, sizeA, fromB, toB, sizeB;
    if (!ParseRange(GetRangeItemText(index - 1), fromA, toA, sizeA) ||
        !ParseRange(GetRangeItemText(index), fromB, toB, sizeB)) {
        return 0;
    }
    return static_cast<long long>(toA) + sizeA + 1 == fromB ? 1 : 0;
}

// Tests item index - 1, not index. It qualifies as the second block, e.g. "11-20": size 10 plus
// one equals from. It also qualifies when the text just before it holds the range just below it.
int CNextNumSetIdentifier::IsAfterCurrentRange(int index) {
    if (index < 1 || index >= ItemCount()) return 0;
    int from, to, size;
    if (!ParseRange(GetRangeItemText(index - 1), from, to, size)) return 0;
    // The second block, the first being the current page.
    if (static_cast<long long>(size) + 1 == from) return 1;
    if (index - 1 > 0) {
        CString before = ItemPrecedingText(index - 1);
        DecodeHtmlEntities(before);
        TrimSeparators(before);
        int fromB, toB, sizeB;
        if (ParseRange(before, fromB, toB, sizeB) && toB >= 0 &&
            static_cast<long long>(toB) + 1 == from) {
            return 1;
        }
    }
    return 0;
}

int CNextNumSetIdentifier::NextAtRangeRunStart(int start) {
    if (start == -1 || start < 0 || start >= ItemCount()) return -1;
    CString text = ItemText(start);
    TrimSeparators(text);
    if (!IsSequenceElement(text)) return -1;
    CString before = ItemPrecedingText(start);
    TrimSeparators(before);
    return IsNeighbour(before, text) ? start : -1;
}

// *count is only increased, so the caller sets it first, and *start is always the entry index.
// Ranges that fit neither test are passed over, so the counted run may have gaps.
int CNextNumSetIdentifier::CheckSequence(int* index, int* count, int* start, int* next) {
    // 1: a range element to start from.
    LogMode0("In Seq Check- Num Set");
    if (!m_items) return 0;
    int& p = *index;
    bool found = false;
    *start = p;
    if (p >= ItemCount() || !IsSequenceElement(GetNormalisedItemText(p))) {
        LogMode0("Out Seq Check- NumSet");
        return 0;
    }
    // 2: walk the following items.
    while (p + 1 < ItemCount()) {
        ++p;
        CString text = GetNormalisedItemText(p);
        if (IsSequenceElement(text)) {
            if (FollowsRange(p)) {
                found = true;
                ++*count;
            } else if (SkipsOneRange(p)) {
                found = true;
                *next = p;
                ++*count;
            }
            continue;  // a range that fits neither is passed over
        }
        // Non-range text after a range that follows the current page: with no run yet, p steps
        // back and that range becomes next.
        if (IsAfterCurrentRange(p)) {
            if (!found) {
                --p;
                *next = p;
                found = true;
            }
            break;
        }
        if (found && IsNextKeywordItem(text, p, next) == 1) {
            ++*count;
            break;
        }
        // Any other text: with a run, p steps back to its last range; without one, p stays on this
        // text.
        if (found) --p;
        break;
    }
    // 3: the current range as plain text before the run.
    if (*next == -1) *next = NextAtRangeRunStart(*start);
    // Counts the starting range itself.
    ++*count;
    // 4.
    LogMode0("Out Seq Check- NumSet");
    return found ? 1 : 0;
}
