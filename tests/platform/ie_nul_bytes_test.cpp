// The stand-in's document holds no NUL byte, as a browser's does not: its
// page is the source with each NUL dropped from text the tree builder takes
// in as HTML and turned into U+FFFD in tags, attribute values, comments, raw
// text and foreign content; the markup and text handed out carry none, and
// a page without a NUL stays byte for byte as it was.
#include <gtest/gtest.h>
#include <gumbo.h>

#include "ie/nul_bytes.h"
#include "ie/page.h"
#include "ie_test_util.h"

namespace {

using namespace ie_test;
using namespace std::string_literals;

const std::string F = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

TEST(NulBytes, AreDroppedOrReplacedAsTheParserTreatsThem) {
    struct Case {
        const char* name;
        std::string markup;
        std::string expected;
    } cases[] = {
        {"text", "<body>q\0r</body>"s, "<body>qr</body>"},
        {"comment", "<body><!--a\0b--></body>"s, "<body><!--a" + F + "b--></body>"},
        {"comment before html", "<!--\0--><html>"s, "<!--" + F + "--><html>"},
        {"attribute value", "<p id=\"x\0y\">s</p>"s, "<p id=\"x" + F + "y\">s</p>"},
        {"attribute name", "<p \0z=1>s</p>"s, "<p " + F + "z=1>s</p>"},
        {"tag name", "<p\0>s</p\0>"s, "<p" + F + ">s</p" + F + ">"},
        {"link", "<a href='n\0.html'>Next</a>"s, "<a href='n" + F + ".html'>Next</a>"},
        {"title", "<title>t\0x</title>"s, "<title>t" + F + "x</title>"},
        {"textarea", "<textarea>m\0n</textarea>"s, "<textarea>m" + F + "n</textarea>"},
        {"script", "<script>k\0l</script>"s, "<script>k" + F + "l</script>"},
        {"style", "<style>s\0s</style>"s, "<style>s" + F + "s</style>"},
        {"svg", "<svg>u\0v</svg>"s, "<svg>u" + F + "v</svg>"},
        {"mathml text", "<math><mi>m\0m</mi></math>"s, "<math><mi>mm</mi></math>"},
        {"table text", "<table>t\0t<tr><td>u\0u</table>"s, "<table>tt<tr><td>uu</table>"},
        {"after body", "<body><p>a</p></body>\0</html>\0"s, "<body><p>a</p></body></html>"},
        {"two in a row", "<body>a\0\0b<!--\0\0--></body>"s, "<body>ab<!--" + F + F + "--></body>"},
        // A "<" that the NUL kept from starting a tag stays text.
        {"after a <", "<body><\0a href=x>n</a></body>"s, "<body>&lt;a href=x>n</a></body>"},
        {"two after a <", "<p><\0\0/p>q"s, "<p>&lt;/p>q"},
        // An "&" that the NUL kept from starting a reference stays text.
        {"after an &", "<a href=x>Next &\0gt;</a>"s, "<a href=x>Next &#38;gt;</a>"},
        {"within a name", "<p>&g\0t;</p>"s, "<p>&#38;gt;</p>"},
        {"within a number", "<p>&#\0x41;&#x\0"s + "41;</p>", "<p>&#38;#x41;&#38;#x41;</p>"},
        // A number the NUL ended is a character of its own.
        {"after a number", "<p>&#6\0"s + "5;&#x4\0"s + "1;</p>", "<p>&#6;5;&#x4;1;</p>"},
        {"after an & and a blank", "<p>a& \0b</p>"s, "<p>a& b</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> clean = pagelark::ie::MarkupWithoutNul(c.markup);
        ASSERT_TRUE(clean);
        EXPECT_EQ(*clean, c.expected);
    }
    // Markup without a NUL is left alone.
    EXPECT_FALSE(pagelark::ie::MarkupWithoutNul("<body>a &#0; " + F + "</body>"));
    EXPECT_FALSE(pagelark::ie::MarkupWithoutNul(""));
}

TEST(NulBytes, NoSliceOfThePageHoldsOne) {
    const std::string source = "<html><body><!--a\0b--><p title=\"t\0\">x\0y</p></body></html>"s;
    auto page = pagelark::ie::Page::Parse(source, "http://h/p.html");
    EXPECT_EQ(page->Source(),
              "<html><body><!--a" + F + "b--><p title=\"t" + F + "\">xy</p></body></html>");
    ASSERT_GE(page->Body(), 0);
    EXPECT_EQ(page->OuterHtml(page->Body()),
              "<body><!--a" + F + "b--><p title=\"t" + F + "\">xy</p></body>");
    EXPECT_EQ(page->InnerText(page->Body()), "xy");
    // A page without one is its source as it came.
    const std::string plain = "<html><body><p>x</p></body></html>";
    EXPECT_EQ(pagelark::ie::Page::Parse(plain, "http://h/q.html")->Source(), plain);
}

// The stand-in's tree of a page with NUL bytes is the parser's tree of the
// page's own bytes, element for element, with the same attributes and the
// same text; no NUL joins the bytes either side of it into a tag.
std::string TreeOf(const GumboNode* node) {
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
        return node->type == GUMBO_NODE_COMMENT ? "{!" + std::string(node->v.text.text) + "}"
                                                : "{" + std::string(node->v.text.text) + "}";
    const GumboElement& el = node->v.element;
    std::string out = "(" + std::to_string(el.tag) + "/" + std::to_string(el.tag_namespace);
    for (unsigned i = 0; i < el.attributes.length; ++i) {
        const auto* a = static_cast<const GumboAttribute*>(el.attributes.data[i]);
        out += " " + std::string(a->name) + "=" + a->value;
    }
    for (unsigned i = 0; i < el.children.length; ++i)
        out += TreeOf(static_cast<const GumboNode*>(el.children.data[i]));
    return out + ")";
}

TEST(NulBytes, TheTreeIsTheParsersOfThePagesOwnBytes) {
    struct Case {
        const char* name;
        std::string markup;
        int links;  // <a> elements in the tree
    } cases[] = {
        {"a link of the bytes either side",
         "<body><\0a href=\"w.html\">Next &gt;</a> <a href=\"p2.html\">Next &gt;</a></body>"s, 1},
        {"an end tag of them", "<div><a href=x>a<\0/a>b</a></div>"s, 1},
        {"a comment of them", "<body><\0!-- <a href=x>x</a> --></body>"s, 1},
        {"a reference of them", "<body>&am\0p; &l\0t;a href=x></body>"s, 0},
        {"a reference in a link's text", "<body><a href=x>Next &\0gt;</a></body>"s, 1},
        {"an ignored end tag", "<div><p>a</di\0v><a href=x>b</a></div>"s, 1},
        {"a NUL in the head", "<html><head>\0<title>T</title></head><body>b</body></html>"s, 0},
        {"in a table", "<table>\0<tr><td><\0a href=x>c</td></table>"s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = pagelark::ie::Page::Parse(c.markup, "http://h/p.html");
        GumboOutput* output =
            gumbo_parse_with_options(&kGumboDefaultOptions, c.markup.data(), c.markup.size());
        EXPECT_EQ(TreeOf(page->Node(page->Root())), TreeOf(output->root));
        gumbo_destroy_output(&kGumboDefaultOptions, output);
        EXPECT_EQ(page->ElementsByTag("a").size(), static_cast<size_t>(c.links));
        EXPECT_EQ(page->Source().find('\0'), std::string::npos);
    }
    // The slices of such a page: its text stays text.
    auto page = pagelark::ie::Page::Parse(cases[0].markup, "http://h/p.html");
    ASSERT_GE(page->Body(), 0);
    EXPECT_EQ(page->OuterHtml(page->Body()),
              "<body>&lt;a href=\"w.html\">Next &gt;</a> <a href=\"p2.html\">Next &gt;</a></body>");
    const int link = page->ElementsByTag("a").at(0);
    EXPECT_EQ(page->OuterHtml(link), "<a href=\"p2.html\">Next &gt;</a>");
    EXPECT_EQ(page->InnerText(page->Body()), "<a href=\"w.html\">Next > Next >");
}

// Pages the unmaintained parser line aborted on (an assertion of its tree
// builder) parse, with and without their NUL bytes, to the parser's tree.
TEST(NulBytes, PagesTheOldParserAbortedOnGiveTheParsersTree) {
    for (const char* name : {"gumbo-0.10-assert.html", "gumbo-0.10-assert-nul.html"}) {
        SCOPED_TRACE(name);
        const std::string markup =
            pagelark::testkit::ReadFileBytes(pagelark::testkit::FixturePath("parser/"s + name));
        ASSERT_FALSE(markup.empty());
        auto page = pagelark::ie::Page::Parse(markup, "http://h/p.html");
        GumboOutput* output =
            gumbo_parse_with_options(&kGumboDefaultOptions, markup.data(), markup.size());
        EXPECT_EQ(TreeOf(page->Node(page->Root())), TreeOf(output->root));
        gumbo_destroy_output(&kGumboDefaultOptions, output);
        EXPECT_GE(page->Body(), 0);
        EXPECT_EQ(page->Source().find('\0'), std::string::npos);
    }
}

class NulBytesInTheBrowser : public FilePagesTest {};

TEST_F(NulBytesInTheBrowser, TheMarkupHandedOutHoldsNoneAndReadsOnPastIt) {
    // In the system's Windows-1252 strings U+FFFD becomes "?".
    pages_.Write(
        "nul.html",
        "<html><body><!--a\0b--><p>one\0two</p><a href='next.html'>Next</a></body></html>"s);
    Window w(Url("nul.html"));
    CComPtr<IHTMLDocument2> doc = DocumentOf(w.tab());
    CComPtr<IHTMLElement> body;
    ASSERT_EQ(doc->get_body(&body), S_OK);
    CComBSTR html;
    ASSERT_EQ(body->get_outerHTML(&html), S_OK);
    EXPECT_EQ(std::u16string(html, html.Length()),
              u"<body><!--a\uFFFDb--><p>onetwo</p><a href='next.html'>Next</a></body>");
    EXPECT_EQ(BodyMarkup(doc), "<body><!--a?b--><p>onetwo</p><a href='next.html'>Next</a></body>");
    EXPECT_EQ(BodyText(doc), "onetwo\r\nNext");
}

}  // namespace
