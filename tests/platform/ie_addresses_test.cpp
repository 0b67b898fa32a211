// Addresses as the browser stand-in loads them: no address it loads, and so
// no page's address, holds "." or ".." segments, whichever way the load
// came (typed, Navigate2, a click, a frame, a meta refresh, a redirect);
// a file: address that names a host is no local file and reads nothing.
#include <gtest/gtest.h>

#include <filesystem>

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
