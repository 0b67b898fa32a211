// The next-link finder's choice: the first candidate with the greatest
// weight, on tables of candidate sets with ties and on pages where every row
// is a candidate; the normalised text a page item keeps; the keyword test
// of a text the caller keeps.
#include <random>
#include <sstream>
#include <string>

#include "engine_test_support.h"
#include "item_extractor.h"
#include "keyword_finders.h"
#include "site_rules.h"

namespace {

using pagelark::enginetest::EngineStateTest;

class NextLinkChoice : public EngineStateTest {};

// A list from words: "N" a "Next" link (80), "G" a "&gt;" link (50), a
// digit a page-number link, a capital a letter link, "I" an image link whose
// tag holds "next" (40), "P" one that also holds "prev" (none), "x" another
// text link (none). Links of one list have addresses of the same length.
void FillList(const std::string& words, CPageItemArray& list) {
    std::istringstream in(words);
    std::string w;
    for (int i = 0; in >> w; ++i) {
        const std::string href = "<a href=\"p" + std::to_string(1000 + i) + ".html\">";
        const char kind = (w == "I" || w == "P") ? kItemImageLink : kItemTextLink;
        std::string text = w == "N"   ? "Next"
                           : w == "G" ? "&gt;"
                           : w == "I" ? "<img src=next.gif>"
                           : w == "P" ? "<img src=prev_next.gif>"
                           : w == "x" ? "About"
                                      : w;
        list.Add(new CPageItem(CString(std::string_view(href)), CString(std::string_view(text)), "",
                               kind));
    }
}

// The winner of the finder's own weight sort (a selection sort, descending, that
// keeps the earlier of equal weights first) on the finder's candidates.
int SortedFirst(CNextLinkFinder& finder) {
    CUIntArray weights;
    CUIntArray candidates;
    weights.Copy(finder.GetWeights());
    candidates.Copy(finder.GetCandidates());
    const int count = static_cast<int>(candidates.GetSize());
    if (count == 0) return -1;
    finder.SortByWeight(weights, candidates, count);
    return static_cast<int>(candidates.GetAt(0));
}

TEST_F(NextLinkChoice, FirstGreatestWeightWins) {
    struct {
        const char* words;
        int chosen;
    } cases[] = {
        {"", -1},
        {"x x P", -1},
        {"N", 0},
        {"x N x N", 1},          // equal weights: the earlier
        {"N 1 2 N", 3},          // 80 + 20 beats 80
        {"1 2 N x N", 2},        //
        {"G x N", 2},            // 80 beats 50
        {"1 G N", 2},            // 50 + 20 loses to 80
        {"G G G", 0},            // all equal
        {"I I I", 0},            //
        {"I N I", 1},            //
        {"A B I x I", 2},        // 40 + 20 after letters beats 40
        {"A B N 1 2 N", 5},      // 80 + 20 beats 80 + 10
        {"1 2 N A B N", 2},      //
        {"1 N 2 N", 1},          // two of 100: the earlier
        {"I G I N I N I", 3},    // the maximum in the middle, tied later
        {"G I G I G I G I", 0},  // alternating 50 and 40
        {"P N P", 1},
    };
    for (const auto& c : cases) {
        CPageItemArray list;
        FillList(c.words, list);
        CNextLinkFinder finder;
        EXPECT_EQ(finder.FindBestLink(&list), c.chosen) << c.words;
        EXPECT_EQ(SortedFirst(finder), c.chosen) << c.words;
        DeleteNavItems(list);
    }
}

TEST_F(NextLinkChoice, SameChoiceAsTheWeightSortOnGeneratedSets) {
    // Few distinct weights, so ties at the top are common.
    const char* const words[] = {"N", "G", "I", "P", "x", "1", "2", "A", "B"};
    std::mt19937 random(17);
    for (int set = 0; set < 300; ++set) {
        std::string list_words;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) list_words += std::string(words[random() % 9]) + " ";
        CPageItemArray list;
        FillList(list_words, list);
        CNextLinkFinder finder;
        const int chosen = finder.FindBestLink(&list);
        EXPECT_EQ(chosen, SortedFirst(finder)) << list_words;
        DeleteNavItems(list);
    }
}

// Every row an image link whose markup holds "next"; optionally a "Next"
// text link in the middle row and one at the end.
std::string ImageRowsPage(int rows, bool nextInMiddle, bool nextAtEnd) {
    std::string page = "<html><body><table>";
    for (int row = 0; row < rows; ++row) {
        const std::string n = std::to_string(row);
        page += "<tr><td><a href=\"item" + n + ".html\"><img src=\"next-arrow-" + n +
                ".gif\" alt=\"next item\"></a> Item " + n + "</td></tr>\n";
        if (nextInMiddle && row == rows / 2) page += "<a href=\"middle.html\">Next</a>\n";
    }
    if (nextAtEnd) page += "<p><a href=\"end.html\">Next</a></p>";
    return page + "</body></html>";
}

TEST_F(NextLinkChoice, PagesWhereEveryRowIsACandidate) {
    for (int rows : {1000, 8000}) {
        struct {
            bool middle;
            bool end;
            int chosen;
        } shapes[] = {
            {false, true, rows},         // the text link (80) after all images (40)
            {false, false, 0},           // all images tie: the first
            {true, true, rows / 2 + 1},  // two text links tie: the earlier
        };
        for (const auto& s : shapes) {
            const std::string page = ImageRowsPage(rows, s.middle, s.end);
            CPageItemArray links, buttons;
            CNavItemExtractor extractor;
            ASSERT_EQ(extractor.PopulateNavItems(page.c_str(), links, buttons), 1);
            CNextLinkFinder finder;
            EXPECT_EQ(finder.FindBestLink(&links), s.chosen)
                << rows << " rows, middle " << s.middle << ", end " << s.end;
            EXPECT_EQ(finder.GetCandidates().GetSize(), links.GetSize());
            DeleteNavItems(links);
            DeleteNavItems(buttons);
        }
    }
}

// The normalised text a page item keeps is what the normaliser makes of its
// text, also when the page's rule for UTF-8 changes between two uses.
TEST_F(NextLinkChoice, ItemsKeepTheirNormalisedText) {
    const char* const texts[] = {
        "Next",
        "next &gt;&gt;",
        " Next\r\n  Page ",
        "[Next]",
        "Caf\xC3\xA9 NEXT",
        "\xE9tude",
        "a    b",
        "",
        "NEXT",
        "&AMP;gt; Next",
        "Next\tPage ",
        "&Eacute;t&eacute;",
    };
    const std::string plain = "http://example.org/list.html";
    const std::string rule20 = "http://" + std::string(SiteRule20) + "/list.html";
    for (const std::string& url : {plain, rule20}) {
        SetSource(url);
        for (const char* t : texts) {
            CPageItem item("<a href=x.html>", t, "", kItemTextLink);
            for (int use = 0; use < 2; ++use) {
                CString normalised(t);
                NormaliseItemText(normalised);
                EXPECT_EQ(item.GetNormalisedText().str(), normalised.str()) << t << " " << url;
                // The other rule on the second use: the kept texts follow it.
                SetSource(url == plain ? rule20 : plain);
            }
            SetSource(url);
        }
    }
}

TEST_F(NextLinkChoice, KeywordTestOfAKeptTextIsTheKeywordTest) {
    const char* const texts[] = {
        "Next",
        "NEXT >>",
        "| Next",
        "[Next]",
        "Next 10",
        "next&gt;",
        "Nextel",
        "nextpage",
        "Show next 20",
        "next twenty listings",
        ">",
        "&gt;&gt;",
        " Next ",
        "&amp;gt;",
        "Next\r\nPage",
        "Caf\xC3\xA9 next page",
        "",
        "next-",
        "NEXTEL",
        "See NEXT",
        "next  listings",
    };
    for (const char* extra : {"", "nextel", "Nextel", "show next"}) {
        pagelark::enginetest::ScriptedExtraKeyword::value = extra;
        RefreshExtraKeyword();
        CNextElementFinder finder;
        for (const char* t : texts) {
            const CString text(t);
            EXPECT_EQ(finder.IsNextKeywordOf(text), finder.IsNextKeyword(text))
                << t << " / " << extra;
            CString normalised(t);
            NormaliseItemText(normalised);
            CString again(normalised);
            NormaliseItemText(again);
            EXPECT_EQ(finder.IsNormalisedNextKeyword(again.view()),
                      finder.IsNextKeyword(normalised))
                << t << " / " << extra;
        }
    }
}

}  // namespace
