// Entity decoding, character references and the byte folds.
#include "html_entities.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// DecodeHtmlEntities must return 1 for every input, including text with no entity in it.
std::string Decoded(const std::string& in) {
    CString text{std::string_view(in)};
    EXPECT_EQ(DecodeHtmlEntities(text), 1);
    return text.str();
}

std::string CharRefs(const std::string& in) {
    CString text{std::string_view(in)};
    Utf8ToCharRefs(text);
    return text.str();
}

// The named table row by row, the way the rows were applied one after the
// other over the whole text: used to check the one-pass decoder against.
std::string DecodeRowByRow(const std::string& in) {
    CString text{std::string_view(in)};
    // Rows are applied in table order over the whole text, so one row's output can be matched by a
    // later row. The one-pass decoder must reproduce exactly these chains.
    for (const HtmlEntityRow& row : HtmlEntityTable) {
        text.Replace(row.search, CString(static_cast<char>(row.replacement)));
    }
    std::string s = text.str();
    // After the named rows, a numeric pass turns "&#" digits ";" into one byte.
    int read = 0, write = 0, length = static_cast<int>(s.size());
    // Stopping 3 bytes short means a reference needs at least one byte after its first four. Thus
    // "&#;" alone is copied unchanged, while "&#;rest" becomes " rest".
    while (read < length - 3) {
        if (s[read] == '&' && s[read + 1] == '#') {
            int p = read + 2;
            long long v = 0;
            while (p < length && s[p] >= '0' && s[p] <= '9') {
                // The value stops growing once it reaches 1000, so a long digit run cannot
                // overflow and still ends up out of range.
                if (v < 1000) v = v * 10 + (s[p] - '0');
                ++p;
            }
            if (p < length && s[p] == ';') {
                // Zero and values above 255 become a blank: "&#0;" and "&#256;" each give ' '.
                s[write++] = (v >= 1 && v <= 255) ? static_cast<char>(v) : ' ';
                read = p + 1;
                continue;
            }
        }
        s[write++] = s[read++];
    }
    while (read < length) s[write++] = s[read++];
    s.resize(write);
    return s;
}

struct Case {
    const char* in;
    const char* out;
};

// Named entities are case-sensitive, and hex or unterminated references stay as written. "&#8212;"
// gives 0x97 and "&#9658;" gives "?", not a blank. "&amp;#65;" gives "A" because the "&" it yields
// is read again by the numeric pass. Yet "&amp;amp;" only drops one level, and "&amp;quot;" keeps
// "&quot;" while "&amp;lt;" gives "<", as row order dictates.
TEST(DecodeHtmlEntities, Cases) {
    const Case cases[] = {
        {"a&nbsp;b", "a b"},
        {"a&#160;b",
         "a\xA0"
         "b"},
        {"&eacute;", "\xE9"},
        {"&Eacute;", "\xC9"},
        {"&EACUTE;", "&EACUTE;"},
        {"&#149;", "\x95"},
        {"x&#8217;y", "x y"},
        {"&#65;&#66;", "AB"},
        {"&#065;", "A"},
        {"a&#0;b", "a b"},
        {"&#;rest", " rest"},
        {"&#x41;", "&#x41;"},
        {"&#65 x", "&#65 x"},
        {"&hellip;", "&hellip;"},
        {"&amp;#65;", "A"},
        {"&amp;amp;", "&amp;"},
        {"&amp;lt;", "<"},
        {"&amp;quot;", "&quot;"},
        {"&amp;nbsp;", " "},
        {"&amp;", "&"},
        {"&#;", "&#;"},
        {"ab", "ab"},
        {"Next &gt;", "Next >"},
        {"&quot;x&quot;", "\"x\""},
        {"&#8212;", "\x97"},
        {"&#9658;", "?"},
        {"&yuml;&iexcl;", "\xFF\xA1"},
        {"&#99999999999999999999;", " "},
        {"&#256;", " "},
        {"&#255;", "\xFF"},
        {"&&lt;", "&<"},
        {"no entities at all", "no entities at all"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decoded(c.in), c.out) << "input: " << c.in;
        // Each case must also match the row-by-row reference, not just the expected text.
        EXPECT_EQ(Decoded(c.in), DecodeRowByRow(c.in)) << "input: " << c.in;
    }
}

// The "<" and ">" around each row check that it decodes inside other text and does not disturb its
// neighbours.
TEST(DecodeHtmlEntities, EveryNamedRowDecodesToItsByte) {
    for (const HtmlEntityRow& row : HtmlEntityTable) {
        EXPECT_EQ(Decoded(std::string("<") + row.search + ">"),
                  std::string("<") + static_cast<char>(row.replacement) + ">")
            << row.search;
    }
}

// Rows 6 to 100 map in ascending order to bytes 0xA1 + row − 6: row 6 gives 0xA1 and row 100 gives
// 0xFF.
TEST(DecodeHtmlEntities, LatinOneRowsAscendFromIexclToYuml) {
    EXPECT_STREQ(HtmlEntityTable[6].search, "&iexcl;");
    EXPECT_STREQ(HtmlEntityTable[100].search, "&yuml;");
    for (int row = 6; row <= 100; ++row)
        EXPECT_EQ(HtmlEntityTable[row].replacement, 0xA1 + row - 6);
}

// Ten pieces in four slots make 10 000 inputs. ASSERT stops at the first one that disagrees.
TEST(DecodeHtmlEntities, AgreesWithRowByRowOnMixedText) {
    // Every ordering of a few pieces that interact across rows.
    const char* pieces[] = {"&amp;", "lt;", "&", "#", "65;", "quot;", "&#", "eacute;", "x", ";"};
    const int n = sizeof(pieces) / sizeof(pieces[0]);
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            for (int c = 0; c < n; ++c)
                for (int d = 0; d < n; ++d) {
                    std::string in = std::string(pieces[a]) + pieces[b] + pieces[c] + pieces[d];
                    ASSERT_EQ(Decoded(in), DecodeRowByRow(in)) << "input: " << in;
                }
}

// "&amp;lt;" gives "<" while "&amp;amp;" gives "&amp;". So the "&amp;" row runs before "&lt;", and
// its output is not rescanned by itself.
TEST(ReplaceXmlEntities, AppliesTheFiveRowsInOrder) {
    const Case cases[] = {{"&amp;lt;", "<"},
                          {"&amp;amp;", "&amp;"},
                          {"&apos;x&quot;", "'x\""},
                          {"a &gt; b", "a > b"},
                          {"plain", "plain"}};
    for (const Case& c : cases) {
        CString text(c.in);
        EXPECT_EQ(ReplaceXmlEntities(text), 1);
        EXPECT_EQ(text.str(), c.out) << "input: " << c.in;
    }
}

// Well-formed sequences become decimal references. For example C3 A9 gives 3·64 + 0x29 = 233. Lead
// bytes without their continuation bytes, and stray continuation bytes, are left as they are, so
// 8-bit text survives.
TEST(Utf8ToCharRefs, Cases) {
    const Case cases[] = {
        {"\xC3\xA9", "&#233;"},
        {"\xD1\x91", "&#1105;"},
        {"\xE2\x82\xAC", "&#8364;"},
        {"\xF0\x9F\x98\x80", "&#128512;"},
        {"plain ascii", "plain ascii"},
        {"\xC0\x80", "\x80"},
        {"stray \x80\xBF bytes", "stray \x80\xBF bytes"},
        // 8-bit Windows-1252 text: a lead byte without continuation bytes stays.
        {"\xE9tude", "\xE9tude"},
        {"caf\xE9", "caf\xE9"},
        {"\xC3", "\xC3"},
        {"\xE2\x82x", "\xE2\x82x"},
        {"a\xC3\xA9"
         "b\xE9"
         "c",
         "a&#233;b\xE9"
         "c"},
    };
    for (const Case& c : cases) EXPECT_EQ(CharRefs(c.in), c.out) << "input: " << c.in;
}

// Empty text returns 0. The 5000 two-byte sequences (10 000 bytes in, 30 000 out) are all
// converted, none left behind.
TEST(Utf8ToCharRefs, EmptyTextGivesZeroAndLongTextConvertsCompletely) {
    CString empty;
    EXPECT_EQ(Utf8ToCharRefs(empty), 0);
    EXPECT_TRUE(empty.IsEmpty());

    std::string in, expected;
    for (int i = 0; i < 5000; ++i) {
        in += "\xC3\xA9";
        expected += "&#233;";
    }
    CString text{std::string_view(in)};
    EXPECT_EQ(Utf8ToCharRefs(text), 1);
    EXPECT_EQ(text.str(), expected);
}

// FF taken as a four-byte lead gives 15·2^18 + 63·2^12 + 63·2^6 + 63 = 4194303. Its ten characters
// plus the NUL fit the buffer of 4 × length + 11 bytes.
TEST(Utf8ToCharRefs, BufferHoldsTheWorstCase) {
    const char in[] = "\xFF\xBF\xBF\xBF";
    char out[4 * 4 + 11];
    EXPECT_EQ(Utf8ToCharRefsBuffer(in, 4, out), 1);
    EXPECT_STREQ(out, "&#4194303;");
}

TEST(ReplaceNonAscii, HighBytesBecomeBlanks) {
    // Each byte from 0x80 up becomes one blank, and a null pointer gives an empty text.
    EXPECT_EQ(ReplaceNonAscii("Next\xA0>\xBB").str(), "Next > ");
    EXPECT_EQ(ReplaceNonAscii(nullptr).str(), "");
}

TEST(FoldToAscii, TableCases) {
    CString text("\xC6\xE6\x97\xA1\xBF\xD7\xDF\xFF\xA0x");
    FoldToAscii(text);
    // Each listed byte becomes one ASCII character, for example 0xC6 to "E" and 0xDF to "B". 0xA0
    // is not in the table and stays. The last row's source byte is 0x97.
    EXPECT_EQ(text.str(), "Ea|I?XBy\xA0x");
    EXPECT_EQ(AsciiFoldTable[kAsciiFoldRows - 1].from, 0x97);
}

}  // namespace
