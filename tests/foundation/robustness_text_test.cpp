// The text functions on page texts the engine did not write: 50 MB pages,
// binary bytes, and texts cut inside an entity, a character reference or a
// UTF-8 sequence. Each call ends with its documented result and leaves a
// text it can still work on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_functions.h"

namespace {

constexpr size_t kPageBytes = 50u << 20;

std::string Repeat(const std::string& piece, size_t bytes) {
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes) text += piece;
    return text;
}

std::string AllBytes(int rounds) {
    std::string text;
    for (int r = 0; r < rounds; ++r)
        for (int b = 1; b < 256; ++b) text += static_cast<char>(b);
    return text;
}

TEST(RobustnessText, FiftyMegabytePageDecodes) {
    CString page(
        std::string_view(Repeat("<td>&amp;&lt;x&gt; &#65;&#0; &eacute;</td>\r\n", kPageBytes)));
    const int before = page.GetLength();
    EXPECT_EQ(DecodeHtmlEntities(page), 1);
    EXPECT_LT(page.GetLength(), before);
    EXPECT_EQ(page.Left(15), CString("<td>&<x> A  \xE9</"));
}

// A quarter of the page size: every sequence grows into a reference, and
// the whole-page case is the decoding above.
TEST(RobustnessText, LargeUtf8PageBecomesReferences) {
    CString page(std::string_view(Repeat("caf\xC3\xA9 ", kPageBytes / 4)));
    EXPECT_EQ(Utf8ToCharRefs(page), 1);
    EXPECT_EQ(page.Left(20), CString("caf&#233; caf&#233; "));
    EXPECT_EQ(page.Find("\xC3"), -1);
}

TEST(RobustnessText, FiftyMegabytePageThroughTheSearches) {
    CString page(std::string_view(Repeat("Results 1 - 20 of 300 ", kPageBytes)));
    page += "<title>Last</title>";
    CString title;
    EXPECT_EQ(GetTitle(page, title), 1);
    EXPECT_EQ(title, CString("last"));
    EXPECT_EQ(TextBetween(page, "<title>", "</title>"), CString("Last"));
    EXPECT_EQ(IsNumberText(page), 0);
    EXPECT_GT(CountDigits(page), 0);
}

// Texts that end in the middle of something.
TEST(RobustnessText, TruncatedTextsStayAsTheyAre) {
    struct Case {
        const char* text;
        const char* decoded;
    };
    const std::vector<Case> cases = {
        {"Next &am", "Next &am"}, {"Next &#", "Next &#"},
        {"Next &#6", "Next &#6"}, {"Next &#65", "Next &#65"},
        {"&#65;&#", "A&#"},       {"&", "&"},
        {"&#;", "&#;"},           {"&#99999999999999999999;", " "},
        {"&#x4", "&#x4"},         {"&lt", "&lt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CString text(c.text);
        EXPECT_EQ(DecodeHtmlEntities(text), 1);
        EXPECT_EQ(text, CString(c.decoded));
    }
    // A UTF-8 sequence cut by the end of the text is kept as its bytes.
    for (const char* cut : {"caf\xC3", "\xE2\x82", "\xF0\x9F\x98"}) {
        CString text(cut);
        EXPECT_EQ(Utf8ToCharRefs(text), 1) << cut;
        EXPECT_LE(text.GetLength(), 4 * static_cast<int>(strlen(cut)) + 11) << cut;
    }
}

TEST(RobustnessText, BinaryBytesPassEveryFunction) {
    const std::string bytes = AllBytes(64);
    CString text(bytes.c_str());
    CString decoded = text;
    EXPECT_EQ(DecodeHtmlEntities(decoded), 1);
    CString refs = text;
    EXPECT_EQ(Utf8ToCharRefs(refs), 1);
    std::vector<char> out(4 * bytes.size() + 11);
    EXPECT_EQ(Utf8ToCharRefsBuffer(bytes.c_str(), static_cast<int>(bytes.size()), out.data()), 1);
    CString xml = text;
    EXPECT_EQ(ReplaceXmlEntities(xml), 1);
    EXPECT_EQ(ReplaceNonAscii(text).GetLength(), text.GetLength());
    int number = -1;
    EXPECT_EQ(GetLeadingNumber(text, number), 0);
    EXPECT_EQ(number, -1);
    char letter = 'x';
    EXPECT_EQ(GetSingleLetter(text, letter), 0);
    EXPECT_EQ(IsNumberRangeText(text), 0);
    CString href = text;
    EXPECT_GE(StripToHref(href), 0);
    EXPECT_EQ(CountDigits(text), 10 * 64);
    EXPECT_EQ(CountLetters(text), 52 * 64);
    // Embedded NUL bytes: the in-place conversion stops at the first one.
    CString withNul(std::string_view("ab\0\xC3\xA9", 5));
    EXPECT_EQ(Utf8ToCharRefs(withNul), 1);
    EXPECT_EQ(withNul, CString("ab"));
}

}  // namespace
