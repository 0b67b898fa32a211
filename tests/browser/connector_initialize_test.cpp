// The connector's further initialisers and sub-page reads: attaching by a
// window-title pattern, an own invisible browser, a pop-up read of an
// address and a posted navigation.
#include <gtest/gtest.h>

#include <string>

#include "connector_test_support.h"
#include "testkit/http_server.h"

namespace {

using connector_test::ConnectorEnv;
using connector_test::FixtureUrl;

// The first window's page is not meant to match "Plain"; only the second window does, so attaching
// to it and not to the first shows that Initialize(0) walks every browser window and keeps the one
// whose title holds the pattern, while the log still counts both windows.
TEST(ConnectorInitialize, ByTitlePatternTakesTheFirstMatchingBrowserWindow) {
    ConnectorEnv env;
    pagelark::ie::OpenBrowserWindow(FixtureUrl("frame_nav.html"));
    IWebBrowser2* tab = nullptr;
    HWND plain = pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"), &tab);
    // Passing false adopts the reference OpenBrowserWindow handed out in tab without adding
    // another, so the pointer is released when the test ends and its raw value can be compared
    // with the connector's.
    IWebBrowser2Ptr spPlain(tab, false);

    CHttpConnector_IeOpen connector;
    connector.SetWindowTitlePattern("Plain");
    // Mode 0 attaches to the matching window and records its frame handle, the attached flag and
    // its own OLE start, which the next lines check one by one.
    EXPECT_EQ(connector.Initialize(0), 1);
    EXPECT_EQ(connector.m_spBrowser.GetInterfacePtr(), spPlain.GetInterfacePtr());
    EXPECT_EQ(connector.m_hIeWnd, plain);
    EXPECT_EQ(connector.m_bAttached, 1);
    EXPECT_EQ(connector.m_bOleInit, 1);
    std::string log = env.Log();
    EXPECT_NE(log.find("Count of Windows = 2"), std::string::npos);
    EXPECT_NE(log.find("CHttpConnector_IeOpen::Initialize() -- Success"), std::string::npos);

    // Mode 1 refuses when more than one browser window is open.
    EXPECT_EQ(connector.Initialize(1), -1);
    // Even while refusing, Initialize(1) lists every open window with its title before it gives
    // up.
    log = env.Log();
    EXPECT_NE(log.find("Window 2 Title : Plain Listing - Windows Internet Explorer"),
              std::string::npos);
    EXPECT_NE(log.find("More than One IE Open - return -1"), std::string::npos);

    // The pattern is case-sensitive.
    connector.SetWindowTitlePattern("plain");
    // With no window whose title holds "plain" in that case, nothing is attached and the call
    // answers 0.
    EXPECT_EQ(connector.Initialize(0), 0);
    EXPECT_NE(env.Log().find("- CHttpConnector_IeOpen::Initialize => Return 0 -"),
              std::string::npos);
}

TEST(ConnectorInitialize, ByPatternAndExpectedText) {
    ConnectorEnv env;
    IWebBrowser2* tab = nullptr;
    pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"), &tab);
    IWebBrowser2Ptr spPlain(tab, false);

    CHttpConnector_IeOpen connector;
    // A null pattern is refused at once with 0, whatever the expected text.
    EXPECT_EQ(connector.Initialize(nullptr, "x"), 0);
    EXPECT_EQ(connector.Initialize("Listing", "Beta Row"), 1);
    EXPECT_EQ(connector.m_spBrowser.GetInterfacePtr(), spPlain.GetInterfacePtr());
    EXPECT_EQ(connector.m_csExpectedPageText, "Beta Row");
    EXPECT_EQ(connector.m_bOleInit, 0);  // this form does not count its OLE start
    // The successful call above started OLE without recording it, so the test ends that start
    // itself; the next OleUninitialize does the same for the failing call.
    OleUninitialize();
    EXPECT_EQ(connector.Initialize("Nowhere", ""), 0);
    OleUninitialize();
}

TEST(ConnectorInitialize, OwnInvisibleBrowser) {
    ConnectorEnv env;
    {
        CHttpConnector_IeOpen connector;
        // Initialize1 creates a browser of its own instead of attaching, starts COM and leaves the
        // browser hidden.
        EXPECT_EQ(connector.Initialize1(), TRUE);
        ASSERT_TRUE(connector.m_spBrowser);
        EXPECT_EQ(connector.m_bComInit, 1);
        VARIANT_BOOL visible = VARIANT_TRUE;
        connector.m_spBrowser->get_Visible(&visible);
        EXPECT_EQ(visible, VARIANT_FALSE);
        EXPECT_EQ(connector.HideBrowser(), S_OK);
        EXPECT_NE(env.Log().find("Initialize1 - success"), std::string::npos);
        // The hidden browser is closed here, while the connector still holds it, so no invisible
        // window outlives the block.
        connector.m_spBrowser->Quit();
    }
    CHttpConnector_IeOpen detached;
    // Without a browser, HideBrowser answers a failing HRESULT.
    EXPECT_TRUE(FAILED(detached.HideBrowser()));
}

TEST(ConnectorInitialize, SubPageInAPopUpWindow) {
    ConnectorEnv env;
    CHttpConnector_IeOpen connector;
    pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"));
    connector.SetWindowTitlePattern("Plain");
    ASSERT_EQ(connector.Initialize(0), 1);
    // The window count is taken after attaching, so the comparison below sees only whether the
    // pop-up opened by OpenSubPages was closed.
    const size_t windowsBefore = pagelark::ie::BrowserWindows().size();

    CString text("old"), markup("old");
    EXPECT_EQ(connector.OpenSubPages(FixtureUrl("iframe_inner.html").c_str(), text, markup), 1);
    EXPECT_NE(std::string(text).find("InnerFrameText"), std::string::npos) << text.GetString();
    EXPECT_NE(std::string(markup).find("<p>InnerFrameText</p>"), std::string::npos);
    EXPECT_NE(env.Log().find("- End of OpenSubPages -"), std::string::npos);
    // The pop-up was closed again.
    EXPECT_EQ(pagelark::ie::BrowserWindows().size(), windowsBefore);

    CHttpConnector_IeOpen detached;
    // A connector that never attached answers 0 without reading anything.
    EXPECT_EQ(detached.OpenSubPages("x", text, markup), 0);
}

TEST(ConnectorInitialize, PostedSubPage) {
    // The server is declared before the environment, so it is destroyed after it: the browser
    // windows close while the server is still running.
    pagelark::testkit::HttpServer server;
    server.Route("/post", pagelark::testkit::HttpResponse::Ok(
                              "<html><body><p>Posted Result</p></body></html>"));
    ConnectorEnv env;
    IWebBrowser2* tab = nullptr;
    pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"), &tab);
    CHttpConnector_IeOpen connector;
    connector.m_spBrowser.Attach(tab);

    CString out;
    EXPECT_EQ(connector.OpenSubPages_Post(server.Url("/post").c_str(), "a=1&b=2", out), 1);
    EXPECT_NE(std::string(out).find("Posted Result"), std::string::npos) << out.GetString();
    // Exactly one request reaches the route, which shows the posted navigation is not repeated.
    ASSERT_EQ(server.CountRequests("/post"), 1);
    const pagelark::testkit::HttpRequest request = server.Requests().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, "a=1&b=2");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_NE(env.Log().find("OpenSubPages_Post returning success"), std::string::npos);
}

}  // namespace
