// Pages nested far deeper than any real page, through the browser stand-in:
// the parser meets a copy with the excess nesting blanked out, so a page a
// hundred thousand deep loads in time; its markup slices stay the page's own
// bytes and what follows the deep part is still there. Ordinary (also
// sloppy) pages are parsed as they stand, and the scan never counts a stack
// shallower than the one the parser builds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ie/nesting_guard.h"
#include "ie/page.h"
#include "ie_test_util.h"

namespace {

using namespace ie_test;
using pagelark::ie::BoundNesting;
using pagelark::ie::Page;
using pagelark::ie::ScanNestingDepth;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::TempDir;
using pagelark::testkit::WriteFileBytes;

std::string Repeat(const std::string& piece, size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// Distinct tags: the parser keeps every one of them for reopening.
std::string Numbered(const std::string& before, const std::string& after, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += before + std::to_string(i) + after;
    return text;
}

// The deepest element of the parsed document (the root counts 1).
int TreeDepth(const Page& page) {
    std::vector<int> depth(page.ElementCount(), 1);
    int deepest = 0;
    for (int e = 0; e < page.ElementCount(); ++e) {
        if (page.Parent(e) >= 0) depth[e] = depth[page.Parent(e)] + 1;
        deepest = std::max(deepest, depth[e]);
    }
    return deepest;
}

class RobustnessNesting : public ::testing::Test {
  protected:
    void SetUp() override {
        pagelark::ie::ResetKnobs();
        OleInitialize(nullptr);
        setenv("PAGELARK_BROWSER_TRACE", dir_.Join("trace.txt").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("PAGELARK_BROWSER_TRACE");
        OleUninitialize();
        pagelark::ie::ResetKnobs();
    }
    std::string Write(const std::string& name, const std::string& markup) {
        const std::string path = dir_.Join(name);
        WriteFileBytes(path, markup);
        return "file://" + path;
    }
    std::string Trace() { return ReadFileBytes(dir_.Join("trace.txt")); }

    IsolatedRegistry registry_;
    TempDir dir_;
};

TEST_F(RobustnessNesting, HundredThousandNestedBlocksLoadAndRead) {
    const size_t depth = 100000;
    const std::string body = "<body><p>Results</p>" + Repeat("<div>", depth) + "Deep" +
                             Repeat("</div>", depth) +
                             "<a id=\"after\" href=\"page2.html\">Next &gt;</a></body>";
    const std::string url =
        Write("deep.html", "<html><head><title>Deep</title></head>" + body + "</html>");
    Window w(url);
    CComPtr<IHTMLDocument2> doc = DocumentOf(w.tab());
    ASSERT_TRUE(doc);
    // The body's markup is the page's own bytes, the deep part included.
    EXPECT_TRUE(BodyMarkup(doc) == body);
    const std::string text = BodyText(doc);
    EXPECT_EQ(text.rfind("Results", 0), 0u) << text.substr(0, 100);
    EXPECT_NE(text.find("Next >"), std::string::npos);
    CComPtr<IHTMLElement> after = ById(doc, "after");
    ASSERT_TRUE(after);
    CComBSTR outer;
    after->get_outerHTML(&outer);
    EXPECT_EQ(outer.ToAnsi(), "<a id=\"after\" href=\"page2.html\">Next &gt;</a>");
    const std::string trace = Trace();
    EXPECT_NE(trace.find("PARSE " + url + " nesting cut below depth " +
                         std::to_string(pagelark::ie::kMaxParseDepth)),
              std::string::npos)
        << trace;
}

// Hostile shapes: each is cut and loads with what follows the deep part: as
// elements when the shape closes, else as text of the deepest element kept
// (the elements it holds are nested as deep as the rest).
TEST_F(RobustnessNesting, HostileShapesAreCut) {
    struct Case {
        const char* name;
        std::string deep;
        bool closes;
    };
    const int n = 100000;
    const std::vector<Case> cases = {
        {"unclosed blocks", Repeat("<div>", n), false},
        {"closed blocks", Repeat("<div>", n) + Repeat("</div>", n), true},
        {"end tags the parser ignores", Repeat("<span><div></span>", n), false},
        {"nested lists", Repeat("<ul><li>", n), false},
        {"cells holding tables", Repeat("<table><tr><td>", n), false},
        {"unclosed bold", Repeat("<b>", n), false},
        {"svg groups", "<svg>" + Repeat("<g>", n) + "</svg>", true},
        {"formatting reopened in every block", Numbered("<div><b class=c", "></div>", n), true},
        {"a script that hides end tags",
         Repeat("<div><script><!--<script></script></div></script>", n / 4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body =
            "<body>" + c.deep + "<a id=\"after\" href=\"p2.html\">Last</a></body>";
        const std::string markup = "<html>" + body + "</html>";
        std::optional<pagelark::ie::NestingCut> cut = BoundNesting(markup);
        ASSERT_TRUE(cut.has_value());
        EXPECT_EQ(cut->markup.size(), markup.size());
        EXPECT_GT(cut->blankedTags, 0u);
        std::shared_ptr<const Page> page = Page::Parse(markup, "http://host/deep.html");
        ASSERT_GE(page->Body(), 0);
        EXPECT_LE(TreeDepth(*page), pagelark::ie::kMaxNesting);
        if (!c.closes) {
            const std::string text = page->InnerText(page->Body());
            EXPECT_EQ(text.substr(text.size() < 4 ? 0 : text.size() - 4), "Last");
            continue;
        }
        const std::vector<int> anchors = page->ElementsByTag("a");
        ASSERT_FALSE(anchors.empty());
        EXPECT_EQ(page->OuterHtml(anchors.back()), "<a id=\"after\" href=\"p2.html\">Last</a>");
        EXPECT_EQ(page->AbsoluteAttribute(anchors.back(), "href"), "http://host/p2.html");
    }
}

// Ordinary pages, and the sloppy shapes that real pages have by the
// thousand, reach the parser unchanged.
TEST_F(RobustnessNesting, OrdinaryPagesAreNotCut) {
    struct Case {
        std::string name;
        std::string markup;
    };
    const int n = 20000;
    std::vector<Case> cases = {
        {"rows and cells never closed", "<table>" + Repeat("<tr><td>a<td>b", n) + "</table>"},
        {"cells with an unclosed font", "<table><tr>" + Repeat("<td><font face=a>x</td>", n)},
        {"paragraphs never closed", Repeat("<p>text", n)},
        {"paragraph with an unclosed font", Repeat("<p><font face=arial>x</p>", n)},
        {"list items holding paragraphs", "<ul>" + Repeat("<li><p>x", n)},
        {"definitions", "<dl>" + Repeat("<dt>a<dd>b", n)},
        {"options", "<select>" + Repeat("<option>x", n) + "</select>"},
        {"links never closed", Repeat("<a href=x>y", n)},
        {"bold across a block", Repeat("<b><div>x</b></div>", n)},
        {"bold across a paragraph", Repeat("<b><p>x</b></p>", n)},
        {"misnested inline", Repeat("<i><b>x</i></b>", n)},
        {"headings never closed", Repeat("<h2>x<h3>y", n)},
        {"nested tables", Repeat("<table><tr><td>", 300) + Repeat("</td></tr></table>", 300)},
        {"tags inside scripts and comments",
         Repeat("<script>document.write('<div><div>')</script><!-- <div> -->", n)},
        {"tags inside a textarea", "<textarea>" + Repeat("<div>", n) + "</textarea>"},
        {"forms in forms", Repeat("<form><input name=q></form>", n)},
    };
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(pagelark::testkit::FixturePath(""))) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".html" || ext == ".htm"))
            cases.push_back({entry.path().string(), ReadFileBytes(entry.path().string())});
    }
    for (const Case& c : cases) {
        EXPECT_FALSE(BoundNesting(c.markup).has_value()) << c.name;
    }
}

// The scan's depth against the depth of the tree the parser builds, on
// shapes small enough for the document to take in whole: never less (else a
// page could slip past the bound), and for pages the parser keeps flat, not
// far more (else ordinary pages would be cut).
TEST_F(RobustnessNesting, ScanCountsNoLessThanTheParser) {
    struct Case {
        const char* name;
        std::string markup;
        bool parserKeepsItFlat = true;  // else the parser's depth is not the point
    };
    const int n = 600;
    const std::vector<Case> cases = {
        {"closed blocks", Repeat("<div>", n) + "x" + Repeat("</div>", n)},
        {"end tags the parser ignores", Repeat("<span><div></span>", n), false},
        {"links around blocks", Repeat("<a href=x><div>", n)},
        {"bold around a block", Repeat("<b><div>x</b>", n)},
        {"bold left open by a closed span", Repeat("<b><span><b></span></b>", n)},
        {"bold left open behind a table", Repeat("<b a><table></b></table>", n)},
        {"a table in a table", Repeat("<table>", n)},
        {"a table in a cell", Repeat("<table><tr><td>", n / 3)},
        {"svg title holding blocks", "<svg><title>" + Repeat("<div>", n)},
        {"math text holding blocks", "<math><mi>" + Repeat("<div>", n)},
        {"comment ended by --!>", "<!-- --!>" + Repeat("<div>", n)},
        {"framesets", "<frameset>" + Repeat("<frameset>", n), false},
        {"objects", Repeat("<object>", n)},
        {"templates holding blocks", Repeat("<template><div>", n / 2)},
        {"forms holding blocks", Repeat("<form><div>", n)},
        {"rows never closed", "<table>" + Repeat("<tr><td>x", n)},
        {"list items holding paragraphs", "<ul>" + Repeat("<li><p>x", n)},
        {"links never closed", Repeat("<a href=x>", n)},
        {"bold across a block", Repeat("<b><div>x</b></div>", n)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string markup = "<html><body>" + c.markup + "</body></html>";
        const int parsed = TreeDepth(*Page::Parse(markup, "about:blank"));
        ASSERT_LT(parsed, pagelark::ie::kMaxNesting);
        const int scanned = ScanNestingDepth(markup);
        // The parser makes up a head and may put an element before a table.
        EXPECT_GE(scanned + 2, parsed);
        if (c.parserKeepsItFlat) {
            EXPECT_LE(scanned, 2 * parsed + 8);
        }
    }
}

// Formatting elements that the parser would reopen at every text: beyond a
// few dozen the further ones are blanked, their text stays.
TEST_F(RobustnessNesting, ManyOpenFormattingElementsAreCut) {
    const std::string markup =
        "<html><body>" + Numbered("<font color=\"#", "\">x", 3000) + "<p>end</p></body></html>";
    std::optional<pagelark::ie::NestingCut> cut = BoundNesting(markup);
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->blankedTags, 3000u - pagelark::ie::kMaxActiveFormatting);
    std::shared_ptr<const Page> page = Page::Parse(markup, "about:blank");
    EXPECT_EQ(page->ElementsByTag("font").size(),
              static_cast<size_t>(pagelark::ie::kMaxActiveFormatting));
    const std::string text = page->InnerText(page->Body());
    EXPECT_EQ(text, Repeat("x", 3000) + "\r\nend");
}

}  // namespace
