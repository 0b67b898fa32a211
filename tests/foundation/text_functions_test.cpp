// Byte tests, recognisers and searches of the text functions.
#include "text_functions.h"

#include <gtest/gtest.h>

namespace {

// These byte classes cover ASCII only. Bytes from 0x80 up, such as 0xE9 or 0xC0, are neither
// letters nor alphanumeric, so ">> \xE9" still has no alphanumeric byte. HasNoAlnum also gives 1
// for an empty text.
TEST(ByteTests, AsciiOnly) {
    EXPECT_EQ(IsDigit('7'), 1);
    EXPECT_EQ(IsDigit('a'), 0);
    EXPECT_EQ(IsLetter('z'), 1);
    EXPECT_EQ(IsLetter(0xE9), 0);
    EXPECT_EQ(IsAlnum(0xC0), 0);
    EXPECT_EQ(IsNotAlnum(0xB7), 1);
    EXPECT_EQ(HasNoAlnum(""), 1);
    EXPECT_EQ(HasNoAlnum(">> \xE9"), 1);
    EXPECT_EQ(HasNoAlnum("> 1"), 0);
    EXPECT_EQ(CountDigits("a1b22"), 3);
    EXPECT_EQ(CountLetters("a1b22\xE9"), 2);
    // HasOneLetter needs exactly one letter: "1 A." has one, while "AB" has two and fails.
    EXPECT_EQ(HasOneLetter(CString("1 A.")), 1);
    EXPECT_EQ(HasOneLetter(CString("AB")), 0);
    EXPECT_EQ(HasLowercase(CString("ABc")), 1);
    EXPECT_EQ(CountChar("a-b-c", '-'), 2);
}

TEST(Counts, CharClassesAndWordKinds) {
    int letters = -1, digits = -1, others = -1;
    // The result is the full length, 10. Only 2 letters, 2 digits and 2 others ('!' and '?') are
    // tallied; the two blanks, the tab and 0xE9 fall in no class.
    EXPECT_EQ(CountCharClasses("ab 12 !?\t\xE9", letters, digits, others), 10);
    EXPECT_EQ(letters, 2);
    EXPECT_EQ(digits, 2);
    EXPECT_EQ(others, 2);

    int words, digitWords, letterWords, mixed;
    // "!!" has no letters or digits, so it is not counted as a word. That leaves three words: one
    // of letters, one of digits and one mixed.
    CountWordKinds("abc 123 a1 !!", words, digitWords, letterWords, mixed);
    EXPECT_EQ(words, 3);
    EXPECT_EQ(letterWords, 1);
    EXPECT_EQ(digitWords, 1);
    EXPECT_EQ(mixed, 1);

    EXPECT_EQ(GetDigitGroupCount(CString("12a345b6"), 2), 3);
    EXPECT_EQ(GetDigitGroupCount(CString("12a3-4"), 5), 2);
    EXPECT_EQ(DigitsOnly("a1-b2 3").str(), "123");
}

TEST(Recognisers, NumberText) {
    struct {
        const char* text;
        int number;
    } cases[] = {{"12", 1},  {" 12 ,", 1}, {" 12, ", 1}, {"", 0},    {",", 0},   {"12a", 0},
                 {"1.5", 0}, {"1 2", 0},   {"1,000", 0}, {"12.", 0}, {"\n12", 0}};
    for (const auto& c : cases) EXPECT_EQ(IsNumberText(CString(c.text)), c.number) << c.text;
}

TEST(Recognisers, LeadingNumber) {
    int n = -5;
    // Leading commas and blanks are skipped but letters are not: ", 7" gives 7 and "abc12" fails.
    // On failure n keeps its old value. A value past the int range is capped at 2147483647.
    EXPECT_EQ(GetLeadingNumber(CString("12abc"), n), 1);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(GetLeadingNumber(CString(", 7"), n), 1);
    EXPECT_EQ(n, 7);
    n = -5;
    EXPECT_EQ(GetLeadingNumber(CString("abc12"), n), 0);
    EXPECT_EQ(n, -5);
    EXPECT_EQ(GetLeadingNumber(CString("99999999999999999999"), n), 1);
    EXPECT_EQ(n, 2147483647);
}

TEST(Recognisers, SingleLetterRangeAndOrdinal) {
    char letter = 'x';
    EXPECT_EQ(GetSingleLetter(CString("A."), letter), 1);
    EXPECT_EQ(letter, 'A');
    EXPECT_EQ(GetSingleLetter(CString("Page 2"), letter), 0);
    // On failure the letter is set to 0, not left as the 'A' from the call before.
    EXPECT_EQ(letter, 0);
    EXPECT_EQ(GetSingleLetter(CString("3"), letter), 0);

    struct {
        const char* text;
        int range;
    } ranges[] = {{"11-20", 1}, {"1-2", 1},     {"[21 - 30]", 1}, {"1,000", 1}, {"5", 0},
                  {"12", 0},    {"1234567", 0}, {"A-Z", 0},       {"11-20a", 0}};
    for (const auto& c : ranges) EXPECT_EQ(IsNumberRangeText(CString(c.text)), c.range) << c.text;

    struct {
        const char* text;
        int ordinal;
    } ordinals[] = {{"1.", 1}, {"a)", 1},  {"12)", 1},  {"123.", 1},
                    {"1", 0},  {"ab.", 0}, {"1234.", 0}};
    for (const auto& c : ordinals)
        EXPECT_EQ(IsOrdinalMarkerText(CString(c.text)), c.ordinal) << c.text;
}

TEST(Searches, PositionsAndMarkers) {
    // A null argument gives -1 and a pattern that is not found gives -2, so callers can tell the
    // two cases apart.
    EXPECT_EQ(FindPosition("abcabc", "ca"), 2);
    EXPECT_EQ(FindPosition("abc", "x"), -2);
    EXPECT_EQ(FindPosition(nullptr, "x"), -1);
    EXPECT_EQ(FindPosition("abc", nullptr), -1);

    EXPECT_EQ(TextBetween("a[b]c", "[", "]").str(), "b");
    // An end marker before the start marker, or no end marker at all, gives an empty text. An
    // empty start marker reads from the beginning of the text, while an empty end marker gives an
    // empty text.
    EXPECT_EQ(TextBetween("a]b[c", "[", "]").str(), "");
    EXPECT_EQ(TextBetween("a[b", "[", "]").str(), "");
    EXPECT_EQ(TextBetween("ab]", "", "]").str(), "ab");
    EXPECT_EQ(TextBetween("a[b]", "[", "").str(), "");

    EXPECT_EQ(FindText("abc", ""), -1);
    EXPECT_EQ(FindText("abc", "c"), 2);
    // Matches are counted without overlap, so "aa" appears twice in "aaaa". An empty pattern
    // counts as 0.
    EXPECT_EQ(CountOccurrences("aaaa", "aa"), 2);
    EXPECT_EQ(CountOccurrences("aaaa", ""), 0);
}

TEST(Searches, StripToHref) {
    // The result starts just after href=" and loses only the closing quote and '>'. Later
    // attributes stay inside it. With no href, only the closing quote and '>' are removed, and the
    // result is still 1.
    CString tag("<a href=\"p2.html\">");
    EXPECT_EQ(StripToHref(tag), 1);
    EXPECT_EQ(tag.str(), "p2.html");
    CString more("<a href=\"p2.html\" class=\"x\">");
    EXPECT_EQ(StripToHref(more), 1);
    EXPECT_EQ(more.str(), "p2.html\" class=\"x");
    CString none("<b title=\"x\">");
    EXPECT_EQ(StripToHref(none), 1);
    EXPECT_EQ(none.str(), "<b title=\"x");
}

TEST(Searches, NthOccurrenceAndWholeWord) {
    // The call trims the text in place, and matches may overlap: "aaa" holds "aa" at 0 and 1. So n
    // = 2 is found, while n = 3 and n = 0 give -1.
    CString text("  aaa ");
    int n = 2;
    EXPECT_EQ(FindNthOccurrence(text, "aa", &n), 1);
    EXPECT_EQ(text.str(), "aaa");
    n = 3;
    EXPECT_EQ(FindNthOccurrence(text, "aa", &n), -1);
    n = 0;
    EXPECT_EQ(FindNthOccurrence(text, "aa", &n), -1);

    // A match inside "nextpage" is skipped, so the second text gives 9. A punctuation word such as
    // ">>" counts when blanks surround it.
    EXPECT_EQ(FindWholeWord("next nextpage next", "next"), 0);
    EXPECT_EQ(FindWholeWord("nextpage next", "next"), 9);
    EXPECT_EQ(FindWholeWord("nextpage", "next"), -1);
    EXPECT_EQ(FindWholeWord("a >> b", ">>"), 2);
    EXPECT_EQ(FindWholeWord("", "x"), -1);
}

TEST(Searches, TitleAndArray) {
    CString title("kept");
    // The tag match ignores case and the title is returned in lower case. With no title tag the
    // output is left alone and 0 is returned. An unclosed title gives 1 and an empty title.
    EXPECT_EQ(GetTitle("<HTML><body>x</body>", title), 0);
    EXPECT_EQ(title.str(), "kept");
    EXPECT_EQ(GetTitle("<html><title>My Page</TITLE>", title), 1);
    EXPECT_EQ(title.str(), "my page");
    EXPECT_EQ(GetTitle("<title>open", title), 1);
    EXPECT_EQ(title.str(), "");

    CStringArray array;
    array.Add("Next");
    array.Add("More");
    EXPECT_EQ(ArrayContainsNoCase(array, "nEXT"), 1);
    EXPECT_EQ(ArrayContainsNoCase(array, "prev"), 0);
}

}  // namespace
