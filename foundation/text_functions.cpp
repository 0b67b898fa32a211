/*
 * Tests, counts and searches over ASCII text. Every byte goes through Byte before the class tests,
 * so bytes 0x80 up are never letters or digits. The recognisers build on each other: IsNumberText
 * joins HasNoAlnum with the blank-and-comma trim, and IsNumberRangeText requires IsNumberText to
 * fail. The const char* forms stop at the first NUL and count a null text as empty.
 */
#include "text_functions.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// The text without the blanks and commas (only those two) at both ends.
std::string_view TrimBlanksAndCommas(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == ',')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == ',')) v.remove_suffix(1);
    return v;
}

// Decimal value of the digit run that starts the text, saturating at
// INT_MAX.
int ReadDigits(std::string_view s) {
    long long value = 0;
    for (size_t i = 0; i < s.size() && IsDigit(Byte(s[i])); ++i) {
        value = value * 10 + (s[i] - '0');
        // Clamping at each step keeps the long long far from overflow, since at most INT_MAX * 10
        // + 9 is ever formed. For "12a" the loop stops at 'a' and gives 12.
        if (value > INT_MAX) value = INT_MAX;
    }
    return static_cast<int>(value);
}

}  // namespace

int HasNoAlnum(const char* text) {
    if (!text) return 1;
    for (; *text; ++text) {
        if (IsAlnum(Byte(*text))) return 0;
    }
    return 1;
}

int CountDigits(const char* text) {
    int n = 0;
    for (; text && *text; ++text) n += IsDigit(Byte(*text));
    return n;
}

int CountLetters(const char* text) {
    int n = 0;
    for (; text && *text; ++text) n += IsLetter(Byte(*text));
    return n;
}

int HasOneLetter(const CString& text) { return CountLetters(text) == 1 ? 1 : 0; }

int HasLowercase(const CString& text) {
    for (char c : text.view()) {
        if (c >= 'a' && c <= 'z') return 1;
    }
    return 0;
}

int CountChar(const char* text, char c) {
    int n = 0;
    for (; text && *text; ++text) n += (*text == c);
    return n;
}

int CountCharClasses(const char* text, int& letters, int& digits, int& others) {
    letters = digits = others = 0;
    int total = 0;
    // Blanks, control bytes and bytes 0x80 up add to the total but to no class, so the three
    // outputs can sum to less than the result.
    for (; text && *text; ++text, ++total) {
        unsigned char b = Byte(*text);
        if (IsLetter(b)) {
            ++letters;
        } else if (IsDigit(b)) {
            ++digits;
        } else if (b >= 0x21 && b <= 0x7E) {
            ++others;
        }
    }
    return total;
}

void CountWordKinds(const char* text, int& words, int& digitWords, int& letterWords,
                    int& mixedWords) {
    words = digitWords = letterWords = mixedWords = 0;
    const char* s = text ? text : "";
    while (*s) {
        if (!IsAlnum(Byte(*s))) {
            ++s;
            continue;
        }
        bool hasDigit = false;
        bool hasLetter = false;
        for (; *s && IsAlnum(Byte(*s)); ++s) {
            if (IsDigit(Byte(*s))) {
                hasDigit = true;
            } else {
                hasLetter = true;
            }
        }
        // A run holds only letters and digits, so lacking one kind decides its class: "a1 22 b"
        // gives three words, one mixed, one digit and one letter.
        ++words;
        if (!hasDigit) {
            ++letterWords;
        } else if (!hasLetter) {
            ++digitWords;
        } else {
            ++mixedWords;
        }
    }
}

// Blanks and punctuation neither add to nor reset the count, so "12-34" is one group of 4. A
// letter ends a group: one longer than limit is returned at once, else counting restarts. For
// "ab1234cd56", limit 3 gives 4 and limit 5 gives 2; the last group is returned whatever its size.
int GetDigitGroupCount(const CString& text, int limit) {
    int counter = 0;
    for (char c : text.view()) {
        if (IsDigit(Byte(c))) {
            if (counter < INT_MAX) ++counter;
        } else if (IsLetter(Byte(c))) {
            if (counter > limit) return counter;
            counter = 0;
        }
    }
    return counter;
}

CString DigitsOnly(const char* text) {
    std::string digits;
    for (; text && *text; ++text) {
        if (IsDigit(Byte(*text))) digits += *text;
    }
    return CString(std::string_view(digits));
}

bool IsDigitsBetweenBlanksAndCommas(std::string_view text) {
    // A text that trims to nothing passes, which is why IsNumberText first rules out texts without
    // letters or digits.
    for (char c : TrimBlanksAndCommas(text)) {
        if (!IsDigit(Byte(c))) return false;
    }
    return true;
}

int IsNumberText(const CString& text) {
    if (HasNoAlnum(text)) return 0;
    return IsDigitsBetweenBlanksAndCommas(text.view()) ? 1 : 0;
}

int GetLeadingNumber(const CString& text, int& number) {
    if (HasNoAlnum(text)) return 0;
    const std::string_view trimmed = TrimBlanksAndCommas(text.view());
    // The trim removes blanks and commas only at the ends, so ",7 pages" gives 7 and "12abc" gives
    // 12, while a leading letter gives 0.
    if (trimmed.empty() || !IsDigit(Byte(trimmed.front()))) return 0;
    number = ReadDigits(trimmed);
    return 1;
}

int GetSingleLetter(const CString& text, char& letter) {
    letter = 0;
    int count = 0;
    char found = 0;
    for (char c : text.view()) {
        if (IsLetter(Byte(c))) {
            ++count;
            found = c;
        }
    }
    if (count != 1) return 0;
    letter = found;
    return 1;
}

int IsNumberRangeText(const CString& text) {
    int letters = 0;
    int digits = 0;
    CountLettersAndDigits(text.view(), letters, digits);
    // Two to six digits, no letter, and not a plain number: "12-15" and "12 15" give 1, while
    // "1234" and "1" give 0.
    return digits >= 2 && digits <= 6 && letters == 0 && !IsNumberText(text) ? 1 : 0;
}

int IsOrdinalMarkerText(const CString& text) {
    if (HasNoAlnum(text)) return 0;
    CString t(text);
    // Marks are cut from the right only. The result is 1 for one letter or digit, or two or three
    // digits, followed by at least one '.' or ')': "a)", "12." and "3.)" pass, while "1234.", ".a"
    // and "12" do not.
    t.TrimRight(".)");
    int n = t.GetLength();
    if (n > 3) return 0;
    if (n >= 2) {
        for (char c : t.view()) {
            if (!IsDigit(Byte(c))) return 0;
        }
    }
    return text.FindOneOf(".)") >= 0 ? 1 : 0;
}

int FindPosition(const char* text, const char* wanted) {
    if (!text || !wanted) return -1;
    // An empty wanted matches at 0, as strstr finds it at the start.
    const char* hit = std::strstr(text, wanted);
    return hit ? static_cast<int>(hit - text) : -2;
}

CString TextBetween(const CString& text, const CString& start, const CString& end) {
    // An empty start means the beginning, and end is sought only after start: "a<b>c</b>" with
    // "<b>" and "</b>" gives "c". A missing start or end, or an empty end, gives an empty text.
    int at = start.IsEmpty() ? 0 : text.Find(start);
    if (at < 0) return CString();
    CString rest = text.Mid(at + start.GetLength());
    if (end.IsEmpty()) return CString();
    int stop = rest.Find(end);
    if (stop < 0) return CString();
    return rest.Left(stop);
}

int StripToHref(CString& text) {
    static const char kMarker[] = "href=\"";
    int at = text.Find(kMarker);
    // Everything through the first href=" goes, then every "> in the rest, so <a href="x.htm">
    // becomes x.htm. Without the marker, only the "> pairs are removed.
    if (at >= 0) text = text.Mid(at + static_cast<int>(sizeof(kMarker) - 1));
    return text.Replace("\">", "");
}

int FindText(const CString& text, const CString& wanted) {
    if (wanted.IsEmpty()) return -1;
    return text.Find(wanted);
}

int FindNthOccurrence(CString& text, const CString& wanted, int* count) {
    // The trim changes the caller's text even when -1 follows, and offsets refer to the trimmed
    // text. Each search restarts one byte after the last hit, so hits may overlap: "aaa" with "aa"
    // and count 2 gives 1.
    text.Trim();
    if (text.IsEmpty() || wanted.IsEmpty() || !count || *count <= 0) return -1;
    int position = -1;
    for (int i = 0; i < *count; ++i) {
        position = text.Find(wanted, position + 1);
        if (position < 0) return -1;
    }
    return position;
}

int CountOccurrences(const CString& text, const char* wanted) {
    if (!wanted || !*wanted) return 0;
    int length = static_cast<int>(std::strlen(wanted));
    int n = 0;
    // The search resumes after the whole hit, so hits never overlap: "aaa" holds "aa" once.
    for (int at = text.Find(wanted); at >= 0; at = text.Find(wanted, at + length)) ++n;
    return n;
}

int FindWholeWord(const CString& text, const CString& word) {
    if (text.IsEmpty() || word.IsEmpty()) return -1;
    int at = text.Find(word);
    if (at < 0) return -1;
    if (HasNoAlnum(word)) return at;
    int length = word.GetLength();
    // Each next hit is sought one byte on. In "concat cat" the hit at 3 follows 'n' and fails, and
    // the one at 7 is returned. A word without letters or digits has no boundary to test, so its
    // first hit was returned above.
    for (; at >= 0; at = text.Find(word, at + 1)) {
        bool freeBefore = at == 0 || !IsAlnum(Byte(text.GetAt(at - 1)));
        bool freeAfter = at + length >= text.GetLength() || !IsAlnum(Byte(text.GetAt(at + length)));
        if (freeBefore && freeAfter) return at;
    }
    return -1;
}

int GetTitle(const CString& markup, CString& title) {
    CString lower(markup);
    lower.MakeLower();
    if (lower.Find("<title>") < 0) return 0;
    // The title comes from the lower-cased copy, so it is lower case. When "<title>" is present
    // but the closing tag is not, the result is 1 with an empty title.
    title = TextBetween(lower, "<title>", "</title>");
    return 1;
}

int ArrayContainsNoCase(const CStringArray& array, const CString& text) {
    for (const CString& element : array) {
        if (element.CompareNoCase(text) == 0) return 1;
    }
    return 0;
}
