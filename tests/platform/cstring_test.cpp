/*
 * Tests CString searching, clipping, replacing, trimming, case, construction, formatting, buffer
 * access and tokenizing, then the array, list and map collections. Out-of-range positions and
 * counts are clamped or ignored rather than failing.
 */
#include <gtest/gtest.h>

#include "afx/collections.h"
#include "afx/cstring.h"

namespace {

// A start at or past the end gives -1, an empty needle matches at the start, and a negative start
// counts as 0.
TEST(CStringTest, FindFollowsMfc) {
    struct Case {
        const char* hay;
        const char* needle;
        int start;
        int want;
    } cases[] = {
        {"abcabc", "bc", 0, 1}, {"abcabc", "bc", 2, 4}, {"abcabc", "x", 0, -1},
        {"abc", "", 0, 0},      {"abc", "c", 3, -1},    {"abc", "c", 9, -1},
        {"", "", 0, 0},         {"abc", "a", -4, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CString(c.hay).Find(c.needle, c.start), c.want) << c.hay << " / " << c.needle << " @" << c.start;
    }
    EXPECT_EQ(CString("abc").Find('c', 3), -1);
    // The last '/' in "a/b/c" is at 3. FindOneOf finds the first character from the set, the 'l'
    // at 2.
    EXPECT_EQ(CString("a/b/c").ReverseFind('/'), 3);
    EXPECT_EQ(CString("hello").FindOneOf("xl"), 2);
}

TEST(CStringTest, MidLeftRightClip) {
    CString s("abcdef");
    EXPECT_EQ(s.Mid(2), "cdef");
    EXPECT_EQ(s.Mid(2, 100), "cdef");
    // A negative start becomes 0, so Mid(-3, 2) gives "ab". A start past the end or a negative
    // count gives an empty result.
    EXPECT_EQ(s.Mid(-3, 2), "ab");
    EXPECT_EQ(s.Mid(10, 2), "");
    EXPECT_EQ(s.Mid(1, -1), "");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Left(99), "abcdef");
    EXPECT_EQ(s.Right(2), "ef");
    EXPECT_EQ(s.Right(99), "abcdef");
}

TEST(CStringTest, ReplaceCountsAndDoesNotRescan) {
    CString s("aaaa");
    // Matches are taken left to right and the replacement is never searched again. "aaaa" holds
    // two matches and becomes "aa", not "a".
    EXPECT_EQ(s.Replace("aa", "a"), 2);
    EXPECT_EQ(s, "aa");
    CString t("x&amp;y");
    EXPECT_EQ(t.Replace("&", "&amp;"), 1);
    EXPECT_EQ(t, "x&amp;amp;y");
    CString u("abc");
    // An empty search string replaces nothing and returns 0.
    EXPECT_EQ(u.Replace("", "z"), 0);
    EXPECT_EQ(u.Replace('b', 'B'), 1);
    EXPECT_EQ(u, "aBc");
}

TEST(CStringTest, TrimAndCaseAreAscii) {
    // With no argument, Trim removes spaces, tabs, CR and LF from both ends.
    CString s(" \t\r\nx y\n ");
    EXPECT_EQ(s.Trim(), "x y");
    CString t("--x--");
    EXPECT_EQ(t.Trim('-'), "x");
    CString u("<>x<");
    EXPECT_EQ(u.TrimLeft("<>"), "x<");
    CString v("\xC9tude ABC");
    // Only ASCII letters change case: the 0xC9 byte stays, and CompareNoCase treats 0xC9 and 0xE9
    // as different.
    v.MakeLower();
    EXPECT_EQ(v, "\xC9tude abc");
    EXPECT_EQ(CString("ABC").CompareNoCase("abc"), 0);
    EXPECT_LT(CString("abc").CompareNoCase("abd"), 0);
    EXPECT_NE(CString("\xC9").CompareNoCase("\xE9"), 0);
}

TEST(CStringTest, ConstructionStopsAtNulAndNullIsEmpty) {
    const char raw[] = {'a', 'b', '\0', 'c', '\0'};
    // A plain char pointer stops at the first NUL, giving 2. The pointer-and-length form keeps the
    // embedded NUL, giving 4.
    EXPECT_EQ(CString(raw).GetLength(), 2);
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)).GetLength(), 0);
    EXPECT_EQ(CString(raw, 4).GetLength(), 4);
}

TEST(CStringTest, FormatAndBuffer) {
    CString s;
    s.Format("%s-%03d", "p", 7);
    EXPECT_EQ(s, "p-007");
    s.AppendFormat("%c", '!');
    EXPECT_EQ(s, "p-007!");
    char* buf = s.GetBuffer(260);
    std::snprintf(buf, 260, "%s", "short");
    // With no length given, ReleaseBuffer takes the length up to the first NUL written, here 5.
    s.ReleaseBuffer();
    EXPECT_EQ(s, "short");
    EXPECT_EQ(s.GetLength(), 5);
}

TEST(CStringTest, TokenizeSkipsEmptyTokens) {
    CString s(",a,,b,");
    int pos = 0;
    // Neighbouring commas yield no empty token. When no token is left, Tokenize returns an empty
    // string and sets pos to -1.
    EXPECT_EQ(s.Tokenize(",", pos), "a");
    EXPECT_EQ(s.Tokenize(",", pos), "b");
    EXPECT_EQ(s.Tokenize(",", pos), "");
    EXPECT_EQ(pos, -1);
}

TEST(CollectionsTest, ArraysIgnoreBadIndexes) {
    CStringArray a;
    EXPECT_EQ(a.Add("x"), 0);
    EXPECT_EQ(a.Add("y"), 1);
    // InsertAt(1) makes x, m, y. RemoveAt(5) and SetAt(7) are out of range and leave the array
    // unchanged.
    a.InsertAt(1, CString("m"));
    a.RemoveAt(5);
    a.SetAt(7, "z");
    EXPECT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a.GetAt(1), "m");
    EXPECT_EQ(a.GetAt(9), "");
}

TEST(CollectionsTest, StringListAndMap) {
    CStringList l;
    l.AddTail("b");
    l.AddHead("a");
    l.AddTail("c");
    CString joined;
    // GetNext returns the element at p and moves p on, leaving it null after the tail, so the list
    // reads a, b, c.
    for (POSITION p = l.GetHeadPosition(); p;) joined += l.GetNext(p);
    EXPECT_EQ(joined, "abc");
    l.RemoveAt(l.Find("b"));
    EXPECT_EQ(l.GetCount(), 2);

    CMapStringToString m;
    m.SetAt("k", "v");
    // Keys keep their case, so "K" is a second entry next to "k", and the walk below counts 2.
    m["K"] = "w";
    CString v;
    EXPECT_TRUE(m.Lookup("k", v));
    EXPECT_EQ(v, "v");
    EXPECT_FALSE(m.Lookup("x", v));
    int n = 0;
    CString key;
    for (POSITION p = m.GetStartPosition(); p;) {
        m.GetNextAssoc(p, key, v);
        ++n;
    }
    EXPECT_EQ(n, 2);
}

}  // namespace
