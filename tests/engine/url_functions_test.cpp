// Source URL, address and link functions, the URL decoder and CUrlDiff.
#include "url_functions.h"

#include "engine_test_support.h"
#include "url_decoder.h"
#include "url_diff.h"

namespace {

using pagelark::enginetest::EngineStateTest;

class UrlFunctions : public EngineStateTest {};

TEST_F(UrlFunctions, SourceUrlFromClipboardText) {
    EXPECT_EQ(GetSourceUrlFromClip("Version:0.9\r\nSourceURL: http://a.b/c.html \r\nx").str(),
              "http://a.b/c.html");
    EXPECT_EQ(GetSourceUrlFromClip("Version:0.9\r\nSourceURL:http://a.b/last  ").str(),
              "http://a.b/last");
    EXPECT_EQ(GetSourceUrlFromClip("no such line").str(), "");
    EXPECT_EQ(GetSourceUrlFromClip(nullptr).str(), "");

    SetSourceUrl("SourceURL:http://x.y/1.html\r\n");
    EXPECT_EQ(GetSourceUrl().str(), "http://x.y/1.html");
    SetSourceUrl(nullptr);
    SetSourceUrl("");
    EXPECT_EQ(GetSourceUrl().str(), "http://x.y/1.html");
    SetSourceUrl("a page without the line");
    EXPECT_EQ(GetSourceUrl().str(), "");
}

TEST_F(UrlFunctions, UrlHost) {
    struct {
        const char* address;
        const char* host;
    } cases[] = {
        {"http://www.host.com/dir/a.html", "www.host.com"},
        {"https://h.org:8080/x", "h.org"},
        {"/dir/page.html", ""},
        {"./page.html", ""},
        {"www.host.com/dir/a.html", "www.host.com"},
        {"host.com", "host.com"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GetUrlHost(c.address).str(), c.host) << c.address;
    EXPECT_EQ(GetUrlHost(nullptr).str(), "");
}

TEST_F(UrlFunctions, MakeAbsoluteUrl) {
    struct {
        const char* link;
        const char* base;
        int result;
        const char* after;
    } cases[] = {
        {"page2.html", "http://h.com/dir/list.html", 27, "http://h.com/dir/page2.html"},
        {"/x.html", "http://h.com/dir/list.html", 19, "http://h.com/x.html"},
        {"../x.html", "http://h.com/dir/list.html", 19, "http://h.com/x.html"},
        {"www.h.com/a", "http://h.com/dir/list.html", 18, "http://www.h.com/a"},
        {"javascript:next()", "http://h.com/dir/list.html", -1, "javascript:next()"},
        {"?page=2", "http://h.com/dir/list.html", 0, "?page=2"},
        {"./p2.html", "http://h.com/dir/list.html", 0, "./p2.html"},
        {"2.html", "http://h.com/dir/list.html", 0, "2.html"},
        {"next.html", "http://h.com/list/10/20", 27, "http://h.com/list/next.html"},
        {"  http://o.com/a  ", "http://h.com/", 14, "http://o.com/a"},
        {"", "http://h.com/", 0, ""},
        {"a.html", "http://", -1, "a.html"},
        {"a.html", "h.com/dir/x.html", 23, "http://h.com/dir/a.html"},
        // A protocol-relative link keeps its own host and takes the scheme
        // of the base, not its host and path.
        {"//cdn.h.com/p2.html", "http://h.com/dir/list.html", 24, "http://cdn.h.com/p2.html"},
        {"//cdn.h.com/p2.html", "https://h.com/dir/list.html", 25, "https://cdn.h.com/p2.html"},
        {"//h.com:8080/dir/p2.html", "http://h.com:8080/dir/list.html", 29,
         "http://h.com:8080/dir/p2.html"},
        {"//cdn.h.com/p2.html", "h.com/dir/list.html", 24, "http://cdn.h.com/p2.html"},
        {" //cdn.h.com/ ", "http://h.com/", 17, "http://cdn.h.com/"},
        // The base's query and fragment take no part, whatever "/" they hold.
        {"relq2.html", "http://h.com/relq1.html?from=/home", 23, "http://h.com/relq2.html"},
        {"p2.html", "http://h.com/dir/list.html#top/x", 24, "http://h.com/dir/p2.html"},
        {"../x.html", "http://h.com/a/b/list.html?x=/y/z", 21, "http://h.com/a/x.html"},
        {"../x.html", "http://h.com?x=/y/z", 19, "http://h.com/x.html"},
        {"next.html", "http://h.com/list/10/20?back=/a/1/2", 27, "http://h.com/list/next.html"},
        {"next.html", "http://h.com/list/10/20#/3/4", 27, "http://h.com/list/next.html"},
        {"/x.html", "http://h.com/dir/list.html?x=/a", 19, "http://h.com/x.html"},
        {"/x.html", "http://h.com?x=/a", 0, "/x.html"},
        {"p2.html", "http://h.com?x=/a", 0, "p2.html"},
        {"p2.html?at=10:30", "http://h.com/dir/list.html", 33, "http://h.com/dir/p2.html?at=10:30"},
        // A link with a scheme of its own stays as it is; "www" comes first,
        // a javascript link keeps its -1, a digit does not start a scheme.
        {"mailto:x", "http://h.com/dir/list.html", 8, "mailto:x"},
        {"ftp://h/x", "http://h.com/dir/list.html", 9, "ftp://h/x"},
        {"file:///etc/hostname", "http://h.com/dir/list.html", 20, "file:///etc/hostname"},
        {"a+b-c.d:x", "http://h.com/dir/list.html", 9, "a+b-c.d:x"},
        {"HTTPS://o.com/a", "http://h.com/dir/list.html", 15, "HTTPS://o.com/a"},
        {"mailto:x", "http://", 8, "mailto:x"},
        {"mailto:x", "", 8, "mailto:x"},
        {"1abc:x", "http://h.com/dir/list.html", 0, "1abc:x"},
        {"www.h.com:8080/a", "http://h.com/dir/list.html", 23, "http://www.h.com:8080/a"},
        {"javascript:go(2)", "http://h.com/dir/list.html", -1, "javascript:go(2)"},
        // The tests read the link without its tabs and line breaks, also
        // those written as decimal character references; the link keeps
        // them as written.
        {"ht\ttp://o.com/a", "http://h.com/dir/list.html", 15, "ht\ttp://o.com/a"},
        {"ht&#9;tp://o.com/a", "http://h.com/dir/list.html", 18, "ht&#9;tp://o.com/a"},
        {"h&#13;&#010;ttp://o.com/a", "http://h.com/dir/list.html", 25,
         "h&#13;&#010;ttp://o.com/a"},
        {"fi\nle:///etc/hostname", "http://h.com/dir/list.html", 21, "fi\nle:///etc/hostname"},
        {"java\tscript:go(2)", "http://h.com/dir/list.html", -1, "java\tscript:go(2)"},
        {"w\r\nww.h.com/a", "http://h.com/dir/list.html", 20, "http://w\r\nww.h.com/a"},
        {"\tp\t2.html\n", "http://h.com/dir/list.html", 25, "http://h.com/dir/p\t2.html"},
        {"p&#9;2.html", "http://h.com/dir/list.html", 28, "http://h.com/dir/p&#9;2.html"},
        {"&#10;p2.html", "http://h.com/dir/list.html", 0, "&#10;p2.html"},
        {"&#9;", "http://h.com/dir/list.html", 0, "&#9;"},
        {"\t\r\n", "http://h.com/dir/list.html", 0, ""},
        // Other references, and what is no whole reference, stay part of it.
        {"ht&#x9;tp://o.com/a", "http://h.com/", 32, "http://h.com/ht&#x9;tp://o.com/a"},
        {"ht&#9tp://o.com/a", "http://h.com/", 30, "http://h.com/ht&#9tp://o.com/a"},
        {"ht&amp;#9;tp://o.com/a", "http://h.com/", 35, "http://h.com/ht&amp;#9;tp://o.com/a"},
        {"ht&#265;tp://o.com/a", "http://h.com/", 33, "http://h.com/ht&#265;tp://o.com/a"},
    };
    for (const auto& c : cases) {
        CString link(c.link);
        EXPECT_EQ(MakeAbsoluteUrl(link, c.base), c.result) << c.link << " on " << c.base;
        EXPECT_EQ(link.str(), c.after) << c.link << " on " << c.base;
    }
}

// A link built from the markup, as the navigator builds it (MakeAbsoluteUrl,
// then ResolveAsBrowser), is the address a browser writes: its characters
// beyond ASCII percent-encoded in UTF-8 before the query (the markup's
// bytes read as UTF-8 where they spell it, else as Windows-1252), the
// query's bytes as they are, controls encoded; tabs and line breaks stay
// for the navigator to drop, and ASCII stays byte for byte.
TEST_F(UrlFunctions, BuiltLinksAreWrittenAsABrowserWritesThem) {
    struct {
        const char* link;
        const char* built;
    } cases[] = {
        {"zwei-\xfc.html", "http://h.com/u8/zwei-%C3%BC.html"},
        {"zwei-\xc3\xbc.html", "http://h.com/u8/zwei-%C3%BC.html"},
        {"\xe4\xb8\x89.html", "http://h.com/u8/%E4%B8%89.html"},
        {"/\xd0\x94\xd0\xbe\xd0\xba/p.html", "http://h.com/%D0%94%D0%BE%D0%BA/p.html"},
        {"list.html?q=caf\xe9&r=\xe4\xb8\x89", "http://h.com/u8/list.html?q=caf%E9&r=%E4%B8%89"},
        {"http://o.com/caf\xe9/", "http://o.com/caf%C3%A9/"},
        {"../caf\xe9/./p.html", "http://h.com/caf%C3%A9/p.html"},
        // Written encoded, a link keeps its bytes; MakeAbsoluteUrl places
        // one that starts with a letter, as ever.
        {"%E4%B8%89.html", "%E4%B8%89.html"},
        {"e/%E4%B8%89.html", "http://h.com/u8/e/%E4%B8%89.html"},
        {"caf%c3%a9.html?q=%e9", "http://h.com/u8/caf%c3%a9.html?q=%e9"},
        {"/end/a\x1b]0;T\x07\x1b[31mR", "http://h.com/end/a%1B]0;T%07%1B[31mR"},
        {"p\t\xfc.html", "http://h.com/u8/p\t%C3%BC.html"},
        {"javascript:go('\xe9')", "javascript:go('%C3%A9')"},
        // ASCII as MakeAbsoluteUrl builds it, with what a browser encodes
        // in an address encoded.
        {"page2.html", "http://h.com/u8/page2.html"},
        {"p 2.html?a=<b>", "http://h.com/u8/p%202.html?a=%3Cb%3E"},
        {"?page=2", "?page=2"},
        {"p\t2.html", "http://h.com/u8/p\t2.html"},
    };
    const char* base = "http://h.com/u8/page1.html";
    for (const auto& c : cases) {
        CString address(c.link);
        MakeAbsoluteUrl(address, base);
        ResolveAsBrowser(address, CString(c.link), base);
        EXPECT_EQ(address.str(), c.built) << c.link;
    }
    // MakeAbsoluteUrl itself builds as it always did.
    CString raw("zwei-\xfc.html");
    EXPECT_EQ(MakeAbsoluteUrl(raw, base), 27);
    EXPECT_EQ(raw.str(), "http://h.com/u8/zwei-\xfc.html");
}

// A link read from the bytes of a page in a charset of its own (a page the
// engine's fetcher got): its path and fragment are the UTF-8 of what the
// bytes mean there, its query keeps the page's bytes. The charset is the
// one noted for the page's address, fragment aside; any other page's is the
// system's text.
TEST_F(UrlFunctions, LinksOfAPageInItsOwnCharset) {
    struct {
        const char* charset;
        const char* link;
        const char* built;
    } cases[] = {
        {"windows-1251", "\xC4\xEE\xEC.html?q=\xC4\xEE\xEC#\xC4",
         "http://h.com/u8/%D0%94%D0%BE%D0%BC.html?q=%C4%EE%EC#%D0%94"},
        // Its 0x5C is the second byte of a character, no "\" of the path.
        {"shift_jis", "\x95\x5C\x8E\xA6/p.html?q=\x95\x5C",
         "http://h.com/u8/%E8%A1%A8%E7%A4%BA/p.html?q=%95\\"},
        {"gbk", "../\xCF\xC2\xD2\xB3.html", "http://h.com/%E4%B8%8B%E9%A1%B5.html"},
        // UTF-8 and the Western charsets are read as before.
        {"utf-8", "\xD0\x94.html?q=\xD0\x94", "http://h.com/u8/%D0%94.html?q=%D0%94"},
        {"windows-1252", "caf\xE9.html?q=caf\xE9", "http://h.com/u8/caf%C3%A9.html?q=caf%E9"},
        {"", "caf\xE9.html", "http://h.com/u8/caf%C3%A9.html"},
        {"no-such-charset", "caf\xE9.html", "http://h.com/u8/caf%C3%A9.html"},
    };
    const char* base = "http://h.com/u8/page1.html";
    for (const auto& c : cases) {
        CString address(c.link);
        MakeAbsoluteUrl(address, base);
        ResolveAsBrowser(address, CString(c.link), base, c.charset);
        EXPECT_EQ(address.str(), c.built) << c.charset << " " << c.link;
    }
    NoteFetchedPageCharset("http://h.com/u8/page%202.html", "gbk");
    EXPECT_EQ(GetPageCharset("http://h.com/u8/page 2.html#top"), CString("gbk"));
    EXPECT_EQ(GetPageCharset("http://h.com/u8/page1.html"), CString());
    NoteFetchedPageCharset("http://h.com/u8/page1.html", "utf-8");
    EXPECT_EQ(GetPageCharset("http://h.com/u8/page%202.html"), CString());
}

TEST_F(UrlFunctions, DeclaredBaseHref) {
    struct {
        const char* page;
        const char* href;
    } cases[] = {
        {"<html><head><base href=\"http://h.com/forum/\"></head><body>", "http://h.com/forum/"},
        {"<HTML><HEAD><BASE HREF='/forum/'></HEAD>", "/forum/"},
        {"<base href=/f/>", "/f/"},
        {"<base\r\nhref=\" /spaced/ \"/>", "/spaced/"},
        // Only a base element with an href counts: the first one.
        {"<base target=\"_blank\"><base href=\"/second/\"><base href=\"/third/\">", "/second/"},
        {"<basefont size=3><p>x</p>", ""},
        {"<base target=_top>", ""},
        {"<a href=\"p2.html\">2</a>", ""},
        {"<base href=\"\">", ""},
        {"", ""},
        {"text ending in <bas", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GetDeclaredBaseHref(c.page).str(), c.href) << c.page;
    EXPECT_EQ(GetDeclaredBaseHref(nullptr).str(), "");
}

TEST_F(UrlFunctions, ExtractHref) {
    struct {
        const char* tag;
        const char* href;
    } cases[] = {
        {"<a href=\"p2.html\" class=x>", "p2.html"},
        {"<a href='p2.html'>", "p2.html"},
        {"<a href=p2.htm>", "p2.htm"},
        {"<a href = p2.htm title=x>", "p2.htm"},
        {"<A HREF=\"P.HTML\">", "P.HTML"},
        {"<b>bold</b>", "<b>bold</b>"},
        {"<a href=\"javascript:go(2)\">", "javascript:go(2)"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractHref(c.tag).str(), c.href) << c.tag;
}

TEST_F(UrlFunctions, SmallTests) {
    EXPECT_EQ(ContainsJavascript("JavaScript:void(0)"), 1);
    EXPECT_EQ(ContainsJavascript("page.html"), 0);
    EXPECT_EQ(LooksLikeUrl("www.x.com"), 1);
    EXPECT_EQ(LooksLikeUrl("http:nothing"), 0);
    EXPECT_EQ(LooksLikeUrl("WWW.X.COM"), 0);
    EXPECT_EQ(IsHttpOrRelativeUrl(nullptr), -1);
    EXPECT_EQ(IsHttpOrRelativeUrl("http://a.b/"), 1);
    EXPECT_EQ(IsHttpOrRelativeUrl("ftp://a.b/"), 0);
    EXPECT_EQ(IsHttpOrRelativeUrl("page.html"), 1);
}

TEST_F(UrlFunctions, ErrorPageText) {
    EXPECT_EQ(IsErrorPageText("<h1>The page cannot be displayed</h1>"), 1);
    EXPECT_EQ(IsErrorPageText("A normal listing"), 0);
    EXPECT_EQ(IsErrorPageText(nullptr), 0);
    std::string padded = "the domain name does not exist";
    padded += std::string(2000 - padded.size(), ' ');
    EXPECT_EQ(IsErrorPageText(padded.c_str()), 1);
    padded += " ";
    EXPECT_EQ(IsErrorPageText(padded.c_str()), 0);

    // One document of a page of frames: the stretch alone is tested, up to
    // a NUL, within the same bound.
    const std::string page =
        std::string(3000, 'x') + "<h1>The page cannot be displayed</h1>" + std::string(3000, 'y');
    EXPECT_EQ(IsErrorPageText(page.c_str()), 0);
    EXPECT_EQ(IsErrorPageText(page.c_str() + 3000, 37), 1);
    EXPECT_EQ(IsErrorPageText(page.c_str() + 3000, 31), 0);
    EXPECT_EQ(IsErrorPageText(page.c_str(), 3037), 0);
    const std::string cut = std::string("A listing\0The page cannot be displayed", 39);
    EXPECT_EQ(IsErrorPageText(cut.c_str(), static_cast<int>(cut.size())), 0);
    EXPECT_EQ(IsErrorPageText(padded.c_str(), 2000), 1);
}

TEST_F(UrlFunctions, CompareLinkText) {
    struct {
        const char* text;
        const char* keyword;
        bool equal;
    } cases[] = {
        {"Next", "next", true},
        {"Next >", "Next&gt;", true},
        {"Next  Page", "next page", true},
        {"Next >", "Next\xA0>", true},
        {"./p.html", "/p.html", true},
        {"Prev", "Next", false},
        // A keyword of high bytes must not match an anchor of blanks.
        {"   ", "\xBB", false},
        {"\xBB", "\xBB", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareLinkText(c.text, c.keyword) == 0, c.equal) << c.text << " / " << c.keyword;
    }
    EXPECT_EQ(CompareLinkText("", "x"), -1);
    EXPECT_EQ(CompareLinkText("x", ""), -1);
    EXPECT_EQ(CompareLinkText("   ", "\xBB"), -1);
}

TEST_F(UrlFunctions, GetUrlParameter) {
    struct {
        const char* text;
        const char* name;
        int result;
        const char* value;
    } cases[] = {
        {"<input type=submit value=Next>", "value", 1, "Next"},
        {"<input type=\"submit\" value=\"Next page\">", "value", 1, "Next page"},
        {"<input type='submit' value='Go on'>", "type", 1, "submit"},
        {"<input type='submit' value='Go on'>", "value", 1, "Go on"},
        {"<input type = image>  ", "type", 1, "image"},
        {"<input name=q>", "type", 0, "untouched"},
        {"<input value=>", "value", 0, "untouched"},
        {"<img src=n.gif alt=\">\">", "alt", 1, ">"},
    };
    for (const auto& c : cases) {
        CString text(c.text), value("untouched");
        EXPECT_EQ(CUrlParams::GetUrlParameter(text, c.name, value), c.result) << c.text;
        EXPECT_EQ(value.str(), c.value) << c.text;
    }
}

TEST_F(UrlFunctions, DecoderDecodesPrintableCodesOnly) {
    CUrlDecoder& decoder = GetUrlDecoder();
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a%20b%20c", "a b c"},       {"%7e%7E", "~~"}, {"line%0Dbreak", "line%0Dbreak"},
        {"%e9t%C3%A9", "%e9t%C3%A9"}, {"50%", "50%"},   {"%2fdir%2Fa", "/dir/a"},
    };
    for (const auto& c : cases) {
        CString text(c.in);
        decoder.Decode(text);
        EXPECT_EQ(text.str(), c.out) << c.in;
    }
    CString empty("  ");
    EXPECT_EQ(decoder.Decode(empty), 0);

    EXPECT_EQ(decoder.SameUrl("http://h.com/a%2Fb", "http://h.com/a/b"), 0);
    EXPECT_NE(decoder.SameUrl("http://h.com/a", "http://h.com/b"), 0);
    EXPECT_EQ(decoder.SameUrl("", "x"), -1);
    EXPECT_EQ(decoder.FindUrl("http://H.com/./list%20a.html", "/LIST a.html"), 13);
    EXPECT_EQ(decoder.FindUrl("a", ""), -1);
}

TEST_F(UrlFunctions, DecoderEncodes) {
    CUrlDecoder& decoder = GetUrlDecoder();
    CString text("a b/c?d=1");
    EXPECT_EQ(decoder.EncodeReserved(text), 1);
    EXPECT_EQ(text.str(), "a+b%2Fc%3Fd%3D1");
    CString none;
    EXPECT_EQ(decoder.EncodeReserved(none), 0);

    CString plain("a/b c");
    EXPECT_EQ(decoder.Encode(plain, "/ "), 0);  // maps not built yet
    decoder.BuildMaps();
    EXPECT_EQ(decoder.Encode(plain, "/ "), 1);
    EXPECT_EQ(plain.str(), "a%2Fb%20c");
}

TEST_F(UrlFunctions, UrlDiffLearnsWhereLinksCarryTheirTexts) {
    CUrlDiff diff;
    diff.CompareSequenceUrls("2", "<a href=\"http://h.com/dir/results_2.html\">", "3",
                             "<a href=\"http://h.com/dir/results_3.html\">");
    EXPECT_EQ(diff.GetResultPrefix().str(), "results_");
    EXPECT_EQ(diff.GetResultSuffix().str(), ".html");
    EXPECT_EQ(diff.DeriveUrl("http://h.com/dir/results_7.html").str(), "7");

    CUrlDiff noHtml;
    noHtml.CompareSequenceUrls("2", "<a href=\"http://h.com/list?p=2\">", "3",
                               "<a href=\"http://h.com/list?p=3\">");
    EXPECT_EQ(noHtml.DeriveUrl("http://h.com/list?p=7").str(), "http://h.com/list?p=7");

    CUrlDiff bounded;
    EXPECT_EQ(bounded.MatchSegment("page12.html", "2"), 0);
    EXPECT_EQ(bounded.MatchSegment("page_12.html", "12"), 1);
}

TEST_F(UrlFunctions, SplitDifferingSegmentsEndsWhenBothEndInSlash) {
    CUrlDiff diff;
    CStringArray a, b;
    EXPECT_EQ(diff.SplitDifferingSegments("h.com/x/", "h.com/y/", &a, &b), 1);
    ASSERT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a[0].str(), "x");
    EXPECT_EQ(b[0].str(), "y");
    EXPECT_EQ(a[1].str(), "x/");
    EXPECT_EQ(b[1].str(), "y/");

    CStringArray c, d;
    EXPECT_EQ(diff.SplitDifferingSegments("h.com/same/", "h.com/same/", &c, &d), 0);
    EXPECT_EQ(c.GetSize(), 0);

    CStringArray e, f;
    EXPECT_EQ(diff.SplitDifferingSegments("h.com/a/p_1.html", "h.com/b/p_2.html", &e, &f), 1);
    ASSERT_EQ(e.GetSize(), 2);
    EXPECT_EQ(e[1].str(), "p_1.html");
}

TEST_F(UrlFunctions, UrlDiffBoundariesAndCommonParts) {
    CUrlDiff diff;
    EXPECT_EQ(diff.HasBoundaryBefore("a_2", 0), 1);
    EXPECT_EQ(diff.HasBoundaryBefore("a_2", 2), 1);
    EXPECT_EQ(diff.HasBoundaryBefore("a2", 1), 0);
    EXPECT_EQ(diff.HasBoundaryBefore("a2", 5), 0);
    EXPECT_EQ(diff.HasBoundaryAfter("2.h", 0), 0);
    EXPECT_EQ(diff.HasBoundaryAfter("2.h", 1), 1);
    EXPECT_EQ(diff.HasBoundaryAfter("2.h", 3), 1);
    EXPECT_EQ(diff.HasBoundaryAfter("2x", 1), 0);

    // Different prefixes: the aligned run that reaches the shorter one's end.
    CUrlDiff parts;
    parts.MatchSegment("list_a_2.html", "2");
    parts.MatchSegment("list_b_3.html", "3");
    parts.ResolveCommonParts();
    EXPECT_EQ(parts.GetResultPrefix().str(), "_");
    EXPECT_EQ(parts.GetResultSuffix().str(), ".html");

    CUrlDiff set;
    set.SetPrefixAndSuffix("http://h.com/p_7.html", "7");
    EXPECT_EQ(set.DeriveUrl("http://h.com/p_9.html").str(), "9");
}

}  // namespace
