// The browser navigator's page step: link clicks in the browser stand-in,
// fetches over HTTP in invisible mode, each site's address adjustment and
// click, the record-range checks of the link and button steps, the
// error-page rejection and the written page form. Everything runs on the
// virtual clock.
#include "browser_navigator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "connector_test_support.h"
#include "nav_engine_app.h"
#include "navigation_context.h"
#include "navigator_site_rules.h"
#include "testkit/http_server.h"

namespace {

using connector_test::ConnectorEnv;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;
namespace rules = navigator_rules;

std::string Str(const CString& s) { return std::string(s.GetString()); }

std::string NavFixture(const std::string& name) {
    return "file://" + pagelark::testkit::FixturePath("browser-nav/" + name);
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The log lines in order, each looked for after the one before.
bool InOrder(const std::string& log, std::initializer_list<const char*> lines) {
    size_t at = 0;
    for (const char* line : lines) {
        at = log.find(line, at);
        if (at == std::string::npos) return false;
        at += std::string(line).size();
    }
    return true;
}

// A navigator in a connector test's surroundings. The visible-mode flag is
// put back to its load value at the end, as the flag is the library's.
struct NavEnv {
    NavEnv() { GetNavigationContext()->SetReattach(0); }
    ~NavEnv() {
        navigator.Detach();
        CBrowserNavigator::SetVisibleMode(1);
    }
    // Opens a browser window on the address and attaches the navigator's
    // connector to its tab.
    void Open(const std::string& url) {
        IWebBrowser2* tab = nullptr;
        frame = pagelark::ie::OpenBrowserWindow(url, &tab);
        ASSERT_NE(frame, nullptr) << url;
        navigator.m_Connector.m_spBrowser.Attach(tab);
    }
    ConnectorEnv env;
    HWND frame = nullptr;
    CBrowserNavigator navigator;
};

// The application object, which holds the record-range text; the engine
// code linked into the tests has none of its own.
struct AppScope {
    AppScope() : app(std::make_unique<CNavEngineApp>()) {}
    std::unique_ptr<CNavEngineApp> app;
    std::string Range() const { return Str(app->GetRecordRangeText()); }
};

// ---------------------------------------------------------------------------
// The written page form.

TEST(BrowserNavigatorWrap, FormsTable) {
    struct Case {
        const char* markup;
        const char* written;
    };
    const Case cases[] = {
        {"", "SourceURL:http://a.invalid/p\r\n<html><body></body></html>"},
        {"<p>x</p>", "SourceURL:http://a.invalid/p\r\n<html><body><p>x</p></body></html>"},
        // A complete page is kept as it is.
        {"<html><body>x</body></html>",
         "SourceURL:http://a.invalid/p\r\n<html><body>x</body></html>"},
        {"<HTML><BODY>x", "SourceURL:http://a.invalid/p\r\n<HTML><BODY>x"},
        // A capital body tag counts; only the html pair is added.
        {"<BODY>x</BODY>", "SourceURL:http://a.invalid/p\r\n<html><BODY>x</BODY></html>"},
        // A mixed-case body tag does not: a second body pair goes round it.
        {"<Body>x</Body>",
         "SourceURL:http://a.invalid/p\r\n<html><body><Body>x</Body></body></html>"},
        // An html tag without a body: the body pair goes round it all and
        // no html pair is added.
        {"<html>x</html>", "SourceURL:http://a.invalid/p\r\n<body><html>x</html></body>"},
        {"<head></head><body>x</body>",
         "SourceURL:http://a.invalid/p\r\n<html><head></head><body>x</body></html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        CBrowserNavigator navigator;
        CString markup(c.markup);
        EXPECT_EQ(navigator.WrapPage(markup, "http://a.invalid/p"), 1);
        EXPECT_EQ(Str(markup), c.written);
    }
}

TEST(BrowserNavigatorWrap, EmptyAddressStillGivesTheLine) {
    CBrowserNavigator navigator;
    CString markup("<html><body>x</body></html>");
    EXPECT_EQ(navigator.WrapPage(markup, ""), 1);
    EXPECT_EQ(Str(markup), "SourceURL:\r\n<html><body>x</body></html>");
}

// ---------------------------------------------------------------------------
// Attaching.

TEST(BrowserNavigatorAttach, ByWindowAndRelease) {
    NavEnv e;
    connector_test::SetBrowserVersion("8");
    // No window: the result of the connector (0) is passed on as 0.
    EXPECT_EQ(e.navigator.Attach(nullptr), 0);
    HWND frame = pagelark::ie::OpenBrowserWindow(NavFixture("controls.html"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(e.navigator.Attach(frame), 1);
    EXPECT_TRUE(e.navigator.m_Connector.m_spBrowser);
    e.navigator.Detach();
    EXPECT_FALSE(e.navigator.m_Connector.m_spBrowser);
}

TEST(BrowserNavigatorAttach, ByCookie) {
    NavEnv e;
    IWebBrowser2* tab = nullptr;
    HWND frame = pagelark::ie::OpenBrowserWindow(NavFixture("controls.html"), &tab);
    ASSERT_NE(frame, nullptr);
    IWebBrowser2Ptr spTab(tab, false);
    IGlobalInterfaceTablePtr table;
    ASSERT_EQ(table.CreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(table->RegisterInterfaceInGlobal(spTab, IID_IWebBrowser2, &cookie), S_OK);
    EXPECT_EQ(e.navigator.AttachByCookie(cookie), 1);
    EXPECT_TRUE(e.navigator.m_Connector.m_spBrowser);
    e.navigator.Detach();
    EXPECT_FALSE(e.navigator.m_Connector.m_spBrowser);
    table->RevokeInterfaceFromGlobal(cookie);
}

// ---------------------------------------------------------------------------
// The visible path.

TEST(BrowserNavigatorVisible, PlainAnchorClick) {
    NavEnv e;
    const std::string url = NavFixture("controls.html");
    e.Open(url);
    CString text("  Plain\r\nnext "), address(NavFixture("target.html?plain").c_str());
    CString markup, pageText;
    EXPECT_EQ(e.navigator.NavigateTo(text, address, url.c_str(), markup, pageText), 1);
    // The caller's text is cleaned in place.
    EXPECT_EQ(Str(text), "Plain next");
    const std::string written = Str(markup);
    EXPECT_EQ(written.rfind("SourceURL:" + NavFixture("target.html?plain") + "\r\n", 0), 0u)
        << written;
    EXPECT_TRUE(Has(written, "<body>")) << written;
    EXPECT_TRUE(Has(Str(pageText), "The next page of the listing"));
    EXPECT_TRUE(InOrder(e.env.Log(), {"about to nav", "nav vis", "nav sucs"})) << e.env.Log();
    EXPECT_FALSE(Has(e.env.Log(), "nav inVis"));
}

TEST(BrowserNavigatorVisible, NoMatchingAnchorFails) {
    NavEnv e;
    const std::string url = NavFixture("empty.html");
    e.Open(url);
    CString text("Next"), address(NavFixture("target.html?plain").c_str());
    CString markup("old"), pageText("old");
    EXPECT_EQ(e.navigator.NavigateTo(text, address, url.c_str(), markup, pageText), 0);
    const std::string log = e.env.Log();
    EXPECT_TRUE(InOrder(log, {"about to nav", "nav vis", "vis nav fails"})) << log;
    EXPECT_FALSE(Has(log, "nav sucs"));
}

TEST(BrowserNavigatorVisible, ErrorPageIsRejected) {
    NavEnv e;
    const std::string url = NavFixture("controls.html");
    e.Open(url);
    CString text("Broken next"), address(NavFixture("error.html").c_str());
    CString markup, pageText;
    EXPECT_EQ(e.navigator.NavigateTo(text, address, url.c_str(), markup, pageText), 0);
    const std::string log = e.env.Log();
    EXPECT_TRUE(Has(log, "nav over - fal - Err Pge")) << log;
    EXPECT_FALSE(Has(log, "nav sucs"));
    // The markup is left as the click read it, not put into the written form.
    EXPECT_FALSE(Has(Str(markup), "SourceURL:"));
}

// The link text as the browser shows it, and the address with its entities
// decoded; the click itself fails here (nothing is attached), so only the
// caller's strings are looked at.
TEST(BrowserNavigatorVisible, TextCleaningTable) {
    struct Case {
        const char* text;
        const char* cleaned;
    };
    const Case cases[] = {
        {"Next  page", "Next page"},
        // One pass over the pairs: three blanks become two.
        {"Next   page", "Next  page"},
        {"Next    page", "Next  page"},
        {"Next\r\npage", "Next page"},
        {"Next \r\n page", "Next  page"},
        {"Next&nbsp;&gt;", "Next >"},
        {" \t Next\r\n", "Next"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NavEnv e;
        CString text(c.text), address("page2.html?a=1&amp;b=2");
        CString markup, pageText;
        EXPECT_EQ(
            e.navigator.NavigateTo(text, address, "http://plain.invalid/list", markup, pageText),
            0);
        EXPECT_EQ(Str(text), c.cleaned);
        EXPECT_EQ(Str(address), "page2.html?a=1&b=2");
        EXPECT_TRUE(Has(e.env.Log(), "vis nav fails"));
    }
}

TEST(BrowserNavigatorVisible, AddressAdjustmentsTable) {
    const std::string rule71Page = std::string("http://") + rules::SiteRule71 + "/list/page1.html";
    const std::string rule72Path =
        std::string("http://sites.invalid/") + rules::SiteRule72 + "/list";
    const std::string rule72Host = std::string("http://") + rules::SiteRule72 + ".invalid/list";
    struct Case {
        std::string page;
        const char* address;
        std::string adjusted;
        const char* text;  // the text after the step
        bool silent;       // ended at once, no log line after "nav vis"
    };
    const Case cases[] = {
        // Every ":80" goes.
        {std::string("http://") + rules::SiteRule70 + ":80/list", "http://h.invalid:80/p:80.html",
         "http://h.invalid/p.html", "Next", false},
        // A root-relative address is made absolute; the text is the site's.
        {rule71Page, "/list/page2.html",
         std::string("http://") + rules::SiteRule71 + "/list/page2.html", "Next ?", false},
        // Exactly ten characters: unchanged.
        {rule71Page, "/list/page", "/list/page", "Next ?", false},
        // The first ten characters are not in the page address.
        {rule71Page, "/other/page2.html", "/other/page2.html", "Next ?", false},
        // The first rule wins: the second adjusts nothing.
        {std::string("http://") + rules::SiteRule70 + "/" + rules::SiteRule71 + ":80/x",
         "/list/page2.html:80", "/list/page2.html", "Next", false},
        // "javascript:void" ends the step at once on the site...
        {rule72Path, "javascript:void(0)", "javascript:void(0)", "Next", true},
        // ...but not where the site text is followed by a full stop.
        {rule72Host, "javascript:void(0)", "javascript:void(0)", "Next", false},
        // Other addresses on the site are clicked.
        {rule72Path, "page2.html", "page2.html", "Next", false},
        // "/../source" is removed.
        {std::string("http://") + rules::SiteRule89 + "/list",
         "http://h.invalid/a/../source/b/../source/c.html", "http://h.invalid/a/b/c.html", "Next",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page + " " + c.address);
        NavEnv e;
        CString text("Next"), address(c.address), markup, pageText;
        EXPECT_EQ(e.navigator.NavigateTo(text, address, c.page.c_str(), markup, pageText), 0);
        EXPECT_EQ(Str(address), c.adjusted);
        EXPECT_EQ(Str(text), c.text);
        const std::string log = e.env.Log();
        EXPECT_TRUE(Has(log, "nav vis")) << log;
        // Unattached, the click answers 0 and the failure text is logged.
        EXPECT_EQ(Has(log, "ClickAnchor - invalid input - return 0"), !c.silent) << log;
        EXPECT_EQ(Has(log, "vis nav fails"), !c.silent) << log;
    }
}

TEST(BrowserNavigatorVisible, DisabledLinkIsTheLastPage) {
    for (const char* rule : {rules::SiteRule75, rules::SiteRule76}) {
        SCOPED_TRACE(rule);
        NavEnv e;
        const std::string url = NavFixture("controls.html");
        e.Open(url);
        e.env.ClearLog();
        CString text("Next"), address("javascript:__doPostBack('DisabledLink','')");
        CString markup, pageText;
        const std::string page = url + "?" + rule;
        EXPECT_EQ(e.navigator.NavigateTo(text, address, page.c_str(), markup, pageText), 0);
        const std::string log = e.env.Log();
        EXPECT_TRUE(Has(log, "Last Page")) << log;
        EXPECT_FALSE(Has(log, "-ClickAnchor-")) << log;  // nothing was clicked
        EXPECT_FALSE(Has(log, "Click fails")) << log;
    }
}

// Each site's click on a page that holds the next control of every site:
// the control clicked shows in the address of the page reached. On a page
// without controls the site's failure text is logged.
TEST(BrowserNavigatorVisible, SiteClicksTable) {
    struct Case {
        const char* rule;
        const char* text;     // the link as the engine chose it
        const char* address;  // fixture name, or empty
        const char* reached;  // part of the new page's address
        const char* failure;
    };
    const Case cases[] = {
        {rules::SiteRule73, "More", "", "target.html?t73", "Error - ClickElement"},
        {rules::SiteRule03, "More", "", "target.html?t03", "Error - ClickElement"},
        {rules::SiteRule75, "More", "", "target.html?t75", "Click fails"},
        {rules::SiteRule76, "More", "", "target.html?t75", "Click fails"},
        {rules::SiteRule79, "More", "", "target.html?t79", "Error - ClickElement"},
        {rules::SiteRule81, "Next", "", "t81=1", "Error - ClickElement"},
        {rules::SiteRule83, "Next", "", "t83=1", "Error - ClickElement"},
        {rules::SiteRule85, "More", "", "target.html?t85", "vis nav fails"},
        {rules::SiteRule22, "Plain next", "target.html?plain", "target.html?plain",
         "vis nav fails"},
        {rules::SiteRule87, "More", "", "target.html?t87", "vis nav fails - In ClickAnchor"},
        {rules::SiteRule88, "More", "", "target.html?t88", "vis nav fails"},
        {rules::SiteRule89, "Source next", "../source/target.html?t89", "target.html?t89",
         "vis nav fails"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        {
            NavEnv e;
            const std::string url = NavFixture("controls.html");
            e.Open(url);
            const std::string page = url + "?" + c.rule;
            CString text(c.text);
            CString address(*c.address ? NavFixture(c.address).c_str() : "");
            CString markup, pageText;
            EXPECT_EQ(e.navigator.NavigateTo(text, address, page.c_str(), markup, pageText), 1)
                << e.env.Log();
            const std::string written = Str(markup);
            const size_t lineEnd = written.find("\r\n");
            ASSERT_NE(lineEnd, std::string::npos);
            const std::string line = written.substr(0, lineEnd);
            EXPECT_EQ(line.rfind("SourceURL:file://", 0), 0u) << line;
            EXPECT_TRUE(Has(line, c.reached)) << line;
            EXPECT_TRUE(Has(Str(pageText), "The next page of the listing"));
            EXPECT_TRUE(Has(e.env.Log(), "nav sucs"));
        }
        {
            NavEnv e;
            const std::string url = NavFixture("empty.html");
            e.Open(url);
            e.env.ClearLog();
            const std::string page = url + "?" + c.rule;
            CString text(c.text);
            CString address(*c.address ? NavFixture(c.address).c_str() : "");
            CString markup, pageText;
            EXPECT_EQ(e.navigator.NavigateTo(text, address, page.c_str(), markup, pageText), 0);
            const std::string log = e.env.Log();
            EXPECT_TRUE(Has(log, std::string("\n") + c.failure) ||
                        Has(log, std::string(" ") + c.failure))
                << log;
            EXPECT_FALSE(Has(log, "nav sucs"));
        }
    }
}

// The sites whose next page is reached by a posted navigation to the
// link's address.
TEST(BrowserNavigatorVisible, PostedNavigationTable) {
    struct Case {
        std::string site;
        const char* failure;
    };
    const Case cases[] = {
        {rules::SiteRule77, "Error - ClickElement"},
        {std::string(rules::SiteRule78[0]) + "&" + rules::SiteRule78[1], "Error - nav"},
        {rules::SiteRule80, "Error - nav"},
        {rules::SiteRule82, "Error - nav"},
        {rules::SiteRule84, "Error - ClickElement"},
        {rules::SiteRule91, "vis navpage fails"},
    };
    HttpServer server;
    server.Route("/list", HttpResponse::Ok("<html><body><p>First listing page</p></body></html>"));
    server.Route("/posted",
                 HttpResponse::Ok("<html><body><p>Posted listing page</p></body></html>"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        NavEnv e;
        e.Open(server.Url("/list"));
        server.ClearRequests();
        const std::string page = server.Url("/list") + "?" + c.site;
        CString text("Next"), address(server.Url("/posted").c_str()), markup, pageText;
        EXPECT_EQ(e.navigator.NavigateTo(text, address, page.c_str(), markup, pageText), 1)
            << e.env.Log();
        EXPECT_EQ(Str(markup).rfind("SourceURL:" + server.Url("/posted") + "\r\n", 0), 0u)
            << Str(markup);
        EXPECT_TRUE(Has(Str(pageText), "Posted listing page"));
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].path, "/posted");

        // An address the posted navigation refuses.
        e.env.ClearLog();
        CString badAddress("ftp://127.0.0.1/posted");
        EXPECT_EQ(e.navigator.NavigateTo(text, badAddress, page.c_str(), markup, pageText), 0);
        EXPECT_TRUE(Has(e.env.Log(), c.failure)) << e.env.Log();
    }
    // One of the two texts alone is no rule: the link is clicked.
    NavEnv e;
    e.Open(server.Url("/list"));
    server.ClearRequests();
    const std::string page = server.Url("/list") + "?" + rules::SiteRule78[0];
    CString text("Next"), address(server.Url("/posted").c_str()), markup, pageText;
    EXPECT_EQ(e.navigator.NavigateTo(text, address, page.c_str(), markup, pageText), 0);
    EXPECT_TRUE(Has(e.env.Log(), "vis nav fails"));
    EXPECT_EQ(server.CountRequests("/posted"), 0);
}

// ---------------------------------------------------------------------------
// The invisible path.

TEST(BrowserNavigatorInvisible, FetchesOverHttp) {
    HttpServer server;
    server.Route("/list?page=2&size=10",
                 HttpResponse::Ok("<html><body><p>Second listing page</p></body></html>"));
    NavEnv e;
    CBrowserNavigator::SetVisibleMode(0);
    CString text("Next  page"), address((server.Url("/list") + "?page=2&amp;size=10").c_str());
    CString markup, pageText;
    EXPECT_EQ(e.navigator.NavigateTo(text, address, "http://plain.invalid/list", markup, pageText),
              1);
    const std::string fetched = server.Url("/list") + "?page=2&size=10";
    EXPECT_EQ(Str(address), fetched);
    // The text is not touched on this path.
    EXPECT_EQ(Str(text), "Next  page");
    EXPECT_EQ(Str(markup),
              "SourceURL:" + fetched + "\r\n<html><body><p>Second listing page</p></body></html>");
    EXPECT_TRUE(Has(Str(pageText), "Second listing page"));
    EXPECT_EQ(server.CountRequests("/list"), 1);
    EXPECT_TRUE(InOrder(e.env.Log(), {"about to nav", "nav inVis", "nav sucs"})) << e.env.Log();
    EXPECT_FALSE(Has(e.env.Log(), "nav vis"));
}

TEST(BrowserNavigatorInvisible, TheWrittenPageCarriesTheAddressAfterRedirects) {
    HttpServer server;
    server.Route("/moved", HttpResponse::Redirect(302, "/list/page2.html"));
    server.Route("/list/page2.html",
                 HttpResponse::Ok("<html><body><p>Moved page</p></body></html>"));
    NavEnv e;
    CBrowserNavigator::SetVisibleMode(0);
    CString text("Next"), address(server.Url("/moved").c_str()), markup, pageText;
    ASSERT_EQ(e.navigator.NavigateTo(text, address, "http://plain.invalid/list", markup, pageText),
              1)
        << e.env.Log();
    EXPECT_EQ(Str(markup).rfind("SourceURL:" + server.Url("/list/page2.html") + "\r\n", 0), 0u)
        << Str(markup);
}

TEST(BrowserNavigatorInvisible, FailuresTable) {
    HttpServer server;
    server.Route("/error", HttpResponse::Ok("<html><body><h1>The page cannot be displayed</h1>"
                                            "</body></html>"));
    server.Route("/gone", HttpResponse::Status(404, "<html><body>gone</body></html>"));
    server.Route("/broken", HttpResponse::Status(500, "<html><body>broken</body></html>"));
    struct Case {
        const char* path;
        const char* logLine;
    };
    const Case cases[] = {
        {"/error", "nav over - fal - Err Pge"},
        {"/gone", "inv Nav Fail"},
        {"/broken", "inv Nav Fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        NavEnv e;
        CBrowserNavigator::SetVisibleMode(0);
        CString text("Next"), address(server.Url(c.path).c_str()), markup, pageText;
        EXPECT_EQ(
            e.navigator.NavigateTo(text, address, "http://plain.invalid/list", markup, pageText),
            0);
        const std::string log = e.env.Log();
        EXPECT_TRUE(Has(log, c.logLine)) << log;
        EXPECT_FALSE(Has(log, "nav sucs"));
        EXPECT_FALSE(Has(Str(markup), "SourceURL:"));
    }
}

// An empty body, or one whose first byte is a NUL, is a page as the
// browser shows an empty page: it gets the written form, with no text.
TEST(BrowserNavigatorInvisible, AnEmptyPageIsAPage) {
    HttpServer server;
    server.Route("/empty", HttpResponse::Ok(""));
    server.Route("/nul", HttpResponse::Ok(std::string("\0<html><body>after</body></html>", 32)));
    for (const char* path : {"/empty", "/nul"}) {
        SCOPED_TRACE(path);
        NavEnv e;
        CBrowserNavigator::SetVisibleMode(0);
        CString text("Next"), address(server.Url(path).c_str()), markup, pageText;
        EXPECT_EQ(
            e.navigator.NavigateTo(text, address, "http://plain.invalid/list", markup, pageText), 1)
            << e.env.Log();
        EXPECT_EQ(Str(markup), "SourceURL:" + server.Url(path) + "\r\n<html><body></body></html>");
        EXPECT_TRUE(pageText.IsEmpty());
        EXPECT_TRUE(InOrder(e.env.Log(), {"nav inVis", "nav sucs"})) << e.env.Log();
    }
}

TEST(BrowserNavigatorInvisible, AddressThatIsNoUrlIsClicked) {
    NavEnv e;
    const std::string url = NavFixture("controls.html");
    e.Open(url);
    CBrowserNavigator::SetVisibleMode(0);
    // A relative address does not look like a URL: the browser clicks it.
    CString text("Plain next"), address("target.html?plain"), markup, pageText;
    EXPECT_EQ(e.navigator.NavigateTo(text, address, url.c_str(), markup, pageText), 1)
        << e.env.Log();
    const std::string log = e.env.Log();
    EXPECT_TRUE(InOrder(log, {"about to nav", "nav vis", "nav sucs"})) << log;
    EXPECT_FALSE(Has(log, "nav inVis"));
    EXPECT_EQ(Str(markup).rfind("SourceURL:" + NavFixture("target.html?plain"), 0), 0u);
}

// ---------------------------------------------------------------------------
// The record-range rule of the link step.

struct RangeEnv : NavEnv {
    // A step from the page the browser shows; the page address names the
    // record-range site.
    int Step(const std::string& firstPage, CString& markup, CString& pageText) {
        env.ClearLog();
        const std::string page = firstPage + "?" + rules::SiteRule05;
        CString text("Next"), address("javascript:paginateNext()");
        return navigator.NavigateTo(text, address, page.c_str(), markup, pageText);
    }
    AppScope app;
};

TEST(BrowserNavigatorRecordRange, NoRangeAnywhereIsTheLastPage) {
    RangeEnv e;
    const std::string url = NavFixture("norows.html");
    e.Open(url);
    CString markup, pageText;
    EXPECT_EQ(e.Step(url, markup, pageText), 0);
    const std::string log = e.env.Log();
    EXPECT_TRUE(Has(log, "Last Page ret false")) << log;
    EXPECT_FALSE(Has(log, "-ClickAnchor-"));
    EXPECT_EQ(e.navigator.m_bRangeSeen, 1);
}

TEST(BrowserNavigatorRecordRange, NewRangeIsANewPage) {
    RangeEnv e;
    e.app.app->SetRecordRangeText(" 30 of 30");
    const std::string url = NavFixture("rows1.html");
    e.Open(url);
    CString markup, pageText;
    EXPECT_EQ(e.Step(url, markup, pageText), 1) << e.env.Log();
    EXPECT_EQ(Str(markup).rfind("SourceURL:" + NavFixture("rows2.html") + "\r\n", 0), 0u)
        << Str(markup);
    EXPECT_TRUE(Has(Str(pageText), "Rows 11 - 20 of 30"));
    EXPECT_TRUE(Has(e.env.Log(), "nav sucs"));
    // The rule compares; it never stores.
    EXPECT_EQ(e.app.Range(), " 30 of 30");
    EXPECT_EQ(e.navigator.m_bRangeSeen, 0);
}

TEST(BrowserNavigatorRecordRange, NewPageWithoutRangeKeepsTheCurrentOne) {
    RangeEnv e;
    const std::string url = NavFixture("rows-to-none.html");
    e.Open(url);
    CString markup, pageText;
    EXPECT_EQ(e.Step(url, markup, pageText), 1) << e.env.Log();
    EXPECT_TRUE(Has(Str(pageText), "tells no range"));
}

TEST(BrowserNavigatorRecordRange, NoRangeFoundAfterTheClick) {
    RangeEnv e;
    e.app.app->SetRecordRangeText(" 10 of 30");
    const std::string url = NavFixture("norows.html");
    e.Open(url);
    CString markup, pageText;
    EXPECT_EQ(e.Step(url, markup, pageText), 0);
    const std::string log = e.env.Log();
    EXPECT_TRUE(Has(log, "-ClickAnchor-")) << log;
    EXPECT_TRUE(Has(log, "Last Page Not Found ret ")) << log;
    EXPECT_FALSE(Has(log, "nav sucs"));
}

TEST(BrowserNavigatorRecordRange, HeldRangeIsAcceptedOnceThenTheLastPage) {
    RangeEnv e;
    e.app.app->SetRecordRangeText(" 20 of 30");
    const std::string first = NavFixture("rows1.html");
    e.Open(first);
    CString markup, pageText;
    // rows1 -> rows2, whose range is the held one: accepted, flag set.
    EXPECT_EQ(e.Step(first, markup, pageText), 1) << e.env.Log();
    EXPECT_TRUE(Has(Str(pageText), "Rows 11 - 20 of 30"));
    EXPECT_EQ(e.navigator.m_bRangeSeen, 1);
    // The next step sees the held range on the current page: no click.
    CString markup2, pageText2;
    EXPECT_EQ(e.Step(first, markup2, pageText2), 0);
    const std::string log = e.env.Log();
    EXPECT_TRUE(Has(log, "Last Page ret false")) << log;
    EXPECT_FALSE(Has(log, "-ClickAnchor-")) << log;
}

TEST(BrowserNavigatorRecordRange, HeldRangeAfterTheFlagIsTheLastPage) {
    RangeEnv e;
    e.app.app->SetRecordRangeText(" 20 of 30");
    e.navigator.m_bRangeSeen = 1;
    const std::string first = NavFixture("rows1.html");
    e.Open(first);
    CString markup, pageText;
    EXPECT_EQ(e.Step(first, markup, pageText), 0);
    const std::string log = e.env.Log();
    EXPECT_TRUE(InOrder(log, {"-ClickAnchor-", "Last Page ret false"})) << log;
    // A new run forgets the flag: the same page is accepted again.
    e.navigator.ResetRunState();
    EXPECT_EQ(e.navigator.m_bRangeSeen, 0);
    e.Open(first);
    CString markup2, pageText2;
    EXPECT_EQ(e.Step(first, markup2, pageText2), 1) << e.env.Log();
}

TEST(BrowserNavigatorRecordRange, ClickAndReadFailures) {
    {
        // The page has no paginating anchor.
        RangeEnv e;
        e.app.app->SetRecordRangeText(" 20 of 30");
        const std::string url = NavFixture("rows3.html");
        e.Open(url);
        CString markup, pageText;
        EXPECT_EQ(e.Step(url, markup, pageText), 0);
        EXPECT_TRUE(Has(e.env.Log(), "vis nav fails")) << e.env.Log();
    }
    {
        // The current page never finishes loading: its read fails after the
        // document wait.
        RangeEnv e;
        pagelark::ie::LoadKnobs knobs;
        knobs.neverComplete = true;
        pagelark::ie::AddUrlKnobs("rows1.html", knobs);
        const std::string url = NavFixture("rows1.html");
        e.Open(url);
        CString markup, pageText;
        EXPECT_EQ(e.Step(url, markup, pageText), 0);
        const std::string log = e.env.Log();
        EXPECT_TRUE(Has(log, "Downld Page fails")) << log;
        EXPECT_FALSE(Has(log, "-ClickAnchor-"));
    }
}

// ---------------------------------------------------------------------------
// The button step.

struct ButtonEnv : NavEnv {
    int Click(const char* markupText, const std::string& site = "") {
        Open(NavFixture("buttons.html"));
        const std::string page = NavFixture("buttons.html") + (site.empty() ? "" : "?" + site);
        CString markup(markupText);
        lastMarkup = markup;
        const int result =
            navigator.ClickButtonAndVerify("Next", markup, page.c_str(), newMarkup, newText);
        lastMarkup = markup;
        return result;
    }
    CString lastMarkup, newMarkup, newText;
};

TEST(BrowserNavigatorButton, RecordRangeChecks) {
    ButtonEnv e;
    AppScope app;
    // A new range: clicked, stored.
    EXPECT_EQ(e.Click("name=go1"), 1) << e.env.Log();
    EXPECT_EQ(app.Range(), "Currently displaying records 1 - 10 of 30");
    // The same range again: the page did not advance.
    EXPECT_EQ(e.Click("name=go1"), 0);
    EXPECT_EQ(app.Range(), "Currently displaying records 1 - 10 of 30");
    // Another range.
    EXPECT_EQ(e.Click("name=go2"), 1);
    EXPECT_EQ(app.Range(), "Currently displaying records 11 - 20 of 30");
    // No range on the page: clicked, the held range stays.
    EXPECT_EQ(e.Click("name=go3"), 1);
    EXPECT_EQ(app.Range(), "Currently displaying records 11 - 20 of 30");
    // The new page is handed back in the written form, with the address the
    // browser shows, like the pages of the link step.
    EXPECT_TRUE(Has(Str(e.newText), "Results without a record range"));
    EXPECT_EQ(Str(e.newMarkup)
                  .rfind("SourceURL:" + Str(e.navigator.m_Connector.GetCurrentUrl()) + "\r\n", 0),
              0u)
        << Str(e.newMarkup).substr(0, 200);
}

TEST(BrowserNavigatorButton, DisplayingSite) {
    ButtonEnv e;
    AppScope app;
    EXPECT_EQ(e.Click("name=go4", rules::SiteRule93), 1) << e.env.Log();
    EXPECT_EQ(app.Range(), "1 - 10 of 30");
    EXPECT_EQ(e.Click("name=go4", rules::SiteRule93), 0);
    // A page without it stores the empty range.
    EXPECT_EQ(e.Click("name=go3", rules::SiteRule93), 1);
    EXPECT_EQ(app.Range(), "");
    // An empty range is never the same page.
    EXPECT_EQ(e.Click("name=go3", rules::SiteRule93), 1);
    // Elsewhere "Displaying" means nothing.
    app.app->SetRecordRangeText("kept");
    EXPECT_EQ(e.Click("name=go4"), 1);
    EXPECT_EQ(app.Range(), "kept");
}

TEST(BrowserNavigatorButton, NextPageNameCut) {
    // The saved markup differs from the live button after its name.
    const char* saved = "<input type=submit name=btnnextpage value=\"Older caption\">";
    {
        ButtonEnv e;
        AppScope app;
        EXPECT_EQ(e.Click(saved, rules::SiteRule92), 1) << e.env.Log();
        EXPECT_EQ(Str(e.lastMarkup), "<input type=submit name=btnnextpage");
        EXPECT_TRUE(Has(Str(e.newText), "Currently displaying records 1 - 10 of 30"));
    }
    {
        // Elsewhere the markup is kept and matches nothing.
        ButtonEnv e;
        AppScope app;
        EXPECT_EQ(e.Click(saved), 0);
        EXPECT_EQ(Str(e.lastMarkup), saved);
    }
    {
        // A markup without the name is kept on the site too.
        ButtonEnv e;
        AppScope app;
        EXPECT_EQ(e.Click("name=go2", rules::SiteRule92), 1);
        EXPECT_EQ(Str(e.lastMarkup), "name=go2");
    }
}

TEST(BrowserNavigatorButton, FailedClick) {
    ButtonEnv e;
    AppScope app;
    app.app->SetRecordRangeText("kept");
    EXPECT_EQ(e.Click("name=nothing"), 0);
    EXPECT_EQ(app.Range(), "kept");
    // Unattached.
    CBrowserNavigator idle;
    CString markup("name=go1"), newMarkup, newText;
    EXPECT_EQ(
        idle.ClickButtonAndVerify("Next", markup, "http://plain.invalid/", newMarkup, newText), 0);
}

// A form whose next page answers an error status: the browser shows its own
// error page, which the button step rejects as the link step does, before
// the range is looked at. The server's own page of an error status is long
// enough for the browser to show it, and the step's rules cannot tell it
// from a listing page.
TEST(BrowserNavigatorButton, ErrorPageOfAFormIsRejected) {
    struct Case {
        const char* name;
        const char* method;
        int status;
        bool ownPage;  // the server's own page, not the browser's
        int result;
    };
    const Case cases[] = {
        {"get 403", "get", 403, false, 0},          {"get 404", "get", 404, false, 0},
        {"get 500", "get", 500, false, 0},          {"get 501", "get", 501, false, 0},
        {"post 403", "post", 403, false, 0},        {"post 404", "post", 404, false, 0},
        {"post 500", "post", 500, false, 0},        {"post 501", "post", 501, false, 0},
        {"get 200", "get", 200, false, 1},          {"post 200", "post", 200, false, 1},
        {"get 500, own page", "get", 500, true, 1},
    };
    const std::string ownPage =
        "<html><body><p>Trouble " + std::string(600, 'x') + "</p></body></html>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServer server;
        server.Route("/list", HttpResponse::Ok(std::string("<html><body><form action=\"/next\" "
                                                           "method=\"") +
                                               c.method +
                                               "\"><input type=hidden name=start value=3>"
                                               "<input type=submit name=go value=Next></form>"
                                               "</body></html>"));
        HttpResponse next = c.status == 200
                                ? HttpResponse::Ok("<html><body><p>Page two</p></body></html>")
                                : HttpResponse::Status(c.status, "<html><body>no</body></html>");
        if (c.ownPage) {
            next = HttpResponse::Ok(ownPage);
            next.status = c.status;
        }
        server.Route("/next", next);
        ButtonEnv e;
        AppScope app;
        app.app->SetRecordRangeText("kept");
        e.Open(server.Url("/list"));
        CString markup("name=go");
        EXPECT_EQ(e.navigator.ClickButtonAndVerify("Next", markup, server.Url("/list").c_str(),
                                                   e.newMarkup, e.newText),
                  c.result)
            << e.env.Log();
        EXPECT_EQ(Has(e.env.Log(), "nav over - fal - Err Pge"), c.result == 0) << e.env.Log();
        EXPECT_EQ(Has(Str(e.newMarkup), "SourceURL:"), c.result == 1);
        EXPECT_EQ(app.Range(), "kept");
        EXPECT_EQ(server.CountRequests("/next"), 1);
    }
}

TEST(BrowserNavigatorButton, WithoutApplicationNothingIsKept) {
    ASSERT_EQ(GetEngineApp(), nullptr);
    ButtonEnv e;
    // The range is compared with an empty text and stored nowhere, so the
    // same page counts as new each time.
    EXPECT_EQ(e.Click("name=go1"), 1);
    EXPECT_EQ(e.Click("name=go1"), 1);
    EXPECT_EQ(e.Click("name=go4", rules::SiteRule93), 1);
}

TEST(BrowserNavigatorRecordRange, WithoutApplicationTheRangeIsEmpty) {
    ASSERT_EQ(GetEngineApp(), nullptr);
    NavEnv e;
    const std::string url = NavFixture("rows1.html");
    e.Open(url);
    CString text("Next"), address("javascript:paginateNext()"), markup, pageText;
    const std::string page = url + "?" + rules::SiteRule05;
    EXPECT_EQ(e.navigator.NavigateTo(text, address, page.c_str(), markup, pageText), 1)
        << e.env.Log();
}

// ---------------------------------------------------------------------------
// The site table itself.

TEST(BrowserNavigatorRules, SiteTextsAreDistinctAndNameNoRealSite) {
    const std::string texts[] = {
        rules::SiteRule03, rules::SiteRule05, rules::SiteRule22,    rules::SiteRule70,
        rules::SiteRule71, rules::SiteRule72, rules::SiteRule73,    rules::SiteRule75,
        rules::SiteRule76, rules::SiteRule77, rules::SiteRule78[0], rules::SiteRule78[1],
        rules::SiteRule79, rules::SiteRule80, rules::SiteRule81,    rules::SiteRule82,
        rules::SiteRule83, rules::SiteRule84, rules::SiteRule85,    rules::SiteRule87,
        rules::SiteRule88, rules::SiteRule89, rules::SiteRule91,    rules::SiteRule92,
        rules::SiteRule93,
    };
    for (const std::string& a : texts) {
        SCOPED_TRACE(a);
        EXPECT_TRUE(Has(a, "pagelark")) << a;
        for (const std::string& b : texts) {
            if (&a == &b) continue;
            EXPECT_FALSE(Has(a, b)) << a << " holds " << b;
        }
    }
}

}  // namespace
