// Posted navigation through the connector, seen by the loopback server:
// the request's method, content type and body, the page read afterwards,
// addresses that are refused, and a form posted by clicking its button.
#include <gtest/gtest.h>

#include <string>

#include "connector_test_support.h"
#include "navigation_context.h"
#include "testkit/http_server.h"

namespace {

using connector_test::ConnectorEnv;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;

// Opens the address in a new browser window and hands that window's browser to a fresh connector.
// SetReattach(0) is called first, before anything is opened. Attach takes over the reference
// OpenBrowserWindow stored in tab without adding one, so the connector's pointer owns it. The
// frame handle is kept for tests that need the window itself.
struct Attached {
    explicit Attached(const std::string& url) {
        GetNavigationContext()->SetReattach(0);
        IWebBrowser2* tab = nullptr;
        frame = pagelark::ie::OpenBrowserWindow(url, &tab);
        connector.m_spBrowser.Attach(tab);
    }
    HWND frame = nullptr;
    CHttpConnector_IeOpen connector;
};

// Turns a CString into a std::string, so that gtest can compare it and print it on failure.
std::string Str(const CString& s) { return std::string(s.GetString()); }

TEST(ConnectorPost, NavigateWithPostReachesTheServer) {
    ConnectorEnv env;
    HttpServer server;
    server.Route("/start", HttpResponse::Ok("<html><body><p>Start</p></body></html>"));
    server.Route("/posted", HttpResponse::Ok("<html><body><p>Posted answer</p></body></html>"));
    Attached a(server.Url("/start"));
    // The start page's own request is forgotten, so only the request sent by the post is counted
    // below.
    server.ClearRequests();

    CString text("old"), markup("old");
    const DWORD start = GetTickCount();
    // The address has blanks and a tab on both sides; the call still answers 1, so it trims them
    // before navigating.
    EXPECT_EQ(a.connector.NavigateWithPost("  " + CString(server.Url("/posted").c_str()) + " \t",
                                           text, markup),
              1);
    // On the virtual clock the call spends at least 2000 ms before it reads the posted page.
    EXPECT_GE(GetTickCount() - start, 2000u);
    // The markup comes back as the inner markup of the body alone, without the html and body tags
    // around it.
    EXPECT_EQ(Str(markup), "<p>Posted answer</p>");
    EXPECT_NE(Str(text).find("Posted answer"), std::string::npos);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/posted");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    // No form data is given to NavigateWithPost, so the POST carries an empty body while still
    // naming the form content type.
    EXPECT_EQ(requests[0].body, "");
}

TEST(ConnectorPost, RefusedAddressesTable) {
    ConnectorEnv env;
    HttpServer server;
    server.Route("/start", HttpResponse::Ok("<html><body><p>Start</p></body></html>"));
    Attached a(server.Url("/start"));
    server.ClearRequests();
    // Each of these is refused: an empty or all-blank address, one holding CR LF, a bare LF or
    // another control character, and the javascript and ftp schemes.
    const std::string cases[] = {
        "",
        "   \t ",
        server.Url("/posted\r\nX-Injected: 1"),
        server.Url("/posted\nX-Injected: 1"),
        server.Url("/pos\x01ted"),
        "javascript:location='/posted'",
        "ftp://127.0.0.1/posted",
    };
    for (const std::string& url : cases) {
        SCOPED_TRACE(url);
        CString text("old"), markup("old");
        EXPECT_EQ(a.connector.NavigateWithPost(url.c_str(), text, markup), 0);
        EXPECT_EQ(Str(text), "old");
        EXPECT_EQ(Str(markup), "old");
    }
    // Not one refused address leads to a request on the server.
    EXPECT_TRUE(server.Requests().empty());

    CHttpConnector_IeOpen none;
    CString text, markup;
    // A connector with no browser attached answers 0 even for a valid address.
    EXPECT_EQ(none.NavigateWithPost(server.Url("/posted").c_str(), text, markup), 0);
}

TEST(ConnectorPost, FailingStepsTable) {
    struct Case {
        unsigned failing;
        int result;
    };
    // Every failure before the text is read leaves the text as it was.
    const Case cases[] = {
        {pagelark::ie::kFailNavigate, 0},  {pagelark::ie::kFailReadyState, 0},
        {pagelark::ie::kFailDocument, 0},  {pagelark::ie::kFailBody, 0},
        {pagelark::ie::kFailOuterHtml, 0}, {pagelark::ie::kFailOuterText, 0},
    };
    // Each case makes one step of the read fail: the navigation, the ready state, the document,
    // the body, its outer markup or its outer text. Each answers 0 and keeps the old text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        ConnectorEnv env;
        HttpServer server;
        server.Route("/start", HttpResponse::Ok("<html><body><p>Start</p></body></html>"));
        server.Route("/posted", HttpResponse::Ok("<html><body><p>Posted</p></body></html>"));
        Attached a(server.Url("/start"));
        pagelark::ie::LoadKnobs knobs;
        knobs.failingReads = c.failing;
        // The knobs are set on the browser only after the start page has loaded, so only the reads
        // done for the post fail.
        pagelark::ie::SetBrowserKnobs(a.connector.m_spBrowser, knobs);
        CString text("old"), markup("old");
        EXPECT_EQ(a.connector.NavigateWithPost(server.Url("/posted").c_str(), text, markup),
                  c.result);
        EXPECT_EQ(Str(text), "old");
    }
}

TEST(ConnectorPost, UnfinishedFramesGiveMinusOne) {
    ConnectorEnv env;
    HttpServer server;
    server.Route("/start", HttpResponse::Ok("<html><body><p>Start</p></body></html>"));
    server.Route("/posted", HttpResponse::Ok("<html><body><p>Posted</p></body></html>"));
    Attached a(server.Url("/start"));
    pagelark::ie::LoadKnobs knobs;
    // The knobs are set for the posted address only, so the start page loads normally while the
    // posted page never reports complete; the call then answers -1 and leaves the text untouched.
    knobs.neverComplete = true;
    pagelark::ie::AddUrlKnobs("/posted", knobs);
    CString text("old"), markup("old");
    EXPECT_EQ(a.connector.NavigateWithPost(server.Url("/posted").c_str(), text, markup), -1);
    EXPECT_EQ(Str(text), "old");
}

TEST(ConnectorPost, ClickedButtonPostsItsForm) {
    ConnectorEnv env;
    HttpServer server;
    server.Route("/form", HttpResponse::Ok("<html><body><form action=\"/search\" method=\"post\">"
                                           "<input type=\"text\" name=\"q\" value=\"lark song\">"
                                           "<input type=\"hidden\" name=\"page\" value=\"2\">"
                                           "<input type=\"submit\" name=\"go\" value=\"Next\">"
                                           "</form></body></html>"));
    server.Route("/search",
                 HttpResponse::Ok("<html><body><p>Results of the post</p></body></html>"));
    const std::string url = server.Url("/form");
    Attached a(url);
    server.ClearRequests();
    CString markup, text;
    // Clicking the submit button found by its saved markup posts the form to its action instead of
    // calling NavigateWithPost.
    EXPECT_EQ(a.connector.ClickElement("Next", "<input type=\"submit\" name=\"go\" value=\"Next\">",
                                       url.c_str(), markup, text),
              1);
    EXPECT_NE(Str(text).find("Results of the post"), std::string::npos) << Str(text);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/search");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    // The body lists the form's fields in document order, URL-encoded with the blank as "+", and
    // the clicked button's name and value come last.
    EXPECT_EQ(requests[0].body, "q=lark+song&page=2&go=Next");
}

TEST(ConnectorPost, ClickedImageInputGetsItsForm) {
    ConnectorEnv env;
    HttpServer server;
    server.Route("/form", HttpResponse::Ok("<html><body><form action=\"/list\" method=\"get\">"
                                           "<input type=\"hidden\" name=\"page\" value=\"3\">"
                                           "<input type=\"image\" src=\"/next.gif\">"
                                           "</form></body></html>"));
    server.Route("/list", HttpResponse::Ok("<html><body><p>Third listing page</p></body></html>"));
    const std::string url = server.Url("/form");
    Attached a(url);
    server.ClearRequests();
    CString markup, text;
    // The image input is found by a part of its markup, its src alone, with an empty text.
    EXPECT_EQ(a.connector.ClickElement("", "src=\"/next.gif\"", url.c_str(), markup, text), 1);
    EXPECT_NE(Str(text).find("Third listing page"), std::string::npos) << Str(text);
    const auto requests = server.Requests();
    // The test only needs at least one request, and only the first one is checked.
    ASSERT_GE(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/list");
    // rfind with a start of 0 checks only that the target begins with "/list?page=3", so the
    // form's hidden field travels in the query of a GET; whatever follows it is not checked.
    EXPECT_EQ(requests[0].target.rfind("/list?page=3", 0), 0u) << requests[0].target;
}

}  // namespace
