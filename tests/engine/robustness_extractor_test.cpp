// The item extractor on pages the engine did not write: cut short, binary,
// 50 MB long, a tag without ">", comments and scripts that never close, and
// markup nested a hundred thousand deep. Every page gives 1 or 0 with the
// items found so far, and the scan logs its start and end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_support.h"
#include "item_extractor.h"
#include "logging.h"
#include "testkit/testkit.h"

namespace {

using pagelark::enginetest::EngineStateTest;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::TempDir;

struct Scan {
    int result = -9;
    std::vector<std::string> links;    // texts
    std::vector<std::string> buttons;  // texts
};

Scan Extract(const std::string& page) {
    CPageItemArray links;
    CPageItemArray buttons;
    CNavItemExtractor extractor;
    Scan scan;
    scan.result = extractor.PopulateNavItems(page.c_str(), links, buttons);
    for (CPageItem* item : links) scan.links.push_back(item->GetText().str());
    for (CPageItem* item : buttons) scan.buttons.push_back(item->GetText().str());
    DeleteNavItems(links);
    DeleteNavItems(buttons);
    return scan;
}

std::string Repeat(const std::string& piece, size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i) text += piece;
    return text;
}

class RobustnessExtractor : public EngineStateTest {
  protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        pagelark::logging::ResetForTests();
        ASSERT_EQ(LogOpen(dir_.Join("Larkcore.log").c_str(), "Vantoria", "Pagelark", "a"), 1);
    }
    void TearDown() override {
        pagelark::logging::ResetForTests();
        EngineStateTest::TearDown();
    }
    std::string TakeLog() {
        LogClose();
        std::string text = ReadFileBytes(dir_.Join("Larkcore.log"));
        std::remove(dir_.Join("Larkcore.log").c_str());
        LogOpen(dir_.Join("Larkcore.log").c_str(), "Vantoria", "Pagelark", "a");
        return text;
    }
    TempDir dir_;
};

// Pages that end or break in the middle of something.
TEST_F(RobustnessExtractor, BrokenMarkup) {
    struct Case {
        const char* name;
        std::string page;
        int result;
        std::vector<std::string> links;
    };
    const std::vector<Case> cases = {
        {"cut inside a tag", "<a href=p2.htm>Next</a><a href=\"p3", 1, {"Next"}},
        {"cut inside a quoted value", "<a href=p2.htm>Next</a><input type=\"sub", 1, {"Next"}},
        {"tag without \">\"", "<a href=p2.htm", 0, {}},
        {"anchor never closed", "Results <a href=p2.htm>Next", 1, {"Next"}},
        {"unclosed comment", "<a href=p1.htm>1</a><!-- <a href=p2.htm>2</a>", 1, {"1"}},
        {"unclosed script", "<a href=p1.htm>1</a><script>var a='<a href=x>x</a>';", 1, {"1"}},
        {"script closed as </Script>", "<script>x</Script><a href=p2.htm>Next</a>", 1, {}},
        {"lone \"<\" at the end", "<a href=p2.htm>Next</a><", 1, {"Next"}},
        {"\"<\" and a blank", "< a href=p2.htm>Next</a>", 0, {}},
        {"only a closing tag", "</a></a></button>", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scan scan = Extract(c.page);
        EXPECT_EQ(scan.result, c.result);
        if (!c.links.empty()) {
            EXPECT_EQ(scan.links, c.links);
        }
        if (c.result == 0) {
            EXPECT_TRUE(scan.links.empty() && scan.buttons.empty());
        }
        std::string log = TakeLog();
        EXPECT_NE(log.find("In Pop NI"), std::string::npos);
        EXPECT_NE(log.find("Out Pop NI"), std::string::npos);
    }
}

TEST_F(RobustnessExtractor, EmptyAndNullPages) {
    CPageItemArray links, buttons;
    CNavItemExtractor extractor;
    EXPECT_EQ(extractor.PopulateNavItems(nullptr, links, buttons), 0);
    EXPECT_EQ(extractor.PopulateNavItems("", links, buttons), 0);
    EXPECT_EQ(links.GetSize() + buttons.GetSize(), 0);
}

TEST_F(RobustnessExtractor, BinaryPages) {
    for (unsigned seed : {7u, 8u, 9u}) {
        SCOPED_TRACE(seed);
        std::string page(1 << 20, '\0');
        for (char& c : page) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>((seed >> 16) | 1);  // no NUL: the scan sees all of it
        }
        page += "<a href=last.htm>Last</a>";
        Scan scan = Extract(page);
        EXPECT_TRUE(scan.result == 0 || scan.result == 1);
        TakeLog();
    }
}

TEST_F(RobustnessExtractor, FiftyMegabytePage) {
    std::string page = "<html><body><table>";
    const std::string row = "<tr><td>Record &amp; more text</td><td>12, Main St.</td></tr>\r\n";
    page += Repeat(row, (50u << 20) / row.size());
    page += "</table><a href=page2.html>Next &gt;</a></body></html>";
    Scan scan = Extract(page);
    EXPECT_EQ(scan.result, 1);
    EXPECT_EQ(scan.links, std::vector<std::string>{"Next >"});
    EXPECT_NE(TakeLog().find("Out Pop NI"), std::string::npos);
}

TEST_F(RobustnessExtractor, DeeplyNestedMarkup) {
    // Nested blocks around the link, and nested inline tags inside it: the
    // document takes in the first 2000 levels, so a link below them is
    // none, as the browser shows none.
    for (size_t depth : {size_t{500}, size_t{100000}}) {
        SCOPED_TRACE(depth);
        const bool shown = depth < 1000;
        std::string page = Repeat("<div>", depth) + "<a href=p2.htm>" + Repeat("<b>", depth) +
                           "Next" + Repeat("</b>", depth) + "</a>" + Repeat("</div>", depth);
        Scan scan = Extract(page);
        EXPECT_EQ(scan.result, shown ? 1 : 0);
        EXPECT_EQ(scan.links,
                  shown ? std::vector<std::string>{"Next"} : std::vector<std::string>{});
        // Nested anchors that never close: each "<a>" ends the one before.
        Scan anchors = Extract(Repeat("<a href=x>", depth) + Repeat("<A>", depth));
        EXPECT_TRUE(anchors.result == 0 || anchors.result == 1);
        // A button nested deep in a form.
        Scan buttons = Extract(Repeat("<span>", depth) + "<button>Go</button>");
        EXPECT_EQ(buttons.buttons,
                  shown ? std::vector<std::string>{"Go"} : std::vector<std::string>{});
        TakeLog();
    }
}

}  // namespace
