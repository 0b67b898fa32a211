// The connector's waits on the virtual clock: the busy phase, the ready
// phase and the document wait, their limits and their site rules.
#include <gtest/gtest.h>

#include <string>

#include "connector_site_rules.h"
#include "connector_test_support.h"

namespace {

using connector_test::ConnectorEnv;
using connector_test::FixtureUrl;

// Opens the plain page with the knobs for its load and gives its browser.
IWebBrowser2Ptr OpenWithKnobs(const pagelark::ie::LoadKnobs& knobs) {
    pagelark::ie::AddUrlKnobs("plain.html", knobs);
    IWebBrowser2* tab = nullptr;
    pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"), &tab);
    return IWebBrowser2Ptr(tab, false);
}

TEST(ConnectorWait, BusyAndReadyTable) {
    struct Case {
        const char* name;
        DWORD delayMs;
        bool stuckBusy;
        bool neverComplete;
        const char* siteUrl;
        ULONGLONG elapsedMs;  // virtual time the wait takes
        bool timedOutBusy;
    };
    const Case cases[] = {
        {"loaded", 0, false, false, "", 0, false},
        // One sleep per 2001 busy reads until the load ends, then ready.
        {"ten second load", 10000, false, false, "", 10000, false},
        // 61 sleeps, then the ready phase finds the page complete.
        {"stuck busy", 0, true, false, "", 61000, true},
        {"stuck busy, short-wait site", 0, true, false, "http://a.test/pagelark-rule40.invalid/",
         12000, false},
        // The ready phase gives up after 92 seconds (17 on its site).
        {"never complete", 0, false, true, "", 92000, false},
        {"never complete, short-wait site", 0, false, true,
         "http://a.test/pagelark-rule41.invalid/x", 17000, false},
        // The busy site rule does not shorten the ready phase, nor the reverse.
        {"never complete, busy site", 0, false, true, "http://a.test/pagelark-rule40.invalid/",
         92000, false},
        {"stuck busy, ready site", 0, true, false, "http://a.test/pagelark-rule41.invalid/", 61000,
         true},
    };
    for (const Case& c : cases) {
        ConnectorEnv env;
        pagelark::ie::LoadKnobs knobs;
        knobs.delayMs = c.delayMs;
        knobs.stuckBusy = c.stuckBusy;
        knobs.neverComplete = c.neverComplete;
        IWebBrowser2Ptr browser = OpenWithKnobs(knobs);
        ASSERT_TRUE(browser) << c.name;

        CHttpConnector_IeOpen connector;
        connector.m_csSiteUrl = c.siteUrl;
        const ULONGLONG start = pagelark::clock::NowMs();
        EXPECT_EQ(connector.WaitBusyAndReadyStates(browser), 1) << c.name;
        EXPECT_EQ(pagelark::clock::NowMs() - start, c.elapsedMs) << c.name;
        const std::string log = env.Log();
        EXPECT_EQ(log.find("DownloadPageContents - Timed out-busy") != std::string::npos,
                  c.timedOutBusy)
            << c.name;
        EXPECT_NE(log.find("Entered WaitBusyAndReadyStates"), std::string::npos) << c.name;
        EXPECT_NE(log.find("-- End of WaitBusyAndReadyStates --"), std::string::npos) << c.name;
    }
}

TEST(ConnectorWait, WithoutABrowserOrWithAFailingReadyState) {
    ConnectorEnv env;
    CHttpConnector_IeOpen connector;
    EXPECT_EQ(connector.WaitBusyAndReadyStates(nullptr), 0);
    EXPECT_EQ(env.Log().find("Entered WaitBusyAndReadyStates"), std::string::npos);

    pagelark::ie::LoadKnobs knobs;
    knobs.failingReads = pagelark::ie::kFailReadyState;
    IWebBrowser2Ptr browser = OpenWithKnobs(knobs);
    ASSERT_TRUE(browser);
    EXPECT_EQ(connector.WaitBusyAndReadyStates(browser), 0);
    EXPECT_TRUE(FAILED(connector.m_hrLastStatus));
    EXPECT_NE(env.Log().find("DownloadPageContents -getreadystate failed"), std::string::npos);
}

TEST(ConnectorWait, AFailingBusyReadEndsTheBusyPhaseOnly) {
    ConnectorEnv env;
    pagelark::ie::LoadKnobs knobs;
    knobs.stuckBusy = true;
    knobs.failingReads = pagelark::ie::kFailBusy;
    IWebBrowser2Ptr browser = OpenWithKnobs(knobs);
    CHttpConnector_IeOpen connector;
    const ULONGLONG start = pagelark::clock::NowMs();
    EXPECT_EQ(connector.WaitBusyAndReadyStates(browser), 1);
    EXPECT_EQ(pagelark::clock::NowMs() - start, 0u);
}

TEST(ConnectorWait, DocumentWaitTable) {
    struct Case {
        const char* name;
        DWORD delayMs;
        bool neverComplete;
        unsigned failing;
        int result;
        ULONGLONG elapsedMs;
    };
    const Case cases[] = {
        {"complete", 0, false, 0, 1, 0},
        // Read, then sleep: the complete state is seen at the check after it.
        {"five seconds to complete", 5000, false, 0, 1, 6000},
        {"never complete", 0, true, 0, -1, 300000},
        {"unreadable state", 0, false, pagelark::ie::kFailDocReadyState, -1, 300000},
    };
    for (const Case& c : cases) {
        ConnectorEnv env;
        pagelark::ie::LoadKnobs knobs;
        knobs.delayMs = c.delayMs;
        knobs.neverComplete = c.neverComplete;
        knobs.failingReads = c.failing;
        IWebBrowser2Ptr browser = OpenWithKnobs(knobs);
        IDispatchPtr disp;
        ASSERT_EQ(browser->get_Document(&disp), S_OK) << c.name;
        IHTMLDocument2Ptr doc(disp);
        ASSERT_TRUE(doc) << c.name;

        CHttpConnector_IeOpen connector;
        const ULONGLONG start = pagelark::clock::NowMs();
        EXPECT_EQ(connector.WaitForFrameDownload(doc), c.result) << c.name;
        EXPECT_EQ(pagelark::clock::NowMs() - start, c.elapsedMs) << c.name;
    }
}

}  // namespace
