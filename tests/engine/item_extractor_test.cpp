// The item extractor on markup cases, and the listing fixtures, each showing
// one road to the next page.
#include "item_extractor.h"

#include <fstream>
#include <sstream>

#include "alpha_identifier.h"
#include "engine_test_support.h"
#include "keyword_finders.h"
#include "num_identifiers.h"
#include "seq_identifier_factory.h"

namespace {

using pagelark::enginetest::EngineStateTest;

// "kind|markup|text|preceding" per item, links first, then buttons.
std::vector<std::string> Extract(const char* page, int* result = nullptr) {
    // Flattens one extraction into "kind|markup|text|preceding" strings, links first and then
    // buttons, so that a case can be compared as a single string.
    CPageItemArray links, buttons;
    CNavItemExtractor extractor;
    // The extractor's return value is handed back only when the caller asks for it.
    int r = extractor.PopulateNavItems(page, links, buttons);
    if (result) *result = r;
    std::vector<std::string> out;
    for (CPageItemArray* list : {&links, &buttons}) {
        for (CPageItem* item : *list) {
            out.push_back(std::to_string(item->GetKind()) + "|" + item->GetMarkup().str() + "|" +
                          item->GetText().str() + "|" + item->GetPrecedingText().str());
        }
    }
    // The strings were already copied out, so the items can be freed before returning.
    DeleteNavItems(links);
    DeleteNavItems(buttons);
    return out;
}

// Each item is wrapped in brackets: items "a" and "b" give "[a][b]", and no items gives "", which
// is what the cases without items expect.
std::string Joined(const std::vector<std::string>& items) {
    std::string s;
    for (const std::string& i : items) s += "[" + i + "]";
    return s;
}

// The fixture resets the engine's process-wide state around each test, because extraction writes
// into the identifier factory.
class ItemExtractor : public EngineStateTest {};

TEST_F(ItemExtractor, MarkupCases) {
    struct {
        const char* markup;
        // Kind 0 is a link with text. Kind 1 is a link whose text is empty or only an image. Kind
        // 2 is a button. Input markup and text come back lowercased, with line breaks turned into
        // blanks, while anchor and button markup stay as written.
        const char* items;
    } cases[] = {
        // The text as the document has it: references read as the
        // characters they name.
        {"<a href=p2.htm>Next &gt;</a>", "[0|<a href=p2.htm>|Next >|]"},
        {"<a href=p2.htm>Next &rsaquo;</a>", "[0|<a href=p2.htm>|Next \x9b|]"},
        // An "&" the page shows is held so that its readers' one decoding
        // gives it back.
        {"<a href=x>Fish &amp;amp; chips</a>", "[0|<a href=x>|Fish &#38;amp; chips|]"},
        // No item for what the document shows as text or not at all; the
        // page text before an item is read from the page's bytes, as ever.
        {"<!-- <div> <a href=old>Next &gt;</a> </div> --><a href=y>Y</a>", "[0|<a href=y>|Y|-->]"},
        {"<body><noscript><p><a href=n>N</a></p></noscript><a href=y>Y</a>", "[0|<a href=y>|Y|N]"},
        {"<A HREF=x><IMG SRC=n.gif></A>", "[1|<A HREF=x>|<IMG SRC=n.gif>|]"},
        {"<a href=x><img src=n.gif alt=next></a>", "[1|<a href=x>|<img src=n.gif alt=next>|]"},
        {"<a href=x></a>", "[1|<a href=x>||]"},
        {"<a href=x><b>Next</b> page</a>", "[0|<a href=x>|Next page|]"},
        {"<input type=submit value=Next>", "[2|<input type=submit value=next>|next|]"},
        {"<input type=text name=q>", ""},
        {"<input type=image name=go src=n.gif>", "[2|<input type=image name=go src=n.gif>|go|]"},
        {"<input type='submit' value='Go on'>", "[2|<input type='submit' value='go on'>|go on|]"},
        {"<INPUT TYPE=\"BUTTON\"\r\nVALUE=More>", "[2|<input type=\"button\" value=more>|more|]"},
        {"<button><span>Next</span></button>", "[2|<button>|Next|]"},
        {"<button><img src=n.gif></button>", "[2|<button>|<img src=n.gif>|]"},
        {"<script>var s='<a href=x>In script</a>';</script>Before<a href=y>Y</a>",
         "[0|<a href=y>|Y|Before]"},
        {"<style>.a{}</style><a href=y>Y</a>", "[0|<a href=y>|Y|a{}]"},
        {"Results 1 - 20 |<a href=y>Y</a>", "[0|<a href=y>|Y|Results 1 - 20]"},
        {"<ABBR title=x>A</ABBR><a href=y>Y</a>", "[0|<a href=y>|Y|A]"},
        {"<a href=1>One</a> &middot; [ <a href=2>Two</a>",
         "[0|<a href=1>|One|][0|<a href=2>|Two|]"},
        {"x<a href=1>One</a> ... y &nbsp; <a href=2>Two</a>",
         "[0|<a href=1>|One|x][0|<a href=2>|Two|y]"},
        {"<a href=\"a>b\">Q</a>", "[0|<a href=\"a>b\">|Q|]"},
        {"a < b <a href=1>One</a>", "[0|<a href=1>|One|a < b]"},
        // A new "<a>" ends the anchor before it, as the parser ends it.
        {"<a href=1>One <a>two</a> three</a>", "[0|<a href=1>|One|][0|<a>|two|]"},
        {"</a><a href=1>One</a>", "[0|<a href=1>|One|]"},
        // A tag's name ends at a blank, "/" or ">": "<a?" (an "a" and the
        // view of a character the page could not give) and "<a-b>" are
        // other elements, as the browser has them.
        {"<a? href=x>Stop</a><a href=y>Y</a>", "[0|<a href=y>|Y|Stop]"},
        {"<a-b href=x>Stop</a-b><a\thref=y>Y</a>", "[0|<a\thref=y>|Y|Stop]"},
        {"<A\nHREF=y>Y</A\n>", "[0|<A\nHREF=y>|Y|]"},
        // An anchor never closed is a link all the same.
        {"<a href=x>unclosed", "[0|<a href=x>|unclosed|]"},
        {"<a href=x", ""},
        {"", ""},
    };
    // The markup is printed on failure, because a loop over cases would otherwise leave the
    // failing case unnamed.
    for (const auto& c : cases)
        EXPECT_EQ(Joined(Extract(c.markup)), c.items) << "markup: " << c.markup;
}

// Script end tags match in any letter case; an unclosed script hides everything after it; a stray
// end tag is skipped.
TEST_F(ItemExtractor, ScriptClosedInMixedCaseOrNeverClosed) {
    EXPECT_EQ(Joined(Extract("<SCRIPT>x='<a href=s>S</a>'</Script><a href=y>Y</a>")),
              "[0|<a href=y>|Y|]");
    EXPECT_EQ(Joined(Extract("<a href=1>One</a><script>var a='<a href=s>S</a>';")),
              "[0|<a href=1>|One|]");
    EXPECT_EQ(Joined(Extract("</script><a href=1>One</a>")), "[0|<a href=1>|One|]");
}

// The result is 0 for a page without items and for a null page, and 1 when items are found.
TEST_F(ItemExtractor, ResultAndTemplateOnlyPages) {
    int result = -1;
    EXPECT_TRUE(Extract("<p>No links here</p>", &result).empty());
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Extract(nullptr, &result).empty());
    EXPECT_EQ(result, 0);
    // The template-only marker after a link removes every item, yet the result stays 1.
    EXPECT_TRUE(Extract("<a href=1>One</a><!-- pagelark-template-only -->", &result).empty());
    EXPECT_EQ(result, 1);
    Extract("<a href=1>One</a>", &result);
    EXPECT_EQ(result, 1);
}

// Item texts are handed to the identifier factory during extraction: "1" and "2" mark numbers as
// seen and "B" marks letters, while nothing marks a range.
TEST_F(ItemExtractor, ItemTextsReachTheFactory) {
    Extract("<a href=1>1</a><a href=2>2</a><a href=b>B</a>");
    EXPECT_EQ(GetIdentifierFactory()->IsNumberSeen(), 1);
    EXPECT_EQ(GetIdentifierFactory()->IsLetterSeen(), 1);
    EXPECT_EQ(GetIdentifierFactory()->IsRangeSeen(), 0);
}

// IsCrntTkn matches a tag name after "<" or "</" in any letter case, only when the name is not
// followed by more name characters; "<ABBR" and "<A1" do not match "A".
TEST_F(ItemExtractor, ScannerPrimitives) {
    CNavItemExtractor extractor;
    EXPECT_EQ(extractor.IsCrntTkn("<a href", "A"), 1);
    EXPECT_EQ(extractor.IsCrntTkn("<A>", "A"), 1);
    EXPECT_EQ(extractor.IsCrntTkn("</a>", "A"), 1);
    EXPECT_EQ(extractor.IsCrntTkn("<Input", "INPUT"), 1);
    EXPECT_EQ(extractor.IsCrntTkn("<ABBR", "A"), 0);
    EXPECT_EQ(extractor.IsCrntTkn("<A1", "A"), 0);
    EXPECT_EQ(extractor.IsCrntTkn("< a", "A"), 0);
    EXPECT_EQ(extractor.IsCrntTkn("<", "A"), 0);

    const char* page = "<Td class=x>rest";
    // On a match, IsTgThRqrdOne moves the cursor past "<" and the name: three characters for
    // "<Td".
    extractor.SetCursor(page);
    EXPECT_EQ(extractor.IsTgThRqrdOne("TD"), 1);
    EXPECT_EQ(extractor.GetCursor(), page + 3);
    EXPECT_EQ(extractor.IsTgThRqrdOne("TR"), 0);

    CString tag("<INPUT Type=Submit>");
    // IsClickableInput lowercases the tag in place, and accepts submit but not hidden.
    EXPECT_EQ(extractor.IsClickableInput(tag), 1);
    EXPECT_EQ(tag.str(), "<input type=submit>");
    CString hidden("<input type=hidden value=2>");
    EXPECT_EQ(extractor.IsClickableInput(hidden), 0);
}

// ---- listing fixtures -----------------------------------------------------

std::string ReadFixture(const std::string& name) {
    // The file is read in binary mode, so its bytes, line ends included, reach the extractor
    // unchanged.
    std::ifstream in(std::string(PAGELARK_FIXTURES) + "/engine/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One page step's items with the page's source address made current.
struct Page {
    // text is declared first, so it is filled before the body runs; the source address is set from
    // the page's header before extraction.
    explicit Page(const std::string& name) : text(ReadFixture(name)) {
        SetSourceUrl(text.c_str());
        result = extractor.PopulateNavItems(text.c_str(), links, buttons);
    }
    ~Page() {
        DeleteNavItems(links);
        DeleteNavItems(buttons);
    }
    std::string LinkHref(int i) const {
        return i >= 0 && i < links.GetSize() ? ExtractHref(links.GetAt(i)->GetMarkup()).str()
                                             : "<none>";
    }
    // The sequence passes as the navigator makes them.
    std::string SequenceHref() {
        // The factory is asked for up to three identifiers, and names records each one tried. A
        // single name therefore means the first identifier found the next element, and no names
        // means GetSequence returned null at once.
        CSeqIdentifierFactory* factory = GetIdentifierFactory();
        std::string href = "<none>";
        for (int pass = 0; pass < 3; ++pass) {
            CNextSeqElementIdentifier* id = factory->GetSequence();
            if (!id) break;
            names.push_back(id->GetIdentifierName().str());
            int index = id->GetNextElementIndex(&links);
            if (index == -1) {
                factory->OnSequenceFail();
                continue;
            }
            factory->OnSequenceSuccess();
            href = LinkHref(index);
            break;
        }
        // SafeDelete runs after every way out of the loop.
        factory->SafeDelete();
        return href;
    }

    std::string text;
    CNavItemExtractor extractor;
    CPageItemArray links, buttons;
    int result = 0;
    std::vector<std::string> names;
};

TEST_F(ItemExtractor, FixtureNumberedPagerWithPlainCurrentPage) {
    Page page("numbered_pager.html");
    ASSERT_EQ(page.result, 1);
    EXPECT_EQ(GetSourceUrl().str(), "http://listings.example.org/search/results_3.html");
    EXPECT_EQ(page.SequenceHref(), "/search/results_4.html");
    EXPECT_EQ(page.names, std::vector<std::string>{"CNextNumIdentifier"});
    // A sequence found on the page leaves no pick to the user.
    EXPECT_EQ(GetNavigationContext()->IsUserPickAllowed(), 0);
    // The keyword link agrees, weighed up by the number run before it.
    CNextLinkFinder finder;
    // The keyword finder reaches the same href as the number sequence.
    EXPECT_EQ(page.LinkHref(finder.FindBestLink(&page.links)), "/search/results_4.html");
    // The script's anchor is no item.
    for (CPageItem* item : page.links) EXPECT_EQ(item->GetMarkup().Find("fake"), -1);
}

TEST_F(ItemExtractor, FixtureRangePager) {
    Page page("range_pager.html");
    ASSERT_EQ(page.result, 1);
    EXPECT_EQ(page.SequenceHref(), "/list?from=11");
    EXPECT_EQ(page.names, std::vector<std::string>{"CNextNumSetIdentifier"});
}

TEST_F(ItemExtractor, FixtureLetterBar) {
    Page page("letter_bar.html");
    ASSERT_EQ(page.result, 1);
    CNextLinkFinder finder;
    // -1 means no keyword link; the sequence of letters gives the next page.
    EXPECT_EQ(finder.FindBestLink(&page.links), -1);  // no keyword link to page within the letter
    EXPECT_EQ(page.SequenceHref(), "/directory/names_d.html");
    EXPECT_EQ(page.names, std::vector<std::string>{"CNextAlphaIdentifier"});
    // After the letter pass, the navigation context holds "D", the letter whose page names_d is.
    EXPECT_EQ(GetNavigationContext()->GetSeqElementText().str(), "D");
}

TEST_F(ItemExtractor, FixtureNextKeywordLink) {
    Page page("next_keyword.html");
    ASSERT_EQ(page.result, 1);
    CNextLinkFinder finder;
    EXPECT_EQ(page.LinkHref(finder.FindBestLink(&page.links)), "/archive/index2.html");
    // Neither names nor an href: the factory offered no sequence for this page.
    EXPECT_EQ(page.SequenceHref(), "<none>");
    EXPECT_TRUE(page.names.empty());
}

TEST_F(ItemExtractor, FixtureNextButton) {
    Page page("next_button.html");
    ASSERT_EQ(page.result, 1);
    CNextLinkFinder links;
    EXPECT_EQ(links.FindBestLink(&page.links), -1);
    ASSERT_EQ(page.buttons.GetSize(), 3);
    CNextButtonFinder finder;
    int i = finder.FindNextButton(&page.buttons);
    // Of the three buttons, index 2 is the one named "next".
    ASSERT_EQ(i, 2);
    EXPECT_EQ(page.buttons.GetAt(i)->GetMarkup().str(), "<button type=\"submit\" name=\"next\">");
    EXPECT_EQ(page.buttons.GetAt(i)->GetText().str(), "next");
}

TEST_F(ItemExtractor, FixturePageWithoutNext) {
    Page page("no_next.html");
    ASSERT_EQ(page.result, 1);
    CNextLinkFinder links;
    EXPECT_EQ(links.FindBestLink(&page.links), -1);
    CNextButtonFinder buttons;
    EXPECT_EQ(buttons.FindNextButton(&page.buttons), -1);
    EXPECT_EQ(page.SequenceHref(), "<none>");
}

// Each of the 2000 rows adds one link and one Compare button; the pager adds links 1, 2, 4, 5 and
// Next, which gives 2005 links. The bold "3" is no link, and Next, the last link, is at index
// 2004.
TEST_F(ItemExtractor, ManyRowsThenAPager) {
    // The page begins with a SourceURL line and no Version line, and SetSourceUrl still takes the
    // address from it.
    std::string page = "SourceURL:http://h.org/search/results_3.html\r\n<table>";
    for (int row = 1; row <= 2000; ++row) {
        std::string n = std::to_string(row);
        page += "<tr><td>" + n + ".</td><td><a href=\"/item/" + n + ".html\">Lamp no. " + n +
                "</a></td><td><input type=button value=Compare></td></tr>";
    }
    page +=
        "</table>Pages: <a href=\"/search/results_1.html\">1</a> | <a "
        "href=\"/search/results_2.html\">2"
        "</a> | <b>3</b> | <a href=\"/search/results_4.html\">4</a> | <a "
        "href=\"/search/results_5.html\">"
        "5</a> | <a href=\"/search/results_4.html\">Next &gt;</a>";
    SetSourceUrl(page.c_str());
    CPageItemArray links, buttons;
    CNavItemExtractor extractor;
    ASSERT_EQ(extractor.PopulateNavItems(page.c_str(), links, buttons), 1);
    EXPECT_EQ(links.GetSize(), 2005);
    EXPECT_EQ(buttons.GetSize(), 2000);
    CNextLinkFinder finder;
    EXPECT_EQ(finder.FindBestLink(&links), 2004);
    CNextNumIdentifier id;
    EXPECT_EQ(ExtractHref(links.GetAt(id.GetNextElementIndex(&links))->GetMarkup()).str(),
              "/search/results_4.html");
    DeleteNavItems(links);
    DeleteNavItems(buttons);
}

TEST_F(ItemExtractor, BrokenMarkupEndsTheScan) {
    const char* pages[] = {
        "<a href=\"open quote>Next</a> and the rest of the page",
        "<a href=1><<<<</a><",
        "<input type=\"submit",
        "<button>never closed",
        "<script",
        "<a href=1><b><i><u>deep</a></u></i></b>",
        "\xC3<a href=\xE9>\xE9tude</a>",
    };
    for (const char* page : pages) {
        CPageItemArray links, buttons;
        CNavItemExtractor extractor;
        extractor.PopulateNavItems(page, links, buttons);
        // Each broken page must leave the cursor on its terminating zero: the scan ends at the end
        // of the page.
        EXPECT_EQ(*extractor.GetCursor(), '\0') << page;
        DeleteNavItems(links);
        DeleteNavItems(buttons);
    }
}

}  // namespace
