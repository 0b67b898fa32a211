/*
 * Checks the word tokenisers, which all rest on one byte test, IsWordSeparator. The trims cut
 * separators or blanks from the ends of a text. The splits cut a text at a position, around a
 * span, or at delimiters. GetNextWord walks a text one word at a time, the list builders append
 * words or alphanumeric runs to an array, and the recognisers look for initials, title case and
 * array entries. Items copies each array entry using its own length so that high bytes come
 * through unchanged.
 */
#include "word_tokenisers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Items(const CStringArray& a) {
    std::vector<std::string> v;
    for (const CString& s : a) v.emplace_back(s.GetString(), static_cast<size_t>(s.GetLength()));
    return v;
}

using Words = std::vector<std::string>;

TEST(WordSeparatorTest, ByteClasses) {
    for (int b = 0; b < 256; ++b) {
        const char ch = static_cast<char>(b);
        const bool alnum =
            (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        const bool kept =
            alnum || b >= 0x80 || std::string("/\\()-_'.@:#").find(ch) != std::string::npos;
        EXPECT_EQ(IsWordSeparator(ch), kept ? 0 : 1) << "byte " << b;
    }
}

// TrimWordSeparators cuts separator bytes at both ends, so brackets and quotes go and "!!!"
// becomes empty, but kept marks and high bytes stay. TrimBlanksCommasColons cuts blanks, commas
// and colons, and as the 0xE9 row shows also high bytes, but not brackets or quotes. Inner runs of
// blanks stay in both.
TEST(WordTrimTest, Table) {
    struct Case {
        const char* text;
        const char* words;   // TrimWordSeparators
        const char* blanks;  // TrimBlanksCommasColons
    } cases[] = {
        {"  (a-b).  ", "(a-b).", "(a-b)."},
        {"!!!", "", "!!!"},
        {"[x]", "x", "[x]"},
        {", :a, b: ,", ":a, b:", "a, b"},
        {"\xe9"
         "abc\xe9",
         "\xe9"
         "abc\xe9",
         "abc"},
        {"", "", ""},
        {" \t\r\n", "", ""},
        {"a  b", "a  b", "a  b"},
        {"\"quoted\"", "quoted", "\"quoted\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimWordSeparators(c.text), c.words) << "'" << c.text << "'";
        EXPECT_EQ(TrimBlanksCommasColons(c.text), c.blanks) << "'" << c.text << "'";
        // Each in-place variant both returns the trimmed text and leaves it in its argument. Both
        // results are checked.
        CString inPlace(c.text);
        EXPECT_EQ(TrimWordSeparatorsInPlace(inPlace), c.words) << c.text;
        EXPECT_EQ(inPlace, c.words) << c.text;
        inPlace = c.text;
        EXPECT_EQ(TrimBlanksCommasColonsInPlace(inPlace), c.blanks) << c.text;
        EXPECT_EQ(inPlace, c.blanks) << c.text;
    }
    // A null text gives an empty result, not a crash.
    EXPECT_EQ(TrimWordSeparators(nullptr), "");
    EXPECT_EQ(TrimBlanksCommasColons(nullptr), "");
}

// The byte at the position is dropped and both halves are trimmed: in " x , y " at 3 the comma
// goes, giving "x" and "y". At position 0 or below nothing is dropped and all the text goes right.
// At or past the end, all of it goes left.
TEST(SplitTest, SplitAtPositionTable) {
    struct Case {
        const char* text;
        int position;
        const char* left;
        const char* right;
    } cases[] = {
        {"abc,def", 3, "abc", "def"},
        {"abc,def", 0, "", "abc,def"},
        {"abc,def", -5, "", "abc,def"},
        {"abc,def", 7, "abc,def", ""},
        {"abc,def", 99, "abc,def", ""},
        {"ab cd", 1, "a", "cd"},  // the byte at the position belongs to neither
        {" x , y ", 3, "x", "y"},
    };
    for (const Case& c : cases) {
        CString left("old"), right("old");
        SplitAtPosition(c.text, c.position, left, right);
        EXPECT_EQ(left, c.left) << c.text << " @" << c.position;
        EXPECT_EQ(right, c.right) << c.text << " @" << c.position;
    }
}

TEST(SplitTest, SplitAroundTable) {
    struct Case {
        const char* text;
        int position, length;
        const char* before;
        const char* middle;
        const char* after;
    } cases[] = {
        {"one two three", 4, 3, "one", "two", "three"},
        {"one two three", 0, 3, "", "one", "two three"},
        {"one two three", 8, 5, "one two", "three", ""},
        {"one two three", 8, 6, "one two", "", ""},  // middle past the end
        {"one two three", 4, 0, "one", "", "two three"},
        {"one two three", 13, 1, "", "", ""},  // position outside
        {"one two three", -1, 3, "", "", ""},
        {"one two three", 4, 2147483647, "one", "", ""},
    };
    for (const Case& c : cases) {
        CString before("x"), middle("x"), after("x");
        SplitAround(c.text, c.position, c.length, before, middle, after);
        EXPECT_EQ(before, c.before) << c.text << " @" << c.position << "+" << c.length;
        EXPECT_EQ(middle, c.middle) << c.text << " @" << c.position << "+" << c.length;
        EXPECT_EQ(after, c.after) << c.text << " @" << c.position << "+" << c.length;
    }
}

TEST(SplitTest, SplitOutsideKeepsOutputsWhosePositionFails) {
    CString left("[keep]"), right("[keep too]");
    // Left takes the text before the first position and right the text after the second; here "
    // gamma" after index 10 trims to "gamma".
    SplitOutside("alpha beta gamma", 5, left, 10, right);
    EXPECT_EQ(left, "alpha");
    EXPECT_EQ(right, "gamma");

    left = "[keep]";
    right = "[keep too]";
    // An output whose position fails keeps its old text, but trimmed: "[keep]" loses its brackets.
    // Position 0 already counts as failed for the left part.
    SplitOutside("alpha beta", 0, left, 99, right);
    EXPECT_EQ(left, "keep");  // kept, but trimmed
    EXPECT_EQ(right, "keep too");

    left = " untouched ";
    // With an empty text nothing is done, not even the trim.
    SplitOutside("", 1, left, 1, right);
    EXPECT_EQ(left, " untouched ");
}

TEST(SplitTest, SplitAtDelimitersTable) {
    struct Case {
        const char* text;
        int position, length;
        int start;
        const char* before;
        const char* middle;
        const char* after;
    } cases[] = {
        // The segment runs from the last byte of the delimiter before it up
        // to the delimiter after it; the trim drops that byte when it
        // separates words.
        {"Home, Next Page, Last", 7, 2, 5, "Home", "Next Page", "Last"},
        {"Home - Next - Last", 8, 1, 6, "Home -", "Next", "- Last"},
        {"a...b...c", 4, 0, 3, "a..", ".b", "...c"},  // "." is kept
        // With two delimiters after it, the nearer one ends the segment,
        // whatever their order in the table.
        {"x; alpha, beta; y", 4, 1, 1, "x", "alpha", "beta; y"},
        {"x; alpha; beta, y", 4, 1, 1, "x", "alpha", "beta, y"},
        // A delimiter at the very start of the text is not seen.
        {"; word", 3, 1, 0, "", "word", ""},
        {"NoDelimitersHere", 3, 2, 0, "", "NoDelimitersHere", ""},
    };
    for (const Case& c : cases) {
        CString before, middle, after;
        const int start = SplitAtDelimiters(c.text, c.position, c.length, before, middle, after);
        EXPECT_EQ(start, c.start) << c.text;
        EXPECT_EQ(before, c.before) << c.text;
        EXPECT_EQ(middle, c.middle) << c.text;
        EXPECT_EQ(after, c.after) << c.text;
    }
    CString before("x"), middle("x"), after("x");
    // A position at the end of the text or below zero returns -1 and clears all three outputs.
    EXPECT_EQ(SplitAtDelimiters("abc", 3, 1, before, middle, after), -1);
    EXPECT_EQ(SplitAtDelimiters("abc", -1, 1, before, middle, after), -1);
    EXPECT_EQ(before + middle + after, "");
}

TEST(SplitTest, SplitAtLastDelimiterTable) {
    struct Case {
        const char* text;
        int position;
        const char* left;
        const char* right;
    } cases[] = {
        {"Prev, Next", 4, "Prev", "Next"},
        {"Prev; Next", 3, "Pre", "Next"},
        {"NoDelimiters", -1, "", "NoDelimiters"},
        {"a - b - c", 6, "a - b", "c"},
        {"one\ttwo", 2, "on", "two"},
        {"x", -1, "", "x"},
        // Comparing backward, reaching the first byte accepts a delimiter:
        // a blank at index 1 ends "  *  " there, so the cut falls at 0.
        {"x yz", 0, "", "x yz"},
    };
    for (const Case& c : cases) {
        CString left("old"), right("old");
        EXPECT_EQ(SplitAtLastDelimiter(c.text, left, right), c.position) << c.text;
        EXPECT_EQ(left, c.left) << c.text;
        EXPECT_EQ(right, c.right) << c.text;
    }
    // With an empty text the result is also -1, but here both outputs keep their old values.
    CString left("kept"), right("kept");
    EXPECT_EQ(SplitAtLastDelimiter("", left, right), -1);
    EXPECT_EQ(left, "kept");
    EXPECT_EQ(right, "kept");
}

TEST(TokeniserTest, GetNextWordWalksTheText) {
    struct Case {
        const char* text;
        int start;
        const char* word;
        int newStart, length;
    } cases[] = {
        {"  alpha beta", 0, "alpha", 2, 5},
        {"  alpha beta", 7, "beta", 8, 4},
        {"  alpha beta", 4, "pha", 4, 3},
        {"   ", 0, "", 3, 0},
        {"", 0, "", 0, 0},
        {"e-mail, (home)", 6, "(home)", 8, 6},
        {"abc", 9, "", 9, 0},
    };
    for (const Case& c : cases) {
        int start = c.start, length = 99;
        EXPECT_EQ(GetNextWord(c.text, start, length), c.word) << c.text << " @" << c.start;
        EXPECT_EQ(start, c.newStart) << c.text << " @" << c.start;
        EXPECT_EQ(length, c.length) << c.text << " @" << c.start;
    }
    // The caller's loop: continue at start + length.
    Words seen;
    int start = 0, length = 0;
    for (;;) {
        // Apostrophes, colons and periods are word bytes, so "It's", "10:30", "Mr." and "O'Hara"
        // stay whole. The '!' is a separator and ends the last word.
        CString w = GetNextWord("It's 10:30, Mr. O'Hara!", start, length);
        // A length of 0 means no word is left. Without this check the loop would never end.
        if (length == 0) break;
        seen.emplace_back(w.GetString());
        start += length;
    }
    EXPECT_EQ(seen, (Words{"It's", "10:30", "Mr.", "O'Hara"}));
}

TEST(TokeniserTest, WordListsAndCounts) {
    struct Case {
        const char* text;
        Words words;
        Words runs;
        int singles;
        const char* first;
    } cases[] = {
        {"a -- b ... c", {"a", "b", "c"}, {"a", "b", "c"}, 3, "a"},
        {"e-mail (home)", {"e-mail", "(home)"}, {"e", "mail", "home"}, 0, "e-mail"},
        {"  !! -- ", {}, {}, 0, "--"},
        {"", {}, {}, 0, ""},
        {"Page 1 of 20", {"Page", "1", "of", "20"}, {"Page", "1", "of", "20"}, 1, "Page"},
        {"caf\xe9 au lait", {"caf\xe9", "au", "lait"}, {"caf", "au", "lait"}, 0, "caf\xe9"},
    };
    for (const Case& c : cases) {
        CStringArray words, runs;
        words.Add("kept");
        SplitWords(c.text, words);
        SplitAlnumRuns(c.text, runs);
        Words wantWords{"kept"};
        wantWords.insert(wantWords.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(Items(words), wantWords) << c.text;
        EXPECT_EQ(Items(runs), c.runs) << c.text;
        EXPECT_EQ(CountWords(c.text), static_cast<int>(c.words.size())) << c.text;
        EXPECT_EQ(CountSingleCharWords(c.text), c.singles) << c.text;
        CString first("old");
        GetFirstWord(c.text, first);
        EXPECT_EQ(first, c.first) << c.text;
    }
}

TEST(TokeniserTest, SplitTextLines) {
    CStringArray lines;
    // Lines split at CR or LF. Empty lines and lines without a letter or digit (such as "--") are
    // dropped, while "-- 4 --" stays because of its digit. Leading blanks are cut but trailing
    // blanks are kept, and results are appended after existing entries.
    SplitTextLines("  first line  \r\n\r\n--\r\nsecond", lines);
    EXPECT_EQ(Items(lines), (Words{"first line  ", "second"}));

    CStringArray more;
    more.Add("kept");
    SplitTextLines("\n\n one\rtwo three\n\t-- 4 --\n", more);
    EXPECT_EQ(Items(more), (Words{"kept", "one", "two three", "-- 4 --"}));
}

TEST(RecogniserTest, HasInitialAndTitleCase) {
    struct Case {
        const char* text;
        int initial;
        int titleCase;
    } cases[] = {
        {"J. Smith", 1, 1},
        {"j. smith", 0, 0},
        {"A", 1, 1},
        {"Smith .J", 1, 0},  // ".J" is an initial too, but starts with "."
        {"1. Next Page", 0, 1},
        {"Next page", 0, 0},
        {"123", 0, 1},
        {"", 0, 1},
        {"IBM Report", 0, 1},
        {"a", 0, 0},
        {"-- Next", 0, 1},
        {"2 x Next", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasInitial(c.text), c.initial) << c.text;
        EXPECT_EQ(IsTitleCaseText(c.text), c.titleCase) << c.text;
    }
}

TEST(RecogniserTest, FindInArrayTrimmed) {
    CStringArray array;
    array.Add("  Previous: ");
    array.Add("[Next], ");
    array.Add("next");
    struct Case {
        const char* text;
        int found;
        int index;
    } cases[] = {
        {"NEXT", 1, 1},       {" next! ", 1, 1}, {"previous", 1, 0},
        {"Previous:", 0, -1}, {"last", 0, -1},   {"", 0, -1},
    };
    for (const Case& c : cases) {
        int index = 42;
        EXPECT_EQ(FindInArrayTrimmed(array, c.text, index), c.found) << c.text;
        EXPECT_EQ(index, c.index) << c.text;
    }
    EXPECT_EQ(array[0], "  Previous: ");  // the array is read only
}

}  // namespace
