// Reading a page through the connector: the body's markup and text, the
// failures of each read, the re-attach, and pages of frames and iframes
// from fixtures over file:// and over the loopback server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connector_test_support.h"
#include "navigation_context.h"
#include "testkit/http_server.h"

namespace {

using connector_test::ConnectorEnv;
using connector_test::FixtureUrl;
using connector_test::SetBrowserVersion;

// A connector attached to a fresh window on the address; the page reads do
// not re-attach unless the test says so.
struct Attached {
    // Turns re-attach off on the shared navigation context so reads use this tab as it is, then
    // hands the tab's reference to the connector with Attach, which takes it without an AddRef.
    explicit Attached(const std::string& url) {
        GetNavigationContext()->SetReattach(0);
        IWebBrowser2* tab = nullptr;
        frame = pagelark::ie::OpenBrowserWindow(url, &tab);
        connector.m_spBrowser.Attach(tab);
    }
    // Kept for tests that need the browser window, for example to close it.
    HWND frame = nullptr;
    CHttpConnector_IeOpen connector;
};

// Positions of the parts in the text, in order; npos when one is missing
// or out of order.
bool InOrder(const std::string& text, const std::vector<const char*>& parts) {
    // Each part is searched from the end of the previous match, so a part listed twice needs two
    // separate occurrences, and an empty list is always in order.
    size_t at = 0;
    for (const char* part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos) return false;
        at += std::string(part).size();
    }
    return true;
}

// A page without frames: the markup starts at the body, the text has no tags, the document address
// and navigation context are recorded, and the log shows the steps in order with no re-attach.
TEST(ConnectorDownload, APageWithoutFrames) {
    ConnectorEnv env;
    const std::string url = FixtureUrl("plain.html");
    Attached a(url);
    CString markup("old"), text("old");
    EXPECT_EQ(a.connector.DownloadPageContents(url.c_str(), markup, text), 1);
    const std::string m(markup), t(text);
    // rfind from position 0 is a starts-with test.
    EXPECT_EQ(m.rfind("<body>", 0), 0u) << m;
    EXPECT_NE(m.find("<a href=\"plain.html?page=2\">next</a>"), std::string::npos) << m;
    EXPECT_TRUE(InOrder(t, {"Members", "Alpha Row", "Beta Row", "next"})) << t;
    EXPECT_EQ(t.find("<p>"), std::string::npos);
    EXPECT_EQ(std::string(a.connector.m_csDocumentUrl), url);
    EXPECT_EQ(a.connector.m_pNavContext, GetNavigationContext());
    const std::string log = env.Log();
    EXPECT_TRUE(InOrder(log, {"--DownloadPageContents --", "Entered WaitBusyAndReadyStates",
                              "DownloadPageContents - GetBody", "IsFramesFound - Entered",
                              "-- End of DownloadPageContents --"}));
    EXPECT_EQ(log.find("Entered CHtCon_IeOpen::Init"), std::string::npos);
}

// With no browser attached the read returns 0 at once and leaves both outputs untouched.
TEST(ConnectorDownload, WithoutABrowser) {
    ConnectorEnv env;
    CHttpConnector_IeOpen connector;
    CString markup("old"), text("old");
    EXPECT_EQ(connector.DownloadPageContents("x", markup, text), 0);
    EXPECT_EQ(markup, "old");
    EXPECT_NE(env.Log().find("DownloadPageContents - invalid input - return 0"), std::string::npos);
}

// One failing read per case; the read stops at the failure, so an outer-text failure leaves new
// markup but the old text with result 0, while a failing ready state is only logged and the read
// still gives 1.
TEST(ConnectorDownload, FailingReadsTable) {
    struct Case {
        unsigned failing;
        int result;
        const char* logText;
        bool markupRead;
    };
    const Case cases[] = {
        {pagelark::ie::kFailDocument, 0, "DownloadPageContents getDocument failed", false},
        {pagelark::ie::kFailBody, 0, "DownloadPageContents get_body failed", false},
        {pagelark::ie::kFailOuterHtml, 0, "DownloadPageContents get_outerHtml failed", false},
        {pagelark::ie::kFailOuterText, 0, "DownloadPageContents get_outerText failed", true},
        // A failing ready state is logged, and the page is read all the same.
        {pagelark::ie::kFailReadyState, 1, "Could not Download Page Contents Successfully", true},
    };
    // Each case gets a fresh environment and window so one case's knobs do not affect the next.
    for (const Case& c : cases) {
        ConnectorEnv env;
        pagelark::ie::LoadKnobs knobs;
        knobs.failingReads = c.failing;
        pagelark::ie::AddUrlKnobs("plain.html", knobs);
        Attached a(FixtureUrl("plain.html"));
        CString markup("old"), text("old");
        // No address is given, so no frame is looked for.
        EXPECT_EQ(a.connector.DownloadPageContents(nullptr, markup, text), c.result) << c.logText;
        EXPECT_NE(env.Log().find(c.logText), std::string::npos) << c.logText;
        EXPECT_EQ(markup != "old", c.markupRead) << c.logText;
        if (c.result == 0) {
            EXPECT_EQ(text, "old") << c.logText;
        }
    }
}

// A document that never completes makes the read return -1 after both waits run out, with markup
// and text left as they were.
TEST(ConnectorDownload, ADocumentThatNeverCompletesGivesMinusOneAndKeepsTheOutputs) {
    ConnectorEnv env;
    pagelark::ie::LoadKnobs knobs;
    knobs.neverComplete = true;
    pagelark::ie::AddUrlKnobs("plain.html", knobs);
    Attached a(FixtureUrl("plain.html"));
    CString markup("old"), text("old");
    const ULONGLONG start = pagelark::clock::NowMs();
    EXPECT_EQ(a.connector.DownloadPageContents(nullptr, markup, text), -1);
    // The ready phase (92 s), then the document wait (300 s).
    EXPECT_EQ(pagelark::clock::NowMs() - start, 392000u);
    EXPECT_EQ(markup, "old");
    EXPECT_EQ(text, "old");
    EXPECT_NE(env.Log().find("DownloadPageContents- WaitForFrameDownload failed, return -1"),
              std::string::npos);
}

// With re-attach on, the read calls Init again and moves from the stale first tab to the tab the
// window shows; once the window is closed, the re-attach finds nothing and the read ends in its
// catch with -1.
TEST(ConnectorDownload, ReattachChoosesTheTabOfTheBrowsersWindowAgain) {
    ConnectorEnv env;
    SetBrowserVersion("8");
    IWebBrowser2* first = nullptr;
    HWND frame = pagelark::ie::OpenBrowserWindow(FixtureUrl("frame_nav.html"), &first);
    IWebBrowser2Ptr spFirst(first, false);
    IWebBrowser2* second = nullptr;
    ASSERT_EQ(pagelark::ie::OpenTab(frame, FixtureUrl("plain.html"), &second), S_OK);
    IWebBrowser2Ptr spSecond(second, false);

    // Attached to the first tab; the window shows the second.
    CHttpConnector_IeOpen connector;
    // A copying assignment, so the connector and spFirst each hold a reference.
    connector.m_spBrowser = spFirst;
    GetNavigationContext()->SetReattach(1);
    CString markup, text;
    EXPECT_EQ(connector.DownloadPageContents(nullptr, markup, text), 1);
    EXPECT_EQ(connector.m_spBrowser.GetInterfacePtr(), spSecond.GetInterfacePtr());
    EXPECT_NE(std::string(text).find("Alpha Row"), std::string::npos);
    EXPECT_EQ(connector.m_bOleInit, 1);
    EXPECT_NE(env.Log().find("Entered CHtCon_IeOpen::Init"), std::string::npos);

    // A re-attach that finds no tab leaves no browser: -1.
    GetNavigationContext()->SetReattach(1);
    pagelark::ie::CloseBrowserWindow(frame);
    connector.m_spBrowser = spFirst;
    EXPECT_EQ(connector.DownloadPageContents(nullptr, markup, text), -1);
    EXPECT_NE(env.Log().find("--Catch Entered in Download Page Contents---"), std::string::npos);
    // The navigation context is shared, so re-attach is turned off again for later tests.
    GetNavigationContext()->SetReattach(0);
}

// The frameset: navigation and list frames, the list holding an iframe.
struct FramesCase {
    const char* name;
    // An empty string is passed to the read as a null address.
    std::string address;  // empty: none
    // Assigned to m_csSiteUrl; the chosen site changes which part of the frameset the read
    // returns.
    std::string siteUrl;
    int result;
    std::vector<const char*> textInOrder;
    std::vector<const char*> textAbsent;
    // Whether the result markup starts with the frameset element.
    bool topMarkup;  // the frameset's own markup is part of the result
};

// Opens the frameset at the given base, runs one read with the case's address and site, then
// checks the result, the text order, the absent texts, where the markup starts, and that frames
// were detected.
void RunFramesCase(const FramesCase& c, const std::string& base) {
    ConnectorEnv env;
    Attached a(base + "frameset.html");
    a.connector.m_csSiteUrl = c.siteUrl.c_str();
    CString markup, text;
    EXPECT_EQ(a.connector.DownloadPageContents(c.address.empty() ? nullptr : c.address.c_str(),
                                               markup, text),
              c.result)
        << c.name;
    const std::string t(text);
    EXPECT_TRUE(InOrder(t, c.textInOrder)) << c.name << ": " << t;
    for (const char* absent : c.textAbsent)
        EXPECT_EQ(t.find(absent), std::string::npos) << c.name << ": " << absent << " in " << t;
    EXPECT_EQ(std::string(markup).rfind("<frameset", 0) == 0, c.topMarkup) << c.name;
    EXPECT_NE(env.Log().find("DownloadPageContents - Frames Found"), std::string::npos) << c.name;
}

// The same cases serve file and server addresses; only the base differs, and some addresses are
// full and others a bare frame name.
std::vector<FramesCase> FramesCases(const std::string& base) {
    // For example, "list frame" names the list frame: the result is 1, its text and its iframe's
    // text remain, the navigation pane is dropped, and the markup no longer starts with the
    // frameset.
    return {
        // No frame identified: everything, depth first; result 0.
        {"no address", "", "", 0, {"NavigationPane", "ListingRecords", "AdvertBox"}, {}, true},
        {"address of no frame",
         "no-such-frame.html",
         "",
         0,
         {"NavigationPane", "ListingRecords", "AdvertBox"},
         {},
         true},
        // The list frame: what came before is dropped; its iframe is walked.
        {"list frame",
         base + "frame_list.html",
         "",
         1,
         {"ListingRecords", "AdvertBox"},
         {"NavigationPane"},
         false},
        // A frame at depth two is identified inside an ordinary frame.
        {"iframe in the list",
         "frame_ad.html",
         "",
         1,
         {"AdvertBox"},
         {"NavigationPane", "ListingRecords"},
         false},
        // Sites whose top document is the page.
        {"top-document site",
         base + "frame_list.html",
         "http://x.test/pagelark-rule42.invalid",
         1,
         {},
         {"NavigationPane", "ListingRecords", "AdvertBox"},
         true},
        {"top-document site 44",
         "",
         "http://x.test/pagelark-rule44.invalid",
         1,
         {},
         {"NavigationPane"},
         true},
        // An identified frame with text ends the walk before its own frames.
        {"identified frame site",
         "frame_list.html",
         "http://x.test/pagelark-rule45.invalid",
         1,
         {"ListingRecords"},
         {"NavigationPane", "AdvertBox"},
         false},
    };
}

TEST(ConnectorDownload, FramesOverFile) {
    const std::string base = FixtureUrl("");
    for (const FramesCase& c : FramesCases(base)) RunFramesCase(c, base);
}

TEST(ConnectorDownload, FramesOverTheLoopbackServer) {
    pagelark::testkit::HttpServer server;
    // The fixture folder is served under /site/, which becomes the base for every case.
    server.ServeFolder("/site/", pagelark::testkit::FixturePath("browser"));
    const std::string base = server.Url("/site/");
    for (const FramesCase& c : FramesCases(base)) RunFramesCase(c, base);
}

// A frameset built inline whose list frame carries the rule name in its query; naming that rule as
// the address gives result 0 while the list frame's text appears exactly twice, before the advert.
TEST(ConnectorDownload, IdentifiedFrameOfTheRecordRangeSiteIsTakenTwice) {
    pagelark::testkit::HttpServer server;
    const std::string rule = "pagelark-rule05.invalid";
    auto fixture = [](const char* name) {
        return pagelark::testkit::ReadFileBytes(
            pagelark::testkit::FixturePath(std::string("browser/") + name));
    };
    // The list frame's source ends with ? plus the rule name, so the address passed to the read
    // appears only in that frame's URL.
    server.Route("/frameset.html",
                 pagelark::testkit::HttpResponse::Ok(
                     "<html><head><title>Framed</title></head><frameset cols=\"20%,80%\">"
                     "<frame src=\"frame_nav.html\"><frame src=\"frame_list.html?" +
                     rule + "\"></frameset></html>"));
    server.Route("/frame_nav.html", pagelark::testkit::HttpResponse::Ok(fixture("frame_nav.html")));
    server.Route("/frame_list.html",
                 pagelark::testkit::HttpResponse::Ok(fixture("frame_list.html")));
    server.Route("/frame_ad.html", pagelark::testkit::HttpResponse::Ok(fixture("frame_ad.html")));

    ConnectorEnv env;
    Attached a(server.Url("/frameset.html"));
    CString markup, text;
    EXPECT_EQ(a.connector.DownloadPageContents(rule.c_str(), markup, text), 0);
    const std::string t(text);
    // InOrder needs two separate occurrences here, and Count below rules out a third.
    EXPECT_TRUE(InOrder(t, {"NavigationPane", "ListingRecords", "ListingRecords", "AdvertBox"}))
        << t;
    EXPECT_EQ(ConnectorEnv::Count(t, "ListingRecords"), 2) << t;
}

// Iframes count as frames: with no address the read returns 0 with outer text then inner text, and
// outer body then inner body in the markup; naming the iframe returns 1 with only its own text.
TEST(ConnectorDownload, IframesArePartOfThePage) {
    ConnectorEnv env;
    Attached a(FixtureUrl("iframe_page.html"));
    CString markup, text;
    EXPECT_EQ(a.connector.DownloadPageContents(nullptr, markup, text), 0);
    const std::string t(text), m(markup);
    EXPECT_TRUE(InOrder(t, {"OuterText Here", "OuterTail", "InnerFrameText"})) << t;
    EXPECT_TRUE(InOrder(
        m, {"<body>", "<iframe src=\"iframe_inner.html\">", "</body>", "<body>", "InnerFrameText"}))
        << m;

    CString markup2, text2;
    EXPECT_EQ(a.connector.DownloadPageContents("iframe_inner.html", markup2, text2), 1);
    EXPECT_EQ(std::string(text2).find("OuterText"), std::string::npos);
    EXPECT_NE(std::string(text2).find("InnerFrameText"), std::string::npos);
}

// Checks the frame helpers directly: the frameset has 2 frames, URL matching is case-sensitive,
// and any null document or address gives 0.
TEST(ConnectorDownload, FrameTests) {
    ConnectorEnv env;
    Attached a(FixtureUrl("frameset.html"));
    IDispatchPtr disp;
    ASSERT_EQ(a.connector.m_spBrowser->get_Document(&disp), S_OK);
    IHTMLDocument2Ptr doc(disp);
    IHTMLFramesCollection2Ptr frames;
    // The return value is the number of frames, 2 for this frameset.
    EXPECT_EQ(a.connector.GetFramesCollection(doc, frames), 2);
    EXPECT_EQ(a.connector.IsFramesFound(doc), 1);
    EXPECT_EQ(a.connector.IsFramesFound(nullptr), 0);
    EXPECT_EQ(a.connector.IdentifyFrameFromURL(doc, "frameset.html"), 1);
    EXPECT_EQ(a.connector.IdentifyFrameFromURL(doc, "FRAMESET.html"),
              0);  // case counts
    EXPECT_EQ(a.connector.IdentifyFrameFromURL(doc, nullptr), 0);
    EXPECT_EQ(a.connector.IdentifyFrameFromURL(nullptr, "x"), 0);
    CString markup, text;
    EXPECT_EQ(a.connector.EnumerateFramesIdentifyAndDownload(nullptr, "x", markup, text), 0);

    // A second window on a page without frames, so IsFramesFound must report 0.
    Attached plain(FixtureUrl("plain.html"));
    IDispatchPtr plainDisp;
    ASSERT_EQ(plain.connector.m_spBrowser->get_Document(&plainDisp), S_OK);
    EXPECT_EQ(plain.connector.IsFramesFound(IHTMLDocument2Ptr(plainDisp)), 0);
}

// IsExpectedPage is a case-sensitive substring test that fails for empty or null text and passes
// anything when the expected text is empty; going back must land on a page holding the expected
// text and record its address.
TEST(ConnectorDownload, ExpectedPageAndGoingBack) {
    ConnectorEnv env;
    Attached a(FixtureUrl("plain.html"));
    a.connector.SetExpectedPageText("Alpha Row");
    EXPECT_EQ(a.connector.IsExpectedPage("x Alpha Row y"), 1);
    EXPECT_EQ(a.connector.IsExpectedPage("alpha row"), 0);
    EXPECT_EQ(a.connector.IsExpectedPage(""), 0);
    EXPECT_EQ(a.connector.IsExpectedPage(nullptr), 0);
    a.connector.SetExpectedPageText("");
    EXPECT_EQ(a.connector.IsExpectedPage("anything"), 1);

    // Forward to the nav page, then back to the listing.
    _bstr_t next(FixtureUrl("frame_nav.html").c_str());
    _variant_t empty;
    // Empty variants leave every optional Navigate argument unset; the next page is then left by
    // going back.
    ASSERT_EQ(a.connector.m_spBrowser->Navigate(next, &empty, &empty, &empty, &empty), S_OK);
    a.connector.SetExpectedPageText("Beta Row");
    EXPECT_EQ(a.connector.GoBackFromCurrpage(), 1);
    EXPECT_EQ(std::string(a.connector.m_csDocumentUrl), FixtureUrl("plain.html"));
    EXPECT_NE(env.Log().find("Correct page found"), std::string::npos);
}

}  // namespace
