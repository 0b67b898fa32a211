// The parsed page: markup slices, absolute links, rendered text, charsets.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ie/charset.h"
#include "ie/page.h"
#include "ie/script_forms.h"
#include "ie/url.h"
#include "ie_test_util.h"

namespace {

using pagelark::ie::Page;

std::shared_ptr<const Page> Parse(const std::string& html,
                                  const std::string& url = "http://h/d/p.html") {
    return Page::Parse(html, url);
}

int First(const Page& p, const char* tag) {
    auto v = p.ElementsByTag(tag);
    return v.empty() ? -1 : v.front();
}

// OuterHtml gives back the source bytes exactly as written, so tag case, quote style and doubled
// blanks all survive. The "<li>one" case shows that an element the source never closes ends where
// the next sibling starts, with no end tag written. The void img has an empty inner part.
TEST(IePage, OuterHtmlIsTheSourceSlice) {
    struct Case {
        const char* html;
        const char* tag;
        const char* outer;
        const char* inner;
    };
    const Case cases[] = {
        {"<body><A HREF='x'  class=k>Go <b>on</b></A> tail</body>", "a",
         "<A HREF='x'  class=k>Go <b>on</b></A>", "Go <b>on</b>"},
        {"<p>x<img src=a.gif alt=\"A\">y</p>", "img", "<img src=a.gif alt=\"A\">", ""},
        {"<ul><li>one<li>two</ul>", "li", "<li>one", "one"},
        {"<div>a &amp; b&nbsp;c</div>", "div", "<div>a &amp; b&nbsp;c</div>", "a &amp; b&nbsp;c"},
        {"<table><tr><td>c</td></tr></table>", "td", "<td>c</td>", "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        auto p = Parse(c.html);
        int e = First(*p, c.tag);
        ASSERT_GE(e, 0);
        // InnerHtml is the part between the end of the start tag and the start of the end tag, and
        // entities such as &amp; and &nbsp; stay undecoded there, unlike in InnerText.
        EXPECT_EQ(p->OuterHtml(e), c.outer);
        EXPECT_EQ(p->InnerHtml(e), c.inner);
    }
}

// Element indices follow document order and count the html and head elements the parser adds, so
// html is 0, head is 1, body is 2 and the DIV is 3.
TEST(IePage, TagNamesAndElementsByTag) {
    // Known tags by their lower-case names, unknown ones as written, lower
    // case; each name held once for the page, the elements found by any case.
    auto p = Parse(
        "<body><DIV><My-Widget>a</my-widget><a href=x>1</a><SPAN>s</SPAN>"
        "<my-widget>b</MY-WIDGET><A href=y>2</A><x-Other></x-other></DIV></body>");
    std::vector<std::string> tags;
    for (int e = 0; e < p->ElementCount(); ++e) tags.push_back(p->Tag(e));
    const std::vector<std::string> expected = {"html", "head", "body",      "div", "my-widget",
                                               "a",    "span", "my-widget", "a",   "x-other"};
    EXPECT_EQ(tags, expected);
    // These compare addresses, not text: both my-widget elements return a reference to the same
    // stored string, and so do both anchors, which is what holding each name once for the page
    // means.
    EXPECT_EQ(&p->Tag(4), &p->Tag(7));
    EXPECT_EQ(&p->Tag(5), &p->Tag(8));
    struct Case {
        const char* tag;
        std::vector<int> elements;
    };
    // "my-widge" and "" find nothing, so a lookup matches a whole name ignoring case, never a
    // prefix; "table" matches nothing because the page has no table.
    const Case cases[] = {
        {"a", {5, 8}}, {"A", {5, 8}}, {"MY-WIDGET", {4, 7}}, {"x-other", {9}}, {"span", {6}},
        {"table", {}}, {"", {}},      {"my-widge", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(p->ElementsByTag(c.tag), c.elements) << c.tag;
}

// Without a body tag in the source, OuterHtml writes "<body>" and "</body>" around the content;
// the title goes to the head and stays out of it. With a real body tag, its attributes come
// straight from the source.
TEST(IePage, MissingTagsAreWrittenAroundTheSlice) {
    auto p = Parse("<title>T</title><p>only text</p>");
    int body = p->Body();
    ASSERT_GE(body, 0);
    EXPECT_EQ(p->OuterHtml(body), "<body><p>only text</p></body>");
    auto q = Parse("<html><body class=x><p>a</p></body></html>");
    EXPECT_EQ(q->OuterHtml(q->Body()), "<body class=x><p>a</p></body>");
}

TEST(IePage, AbsoluteAddresses) {
    struct Case {
        const char* base;
        const char* ref;
        const char* want;
    };
    const Case cases[] = {
        {"http://h/d/p.html", "q.html", "http://h/d/q.html"},
        {"http://h/d/p.html", "../q.html", "http://h/q.html"},
        {"http://h/d/p.html", "/r/s.html?x=1", "http://h/r/s.html?x=1"},
        {"http://h/d/p.html?a=1", "?page=2", "http://h/d/p.html?page=2"},
        {"http://h/d/p.html", "#frag", "http://h/d/p.html#frag"},
        {"http://h/d/p.html", "//o/z", "http://o/z"},
        {"https://h", "x", "https://h/x"},
        {"http://h/d/p.html", "javascript:go()", "javascript:go()"},
        {"file:///tmp/a/b.html", "c.html", "file:///tmp/a/c.html"},
        {"http://h/d/", "./a/./b/../c", "http://h/d/a/c"},
        {"http://h/d/p.html", "  spaced.html ", "http://h/d/spaced.html"},
        {"http://h/d/p.html", "a/.", "http://h/d/a/"},
        {"http://h/d/p.html", "a/..", "http://h/d/"},
        {"http://h/d/p.html", "../../../x", "http://h/x"},
        {"http://h/d/p.html", "a//b/", "http://h/d/a//b/"},
        {"http://h/d/p.html", "/.", "http://h/"},
        {"http://h/d/p.html", "/", "http://h/"},
        {"http://h/d/p.html", "http://o/a/../b/./c", "http://o/b/c"},
        {"http://h/d/p.html", "..x/.y/z..", "http://h/d/..x/.y/z.."},
        // Tabs and line breaks anywhere are dropped; C0 controls and blanks
        // around the address are stripped, controls inside percent-encoded.
        {"http://h/d/p.html", "pa\tge\n2.ht\r\nml", "http://h/d/page2.html"},
        {"http://h/d/p.html", "\x01\x1f \x0bq.html\x7f", "http://h/d/q.html%7F"},
        {"http://h/d/p.html", " \n\t/r.html?a=1\t&b=2 \x1f", "http://h/r.html?a=1&b=2"},
        {"http://h/d/p.html", "a b\x01.html", "http://h/d/a%20b%01.html"},
        // A "\" is a "/" before the query of a special scheme only.
        {"http://h/d/p.html", "x\\y.html?a=b\\c#d\\e", "http://h/d/x/y.html?a=b\\c#d\\e"},
        {"foo://h/d/p", "x\\y", "foo://h/d/x\\y"},
        {"http://h/d/p.html", "ht\ttp://o/\nx", "http://o/x"},
        {"http://h/d/p.html", "\t\r\n", "http://h/d/p.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.ref);
        EXPECT_EQ(pagelark::ie::ResolveUrl(c.base, c.ref), c.want);
    }
    auto p = Parse("<head><base href='http://b/x/'></head><a href=y.html>y</a>");
    EXPECT_EQ(p->AbsoluteAttribute(First(*p, "a"), "href"), "http://b/x/y.html");
    // NormalizeTypedUrl turns a typed absolute path into a file URL, percent-encoding the blank.
    // FilePathFromUrl undoes the encoding once, so %2541 comes back as the literal "%41" and not
    // as "A".
    EXPECT_EQ(pagelark::ie::NormalizeTypedUrl("/tmp/a b.html"), "file:///tmp/a%20b.html");
    // A path's "#", "?" and "%" are characters of its names.
    EXPECT_EQ(pagelark::ie::NormalizeTypedUrl("/tmp/a#b?c%41d/p.html"),
              "file:///tmp/a%23b%3Fc%2541d/p.html");
    EXPECT_EQ(pagelark::ie::FilePathFromUrl("file:///tmp/a%23b%3Fc%2541d/p.html"),
              "/tmp/a#b?c%41d/p.html");
    EXPECT_EQ(pagelark::ie::FilePathFromUrl("file:///tmp/a%20b.html"), "/tmp/a b.html");
}

// Slices are string_views into Source(). The checks prove each one lies inside the page's own
// buffer, so a slice must not outlive the page that owns it.
TEST(IePage, SlicesAreViewsOfTheSource) {
    auto p = Parse("<html><body class=x><a href=q>Go <b>on</b></a><p>t</p></body></html>");
    const std::string& source = p->Source();
    for (int e = 0; e < p->ElementCount(); ++e) {
        SCOPED_TRACE(p->Tag(e));
        if (p->MadeUp(e)) continue;  // the <head>
        const std::string_view outer = p->OuterSlice(e);
        EXPECT_EQ(outer, p->OuterHtml(e));
        EXPECT_EQ(p->InnerSlice(e), p->InnerHtml(e));
        // An empty view is skipped because its data pointer need not point into the source.
        if (!outer.empty()) {
            EXPECT_GE(outer.data(), source.data());
            EXPECT_LE(outer.data() + outer.size(), source.data() + source.size());
        }
    }
    // A body the parser made up has no slice of its own: its tags are written.
    auto q = Parse("<title>T</title><p>only text</p>");
    // For a body the parser made up, OuterSlice is empty while InnerSlice is still a view of the
    // real content. Only OuterHtml writes the missing tags around it.
    ASSERT_TRUE(q->MadeUp(q->Body()));
    EXPECT_TRUE(q->OuterSlice(q->Body()).empty());
    EXPECT_EQ(q->InnerSlice(q->Body()), "<p>only text</p>");
    EXPECT_EQ(q->OuterHtml(q->Body()), "<body><p>only text</p></body>");
}

// UrlBase parses the base once, and every Resolve must agree with ResolveUrl on the same strings.
// The scheme comes out lower-cased, "#top" is dropped while "?a=1" stays for an empty reference,
// "http:rel.html" with the same scheme is relative, and "https:abs.html" makes abs.html the host.
// The repeated "q.html" shows earlier calls leave the base unchanged.
TEST(IePage, OneBaseResolvesManyReferences) {
    const pagelark::ie::UrlBase base("HTTP://h/d/p.html?a=1#top");
    const struct {
        const char* ref;
        const char* want;
    } cases[] = {
        {"q.html", "http://h/d/q.html"},      {"", "http://h/d/p.html?a=1"},
        {"#f", "http://h/d/p.html?a=1#f"},    {"?b=2", "http://h/d/p.html?b=2"},
        {"../x/./y", "http://h/x/y"},         {"http:rel.html", "http://h/d/rel.html"},
        {"https:abs.html", "https://abs.html/"}, {"//o", "http://o/"},
        {"\\w\\z.html", "http://h/w/z.html"}, {"\\\\w\\z.html", "http://w/z.html"},
        {"q.html", "http://h/d/q.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ref);
        EXPECT_EQ(base.Resolve(c.ref), c.want);
        EXPECT_EQ(pagelark::ie::ResolveUrl("HTTP://h/d/p.html?a=1#top", c.ref), c.want);
    }
    // A base with no path resolves "" to "/", and a file base percent-encodes a blank in the
    // reference.
    EXPECT_EQ(pagelark::ie::UrlBase("http://h").Resolve(""), "http://h/");
    EXPECT_EQ(pagelark::ie::UrlBase("file:///t/a.html").Resolve("b c.html"),
              "file:///t/b%20c.html");
}

TEST(IePage, AbsoluteHrefIsWorkedOutOnceAndKept) {
    auto p = Parse(
        "<head><base href='http://b/x/'></head><body>"
        "<a href=y.html>y</a><a HREF='../z.html'>z</a><a name=n>no href</a>"
        "<a href=' \tw\n.html '>w</a><a href=''>empty</a><img src=i.gif></body>");
    const std::vector<int> anchors = p->ElementsByTag("a");
    ASSERT_EQ(anchors.size(), 5u);
    const char* want[] = {"http://b/x/y.html", "http://b/z.html", "", "http://b/x/w.html",
                          "http://b/x/"};
    for (size_t k = 0; k < anchors.size(); ++k) {
        SCOPED_TRACE(k);
        const int a = anchors[k];
        const std::string& href = p->AbsoluteHref(a);
        EXPECT_EQ(href, want[k]);
        // Equal addresses on a second call show the string is stored with the page, not rebuilt
        // each time.
        EXPECT_EQ(&p->AbsoluteHref(a), &href);  // kept, not worked out again
        EXPECT_EQ(p->AbsoluteAttribute(a, "href"), href);
        // Attribute names are matched in any case, and AbsoluteAttribute on href returns the same
        // text as the stored href.
        EXPECT_EQ(p->AbsoluteAttribute(a, "HREF"), href);
    }
    const int img = First(*p, "img");
    // AbsoluteHref reads only href, so an img gets "", while AbsoluteAttribute still resolves its
    // src against the base.
    EXPECT_EQ(p->AbsoluteHref(img), "");
    EXPECT_EQ(p->AbsoluteAttribute(img, "src"), "http://b/x/i.gif");
}

// A page is shared between threads: anchors asked for from several at once
// each get one kept address.
TEST(IePage, AbsoluteHrefsFromSeveralThreads) {
    std::string html = "<body>";
    for (int i = 0; i < 400; ++i) html += "<a href='p" + std::to_string(i) + ".html'>x</a>";
    auto p = Parse(html + "</body>");
    const std::vector<int> anchors = p->ElementsByTag("a");
    // seen[t][i] holds the address thread t got back for anchor i. Each thread writes only its own
    // vector, so the test itself needs no lock.
    std::vector<std::vector<const std::string*>> seen(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&, t] {
            seen[t].resize(anchors.size());
            // Every thread walks the anchors from another place.
            for (size_t k = 0; k < anchors.size(); ++k) {
                // The offset t*97 starts thread 0 at anchor 0, thread 1 at 97, thread 2 at 194 and
                // thread 3 at 291, wrapping modulo 400, so the threads ask for different anchors
                // first and race on filling them in.
                const size_t i = (k + t * 97) % anchors.size();
                seen[t][i] = &p->AbsoluteHref(anchors[i]);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < anchors.size(); ++i) {
        EXPECT_EQ(*seen[0][i], "http://h/d/p" + std::to_string(i) + ".html");
        // The same pointer in every thread means one stored address per anchor, not one per
        // thread.
        for (size_t t = 1; t < seen.size(); ++t) EXPECT_EQ(seen[t][i], seen[0][i]);
    }
}

// Runs of blanks collapse to one, and block elements and br are separated by "\r\n". Table cells
// are split by a tab and rows by "\r\n", pre keeps its blanks with "\n" written as "\r\n", and
// script, style, noscript and input values add nothing.
TEST(IePage, InnerTextRules) {
    struct Case {
        const char* html;
        const char* text;
    };
    const Case cases[] = {
        {"<p>a   b\n c</p>", "a b c"},
        {"<p>one</p><p>two</p>", "one\r\ntwo"},
        {"x<br>y<br><br>z", "x\r\ny\r\n\r\nz"},
        {"<script>var a=1;</script>shown<style>p{}</style>", "shown"},
        {"<div> lead <b>bold</b> trail </div>", "lead bold trail"},
        {"a &amp; b &lt;c&gt; &#65;", "a & b <c> A"},
        // A no-break space is a blank of the text, never collapsed or trimmed.
        {"n&nbsp;b", "n b"},
        {"Next&nbsp;&gt;", "Next >"},
        {"a&nbsp;&nbsp; &nbsp;b", "a    b"},
        {"<p>&nbsp;lead</p>", " lead"},
        {"<pre>x&nbsp;\xc2\xa0y</pre>", "x  y"},
        {"caf\xc3\xa9\xc2\xa0\xc2\xa9", "caf\xc3\xa9 \xc2\xa9"},
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a\tb\r\nc"},
        {"<pre>x\n  y</pre>", "x\r\n  y"},
        {"<div><div>deep</div></div><span>in</span>line", "deep\r\ninline"},
        {"<ul><li>1</li><li>2</li></ul>", "1\r\n2"},
        {"<p>caf\xc3\xa9</p>", "caf\xc3\xa9"},
        {"<noscript>no</noscript>yes<input value=v>", "yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        // Each case is wrapped in a body tag so Body() is an element from the source, and
        // InnerText reads only the case's own markup.
        auto p = Parse(std::string("<body>") + c.html + "</body>");
        EXPECT_EQ(p->InnerText(p->Body()), c.text);
    }
}

// A byte order mark outranks the header, and a meta charset or http-equiv decides when there is
// none. An iso-8859-1 header is reported and decoded as windows-1252, and an unknown header falls
// back to windows-1252.
TEST(IePage, CharsetsBecomeUtf8) {
    struct Case {
        std::string bytes;
        std::string header;
        std::string utf8Part;
        std::string charset;
    };
    const Case cases[] = {
        {"<p>caf\xe9</p>", "", "caf\xc3\xa9", "windows-1252"},
        {"<p>\x80</p>", "iso-8859-1", "\xe2\x82\xac", "windows-1252"},
        {"<meta charset=utf-8><p>\xc3\xa9</p>", "", "\xc3\xa9", "utf-8"},
        {"\xEF\xBB\xBF<p>\xc3\xa9</p>", "windows-1252", "\xc3\xa9", "utf-8"},
        {"<meta http-equiv=Content-Type content='text/html; charset=koi8-r'><p>\xf0</p>", "",
         "\xd0\x9f", "koi8-r"},
        {"<p>\xe9</p>", "no-such-charset", "\xc3\xa9", "windows-1252"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto d = pagelark::ie::DecodePage(c.bytes, c.header);
        // The test only searches for the expected part, since utf8 also holds the decoded markup
        // around it.
        EXPECT_NE(d.utf8.find(c.utf8Part), std::string::npos) << d.utf8;
        EXPECT_EQ(d.charset, c.charset);
    }
    // The parameter name is matched in any case, and the quotes around the value are dropped
    // before it is lower-cased.
    EXPECT_EQ(pagelark::ie::CharsetFromContentType("text/html; Charset=\"UTF-8\""), "utf-8");
}

// Assigning a literal to location, location.href or window.location, or calling location.replace,
// gives kNavigate with that literal. document.forms[n], forms['f'] and document.name give
// kSubmitForm by index or by name. A comparison, a name that merely ends in location, and void(0)
// give kNone with formIndex -1 and empty strings.
TEST(IePage, NavigationScriptForms) {
    using pagelark::ie::ScriptAction;
    struct Case {
        const char* script;
        ScriptAction::Kind kind;
        const char* url;
        int form;
        const char* formName;
    };
    const Case cases[] = {
        {"location='a.html'", ScriptAction::kNavigate, "a.html", -1, ""},
        {"location.href = \"b.html\";", ScriptAction::kNavigate, "b.html", -1, ""},
        {"window.location='c.html'", ScriptAction::kNavigate, "c.html", -1, ""},
        {"x(); window.location.href='d.html'; return false;", ScriptAction::kNavigate, "d.html", -1,
         ""},
        {"location.replace('e.html')", ScriptAction::kNavigate, "e.html", -1, ""},
        {"document.forms[1].submit()", ScriptAction::kSubmitForm, "", 1, ""},
        {"document.forms['f'].submit();", ScriptAction::kSubmitForm, "", -1, "f"},
        {"document.search.submit()", ScriptAction::kSubmitForm, "", -1, "search"},
        {"doSomething()", ScriptAction::kNone, "", -1, ""},
        {"if (location == 'x') go()", ScriptAction::kNone, "", -1, ""},
        {"mylocation='z'", ScriptAction::kNone, "", -1, ""},
        {"void(0)", ScriptAction::kNone, "", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptAction a = pagelark::ie::ParseNavigationScript(c.script);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.url, c.url);
        EXPECT_EQ(a.formIndex, c.form);
        EXPECT_EQ(a.formName, c.formName);
    }
    // this.form.submit() sets the thisForm flag instead of an index or a name.
    EXPECT_TRUE(pagelark::ie::ParseNavigationScript("this.form.submit()").thisForm);
}

// Every input must give a model whose elements can all be sliced and read without failing.
TEST(IePage, MalformedMarkupDoesNotBreakTheModel) {
    const char* inputs[] = {"",
                            "<",
                            "</b></i><p",
                            "<a href=\"unterminated",
                            "\0\0<p>x",
                            "<table><td>x<tr>",
                            "<<<>>><html><html><body><body>"};
    for (const char* in : inputs) {
        SCOPED_TRACE(in);
        auto p = Parse(in);
        for (int e = 0; e < p->ElementCount(); ++e) {
            (void)p->OuterHtml(e);
            (void)p->InnerText(e);
        }
        // Body() is at least 0 even for "" and "<", so a body is made up whenever the source lacks
        // one.
        EXPECT_GE(p->Body(), 0);
    }
}

}  // namespace
