// The keyword test, the next-button finder and the next-link finder.
#include "keyword_finders.h"

#include <random>

#include "engine_test_support.h"
#include "html_entities.h"
#include "site_rules.h"

namespace {

using pagelark::enginetest::EngineStateTest;
using pagelark::enginetest::ItemList;
using pagelark::enginetest::ItemSpec;
using pagelark::enginetest::ScriptedExtraKeyword;

// Tests the item-text normaliser, the next-keyword test, and the finders that pick a next button
// or a next link from a page's item list. SetSource from the EngineStateTest fixture sets the page
// address, which decides whether the normaliser converts UTF-8. ScriptedExtraKeyword holds the
// host's extra keyword and counts how often it is read. The normaliser is compared with
// NormalisedByEverySteps on fixed, random and shifted texts, and whenever NormalisingMayChange
// answers false the text must come out unchanged. Finder tests build lists with ItemList or
// CPageItemArray; a CPageItemArray's items are freed with DeleteNavItems.
class KeywordFinders : public EngineStateTest {};

// Under the fixture's default source the two-byte UTF-8 sequence becomes one byte, while a lone
// high byte stays as it is. Brackets become blanks that trimming then removes, and entities are
// decoded.
TEST_F(KeywordFinders, NormaliseItemText) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {" Next\r\n  Page ", "Next Page"}, {"[Next]", "Next"},       {"Next &gt;&gt;", "Next >>"},
        {"caf\xC3\xA9", "caf\xE9"},        {"\xE9tude", "\xE9tude"}, {"a    b", "a b"},
    };
    for (const auto& c : cases) {
        CString text(c.in);
        NormaliseItemText(text);
        EXPECT_EQ(text.str(), c.out) << c.in;
    }
}

// The normaliser's steps, one after the other, as the reference for its
// shortcut for texts that need none of them.
std::string NormalisedByEverySteps(const std::string& in, bool utf8) {
    // Building from a string_view keeps embedded NUL bytes, which several test texts contain.
    CString text(std::string_view{in});
    // The CR LF pair is replaced first, so it becomes one blank rather than two; a lone CR is not
    // replaced.
    text.Replace("\r\n", " ");
    text.Replace("\n", " ");
    // Each pass halves runs of blanks, so the four blanks in "a    b" become two, then one.
    text.Replace("  ", " ");
    text.Replace("  ", " ");
    text.Replace('[', ' ');
    text.Replace(']', ' ');
    // UTF-8 conversion runs only for sources that ask for it, after brackets are blanked and
    // before entities are decoded.
    if (utf8) Utf8ToCharRefs(text);
    DecodeHtmlEntities(text);
    // Trimming comes last, so blanks left at either end by brackets or line breaks are removed.
    text.Trim();
    return text.str();
}

TEST_F(KeywordFinders, NormaliserShortcutChangesNothing) {
    using namespace std::string_literals;
    const std::string texts[] = {
        "Next",         "Next page",    "a b c",
        " Next",        "Next ",        "Next\t",
        "\rNext",       "Next\r",       "Ne\rxt",
        "Ne\nxt",       "Ne  xt",       "Ne [xt]",
        "a &amp; b",    "a & b",        "caf\xC3\xA9",
        "caf\xC3",      "\xE9tude",     "\xA0Next\xA0",
        "x\x80\xBFy",   "Ne\0xt"s,      "\0"s,
        "|Next|",       ">>",           "",
        "   ",          "Next\x0B",     "\xF0\x9F\x98\x80",
        "a\xC0",        "\xC0",         "Next &gt",
        "\xE9\xA9x",    "\xE2\x82\xAC", "\xF0\x9F\x98",
        "\xC3\xA9\xE9", "x\xC0\x80",    "\xFF\x80\x80\x80",
    };
    // The example.org source converts UTF-8 and the SiteRule20 host does not, as the assertion
    // below confirms, so every text is checked both ways.
    for (bool utf8 : {true, false}) {
        SetSource(utf8 ? "http://example.org/a.html"
                       : "http://" + std::string(SiteRule20) + "/a.html");
        ASSERT_EQ(NormalisingConvertsUtf8(), utf8);
        for (const std::string& t : texts) {
            CString text(std::string_view{t});
            NormaliseItemText(text);
            EXPECT_EQ(text.str(), NormalisedByEverySteps(t, utf8)) << t << " utf8 " << utf8;
            // The pre-check may say yes for a text that ends up unchanged, but a no must mean the
            // text comes back byte for byte.
            if (!NormalisingMayChange(t)) {
                EXPECT_EQ(text.str(), t) << t << " utf8 " << utf8;
            }
        }
    }
}

// Random texts made of pieces the steps react to, so that one step's output meets another step's
// input.
TEST_F(KeywordFinders, NormaliserAgreesWithEveryStepOnGeneratedTexts) {
    // Short texts from the bytes the steps care about, so that the steps
    // meet each other's output: line breaks beside blanks, brackets inside
    // UTF-8 sequences, references split by blanks.
    const std::string alphabet[] = {
        " ",
        "  ",
        "\r",
        "\n",
        "\r\n",
        "[",
        "]",
        "&",
        "amp;",
        "&gt;",
        "&#",
        "233;",
        "\xC3",
        "\xA9",
        "\xE2\x82",
        "\xAC",
        "\xF0\x9F\x98\x80",
        "\xE9",
        "\xC0\x80",
        std::string(1, '\0'),
        "a",
        "Next",
        "\t",
        "|",
    };
    // The fixed seed gives the same 3000 texts per source on every run.
    std::mt19937 random(7);
    for (bool utf8 : {true, false}) {
        SetSource(utf8 ? "http://example.org/a.html"
                       : "http://" + std::string(SiteRule20) + "/a.html");
        for (int i = 0; i < 3000; ++i) {
            std::string t;
            // Between zero and seven pieces, so the empty text is among the cases.
            for (int n = static_cast<int>(random() % 8); n > 0; --n)
                t += alphabet[random() % (sizeof alphabet / sizeof alphabet[0])];
            CString text(std::string_view{t});
            NormaliseItemText(text);
            // PrintToString shows control bytes and high bytes escaped, so a failing text can be
            // read.
            ASSERT_EQ(text.str(), NormalisedByEverySteps(t, utf8)) << testing::PrintToString(t);
            if (!NormalisingMayChange(t)) {
                ASSERT_EQ(text.str(), t) << testing::PrintToString(t);
            }
        }
    }
}

// Each mark is inserted at every offset of a text that needs no work, and the pre-check must still
// notice it.
TEST_F(KeywordFinders, NormaliserFindsWorkAtEveryPlaceOfALongText) {
    // Long texts are looked over sixteen bytes at a time: each thing a step
    // rewrites, at every offset of a text of single blanks and letters, must
    // still be seen, in the first block, across two blocks and in the tail.
    using namespace std::string_literals;
    // All but the last mark are something a step rewrites; the blank followed by a tab is
    // something no step touches.
    const std::string marks[] = {"\n", "  ", "[", "]", "&amp;", "\xC3\xA9", "\0"s, "\xE2\x82\xAC", " \t"};
    // Fifty bytes of letters and single blanks. With offsets 0 to 50 the mark lands in the first
    // sixteen-byte block, across a block boundary, and in the tail.
    const std::string filler = "ab cd ef gh ij kl mn op qr st uv wx yz ab cd ef gh";
    for (bool utf8 : {true, false}) {
        SetSource(utf8 ? "http://example.org/a.html"
                       : "http://" + std::string(SiteRule20) + "/a.html");
        for (const std::string& mark : marks) {
            // <= also places the mark after the last byte.
            for (size_t at = 0; at <= filler.size(); ++at) {
                const std::string t = filler.substr(0, at) + mark + filler.substr(at);
                CString text(std::string_view{t});
                NormaliseItemText(text);
                ASSERT_EQ(text.str(), NormalisedByEverySteps(t, utf8)) << testing::PrintToString(t);
                if (!NormalisingMayChange(t)) {
                    ASSERT_EQ(text.str(), t) << testing::PrintToString(t);
                }
                // NUL and the marks starting at 0xC0 or above change the text only when the source
                // converts UTF-8.
                const bool needsUtf8 = mark == "\0"s || static_cast<unsigned char>(mark[0]) >= 0xC0;
                // The pre-check must flag every mark the steps rewrite, and the UTF-8 ones only
                // for the converting source.
                const bool rewrites = mark != " \t" && (utf8 || !needsUtf8);
                if (rewrites) {
                    EXPECT_TRUE(NormalisingMayChange(t)) << testing::PrintToString(t);
                }
            }
        }
        // The filler alone needs no work, so the pre-check must answer no.
        EXPECT_FALSE(NormalisingMayChange(filler));
    }
}

// With no extra keyword, "Show next 20" fails while "Go to next page" and "See the next one here"
// pass, and "Nextel" fails while "nextpage" passes. The cases pin down where the word may stand.
TEST_F(KeywordFinders, IsNextKeyword) {
    struct {
        const char* text;
        int keyword;
    } cases[] = {
        {"Next", 1},
        {"NEXT >>", 1},
        {"| Next", 1},
        {"[Next]", 1},
        {"Next 10", 1},
        {"next&gt;", 1},
        {"nextpage", 1},
        {"Nextel", 0},
        {"next twenty listings", 1},
        {"Show next 20", 0},
        {">", 1},
        {">>", 1},
        {"Previous", 0},
        {"Go to next page", 1},
        {"", 0},
        {"next", 1},
        {"next-", 1},
        {"See the next one here", 1},
    };
    CNextElementFinder finder;
    for (const auto& c : cases) EXPECT_EQ(finder.IsNextKeyword(c.text), c.keyword) << c.text;
}

// RefreshExtraKeyword reads the host's value once. Every keyword test until the next refresh uses
// that copy, so the read count stays at 1.
TEST_F(KeywordFinders, ExtraKeywordIsReadOncePerStep) {
    CNextElementFinder finder;
    ScriptedExtraKeyword::value = "show next";
    RefreshExtraKeyword();
    EXPECT_EQ(ScriptedExtraKeyword::reads, 1);
    EXPECT_EQ(finder.IsNextKeyword("Show next 20"), 1);
    EXPECT_EQ(finder.IsNextKeyword("Nextel"), 0);
    EXPECT_EQ(finder.IsNextKeyword("Show NEXT 20"), 1);  // the text is lower-cased
    EXPECT_EQ(ScriptedExtraKeyword::reads, 1);

    // A value the host writes between steps counts from the next step on.
    ScriptedExtraKeyword::value = "nextel";
    // The new value is not seen until a refresh.
    EXPECT_EQ(finder.IsNextKeyword("Nextel"), 0);
    RefreshExtraKeyword();
    EXPECT_EQ(finder.IsNextKeyword("Nextel"), 1);

    // Written in capitals it never matches.
    ScriptedExtraKeyword::value = "Nextel";
    RefreshExtraKeyword();
    EXPECT_EQ(finder.IsNextKeyword("Nextel"), 0);
}

// With no refresh, the first keyword test reads the value, and later tests reuse it.
TEST_F(KeywordFinders, ExtraKeywordIsReadOnFirstUseWithoutRefresh) {
    ScriptedExtraKeyword::value = "weiter";
    CNextElementFinder finder;
    EXPECT_EQ(finder.IsNextKeyword("Weiter"), 1);
    EXPECT_EQ(finder.IsNextKeyword("weiter"), 1);
    EXPECT_EQ(ScriptedExtraKeyword::reads, 1);
}

// The keyword button wins, and a null list gives -1.
TEST_F(KeywordFinders, NextButton) {
    ItemList buttons{{"Search", "", "", kItemButton}, {"Next", "", "", kItemButton}};
    CNextButtonFinder finder;
    EXPECT_EQ(finder.FindNextButton(buttons.get()), 1);
    EXPECT_EQ(finder.FindNextButton(nullptr), -1);

    // A disabled keyword button is passed over; a button whose markup passes
    // the test is the fallback, the last one winning.
    CPageItemArray list;
    // A keyword button marked disabled gives no result on its own.
    list.Add(new CPageItem("<input disabled type=submit value=next>", "next", "", kItemButton));
    EXPECT_EQ(finder.FindNextButton(&list), -1);
    list.Add(new CPageItem("<input type=image name=next_page src=n.gif>", "go", "", kItemButton));
    list.Add(new CPageItem("<input type=image name=next_page src=m.gif>", "go", "", kItemButton));
    // Both image buttons pass the markup test; the later one, at index 2, is returned.
    EXPECT_EQ(finder.FindNextButton(&list), 2);
    // The list owns raw pointers that it does not free itself.
    DeleteNavItems(list);
}

// The answer is the button after the disabled one. Once that button is removed, or the list is
// emptied, the answer is -1.
TEST_F(KeywordFinders, ButtonAfterCurrent) {
    CPageItemArray list;
    list.Add(new CPageItem("<input type=submit value=1>", "1", "", kItemButton));
    list.Add(new CPageItem("<input disabled type=submit value=2>", "2", "", kItemButton));
    list.Add(new CPageItem("<input type=submit value=3>", "3", "", kItemButton));
    CNextButtonFinder finder;
    EXPECT_EQ(finder.FindButtonAfterCurrent(&list), 2);
    delete list.GetAt(2);
    list.RemoveAt(2);
    EXPECT_EQ(finder.FindButtonAfterCurrent(&list), -1);
    DeleteNavItems(list);
    EXPECT_EQ(finder.FindButtonAfterCurrent(&list), -1);
}

// The Next after the 1-2-3 run beats the lone Next before it, even though ties go to the earlier
// link.
TEST_F(KeywordFinders, LinkAfterNumberRunWinsOverLoneNext) {
    ItemList links{{"Home"}, {"Next", "", "lone.html"}, {"1"}, {"2"},
                   {"3"},    {"Next", "", "p2.html"}};
    CNextLinkFinder finder;
    EXPECT_EQ(finder.FindBestLink(links.get()), 5);  // 80 + 20 against 80
}

TEST_F(KeywordFinders, SymbolAfterNumbersLosesToLoneNext) {
    // &gt; is the entity form of > as it appears in the page's link text.
    ItemList links{{"1"}, {"2"}, {"3"}, {"&gt;"}, {"About"}, {"Next"}};
    CNextLinkFinder finder;
    EXPECT_EQ(finder.FindBestLink(links.get()), 5);  // 50 + 20 against 80
}

// Two links of equal weight: the first one found is kept.
TEST_F(KeywordFinders, EqualWeightsGoToTheEarlierLink) {
    ItemList links{{"Home"}, {"Next", "", "a.html"}, {"About"}, {"Next", "", "b.html"}};
    CNextLinkFinder finder;
    EXPECT_EQ(finder.FindBestLink(links.get()), 1);
}

TEST_F(KeywordFinders, LetterRunThenNext) {
    ItemList links;
    for (char c = 'A'; c <= 'Z'; ++c) links.Add({std::string(1, c)});
    links.Add({"Next"});
    links.Add({"Contact"});
    links.Add({"Next", "", "other.html"});
    CNextLinkFinder finder;
    // Index 26 is the Next right after the 26 letter links A to Z.
    EXPECT_EQ(finder.FindBestLink(links.get()), 26);  // 90 against 80
    EXPECT_EQ(finder.FindBestLink(nullptr), -1);
}

TEST_F(KeywordFinders, ImageLinks) {
    CPageItemArray list;
    list.Add(new CPageItem("<a href=a.html>", "A", "", kItemTextLink));
    list.Add(new CPageItem("<a href=b.html>", "B", "", kItemTextLink));
    list.Add(new CPageItem("<a href=n.html>", "<img src=prev_next.gif>", "", kItemImageLink));
    list.Add(new CPageItem("<a href=x.html>", "<img src=arrow.gif alt=\"<\">", "", kItemImageLink));
    list.Add(new CPageItem("<a href=y.html>", "<img src=arrow.gif alt=\">\">", "", kItemImageLink));
    CNextLinkFinder finder;
    // Index 4 is the image whose alt text is ">", which wins over the image named prev_next and
    // over the "<" arrow.
    EXPECT_EQ(finder.FindBestLink(&list), 4);
    DeleteNavItems(list);

    // After a letter run, a similar address adds 20: 20 + 40 beats 40.
    list.Add(new CPageItem("<a href=other_page.html>", "<img src=next.gif>", "", kItemImageLink));
    list.Add(new CPageItem("<a href=a.html>", "A", "", kItemTextLink));
    list.Add(new CPageItem("<a href=b.html>", "B", "", kItemTextLink));
    list.Add(new CPageItem("<a href=c.html>", "<img src=next.gif>", "", kItemImageLink));
    CNextLinkFinder again;
    EXPECT_EQ(again.FindBestLink(&list), 3);
    DeleteNavItems(list);
}

// Page numbers are up to some small number of digits, optionally a range such as 11-20; letter
// texts are exactly one letter. The "1234" and "ab" cases mark the bounds.
TEST_F(KeywordFinders, PageNumberAndLetterTexts) {
    CNextLinkFinder finder;
    struct {
        const char* text;
        int number;
        int letter;
    } cases[] = {{"12", 1, 0}, {"1234", 0, 0}, {"11-20", 1, 0}, {"-5", 0, 0},
                 {"a", 0, 1},  {"ab", 0, 0},   {"1-2a", 0, 0},  {">", 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(finder.IsPageNumberText(c.text), c.number) << c.text;
        EXPECT_EQ(finder.IsSingleLetterText(c.text), c.letter) << c.text;
    }
    CUIntArray values;
    values.Add(4);
    values.Add(7);
    values.Add(7);
    // With three values searched, the first 7 is at index 1; with only the first value searched,
    // there is none.
    EXPECT_EQ(FindValueIndex(values, 3, 7), 1);
    EXPECT_EQ(FindValueIndex(values, 1, 7), -1);

    CPageItem a("<a href=abcdefghij>", "", "", kItemTextLink);
    CPageItem b("<a href=abcde>", "", "", kItemTextLink);
    CPageItem js("<a href=\"javascript:go(1)\">", "", "", kItemTextLink);
    CPageItem js2("<a href=\"javascript:go(22222)\">", "", "", kItemTextLink);
    // Hrefs of ten and five characters give 50. Two javascript: hrefs give 0 whatever their
    // lengths.
    EXPECT_EQ(finder.HrefLengthDifference(&a, &b), 50);
    EXPECT_EQ(finder.HrefLengthDifference(&js, &js2), 0);
}

}  // namespace
