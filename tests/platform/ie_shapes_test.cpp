// The browser stand-in on shapes of real listing pages, as a browser with
// scripting on shows them: a refresh inside <noscript> is not followed, a
// no-break space is a blank of the text (the markup keeps it), and tabs and
// line breaks inside an address are dropped when it is followed.
#include <gtest/gtest.h>

#include "ie/page.h"
#include "ie_test_util.h"

namespace {

using namespace ie_test;

std::string ShapeUrl(const std::string& name) {
    return "file://" + pagelark::testkit::FixturePath("shapes-browser/" + name);
}

CComPtr<IHTMLElement> AnchorWithText(IHTMLDocument2* doc, const std::string& text) {
    CComPtr<IHTMLElementCollection> links;
    doc->get_links(&links);
    long n = 0;
    if (links) links->get_length(&n);
    for (long i = 0; i < n; ++i) {
        CComPtr<IDispatch> d;
        links->item(_variant_t(i), _variant_t(), &d);
        CComQIPtr<IHTMLElement> e(d);
        CComBSTR t;
        if (e && SUCCEEDED(e->get_innerText(&t)) && t.ToAnsi() == text)
            return CComPtr<IHTMLElement>(e);
    }
    return nullptr;
}

class IeShapes : public FilePagesTest {};

TEST_F(IeShapes, ARefreshInsideNoscriptIsNotFollowed) {
    pages_.Write("to.html", "<body>arrived</body>");
    struct Case {
        const char* name;
        const char* markup;
        bool follows;
    };
    const Case cases[] = {
        {"head.html",
         "<head><noscript><meta http-equiv=refresh content='0; url=to.html'></noscript></head>"
         "<body>stays</body>",
         false},
        {"body.html",
         "<body>stays<noscript><div><meta http-equiv='Refresh' content='0;URL=to.html'></div>"
         "</noscript></body>",
         false},
        {"plain.html", "<head><meta http-equiv=refresh content='0; url=to.html'></head><body>x",
         true},
        {"after.html",
         "<head><noscript>x</noscript><meta http-equiv=refresh content='0; url=to.html'></head>",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pages_.Write(c.name, c.markup);
        Window w(Url(c.name));
        EXPECT_EQ(LocationUrl(w.tab()), Url(c.follows ? "to.html" : c.name));
    }
    // The fixture: the listing stays for the engine to read.
    Window w(ShapeUrl("noscript-refresh.html"));
    EXPECT_EQ(LocationUrl(w.tab()), ShapeUrl("noscript-refresh.html"));
    EXPECT_EQ(trace_.Count("GET " + ShapeUrl("noscript-refresh-nojs.html")), 0);
}

TEST_F(IeShapes, ANoBreakSpaceIsABlankOfTheTextNotOfTheMarkup) {
    Window w(ShapeUrl("nbsp-next.html"));
    CComPtr<IHTMLDocument2> doc = DocumentOf(w.tab());
    CComPtr<IHTMLElement> next = AnchorWithText(doc, "Next >");
    ASSERT_TRUE(next);
    CComBSTR outerText, innerHtml, outerHtml;
    next->get_outerText(&outerText);
    next->get_innerHTML(&innerHtml);
    next->get_outerHTML(&outerHtml);
    EXPECT_EQ(outerText.ToAnsi(), "Next >");
    EXPECT_EQ(innerHtml.ToAnsi(), "Next&nbsp;&gt;");
    EXPECT_EQ(outerHtml.ToAnsi(), "<a href=\"nbsp-next-2.html\">Next&nbsp;&gt;</a>");
    EXPECT_NE(BodyText(doc).find("Page 1 | Next >"), std::string::npos) << BodyText(doc);
    EXPECT_NE(BodyMarkup(doc).find("Page&nbsp;1 | "), std::string::npos);

    // What a form sends keeps the no-break space its control holds.
    auto p = pagelark::ie::Page::Parse(
        "<form><textarea name=t>a&nbsp;b</textarea><select name=s><option>c&nbsp;d</select>"
        "</form>",
        "http://h/f.html");
    const int textarea = p->ElementsByTag("textarea").front();
    const int option = p->ElementsByTag("option").front();
    EXPECT_EQ(p->FormText(textarea),
              "a\xc2\xa0"
              "b");
    EXPECT_EQ(p->FormText(option),
              "c\xc2\xa0"
              "d");
    EXPECT_EQ(p->InnerText(textarea), "a b");
}

TEST_F(IeShapes, TabsAndLineBreaksInsideAnAddressAreDropped) {
    Window w(ShapeUrl("href-controls.html"));
    CComPtr<IHTMLDocument2> doc = DocumentOf(w.tab());
    CComPtr<IHTMLElement> next = AnchorWithText(doc, "Next >");
    ASSERT_TRUE(next);
    CComQIPtr<IHTMLAnchorElement> anchor(next);
    CComBSTR href;
    anchor->get_href(&href);
    EXPECT_EQ(href.ToAnsi(), ShapeUrl("href-controls-2.html"));
    ASSERT_EQ(next->click(), S_OK);
    EXPECT_EQ(LocationUrl(w.tab()), ShapeUrl("href-controls-2.html"));

    // A script address is known as one through them too, and runs as the
    // element's own (its form is the one submitted).
    pages_.Write("to.html", "<body>arrived</body>");
    pages_.Write("scripts.html",
                 "<body><a id=a href='&#10; java&#9;script:location=\"to.html\"'>a</a>"
                 "<form action='other.html'><input name=o value=0></form>"
                 "<form action='to.html'><a id=b href='&#13;javascript:this.form.submit()'>b</a>"
                 "<input name=q value=1></form></body>");
    struct Case {
        const char* id;
        const char* want;
    };
    const Case cases[] = {{"a", "to.html"}, {"b", "to.html?q=1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Window s(Url("scripts.html"));
        CComPtr<IHTMLElement> e = ById(DocumentOf(s.tab()), c.id);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->click(), S_OK);
        EXPECT_EQ(LocationUrl(s.tab()), Url(c.want));
    }
}

}  // namespace
