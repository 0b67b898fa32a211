// The browser stand-in over HTTP, against the loopback server: redirects,
// the process's cookies, posted data and headers, status pages, charsets.
#include <gtest/gtest.h>

#include <memory>

#include "ie_test_util.h"
#include "inet/inet.h"
#include "testkit/http_server.h"

namespace {

using namespace ie_test;
using pagelark::testkit::HttpRequest;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;

class IeHttp : public ::testing::Test {
  protected:
    void SetUp() override {
        pagelark::ie::ResetKnobs();
        OleInitialize(nullptr);
    }
    void TearDown() override { OleUninitialize(); }

    // Hands the post data and headers to Navigate unchanged; null for both makes a plain GET. The
    // tests read the document right after Go returns, so they depend on the load having finished
    // by then.
    HRESULT Go(IWebBrowser2* b, const std::string& url, VARIANT* post = nullptr,
               VARIANT* headers = nullptr) {
        CComBSTR u(url.c_str());
        return b->Navigate(u, nullptr, nullptr, post, headers);
    }

    // Both members are built with the fixture, before SetUp runs, and destroyed after TearDown.
    // Each test therefore gets its own registry and its own loopback server.
    IsolatedRegistry registry_;
    HttpServer server_;
};

// Each start address must end at /dir/list.html: /old takes one 302, /chain1 takes a 301 and then
// a 303 with an absolute Location, and the third is loaded directly. The relative href p2.html has
// to resolve against the final address, giving /dir/p2.html. Resolving it against /old or /chain1
// would give /p2.html.
TEST_F(IeHttp, PageLinksAndRedirects) {
    server_.Route(
        "/dir/list.html",
        HttpResponse::Ok(
            "<html><body><a id=n href='p2.html'>Next</a><a href='/top.html'>T</a></body></html>"));
    server_.Route("/old", HttpResponse::Redirect(302, "/dir/list.html"));
    server_.Route("/chain1", HttpResponse::Redirect(301, "/chain2"));
    server_.Route("/chain2", HttpResponse::Redirect(303, server_.Url("/dir/list.html")));
    for (const char* start : {"/old", "/chain1", "/dir/list.html"}) {
        SCOPED_TRACE(start);
        Window w(server_.Url(start));
        EXPECT_EQ(LocationUrl(w.tab()), server_.Url("/dir/list.html"));
        CComPtr<IHTMLDocument2> doc = DocumentOf(w.tab());
        CComQIPtr<IHTMLAnchorElement> a(ById(doc, "n"));
        ASSERT_TRUE(a);
        CComBSTR href;
        a->get_href(&href);
        EXPECT_EQ(href.ToAnsi(), server_.Url("/dir/p2.html"));
    }
}

// The body of one request of an Internet session of the process.
std::string InternetSessionBody(const HttpServer& server, const std::string& object,
                                DWORD flags = INTERNET_FLAG_NO_AUTO_REDIRECT) {
    // MFC's Internet classes send one GET. The default flag stops redirects from being followed,
    // so the body is that of the named object itself.
    CInternetSession session("TestAgent/1.0");
    std::unique_ptr<CHttpConnection> connection(
        session.GetHttpConnection("127.0.0.1", server.Port()));
    std::unique_ptr<CHttpFile> file(
        connection->OpenRequest("GET", object.c_str(), nullptr, 1, nullptr, nullptr, flags));
    file->SendRequest();
    std::string body;
    char buffer[256];
    while (UINT n = file->Read(buffer, sizeof buffer)) body.append(buffer, n);
    return body;
}

// One store for the process, as the browser and its Internet library
// share one: the tabs and windows of the browser and the Internet sessions
// keep and send the same cookies, each by the cookie rules.
TEST_F(IeHttp, CookiesAreThoseOfTheProcess) {
    // Five cookies are set, but only session and deep may be kept. gone has Max-Age=0, old has
    // already expired, and far names a domain other than 127.0.0.1.
    server_.Route("/login", [](const HttpRequest&) {
        HttpResponse r = HttpResponse::Ok("<body>in</body>");
        for (const char* cookie :
             {"session=abc; Path=/", "deep=1; Path=/a", "gone=1; Max-Age=0",
              "old=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT", "far=1; Domain=example.org; Path=/"})
            r.headers.push_back({"Set-Cookie", cookie});
        return r;
    });
    const auto echo = [](const HttpRequest& req) {
        return HttpResponse::Ok("<body>cookie:" + req.Header("Cookie") + "</body>");
    };
    server_.Route("/check", echo);
    server_.Route("/a/check", echo);
    server_.Route("/relogin", [](const HttpRequest&) {
        HttpResponse r = HttpResponse::Ok("<body>again</body>");
        r.headers.push_back({"Set-Cookie", "session=xyz; Path=/"});
        return r;
    });
    // Only the session cookie reaches every path; the path's own goes
    // first; expired ones and one of another domain are never kept.
    struct Where {
        const char* path;
        const char* cookie;
    };
    // On /a/check, deep is sent before session because its path /a is the longer match. session,
    // with Path=/, reaches both paths.
    const Where places[] = {{"/check", "session=abc"}, {"/a/check", "deep=1; session=abc"}};
    Window a(server_.Url("/login"));
    CComPtr<IWebBrowser2> tab2;
    // A second tab in the same frame is a separate client that must still see the cookie set in
    // the first tab.
    ASSERT_EQ(pagelark::ie::OpenTab(a.frame(), server_.Url("/check"), &tab2), S_OK);
    // For each path, four clients must send the same Cookie header: the first tab, the second tab,
    // a new window, and an Internet session.
    for (const Where& w : places) {
        SCOPED_TRACE(w.path);
        const std::string expected = std::string("cookie:") + w.cookie;
        Go(a.tab(), server_.Url(w.path));
        EXPECT_EQ(BodyText(DocumentOf(a.tab())), expected);
        Go(tab2, server_.Url(w.path));
        EXPECT_EQ(BodyText(DocumentOf(tab2)), expected);
        Window b(server_.Url(w.path));
        EXPECT_EQ(BodyText(DocumentOf(b.tab())), expected);
        EXPECT_EQ(InternetSessionBody(server_, w.path), "<body>" + expected + "</body>");
    }
    // A request that keeps no cookies sends none and takes none.
    EXPECT_EQ(InternetSessionBody(server_, "/check",
                                  INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_COOKIES),
              "<body>cookie:</body>");
    // With INTERNET_FLAG_NO_COOKIES the Set-Cookie of /relogin is dropped, so the browser below
    // still sends session=abc.
    InternetSessionBody(server_, "/relogin",
                        INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_COOKIES);
    Go(a.tab(), server_.Url("/check"));
    EXPECT_EQ(BodyText(DocumentOf(a.tab())), "cookie:session=abc");
    // What an Internet session was told, the browser sends.
    InternetSessionBody(server_, "/relogin");
    Go(a.tab(), server_.Url("/check"));
    EXPECT_EQ(BodyText(DocumentOf(a.tab())), "cookie:session=xyz");
}

TEST_F(IeHttp, PostedDataAndHeaders) {
    server_.Route("/post", [](const HttpRequest& req) {
        return HttpResponse::Ok("<body>" + req.method + "|" + req.body + "|" +
                                req.Header("Content-Type") + "|" + req.Header("User-Agent") +
                                "</body>");
    });
    // Starting on about:blank makes the Go below the first request to the server.
    Window w("about:blank");
    const std::string data = "page=2&sort=d";
    VARIANT post;
    VariantInit(&post);
    // Post data must be a SAFEARRAY of VT_UI1 bytes. For the 13 bytes of "page=2&sort=d" the
    // vector runs from index 0 to 12.
    post.vt = VT_ARRAY | VT_UI1;
    post.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(data.size()));
    void* p = nullptr;
    SafeArrayAccessData(post.parray, &p);
    memcpy(p, data.data(), data.size());
    SafeArrayUnaccessData(post.parray);
    // Each extra header line ends in CRLF.
    _variant_t headers("Content-Type: application/x-www-form-urlencoded\r\n");
    ASSERT_EQ(Go(w.tab(), server_.Url("/post"), &post, &headers), S_OK);
    // Freed only after Navigate has returned, because Navigate reads the array.
    VariantClear(&post);
    // No User Agent value is in the isolated registry, so the default agent string is expected.
    EXPECT_EQ(BodyText(DocumentOf(w.tab())),
              "POST|page=2&sort=d|application/x-www-form-urlencoded|Mozilla/4.0 (compatible; MSIE "
              "5.0; Win32)");

    // A POST answered by a redirect is followed with a GET.
    server_.Route("/post-redirect", HttpResponse::Redirect(302, "/post"));
    VARIANT post2;
    VariantInit(&post2);
    post2.vt = VT_ARRAY | VT_UI1;
    // A zero-length byte array still makes the navigation a POST, which the redirect must then
    // turn into a GET.
    post2.parray = SafeArrayCreateVector(VT_UI1, 0, 0);
    ASSERT_EQ(Go(w.tab(), server_.Url("/post-redirect"), &post2, &headers), S_OK);
    VariantClear(&post2);
    // Only the first five characters are compared, meaning the method and an empty body. The rest
    // holds the Content-Type and User-Agent, which this check ignores.
    EXPECT_EQ(BodyText(DocumentOf(w.tab())).substr(0, 5), "GET||");
}

TEST_F(IeHttp, UserAgentFromTheRegistry) {
    server_.Route("/ua", [](const HttpRequest& req) {
        return HttpResponse::Ok("<body>" + req.Header("User-Agent") + "</body>");
    });
    // The value is padded with spaces on both sides, and the expected header is the trimmed text.
    IsolatedRegistry::SetString(HKEY_CURRENT_USER,
                                "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                                "User Agent", "  Test Agent/1.0 ");
    Window w(server_.Url("/ua"));
    EXPECT_EQ(BodyText(DocumentOf(w.tab())), "Test Agent/1.0");
}

// Clicking the submit button sends the form's field and also the button's own name=value pair. The
// space in "a b" is encoded as '+'.
TEST_F(IeHttp, FormPostSubmittedByItsButton) {
    server_.Route("/form", HttpResponse::Ok(
                               "<body><form method=post action='/echo'><input name=q value='a b'>"
                               "<input type=submit id=go name=go value=Go></form></body>"));
    server_.Route("/echo", [](const HttpRequest& req) {
        return HttpResponse::Ok("<body>" + req.body + "</body>");
    });
    Window w(server_.Url("/form"));
    ASSERT_EQ(ById(DocumentOf(w.tab()), "go")->click(), S_OK);
    EXPECT_EQ(BodyText(DocumentOf(w.tab())), "q=a+b&go=Go");
    EXPECT_EQ(LocationUrl(w.tab()), server_.Url("/echo"));
}

TEST_F(IeHttp, StatusPagesAndFailures) {
    server_.Route("/short404", HttpResponse::Status(404, "nope"));
    server_.Route("/long404",
                  HttpResponse::Status(404, "<body>" + std::string(600, 'x') + "</body>"));
    server_.Route("/500", HttpResponse::Status(500, ""));
    struct Case {
        std::string url;
        bool errorPage;
    };
    // The short 404 and the empty 500 are replaced by the browser's error page, but the long 404
    // body of 600 x's is shown as it is. Nothing listens on port 1, so that connection is refused.
    const Case cases[] = {
        {server_.Url("/short404"), true},
        {server_.Url("/long404"), false},
        {server_.Url("/500"), true},
        {"http://127.0.0.1:1/refused", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Window w(c.url);
        const std::string text = BodyText(DocumentOf(w.tab()));
        EXPECT_EQ(text.find("The page cannot be displayed") != std::string::npos, c.errorPage)
            << text;
        // Even on failure, LocationUrl keeps the requested address rather than the error page's.
        // get_Busy must still answer S_OK.
        EXPECT_EQ(LocationUrl(w.tab()), c.url);
        VARIANT_BOOL busy;
        EXPECT_EQ(w.tab()->get_Busy(&busy), S_OK);
    }
}

TEST_F(IeHttp, SilentServerEndsInTheErrorPage) {
    server_.Route("/silent", HttpResponse::Silent());
    // The 300 ms timeout applies only to /silent. It is reset at the end so it cannot reach later
    // tests, and SetUp resets it as well.
    pagelark::ie::LoadKnobs k;
    k.timeoutMs = 300;
    pagelark::ie::AddUrlKnobs("/silent", k);
    Window w(server_.Url("/silent"));
    EXPECT_NE(BodyText(DocumentOf(w.tab())).find("The page cannot be displayed"),
              std::string::npos);
    pagelark::ie::ResetKnobs();
}

TEST_F(IeHttp, CharsetOfTheResponseHeader) {
    server_.Route("/utf8", HttpResponse::Ok("<body>caf\xc3\xa9 \xe2\x80\x94</body>",
                                            "text/html; charset=UTF-8"));
    server_.Route("/latin", HttpResponse::Ok("<body>caf\xe9</body>", "text/html"));
    server_.Route("/plain", HttpResponse::Ok("a <b> c", "text/plain"));
    // BodyText returns single-byte text, so the UTF-8 é and dash each come back as one byte.
    // /latin has no charset, so its byte 0xE9 is taken as it is.
    Window w(server_.Url("/utf8"));
    EXPECT_EQ(BodyText(DocumentOf(w.tab())), "caf\xe9 \x97");
    Go(w.tab(), server_.Url("/latin"));
    EXPECT_EQ(BodyText(DocumentOf(w.tab())), "caf\xe9");
    // As text/plain the markup is not parsed, so "<b>" stays in the text.
    Go(w.tab(), server_.Url("/plain"));
    EXPECT_EQ(BodyText(DocumentOf(w.tab())), "a <b> c");
}

TEST_F(IeHttp, FramesOverHttpAndMetaRefresh) {
    server_.Route(
        "/fs", HttpResponse::Ok("<frameset><frame src='/f1'><frame name=m src='f2'></frameset>"));
    server_.Route("/f1", HttpResponse::Ok("<body>one</body>"));
    server_.Route("/f2", HttpResponse::Ok("<body><a id=x href='/f1' target='_top'>top</a></body>"));
    server_.Route("/refresh",
                  HttpResponse::Ok("<head><meta http-equiv=refresh content='0; url=/f1'></head>"));
    Window w(server_.Url("/fs"));
    // The frameset's frames are enumerated as embedded objects in document order. The second
    // object is the frame named m, whose relative src 'f2' resolves against /fs to /f2.
    CComQIPtr<IOleContainer> c(DocumentOf(w.tab()));
    CComPtr<IEnumUnknown> e;
    c->EnumObjects(OLECONTF_EMBEDDINGS, &e);
    CComPtr<IUnknown> u1, u2;
    e->Next(1, &u1, nullptr);
    e->Next(1, &u2, nullptr);
    CComQIPtr<IWebBrowser2> f2(u2);
    ASSERT_TRUE(f2);
    EXPECT_EQ(LocationUrl(f2), server_.Url("/f2"));
    ASSERT_EQ(ById(DocumentOf(f2), "x")->click(), S_OK);  // target _top replaces the frameset
    EXPECT_EQ(LocationUrl(w.tab()), server_.Url("/f1"));
    // A refresh with a delay of 0 moves the whole tab to /f1 before the check.
    Go(w.tab(), server_.Url("/refresh"));
    EXPECT_EQ(LocationUrl(w.tab()), server_.Url("/f1"));
}

}  // namespace
