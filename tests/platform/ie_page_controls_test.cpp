// The controls of a page held as 8-bit text: each placed at its start tag
// and its end in the bytes given, whatever charset they are in, with its
// text and href as the parser decodes them; none for what the document
// shows as text or not at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ie/page_controls.h"

namespace {

using pagelark::ie::PageControl;
using pagelark::ie::PageControls;

struct CharsetCase {
    const char* charset;
    std::string before;  // text beyond ASCII in the charset, ahead of the links
    std::string word;    // the same text, in the link
    std::string utf8;    // what it reads as
};

TEST(PageControls, EachStandsAtItsTagsInTheBytesGiven) {
    const std::vector<CharsetCase> cases = {
        {"", "caf\xe9 \x9b", "caf\xe9", "caf\xc3\xa9"},
        {"windows-1252", "caf\xe9 \x9b", "caf\xe9", "caf\xc3\xa9"},
        {"utf-8", "caf\xc3\xa9 \xe9", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"shift_jis", "\x93\xfa\x96\x7b", "\x93\xfa\x96\x7b", "\xe6\x97\xa5\xe6\x9c\xac"},
        {"iso-2022-jp", "\x1b$BF|K\\\x1b(B", "\x1b$BF|K\\\x1b(B", "\xe6\x97\xa5\xe6\x9c\xac"},
        // "<" (0x3C) as the second byte of a character of JIS X 0208.
        {"iso-2022-jp", "\x1b$B0<\x1b(B", "\x1b$BF|K\\\x1b(B", "\xe6\x97\xa5\xe6\x9c\xac"},
    };
    for (const CharsetCase& c : cases) {
        SCOPED_TRACE(std::string(c.charset) + " " + c.before);
        const std::string first = "<a href=\"" + c.word + ".html\">" + c.word + " &rsaquo;</a>";
        const std::string second = "<input type=submit value=\"" + c.word + "\">";
        const std::string text =
            "<p>" + c.before + " " + first + " " + c.before + " " + second + "</p>";
        const std::vector<PageControl> controls = PageControls(text, c.charset);
        ASSERT_EQ(controls.size(), 2u);
        EXPECT_EQ(controls[0].kind, PageControl::Kind::kAnchor);
        EXPECT_EQ(controls[0].offset, text.find(first));
        EXPECT_EQ(controls[0].end, text.find(first) + first.size());
        EXPECT_EQ(controls[0].text, c.utf8 + " \xe2\x80\xba");
        EXPECT_TRUE(controls[0].hasHref);
        EXPECT_EQ(controls[0].href, c.utf8 + ".html");
        EXPECT_EQ(controls[1].kind, PageControl::Kind::kInput);
        EXPECT_EQ(controls[1].offset, text.find(second));
        EXPECT_TRUE(controls[1].hasValue);
        EXPECT_EQ(controls[1].value, c.utf8);
    }
}

TEST(PageControls, NoneForWhatTheDocumentShowsAsTextOrNotAtAll) {
    const std::string link = "<a href=x.html>Next &gt;</a>";
    std::string deep;
    for (int i = 0; i < 2100; ++i) deep += "<div>";
    const std::vector<std::string> pages = {
        "<!-- <div> " + link + " </div> -->",
        "<textarea>" + link + "</textarea>",
        "<title>" + link + "</title>",
        "<script>var s = '" + link + "';</script>",
        "<template><p>" + link + "</p></template>",
        "<body><noscript><p>" + link + "</p></noscript>",
        "<xmp>" + link + "</xmp>",
        deep + link,
    };
    for (const std::string& page : pages) {
        SCOPED_TRACE(page.substr(0, 40));
        EXPECT_TRUE(PageControls(page, "").empty());
    }
    // What the parser ends or moves stays a control, at its own tags.
    const std::vector<PageControl> unclosed = PageControls("<a href=p2.html>Next</?a> tail", "");
    ASSERT_EQ(unclosed.size(), 1u);
    EXPECT_EQ(unclosed[0].href, "p2.html");
    const std::string table = "<table><tr><td>1</td></tr><a href=p2.html>Next</a></table>";
    const std::vector<PageControl> moved = PageControls(table, "");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].offset, table.find("<a "));
}

TEST(PageControls, AnAnchorWithoutTextHasItsImages) {
    const std::string page = "<a href=x><img src=a.gif><span><img src=b.gif alt=next></span></a>";
    const std::vector<PageControl> controls = PageControls(page, "");
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].text, "");
    ASSERT_EQ(controls[0].images.size(), 2u);
    EXPECT_EQ(controls[0].images[0], page.find("<img src=a"));
    EXPECT_EQ(controls[0].images[1], page.find("<img src=b"));
}

// An element the page never closes ends where the text ends, after any
// text beyond ASCII that grows when it is read: never past it.
TEST(PageControls, AnElementNeverClosedEndsWithinTheText) {
    for (const char* charset : {"", "windows-1252", "utf-8", "shift_jis", "iso-2022-jp"}) {
        SCOPED_TRACE(charset);
        const std::string text = "<a href=p2.html>Next " + std::string(200, '\xff') + "\xa4\xa4";
        const std::vector<PageControl> controls = PageControls(text, charset);
        ASSERT_EQ(controls.size(), 1u);
        EXPECT_EQ(controls[0].offset, 0u);
        EXPECT_LE(controls[0].end, text.size());
    }
}

}  // namespace
