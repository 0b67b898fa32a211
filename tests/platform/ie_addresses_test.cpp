// Addresses as the browser stand-in loads them: no address it loads, and so
// no page's address, holds "." or ".." segments, whichever way the load
// came (typed, Navigate2, a click, a frame, a meta refresh, a redirect);
// a file: address that names a host is no local file and reads nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "ie/host_name.h"
#include "ie/url.h"
#include "ie_test_util.h"
#include "testkit/http_server.h"

namespace {

using namespace ie_test;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;

TEST(IeAddresses, DotSegmentsGoFromThePathOnly) {
    struct Case {
        const char* url;
        const char* want;
    };
    const Case cases[] = {
        {"file:///a/sub/../page1.html", "file:///a/page1.html"},
        {"file:///a/./b/./c.html", "file:///a/b/c.html"},
        {"file:///../../x.html", "file:///x.html"},
        {"file:///a/b/..", "file:///a/"},
        {"file:///a/b/.", "file:///a/b/"},
        {"file://localhost/a/../b.html", "file://localhost/b.html"},
        {"file:/a/../b.html", "file:/b.html"},
        {"http://h/a/../b.html?x=/../y#/./z", "http://h/b.html?x=/../y#/./z"},
        {"http://h/a/b/..#/../z", "http://h/a/#/../z"},
        {"HTTP://H:8080/a/../b", "HTTP://H:8080/b"},
        {"https://h/..", "https://h/"},
        {"http://h/a//../b", "http://h/a/b"},
        // Unchanged: no dot segment, dots in a query only, other schemes.
        {"http://h/a/..x/.y/z..", "http://h/a/..x/.y/z.."},
        {"http://h?x=/../y", "http://h?x=/../y"},
        {"file:///a/b.html", "file:///a/b.html"},
        {"javascript:go('../x')", "javascript:go('../x')"},
        {"mailto:a/../b", "mailto:a/../b"},
        {"about:blank", "about:blank"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(pagelark::ie::WithoutDotSegments(c.url), c.want) << c.url;
}

// A "\" of an http or file address's path is a "/", and a dot written
// "%2e" is a dot, in what the browser loads and in its anchors' addresses
// alike; a path of the file system keeps "%2e" as a name.
TEST(IeAddresses, BackslashesAndEncodedDotsAsABrowserReadsThem) {
    struct Case {
        const char* url;
        const char* want;
    };
    const Case loads[] = {
        {"http://h/a/%2e%2e/b.html", "http://h/b.html"},
        {"http://h/a/%2E%2E/b.html", "http://h/b.html"},
        {"http://h/a/b/.%2e/c.html", "http://h/a/c.html"},
        {"http://h/a/b/%2E./c.html", "http://h/a/c.html"},
        {"http://h/a/%2e/b.html", "http://h/a/b.html"},
        {"http://h/%2e%2e/%2e%2e/b.html", "http://h/b.html"},
        {"file:///a/b/%2e%2e/c.html", "file:///a/c.html"},
        {"http://h/a\\..\\b.html", "http://h/b.html"},
        {"http://h/a\\b.html", "http://h/a/b.html"},
        {"http:\\\\h\\a\\.\\b.html", "http://h/a/b.html"},
        {"file:///a\\sub\\..\\b.html", "file:///a/b.html"},
        // Only the path: the query and fragment stay as written.
        {"http://h/a\\b.html?x=\\..\\y#\\z", "http://h/a/b.html?x=\\..\\y#\\z"},
        {"http://h/a.html?x=/%2e%2e/y", "http://h/a.html?x=/%2e%2e/y"},
        // Unchanged: no dot segment, however many dots are encoded.
        {"http://h/a/%2ex/%2e%2e%2e/.%2e./b", "http://h/a/%2ex/%2e%2e%2e/.%2e./b"},
        {"http://h/a%2e%2e/b", "http://h/a%2e%2e/b"},
        {"ftp://h/a\\..\\b", "ftp://h/a\\..\\b"},
        {"mailto:a\\b", "mailto:a\\b"},
    };
    for (const Case& c : loads) EXPECT_EQ(pagelark::ie::WithoutDotSegments(c.url), c.want) << c.url;

    // The anchors of a page at http://h/c/a/list.html.
    const Case anchors[] = {
        {"%2e%2e/tgt.html", "http://h/c/tgt.html"},
        {"x/%2E%2E/tgt.html", "http://h/c/a/tgt.html"},
        {"%2e/tgt.html", "http://h/c/a/tgt.html"},
        {"x\\..\\tgt.html", "http://h/c/a/tgt.html"},
        {"..\\..\\..\\tgt.html", "http://h/tgt.html"},
        {"/%2e%2e/sch/tgt.html", "http://h/sch/tgt.html"},
        {"%2ex/tgt.html", "http://h/c/a/%2ex/tgt.html"},
    };
    const pagelark::ie::UrlBase page("http://h/c/a/list.html");
    for (const Case& c : anchors) EXPECT_EQ(page.Resolve(c.url), c.want) << c.url;

    EXPECT_EQ(pagelark::ie::RemoveDotSegments("/a/%2e%2e/b"), "/a/%2e%2e/b");
    EXPECT_EQ(pagelark::ie::RemoveDotSegments("/a\\..\\b"), "/a\\..\\b");
}

TEST(IeAddresses, AFileAddressWithAHostHasNoLocalPath) {
    struct Case {
        const char* url;
        const char* host;
        const char* path;
    };
    const Case cases[] = {
        {"file:///tmp/x.html", "", "/tmp/x.html"},
        {"file:/tmp/x.html", "", "/tmp/x.html"},
        {"file://localhost/tmp/x.html", "", "/tmp/x.html"},
        {"FILE://LocalHost/tmp/x.html", "", "/tmp/x.html"},
        {"file://tmp/x/two.html", "tmp", ""},
        {"file://srv.example/share/x.html", "srv.example", ""},
        {"file://localhost.example/x.html", "localhost.example", ""},
        {"http://tmp/x.html", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pagelark::ie::FileUrlHost(c.url), c.host) << c.url;
        EXPECT_EQ(pagelark::ie::FilePathFromUrl(c.url), c.path) << c.url;
    }
}

// Every address in the form a browser writes it: ASCII, each byte beyond
// ASCII and each control percent-encoded; what is encoded already stays.
TEST(IeAddresses, EncodedAsABrowserWritesThem) {
    using pagelark::ie::AddressBytes;
    struct Case {
        const char* url;
        const char* want;
        AddressBytes bytes = AddressBytes::kText;
    };
    const Case cases[] = {
        // Characters beyond ASCII in the path, as UTF-8 or Windows-1252 text.
        {"file:///tmp/uni\xe5\xad\x97/page1.html", "file:///tmp/uni%E5%AD%97/page1.html"},
        {"http://h/\xd0\x94\xd0\xbe\xd0\xba/p.html", "http://h/%D0%94%D0%BE%D0%BA/p.html"},
        {"http://h/caf\xc3\xa9/p.html", "http://h/caf%C3%A9/p.html"},
        {"http://h/caf\xe9/p.html", "http://h/caf%C3%A9/p.html"},
        {"http://h/zwei-\xfc.html", "http://h/zwei-%C3%BC.html"},
        {"http://h/\x80.html", "http://h/%E2%82%AC.html"},
        // The query's bytes are the page's: they are written as they are.
        {"http://h/s?q=caf\xe9", "http://h/s?q=caf%E9"},
        {"http://h/s?q=\xe4\xb8\x89&r=\xc3\xbc", "http://h/s?q=%E4%B8%89&r=%C3%BC"},
        // The fragment is text again, "?" in it no query.
        {"http://h/a#caf\xe9?\xe9", "http://h/a#caf%C3%A9?%C3%A9"},
        // Encoded already, or no character to encode: byte for byte.
        {"http://h/caf%C3%A9/p.html?q=%e9#%20", "http://h/caf%C3%A9/p.html?q=%e9#%20"},
        {"http://h/100%/x%zz.html", "http://h/100%/x%zz.html"},
        {"", ""},
        // The URL standard's percent-encode sets: the path's, the query's
        // (with "'" for a special scheme) and the fragment's; "|", "^" and
        // "\" are no part of them.
        {"http://h/a b/c.html?x=<y>&z=\"", "http://h/a%20b/c.html?x=%3Cy%3E&z=%22"},
        {"http://h/p`{}|^\\.html?q=`{}'|^\\#f `{}'\"<>",
         "http://h/p%60%7B%7D|^\\.html?q=`{}%27|^\\#f%20%60{}'%22%3C%3E"},
        {"foo://h/a b?q='", "foo://h/a%20b?q='"},
        // An opaque path keeps all but controls and bytes beyond ASCII.
        {"javascript:go('a b', \"<c>\")\x1b", "javascript:go('a b', \"<c>\")%1B"},
        {"mailto:a b@h", "mailto:a b@h"},
        {"file:///tmp/a b{c}.html", "file:///tmp/a%20b%7Bc%7D.html", AddressBytes::kFileSystem},
        // Control bytes; the tabs and line breaks a reader drops stay for it.
        {"http://h/end/a\x1b]0;T\x07\x1b[31mR", "http://h/end/a%1B]0;T%07%1B[31mR"},
        {"http://h/a\x7f?b\x01#c\x1f", "http://h/a%7F?b%01#c%1F"},
        {"http://h/a\tb\r\nc", "http://h/a\tb\r\nc"},
        // A path's bytes as the file system names the file.
        {"file:///tmp/caf\xe9/p.html", "file:///tmp/caf%E9/p.html", AddressBytes::kFileSystem},
        {"file:///tmp/caf\xc3\xa9/p.html", "file:///tmp/caf%C3%A9/p.html",
         AddressBytes::kFileSystem},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pagelark::ie::EncodeAddress(c.url, c.bytes), c.want) << c.url;
}

// Hosts, ports, users and slashes as the URL standard writes them; an
// address whose host cannot be written keeps it as written and says why.
TEST(IeAddresses, HostsAsABrowserWritesThem) {
    struct Case {
        const char* url;
        const char* want;
        const char* fault = "";
    };
    const Case cases[] = {
        // Domains made ASCII by UTS #46, non-transitional; capitals go.
        {"http://\xd0\xbf\xd1\x80\xd0\xb8\xd0\xbc\xd0\xb5\xd1\x80.\xd1\x80\xd1\x84/a",
         "http://xn--e1afmkfd.xn--p1ai/a"},
        {"http://\xef\xbd\x8c\xef\xbd\x8f\xef\xbd\x83\xef\xbd\x81\xef\xbd\x8c\xef\xbd\x88\xef\xbd"
         "\x8f\xef\xbd\x93\xef\xbd\x94:8080/",
         "http://localhost:8080/"},
        {"http://LocalHost/A", "http://localhost/A"},
        {"http://Fa\xc3\x9f.de/", "http://xn--fa-hia.de/"},
        {"http://%D0%BF%D1%80%D0%B8%D0%BC%D0%B5%D1%80.%D1%80%D1%84/",
         "http://xn--e1afmkfd.xn--p1ai/"},
        {"http://ex%41mple.org/", "http://example.org/"},
        {"http://a_b--c.example/", "http://a_b--c.example/"},
        // IPv4 in each of its forms, dotted decimal; a trailing dot goes.
        {"http://2130706433/", "http://127.0.0.1/"},
        {"http://127.1/", "http://127.0.0.1/"},
        {"http://0x7f.0.0.1/", "http://127.0.0.1/"},
        {"http://0177.0.0.1/", "http://127.0.0.1/"},
        {"http://127.0.0.1./", "http://127.0.0.1/"},
        {"http://0x/", "http://0.0.0.0/"},
        // IPv6 compressed at its first longest run of zeros, lower case.
        {"http://[0:0:0:0:0:0:0:1]:8080/", "http://[::1]:8080/"},
        {"http://[::FFFF:127.0.0.1]/", "http://[::ffff:7f00:1]/"},
        {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
        {"http://[1:0:2:0:3:0:4:0]/", "http://[1:0:2:0:3:0:4:0]/"},
        // Ports, an empty path, slashes, users.
        {"http://h:80/a", "http://h/a"},
        {"https://h:443", "https://h/"},
        {"http://h:0080/", "http://h/"},
        {"http://h:08080/", "http://h:8080/"},
        {"http://h:/a", "http://h/a"},
        {"http://h?q#f", "http://h/?q#f"},
        {"http:\\\\h\\a", "http://h\\a"},
        {"http:/h/a", "http://h/a"},
        {"http:///h/a", "http://h/a"},
        {"http://us er:p@ss@h/", "http://us%20er:p%40ss@h/"},
        {"http://:@h/", "http://h/"},
        {"http://user:@h/", "http://user@h/"},
        {"file://localhost/tmp/a", "file:///tmp/a"},
        {"file://LOCALHOST/tmp/a", "file:///tmp/a"},
        {"file:/tmp/a", "file:/tmp/a"},
        {"file://Srv/a", "file://srv/a"},
        // Hosts no browser takes.
        {"http://exa mple/", "http://exa%20mple/",
         "has a host that holds a character no host may hold"},
        {"http://exa%25mple/", "http://exa%25mple/",
         "has a host that holds a character no host may hold"},
        {"http://xn--zz/", "http://xn--zz/", "has a host that cannot be written in ASCII"},
        {"http://\xd9\xa1\xd9\xa2.com/", "http://%D9%A1%D9%A2.com/",
         "has a host that cannot be written in ASCII"},
        {"http://%FF.com/", "http://%FF.com/", "has a host that cannot be written in ASCII"},
        {"http://%C2%AD/", "http://%C2%AD/", "has a host that cannot be written in ASCII"},
        {"http://1.2.3.4.5/", "http://1.2.3.4.5/", "has a host that is no valid IPv4 address"},
        {"http://256.0.0.1/", "http://256.0.0.1/", "has a host that is no valid IPv4 address"},
        {"http://4294967296/", "http://4294967296/", "has a host that is no valid IPv4 address"},
        {"http://1.0x/", "http://1.0.0.0/"},
        {"http://1.2.3.09/", "http://1.2.3.09/", "has a host that is no valid IPv4 address"},
        {"http://[1::2::3]/", "http://[1::2::3]/", "has a host that is no valid IPv6 address"},
        {"http://[::1/", "http://[::1/", "has a host that is no valid IPv6 address"},
        {"http://h:65536/", "http://h:65536/", "has a port that is not valid"},
        {"http://h:8o/", "http://h:8o/", "has a port that is not valid"},
        {"http:///", "http:///", "names no host"},
        // Schemes that are not special keep their authority.
        {"foo://Ex%41MPLE:80/", "foo://Ex%41MPLE:80/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pagelark::ie::EncodeAddress(c.url), c.want) << c.url;
        EXPECT_EQ(pagelark::ie::AddressAuthorityFault(c.url), c.fault) << c.url;
        // Written once, an address stays as it is.
        EXPECT_EQ(pagelark::ie::EncodeAddress(c.want), c.want) << c.url;
    }
}

// A link's address as the browser resolves it on a page of a given
// charset: its path and fragment in UTF-8, its query in the page's charset
// (a character the charset cannot hold as its reference "&#N;").
TEST(IeAddresses, ALinkOnAPageOfEachCharset) {
    struct Case {
        const char* charset;
        const char* href;  // UTF-8, as the parser gives it
        const char* want;
    };
    const Case cases[] = {
        {"utf-8", "zwei-\xc3\xbc.html", "http://h/u8/zwei-%C3%BC.html"},
        {"utf-8", "\xe4\xb8\x89.html", "http://h/u8/%E4%B8%89.html"},
        {"utf-8", "?q=\xe4\xb8\x89", "http://h/u8/page1.html?q=%E4%B8%89"},
        {"utf-8", "/\xd0\x94/?q=\xd0\x94#\xd0\x94", "http://h/%D0%94/?q=%D0%94#%D0%94"},
        {"windows-1252", "caf\xc3\xa9.html?q=caf\xc3\xa9#caf\xc3\xa9",
         "http://h/u8/caf%C3%A9.html?q=caf%E9#caf%C3%A9"},
        {"windows-1252", "?q=\xe4\xb8\x89\xe2\x82\xac",
         "http://h/u8/page1.html?q=%26%2319977%3B%80"},
        {"koi8-r", "\xd0\x94.html?q=\xd0\x94", "http://h/u8/%D0%94.html?q=%E4"},
        {"koi8-r", "?q=\xe4\xb8\x89", "http://h/u8/page1.html?q=%26%2319977%3B"},
        {"utf-16le", "?q=\xc3\xbc", "http://h/u8/page1.html?q=%C3%BC"},
        // A stateful charset: its escapes, and a "#" among its bytes, encoded.
        {"iso-2022-jp", "?q=\xe4\xb8\x89&r=1", "http://h/u8/page1.html?q=%1B$B;0%1B(B&r=1"},
        // Written encoded, the link keeps its bytes on any page.
        {"windows-1252", "caf%C3%A9.html?q=%C3%A9", "http://h/u8/caf%C3%A9.html?q=%C3%A9"},
        {"utf-8", "page2.html", "http://h/u8/page2.html"},
    };
    for (const Case& c : cases) {
        const pagelark::ie::UrlBase page("http://h/u8/page1.html", c.charset);
        EXPECT_EQ(page.Resolve(c.href), c.want) << c.charset << " " << c.href;
    }
    // Without a page the query is UTF-8; a redirect's target is resolved so.
    EXPECT_EQ(pagelark::ie::ResolveUrl("http://h/a/b.html", "/\xe4\xb8\x89?q=\xe4\xb8\x89"),
              "http://h/%E4%B8%89?q=%E4%B8%89");
}

// A typed path or file: address is named by its bytes, so the address
// maps back to the same file, whatever its name's bytes.
TEST(IeAddresses, ATypedPathMapsBackToItsFile) {
    struct Case {
        const char* typed;
        const char* want;
        const char* path;
    };
    const Case cases[] = {
        {"/tmp/uni\xe5\xad\x97/p.html", "file:///tmp/uni%E5%AD%97/p.html",
         "/tmp/uni\xe5\xad\x97/p.html"},
        {"/tmp/caf\xe9/p.html", "file:///tmp/caf%E9/p.html", "/tmp/caf\xe9/p.html"},
        {"file:///tmp/caf\xe9/p.html", "file:///tmp/caf%E9/p.html", "/tmp/caf\xe9/p.html"},
        {"file:///tmp/caf%C3%A9/p.html", "file:///tmp/caf%C3%A9/p.html", "/tmp/caf\xc3\xa9/p.html"},
        {"/tmp/plain/p.html", "file:///tmp/plain/p.html", "/tmp/plain/p.html"},
    };
    for (const Case& c : cases) {
        const std::string url = pagelark::ie::NormalizeTypedUrl(c.typed);
        EXPECT_EQ(url, c.want) << c.typed;
        EXPECT_EQ(pagelark::ie::FilePathFromUrl(url), c.path) << c.typed;
    }
    EXPECT_EQ(pagelark::ie::NormalizeTypedUrl("http://h/caf\xc3\xa9"), "http://h/caf%C3%A9");
    EXPECT_EQ(pagelark::ie::NormalizeTypedUrl("h.example/\xe4\xb8\x89"),
              "http://h.example/%E4%B8%89");
}

class IeLoadedAddresses : public FilePagesTest {
  protected:
    void SetUp() override {
        FilePagesTest::SetUp();
        std::filesystem::create_directories(pages_.Join("sub"));
        pages_.Write("list.html",
                     "<html><body><a id=n href='sub/./../page2.html'>Next</a></body></html>");
        pages_.Write("page2.html", "<html><body>Page two</body></html>");
        pages_.Write("frames.html",
                     "<frameset><frame src='sub/../page2.html'><frame src='./list.html'>"
                     "</frameset>");
        pages_.Write("refresh.html",
                     "<head><meta http-equiv=refresh content='0; url=sub/../page2.html'></head>");
    }
    // The address the tab shows and its document's own.
    static void ExpectAt(IWebBrowser2* tab, const std::string& url) {
        EXPECT_EQ(LocationUrl(tab), url);
        CComBSTR documentUrl;
        CComPtr<IHTMLDocument2> doc = DocumentOf(tab);
        ASSERT_TRUE(doc);
        doc->get_URL(&documentUrl);
        EXPECT_EQ(documentUrl.ToAnsi(), url);
    }
};

TEST_F(IeLoadedAddresses, NoLoadedAddressHoldsDotSegments) {
    Window w(Url("sub/../list.html"));
    ExpectAt(w.tab(), Url("list.html"));
    ASSERT_EQ(ById(DocumentOf(w.tab()), "n")->click(), S_OK);
    ExpectAt(w.tab(), Url("page2.html"));

    CComBSTR typed(Url("./sub/./../sub/../list.html").c_str());
    ASSERT_EQ(w.tab()->Navigate(typed, nullptr, nullptr, nullptr, nullptr), S_OK);
    ExpectAt(w.tab(), Url("list.html"));
    _variant_t second(
        Url("sub/../../" + std::filesystem::path(pages_.path()).filename().string() + "/page2.html")
            .c_str());
    ASSERT_EQ(w.tab()->Navigate2(&second, nullptr, nullptr, nullptr, nullptr), S_OK);
    ExpectAt(w.tab(), Url("page2.html"));

    CComBSTR refresh(Url("sub/../refresh.html").c_str());
    ASSERT_EQ(w.tab()->Navigate(refresh, nullptr, nullptr, nullptr, nullptr), S_OK);
    ExpectAt(w.tab(), Url("page2.html"));

    CComBSTR frames(Url("sub/../frames.html").c_str());
    ASSERT_EQ(w.tab()->Navigate(frames, nullptr, nullptr, nullptr, nullptr), S_OK);
    ExpectAt(w.tab(), Url("frames.html"));
    const auto inner = FramesOf(DocumentOf(w.tab()));
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(LocationUrl(inner[0]), Url("page2.html"));
    EXPECT_EQ(LocationUrl(inner[1]), Url("list.html"));
    for (const std::string& line : trace_.Lines())
        EXPECT_EQ(line.find("/."), std::string::npos) << line;
}

TEST_F(IeLoadedAddresses, ARedirectEndsAtAnAddressWithoutDotSegments) {
    HttpServer server;
    server.Route("/dir/p.html", HttpResponse::Ok("<body>redirected</body>"));
    server.Route("/old", HttpResponse::Redirect(302, "/a/../dir/./p.html"));
    server.Route("/far", HttpResponse::Redirect(302, server.Url("/x/y/../../dir/p.html")));
    for (const char* start : {"/old", "/far", "/a/../dir/p.html"}) {
        SCOPED_TRACE(start);
        Window w(server.Url(start));
        ExpectAt(w.tab(), server.Url("/dir/p.html"));
    }
    for (const auto& request : server.Requests())
        EXPECT_EQ(request.path.find("/."), std::string::npos) << request.target;
}

// Pages in folders and files named beyond ASCII: every address the browser
// shows, gives for an anchor or loads is ASCII, and names the right file.
TEST_F(IeLoadedAddresses, NamesBeyondAsciiGiveAsciiAddresses) {
    const std::string folder = "uni\xe5\xad\x97";
    std::filesystem::create_directories(pages_.Join(folder));
    const std::string head = "<html><head><meta charset=utf-8></head><body>";
    pages_.Write(folder + "/page1.html", head + "<a id=n href='zwei-\xc3\xbc.html'>Next</a>");
    pages_.Write(folder + "/zwei-\xc3\xbc.html",
                 head + "Zwei <a id=n href='\xe4\xb8\x89.html'>N</a>");
    pages_.Write(folder + "/\xe4\xb8\x89.html", head + "Drei");
    const std::string at = "file://" + pages_.path() + "/uni%E5%AD%97/";

    Window w(pages_.Join(folder + "/page1.html"));
    ExpectAt(w.tab(), at + "page1.html");
    CComQIPtr<IHTMLAnchorElement> anchor(ById(DocumentOf(w.tab()), "n"));
    ASSERT_TRUE(anchor);
    CComBSTR href;
    anchor->get_href(&href);
    EXPECT_EQ(href.ToAnsi(), at + "zwei-%C3%BC.html");
    ASSERT_EQ(ById(DocumentOf(w.tab()), "n")->click(), S_OK);
    ExpectAt(w.tab(), at + "zwei-%C3%BC.html");
    ASSERT_EQ(ById(DocumentOf(w.tab()), "n")->click(), S_OK);
    ExpectAt(w.tab(), at + "%E4%B8%89.html");
    EXPECT_NE(BodyText(DocumentOf(w.tab())).find("Drei"), std::string::npos);
    for (const std::string& line : trace_.Lines()) {
        for (unsigned char c : line) EXPECT_LT(c, 0x80) << line;
    }
}

// A server's redirect to a target written beyond ASCII ends at the address
// a browser writes for it.
TEST_F(IeLoadedAddresses, ARedirectBeyondAsciiEndsAtAnAsciiAddress) {
    HttpServer server;
    server.SetDefault(HttpResponse::Ok("<body>moved here</body>"));
    server.Route("/raw", HttpResponse::Redirect(302, "/caf\xc3\xa9/\xe4\xb8\x89.html?q=\xc3\xbc"));
    server.Route("/encoded", HttpResponse::Redirect(302, "/caf%C3%A9/%E4%B8%89.html"));
    for (const char* start : {"/raw", "/encoded"}) {
        SCOPED_TRACE(start);
        Window w(server.Url(start));
        const std::string want = std::string(start) == "/raw" ? "/caf%C3%A9/%E4%B8%89.html?q=%C3%BC"
                                                              : "/caf%C3%A9/%E4%B8%89.html";
        ExpectAt(w.tab(), server.Url(want));
    }
    for (const auto& request : server.Requests()) {
        for (unsigned char c : request.target) EXPECT_LT(c, 0x80) << request.target;
    }
}

TEST_F(IeLoadedAddresses, AFileAddressThatNamesAHostReadsNothing) {
    // "file:/" + "/tmp/..." names the host "tmp"; the file at the path that
    // reading the host as a folder would give exists, and stays unread.
    pages_.Write("two.html", "<html><body>LOCAL TWO</body></html>");
    const std::string path = pages_.Join("two.html");
    const std::string url = "file:/" + path;
    {
        Window w(url);
        EXPECT_EQ(LocationUrl(w.tab()), url);
        const std::string text = BodyText(DocumentOf(w.tab()));
        EXPECT_NE(text.find("The page cannot be displayed"), std::string::npos) << text;
        EXPECT_NE(text.find(url + " names a host"), std::string::npos) << text;
        EXPECT_EQ(text.find("LOCAL TWO"), std::string::npos) << text;
    }
    EXPECT_EQ(trace_.Count("GET " + url + " failed: " + url + " names a host"), 1);

    // From a local page the link's host is a host as well.
    pages_.Write("one.html", "<html><body><a id=n href='/" + path + "'>Next</a></body></html>");
    Window w(Url("one.html"));
    ASSERT_EQ(ById(DocumentOf(w.tab()), "n")->click(), S_OK);
    EXPECT_EQ(LocationUrl(w.tab()), url);
    EXPECT_EQ(BodyText(DocumentOf(w.tab())).find("LOCAL TWO"), std::string::npos);
}

}  // namespace
