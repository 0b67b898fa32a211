/*
 * Recognises an alphabetic index in a row of items, such as 0-9, A, B, C, and finds the item that
 * follows a given one. CheckSequence drives the check: CheckPreAlphaNumbers steps over a leading
 * row of numbers, then the items are walked with IsSequenceElement and IsNeighbour, counting
 * neighbouring pairs up to kLongRun. IsNeighbour sets m_skipSeen when a skip text stands before a,
 * b or c, and FindNextElementAfter reads that flag, so its skip-text answer needs a CheckSequence
 * run first.
 */
#include "alpha_identifier.h"

#include "html_entities.h"
#include "logging.h"
#include "text_functions.h"

namespace {

// Whole texts, matched ignoring case, that may stand in front of the first letters in place of a
// letter.
const char* const AlphaSkipTable[] = {"0-9",  "1-9", "0 - 9", "1 - 9",
                                      "#/sp", "#",   "other", "ohters"};

// Once the count reaches this, the run counts as found, and a later break ends the walk instead of
// failing it.
constexpr int kLongRun = 10;

bool IsEarlyLetter(char c) {
    char lower = pagelark::text::AsciiLower(c);
    return lower >= 'a' && lower <= 'e';
}

}  // namespace

CString CNextAlphaIdentifier::GetIdentifierName() { return "CNextAlphaIdentifier"; }

int CNextAlphaIdentifier::IsSequenceElement(CString text) {
    if (text.IsEmpty()) return 0;
    text.Trim();
    if (text.GetLength() == 1) {
        unsigned char c = static_cast<unsigned char>(text[0]);
        // One character passes as a letter, '#' or a number; longer texts need a consecutive run
        // or exactly "0-9", so "12" passes as a run while "10" does not.
        return IsLetter(c) || c == '#' || IsNumberText(text) ? 1 : 0;
    }
    if (text.GetLength() > 1 && IsConsecutiveRun(text)) return 1;
    return text == "0-9" ? 1 : 0;
}

int CNextAlphaIdentifier::IsConsecutiveRun(CString text) {
    text.Remove(' ');
    if (text.IsEmpty()) return 0;
    for (int i = 1; i < text.GetLength(); ++i) {
        if (static_cast<unsigned char>(text[i]) != static_cast<unsigned char>(text[i - 1]) + 1)
            return 0;
    }
    return 1;
}

int CNextAlphaIdentifier::IsSkipText(const CString& text) {
    for (const char* skip : AlphaSkipTable) {
        if (text.CompareNoCase(skip) == 0) return 1;
    }
    return 0;
}

char CNextAlphaIdentifier::FirstLetter(const CString& text) {
    for (char c : text.view()) {
        if (IsLetter(static_cast<unsigned char>(c))) return c;
    }
    return 0;
}

int CNextAlphaIdentifier::LetterDistance(char a, char b) {
    int d = static_cast<unsigned char>(b) - static_cast<unsigned char>(a);
    return d > 0 ? d : -1;
}

// Both texts are lowered first, and any later letter counts, not only the next one: "a" then "d"
// gives distance 3 and is a neighbour, while an equal or earlier letter gives -1.
int CNextAlphaIdentifier::IsNeighbour(CString a, CString b) {
    // 1.
    a.MakeLower();
    b.MakeLower();
    LogMode0("in Ngbr Chk 4 Alph Seq");
    // 2: a skip text joined to the first letters.
    if ((b == "a" || b == "b" || b == "c") && IsSkipText(a)) {
        m_skipSeen = 1;
        LogMode0("Out s Ngbr Chk 4 Alph Seq");
        return 1;
    }
    // 3: any later letter.
    char first = FirstLetter(a);
    char second = FirstLetter(b);
    if (first && second && LetterDistance(first, second) >= 1) {
        LogMode0("Out s Ngbr Chk 4 Alph Seq");
        return 1;
    }
    // 4.
    LogMode0("Out F Ngbr Chk 4 Alph Seq");
    return 0;
}

// The position is advanced in place; an answer of 1 leaves it on the early letter, or where the
// items ran out, and CheckSequence resumes from there.
int CNextAlphaIdentifier::CheckPreAlphaNumbers(int* count, int* position, int* preStart) {
    int& p = *position;
    // 1: only for a row that starts with a number.
    if (!IsNumberText(ItemText(p))) return 0;
    // 2.
    LogMode0("In Pre Alp Num Seq");
    int first = 0;
    GetLeadingNumber(ItemText(p), first);
    *preStart = p;
    // 3: past the numbers to one of the first letters.
    while (p + 1 < ItemCount()) {
        ++p;
        CString text = DecodedTrimmedText(p);
        if (IsNumberText(text)) {
            int number = first;
            GetLeadingNumber(text, number);
            // Only numbers not above the first one move preStart and add to the count, and larger
            // numbers are stepped over: for 1, 1, A the second 1 is counted and A at index 2 ends
            // the walk.
            if (number <= first) {
                *preStart = p;
                ++*count;
            }
            continue;
        }
        char letter = 0;
        if (GetSingleLetter(text, letter)) {
            if (IsEarlyLetter(letter)) return 1;
            continue;
        }
        *preStart = -1;
        LogMode0("Out Pre Alp Num Seq");
        return 0;
    }
    // 4.
    LogMode0("Out Pre Alp Num Seq");
    return 1;
}

// The caller supplies the count and a start of -1, since start is set only while it is still -1.
// Eleven letters A to K give ten neighbour pairs, reach kLongRun at K and answer 1 with count 11;
// ten letters A to J answer 0.
int CNextAlphaIdentifier::CheckSequence(int* index, int* count, int* start, int* next) {
    (void)next;  // a letter run leaves the choice of the item to the resolution
    // 1.
    LogMode0("In Seq Check- Alph");
    int& p = *index;
    if (!m_items || p >= ItemCount()) return 0;
    // 2.
    CString previous = GetNormalisedItemText(p);
    if (!IsSequenceElement(previous)) {
        LogMode0("Out Seq Check- Alph");
        return 0;
    }
    // 3: a row of numbers in front of the letters.
    int preStart = -1;
    bool preNumbers = false;
    if (CheckPreAlphaNumbers(count, &p, &preStart) == 1) {
        previous = GetNormalisedItemText(p);
        ++*count;
        preNumbers = true;
    }
    // 4: walk the letters.
    int result = 0;
    while (p + 1 < ItemCount()) {
        ++p;
        CString text = GetNormalisedItemText(p);
        if (IsSequenceElement(text)) {
            if (IsNeighbour(previous, text)) {
                if (*start == -1) *start = p - 1;
                ++*count;
                if (*count >= kLongRun) result = 1;
            } else {
                // A break before kLongRun fails the whole check, while a text that is not an
                // element is kept as previous and the walk goes on.
                if (*count >= kLongRun) {
                    result = 1;
                    break;
                }
                LogMode0("Out Seq Check-Failed- Alph");
                return 0;
            }
        } else if (*count >= kLongRun) {
            result = 1;
            break;
        }
        previous = text;
    }
    // 5.
    if (preNumbers) *start = preStart;
    // Pairs were counted, so one more counts the run's first item.
    ++*count;
    LogMode0("Out Seq Check- Alph");
    return result;
}

int CNextAlphaIdentifier::FindNextElementAfter(CString text, int start) {
    // 1.
    if (start < 0 || text.IsEmpty()) return -1;
    // 2: after a skip text, the first of the first letters.
    if (IsSkipText(text) && m_skipSeen) {
        for (int i = start; i < ItemCount(); ++i) {
            char letter = 0;
            if (GetSingleLetter(ItemText(i), letter) && IsEarlyLetter(letter)) return i;
        }
        return -1;
    }
    // 3: the first element whose first character comes after the letter.
    char letter = 0;
    if (GetSingleLetter(text, letter)) {
        for (int i = start; i < ItemCount(); ++i) {
            CString itemText = DecodedTrimmedText(i);
            if (itemText.IsEmpty() || !IsSequenceElement(itemText)) continue;
            // Raw character codes are compared, and start is inclusive: after "C", the items A, B,
            // D from start 0 give index 2.
            if (static_cast<unsigned char>(itemText[0]) > static_cast<unsigned char>(letter))
                return i;
        }
    }
    // 4.
    return -1;
}
