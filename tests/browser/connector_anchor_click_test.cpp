// Anchor clicks through the connector: anchors found by text, by address
// and by image markup, anchors that are never clicked, the sites' fallback
// tests and waits, pages of frames, failures, and the HTTP fetch of a
// clicked page that shows no text in the browser.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "click_site_rules.h"
#include "connector_test_support.h"
#include "navigation_context.h"
#include "testkit/http_server.h"

namespace {

using connector_test::ConnectorEnv;

std::string ClickFixture(const std::string& name) {
    return "file://" + pagelark::testkit::FixturePath("browser-clicks/" + name);
}

// A connector attached to a fresh window on the address.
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

std::string Has(const CString& s) { return std::string(s.GetString()); }

TEST(ConnectorAnchorClick, ByTextAndAddressTable) {
    struct Case {
        const char* text;
        std::string address;
        int result;
        const char* pageText;  // text of the page read after the click
    };
    const std::string page2 = ClickFixture("page2.html");
    const Case cases[] = {
        // Text alone: the first anchor with that text and an address.
        {"Next", "", 1, "Listing page 2"},
        // Text and address.
        {"Next", page2, 1, "Listing page 2"},
        {"next page", ClickFixture("page3.html"), 1, "Listing page 3"},
        // An address found inside the anchor's address.
        {"Next", "page2.html", 1, "Listing page 2"},
        // The address matches, the text does not.
        {"Other", page2, 0, nullptr},
        // The text matches an anchor of another address.
        {"Other", ClickFixture("page4.html"), 0, nullptr},
        // No anchor with the text.
        {"Previous", "", 0, nullptr},
        // Image link: found by its address alone.
        {"<img src=\"next.gif\" alt=\"next\">", ClickFixture("image-next.html"), 1,
         "Image next page"},
        // Image markup, but the address names no anchor.
        {"<IMG src=\"x.gif\">", ClickFixture("missing.html"), 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " | " + c.address);
        ConnectorEnv env;
        const std::string url = ClickFixture("listing.html");
        Attached a(url);
        CString markup, text;
        EXPECT_EQ(a.connector.ClickAnchor(c.text, c.address.c_str(), url.c_str(), markup, text),
                  c.result);
        EXPECT_EQ(Has(a.connector.m_csSiteUrl), url);
        const std::string log = env.Log();
        if (c.result == 1) {
            EXPECT_NE(Has(text).find(c.pageText), std::string::npos) << Has(text);
            EXPECT_NE(log.find("About to click anchor for "), std::string::npos);
            EXPECT_NE(log.find("FindAndClickAnchor - After call to DownloadPageContents"),
                      std::string::npos);
            EXPECT_NE(log.find("-End of ClickAnchor, returning TRUE-"), std::string::npos);
        } else {
            EXPECT_TRUE(text.IsEmpty());
            EXPECT_NE(
                log.find("FindAndClickAnchor - Did not find anchor or label to click,return 0"),
                std::string::npos);
            EXPECT_EQ(log.find("About to click anchor for "), std::string::npos);
        }
    }
}

TEST(ConnectorAnchorClick, AnchorsWithoutAddressAreNeverClicked) {
    ConnectorEnv env;
    const std::string url = ClickFixture("listing.html");
    Attached a(url);
    CString markup, text;
    // "Next" first names an anchor without href: the click goes to the
    // first "Next" that has an address.
    EXPECT_EQ(a.connector.ClickAnchor("Next", "", url.c_str(), markup, text), 1);
    const std::string log = env.Log();
    EXPECT_NE(log.find("About to click anchor for " + ClickFixture("page2.html")),
              std::string::npos)
        << log;
    EXPECT_EQ(ConnectorEnv::Count(log, "About to click anchor for "), 2);
    EXPECT_EQ(log.find("About to click anchor for " + url), std::string::npos);
}

TEST(ConnectorAnchorClick, FallbackRulesOfTheSite) {
    struct Case {
        std::string pageAddress;
        const char* text;
        const char* address;
        int result;
        const char* pageText;
    };
    const std::string base = ClickFixture("listing.html");
    const Case cases[] = {
        // "next " with its blank and in lower case is accepted...
        {base + "?" + click_rules::SiteRule46, "Forward", "nowhere.html", 1, "Listing page 3"},
        // ...so without the rule nothing is clicked.
        {base, "Forward", "nowhere.html", 0, nullptr},
        // The anchor's address holds the wanted address as written.
        {base + "?" + click_rules::SiteRule05, "Forward", "page4", 1, "Listing page 4"},
        // An anchor whose text is ">".
        {base + "?" + click_rules::SiteRule47, "Forward", "nowhere.html", 1, "Listing page 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageAddress);
        ConnectorEnv env;
        Attached a(base);
        CString markup, text;
        EXPECT_EQ(a.connector.ClickAnchor(c.text, c.address, c.pageAddress.c_str(), markup, text),
                  c.result);
        if (c.pageText) {
            EXPECT_NE(Has(text).find(c.pageText), std::string::npos) << Has(text);
        }
    }
}

TEST(ConnectorAnchorClick, ImageLinkWithScriptIsLeftToTheFallbacks) {
    // The image's markup names a script: the address alone no longer
    // identifies the link, only a site's fallback test can accept it.
    struct Case {
        const char* image;
        const char* rule;
        int result;
    };
    const Case cases[] = {
        {"javascript-next.gif", "", 0},
        {"javascript-next.gif", click_rules::SiteRule05, 1},
        // The same link without the script is found by its address.
        {"plain-next.gif", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " " + c.rule);
        ConnectorEnv env;
        env.dir().Write("page.html",
                        std::string("<html><body><a href=\"target.html\"><img src=\"") + c.image +
                            "\"></a></body></html>");
        env.dir().Write("target.html", "<html><body><p>Target page</p></body></html>");
        const std::string url = "file://" + env.dir().Join("page.html");
        const std::string target = "file://" + env.dir().Join("target.html");
        Attached a(url);
        CString markup, text;
        const std::string site = url + "?" + c.rule;
        EXPECT_EQ(a.connector.ClickAnchor("<IMG src=\"next.gif\" border=0>", target.c_str(),
                                          site.c_str(), markup, text),
                  c.result);
        if (c.result == 1) {
            EXPECT_NE(Has(text).find("Target page"), std::string::npos) << Has(text);
        }
    }
}

TEST(ConnectorAnchorClick, CapitalisedNextIsNoFallback) {
    ConnectorEnv env;
    // Only "Next page" with a capital carries the word: the rule's test is
    // case-sensitive, so the lower-case "next page" is the one clicked.
    const std::string base = ClickFixture("listing.html");
    Attached a(base);
    CString markup, text;
    const std::string page = base + "?" + click_rules::SiteRule46;
    EXPECT_EQ(a.connector.ClickAnchor("Forward", "nowhere.html", page.c_str(), markup, text), 1);
    EXPECT_NE(Has(text).find("Listing page 3"), std::string::npos);
    EXPECT_EQ(env.Log().find("page4.html"), std::string::npos);
}

TEST(ConnectorAnchorClick, WaitsOfTheSites) {
    struct Case {
        std::string pageSuffix;
        const char* text;
        DWORD atLeastMs;
        DWORD below;
    };
    const Case cases[] = {
        {std::string("?") + click_rules::SiteRule75, "Next", 90000, 100000},
        {std::string("?") + click_rules::SiteRule76, "Next", 90000, 100000},
        // After the walk, also when nothing was clicked.
        {std::string("?") + click_rules::SiteRule48, "Previous", 20000, 30000},
        {std::string("?") + click_rules::SiteRule20 + click_rules::SiteRule49, "Previous", 2000,
         3000},
        {std::string("?") + click_rules::SiteRule49, "Previous", 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageSuffix);
        ConnectorEnv env;
        const std::string base = ClickFixture("listing.html");
        Attached a(base);
        CString markup, text;
        const std::string page = base + c.pageSuffix;
        const DWORD start = GetTickCount();
        a.connector.ClickAnchor(c.text, "", page.c_str(), markup, text);
        const DWORD spent = GetTickCount() - start;
        EXPECT_GE(spent, c.atLeastMs);
        EXPECT_LT(spent, c.below);
    }
}

TEST(ConnectorAnchorClick, FramesTable) {
    struct Case {
        const char* pageAddress;  // part of the frame address that identifies it
        const char* text;
        int result;
        const char* pageText;
    };
    const Case cases[] = {
        // The frame of the page address is searched first.
        {"frame_nav.html", "Next", 1, "Listing page 3"},
        {"frame_list.html", "Next", 1, "Listing page 2"},
        // No frame identified, nothing in the top document: every frame in
        // order.
        {"no-such-frame.html", "Next", 1, "Listing page 3"},
        {"no-such-frame.html", "Previous", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageAddress);
        ConnectorEnv env;
        Attached a(ClickFixture("frames.html"));
        CString markup, text;
        EXPECT_EQ(a.connector.ClickAnchor(c.text, "", c.pageAddress, markup, text), c.result);
        if (c.pageText) {
            EXPECT_NE(Has(text).find(c.pageText), std::string::npos) << Has(text);
        }
        const std::string log = env.Log();
        EXPECT_NE(log.find("EnumerateFramesIdentifyAndClickAnchor - Entered"), std::string::npos);
        if (c.result == 0) {
            EXPECT_NE(log.find("EnumerateFramesNCheckForLink - End"), std::string::npos);
        }
    }
}

TEST(ConnectorAnchorClick, FailuresTable) {
    struct Case {
        unsigned failing;
        int result;
        const char* logText;
    };
    const Case cases[] = {
        {pagelark::ie::kFailDocument, 0, "ClickAnchor - getDocument failed"},
        {pagelark::ie::kFailClick, 0, "FindAndClickAnchor click failed"},
        {pagelark::ie::kFailOuterText, 0, "FindAndClickAnchor get_innerText failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logText);
        ConnectorEnv env;
        const std::string url = ClickFixture("listing.html");
        pagelark::ie::LoadKnobs knobs;
        knobs.failingReads = c.failing;
        pagelark::ie::AddUrlKnobs("listing.html", knobs);
        Attached a(url);
        CString markup("old"), text("old");
        EXPECT_EQ(a.connector.ClickAnchor("Next", "", url.c_str(), markup, text), c.result);
        EXPECT_EQ(Has(text), "old");
        EXPECT_NE(env.Log().find(c.logText), std::string::npos) << env.Log();
    }
}

TEST(ConnectorAnchorClick, WithoutABrowser) {
    ConnectorEnv env;
    CHttpConnector_IeOpen connector;
    CString markup, text;
    EXPECT_EQ(connector.ClickAnchor("Next", "", "x", markup, text), 0);
    EXPECT_NE(env.Log().find("ClickAnchor - invalid input - return 0"), std::string::npos);
    EXPECT_EQ(connector.FindAndClickAnchorInColln(nullptr, "Next", "", markup, text), 0);
    EXPECT_EQ(connector.FindAnchorCollnAndClick(nullptr, "Next", "", markup, text), 0);
    EXPECT_EQ(connector.EnumerateFramesNCheckForLink(nullptr, "Next", "", markup, text), 0);
    EXPECT_EQ(
        connector.EnumerateFramesIdentifyAndClickAnchor(nullptr, "p", "Next", "", markup, text), 0);
}

TEST(ConnectorAnchorClick, EmptyPageIsFetchedOverHttp) {
    ConnectorEnv env;
    pagelark::testkit::HttpServer server;
    server.Route("/list", pagelark::testkit::HttpResponse::Ok(
                              "<html><body><a href=\"/next\">Next</a></body></html>"));
    // The browser's load of the next page shows nothing; the fetch that
    // follows gets the page.
    std::atomic<int> served{0};
    server.Route("/next", [&served](const pagelark::testkit::HttpRequest&) {
        return served++ == 0 ? pagelark::testkit::HttpResponse::Ok("<html><body></body></html>")
                             : pagelark::testkit::HttpResponse::Ok(
                                   "<html><body><p>Fetched next page</p></body></html>");
    });
    const std::string url = server.Url("/list");
    Attached a(url);
    CString markup, text;
    EXPECT_EQ(a.connector.ClickAnchor("Next", "", url.c_str(), markup, text), 1);
    EXPECT_EQ(server.CountRequests("/next"), 2);
    EXPECT_NE(Has(markup).find("<p>Fetched next page</p>"), std::string::npos) << Has(markup);
    EXPECT_NE(Has(text).find("Fetched next page"), std::string::npos) << Has(text);
}

}  // namespace
