// The stand-in's document holds no NUL byte, as a browser's does not: its
// page is the source with each NUL dropped from text the tree builder takes
// in as HTML and turned into U+FFFD in tags, attribute values, comments, raw
// text and foreign content; the markup and text handed out carry none, and
// a page without a NUL stays byte for byte as it was.
#include <gtest/gtest.h>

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
