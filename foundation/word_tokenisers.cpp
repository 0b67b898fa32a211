/*
 * Splits and trims text into words, segments and lines. A word is a maximal run of bytes that
 * IsWordSeparator rejects: hyphens, periods, slashes and similar marks stay inside words, while
 * blanks, commas and other punctuation split them. ForEachRun finds these runs, and
 * ForEachAlnumWord also drops runs without a letter or digit. Segment splits look for
 * SegmentDelimiters entries around a position, and the split functions end by trimming their
 * outputs of word separators.
 */
#include "word_tokenisers.h"

#include <cstring>

#include "text_functions.h"

// Both segment splits accept any entry at a position, so the order of the entries changes no
// result.
const char* const SegmentDelimiters[15] = {
    "  *  ", " - ", "...", ",  ", "\t", ": ", ";", " _ ", "  ", "\n", " -- ", "--", ", ", ",", "~ ",
};

namespace {

constexpr int kDelimiterCount = static_cast<int>(sizeof(SegmentDelimiters) / sizeof(char*));

bool IsUpperLetter(char ch) { return ch >= 'A' && ch <= 'Z'; }

bool IsBlankCommaColon(char ch) {
    const unsigned char b = static_cast<unsigned char>(ch);
    // The blank, control bytes and every byte 0x80 up are dropped, as well as commas and colons.
    return b <= 0x20 || b >= 0x80 || ch == ',' || ch == ':';
}

bool IsSeparatorByte(char ch) { return IsWordSeparator(ch) != 0; }

// The bytes of [begin, end) without the bytes that `drop` accepts at either
// end.
template <typename Drop>
CString TrimSpan(const char* begin, const char* end, Drop drop) {
    while (begin < end && drop(*begin)) ++begin;
    while (end > begin && drop(end[-1])) --end;
    return CString(begin, static_cast<int>(end - begin));
}

bool HoldsAlnum(const char* begin, int length) {
    for (int i = 0; i < length; ++i) {
        if (!IsNotAlnum(begin[i])) return true;
    }
    return false;
}

// Walks the words of [text, text + length) that `isSeparator` delimits and
// hands each one (start, length) to `visit`.
template <typename IsSeparator, typename Visit>
void ForEachRun(const char* text, int length, IsSeparator isSeparator, Visit visit) {
    int i = 0;
    while (i < length) {
        while (i < length && isSeparator(text[i])) ++i;
        if (i >= length) break;
        const int start = i;
        while (i < length && !isSeparator(text[i])) ++i;
        visit(start, i - start);
    }
}

// Words that hold at least one alphanumeric byte.
template <typename Visit>
void ForEachAlnumWord(const CString& text, Visit visit) {
    const char* s = text.GetString();
    ForEachRun(s, text.GetLength(), IsSeparatorByte, [&](int start, int length) {
        if (HoldsAlnum(s + start, length)) visit(start, length);
    });
}

// Whether delimiter d ends at index i of the text, comparing backward from i.
// Reaching index 0 before every byte of d is compared is `atTextStart`: the
// segment split rejects there, the last-delimiter split accepts.
bool DelimiterEndsAt(const CString& text, int i, const char* d, bool atTextStart) {
    int k = i;
    for (int j = static_cast<int>(std::strlen(d)) - 1; j >= 0; --j, --k) {
        // Index 0 is never compared: for ";abc" at index 0 the answer is atTextStart, so the
        // segment split never finds a delimiter that touches the first byte.
        if (k <= 0) return atTextStart;
        if (text[k] != d[j]) return false;
    }
    return true;
}

}  // namespace

int IsWordSeparator(char ch) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (b >= 0x80 || IsDigit(ch) || IsLetter(ch)) return 0;
    // The NUL test is needed because strchr treats the terminator as part of the set. NUL, blanks,
    // commas, semicolons and any mark not listed separate words.
    if (ch != '\0' && std::strchr("/\\()-_'.@:#", ch) != nullptr) return 0;
    return 1;
}

CString TrimWordSeparators(const char* text) {
    if (!text) return CString();
    return TrimSpan(text, text + std::strlen(text), IsSeparatorByte);
}

CString TrimWordSeparatorsInPlace(CString& text) {
    const char* s = text.GetString();
    text = TrimSpan(s, s + text.GetLength(), IsSeparatorByte);
    return text;
}

CString TrimBlanksCommasColons(const char* text) {
    if (!text) return CString();
    return TrimSpan(text, text + std::strlen(text), IsBlankCommaColon);
}

CString TrimBlanksCommasColonsInPlace(CString& text) {
    const char* s = text.GetString();
    text = TrimSpan(s, s + text.GetLength(), IsBlankCommaColon);
    return text;
}

void SplitAround(CString text, int position, int length, CString& before, CString& middle,
                 CString& after) {
    before.Empty();
    middle.Empty();
    after.Empty();
    const long long size = text.GetLength();
    const long long end = static_cast<long long>(position) + length;
    // A position outside the text leaves all three outputs empty, and a span running past the end
    // leaves both middle and after empty. "ab, cd, ef" at 2 with length 4 gives "ab", "cd" and
    // "ef" once trimmed.
    if (position >= 0 && position < size) {
        before = text.Left(position);
        if (length > 0 && end <= size) middle = text.Mid(position, length);
        if (end >= 0 && end < size) after = text.Mid(static_cast<int>(end));
    }
    TrimWordSeparatorsInPlace(after);
    TrimWordSeparatorsInPlace(before);
    TrimWordSeparatorsInPlace(middle);
}

void SplitAtPosition(CString text, int position, CString& left, CString& right) {
    left.Empty();
    right.Empty();
    // The byte at position goes to neither side, except at 0 or below, where everything goes
    // right: "key=val" at 3 gives "key" and "val".
    if (position <= 0) {
        right = text;
    } else if (position < text.GetLength()) {
        left = text.Left(position);
        right = text.Mid(position + 1);
    } else {
        left = text;
    }
    TrimWordSeparatorsInPlace(right);
    TrimWordSeparatorsInPlace(left);
}

void SplitOutside(CString text, int firstPosition, CString& left, int secondPosition,
                  CString& right) {
    // Outputs are not emptied first. An empty text leaves both outputs untouched, and an
    // out-of-range position keeps that output's earlier value, trimmed. The byte at secondPosition
    // is dropped.
    if (text.IsEmpty()) return;
    const int size = text.GetLength();
    if (firstPosition > 0 && firstPosition < size) left = text.Left(firstPosition);
    if (secondPosition > 0 && secondPosition < size) right = text.Mid(secondPosition + 1);
    TrimWordSeparatorsInPlace(right);
    TrimWordSeparatorsInPlace(left);
}

int SplitAtDelimiters(CString text, int position, int length, CString& before, CString& middle,
                      CString& after) {
    const int size = text.GetLength();
    if (position < 0 || position >= size) {
        before.Empty();
        middle.Empty();
        after.Empty();
        return -1;
    }
    if (length < 0) length = 0;

    // 1. Backward: the segment starts at the last byte of the nearest
    //    delimiter that ends at or before the position.
    int start = 0;
    // The start == 0 test stops the scan at the first hit, and it works as a flag because index 0
    // never matches. The segment begins on the delimiter's last byte, which the middle's trim
    // removes only when that byte is a word separator.
    for (int i = position; i >= 0 && start == 0; --i) {
        for (int d = 0; d < kDelimiterCount; ++d) {
            if (DelimiterEndsAt(text, i, SegmentDelimiters[d], false)) {
                start = i;
                break;
            }
        }
    }

    // 2. Forward: it ends at the nearest delimiter at or after position + length.
    int end = size;
    const long long from = static_cast<long long>(position) + length;
    if (from <= size) {
        for (const char* d : SegmentDelimiters) {
            const int at = text.Find(d, static_cast<int>(from));
            if (at >= 0 && at < end) end = at;
        }
    }

    // 3. The segment itself becomes the middle.
    SplitAround(text, start, end - start, before, middle, after);
    return start;
}

int SplitAtLastDelimiter(CString text, CString& left, CString& right) {
    if (text.IsEmpty()) return -1;
    int accepted = 0;
    bool found = false;
    // Scanning from the end takes the last delimiter. For "ab, cd", ", " ends at 3 and the split
    // is at 2, the comma, giving "ab" and "cd".
    for (int i = text.GetLength() - 1; i >= 0 && !found; --i) {
        for (const char* d : SegmentDelimiters) {
            if (DelimiterEndsAt(text, i, d, true)) {
                accepted = i;
                found = true;
                break;
            }
        }
    }
    // At index 0 the first delimiter is always accepted, so a text without
    // a delimiter splits at -1: nothing on the left, all of it on the right.
    const int position = accepted - 1;
    SplitAtPosition(text, position, left, right);
    return position;
}

CString GetNextWord(const char* text, int& start, int& length) {
    length = 0;
    if (!text) return CString();
    const int size = static_cast<int>(std::strlen(text));
    // start is both input and output: it is moved onto the word's first byte, so adding length
    // gives the place for the next call. A null text leaves it unchanged.
    if (start < 0) start = 0;
    if (start >= size) return CString();
    while (start < size && IsSeparatorByte(text[start])) ++start;
    if (start >= size) return CString();
    int end = start;
    while (end < size && !IsSeparatorByte(text[end])) ++end;
    length = end - start;
    return CString(text + start, length);
}

void GetFirstWord(const CString& text, CString& word) {
    word.Empty();
    const char* s = text.GetString();
    bool done = false;
    ForEachRun(s, text.GetLength(), IsSeparatorByte, [&](int start, int length) {
        // Unlike SplitWords, the first run counts even without a letter or digit: "-- ab" gives
        // "--".
        if (!done) word = CString(s + start, length);
        done = true;
    });
}

void SplitWords(const CString& text, CStringArray& words) {
    const char* s = text.GetString();
    ForEachAlnumWord(text, [&](int start, int length) { words.Add(CString(s + start, length)); });
}

void SplitAlnumRuns(const CString& text, CStringArray& runs) {
    const char* s = text.GetString();
    // Any non-alphanumeric byte splits here, bytes 0x80 up included, so "e-mail" gives "e" and
    // "mail" where SplitWords keeps "e-mail". Runs are appended to what the array holds.
    ForEachRun(
        s, text.GetLength(), [](char ch) { return IsNotAlnum(ch) != 0; },
        [&](int start, int length) { runs.Add(CString(s + start, length)); });
}

void SplitTextLines(const CString& text, CStringArray& lines) {
    const char* s = text.GetString();
    const int size = text.GetLength();
    int i = 0;
    while (i < size) {
        while (i < size && IsSeparatorByte(s[i])) ++i;
        if (i >= size) break;
        const int start = i;
        while (i < size && s[i] != '\r' && s[i] != '\n') ++i;
        if (HoldsAlnum(s + start, i - start)) lines.Add(CString(s + start, i - start));
        ++i;  // past the CR or LF
    }
}

int CountWords(const CString& text) {
    int count = 0;
    ForEachAlnumWord(text, [&](int, int) { ++count; });
    return count;
}

int CountSingleCharWords(const CString& text) {
    int count = 0;
    ForEachAlnumWord(text, [&](int, int length) { count += length == 1 ? 1 : 0; });
    return count;
}

int HasInitial(const CString& text) {
    const char* s = text.GetString();
    int found = 0;
    ForEachAlnumWord(text, [&](int start, int length) {
        const char* w = s + start;
        // A lone capital counts, or two bytes with a period and a capital such as "J." or ".J";
        // "J.R." is four bytes and does not.
        if (length == 1 && IsUpperLetter(w[0])) found = 1;
        if (length == 2 && (w[0] == '.' || w[1] == '.') &&
            (IsUpperLetter(w[0]) || IsUpperLetter(w[1])))
            found = 1;
    });
    return found;
}

int IsTitleCaseText(const CString& text) {
    CStringArray words;
    SplitWords(text, words);
    INT_PTR first = 0;
    // Leading words without letters, such as a year, are skipped, and every later word must start
    // with a capital. So "1999 The Book" gives 1, "The Book 2" gives 0, and no words gives 1.
    for (; first < words.GetSize(); ++first) {
        const CString& w = words[first];
        if (CountLetters(w) > 0) break;
    }
    for (INT_PTR i = first; i < words.GetSize(); ++i) {
        if (!IsUpperLetter(words[i][0])) return 0;
    }
    return 1;
}

int FindInArrayTrimmed(const CStringArray& array, CString text, int& index) {
    index = -1;
    // The text loses only word separators, while each element also loses blanks, commas and
    // colons. So element "Name:" matches "name", but text "name:" keeps its colon and does not
    // match "name".
    TrimWordSeparatorsInPlace(text);
    for (INT_PTR i = 0; i < array.GetSize(); ++i) {
        CString element = array[i];
        TrimWordSeparatorsInPlace(element);
        TrimBlanksCommasColonsInPlace(element);
        if (element.CompareNoCase(text) == 0) {
            index = static_cast<int>(i);
            return 1;
        }
    }
    return 0;
}
