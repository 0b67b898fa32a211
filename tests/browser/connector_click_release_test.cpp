// What a click keeps of the page it leaves: once the link or button is
// clicked, the old document with its collections and frames, and the
// document read before the click, are let go before the new page is waited
// for and read. Two pages are alive at the click itself, not while the new
// one loads. Sampled by a second thread on the virtual clock while the
// connector waits for the new page.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "connector_test_support.h"
#include "ie/page.h"
#include "navigation_context.h"
#include "win32/clock.h"

namespace {

using connector_test::ConnectorEnv;

std::string ClickFixture(const std::string& name) {
    return "file://" + pagelark::testkit::FixturePath("browser-clicks/" + name);
}

TEST(ConnectorClickRelease, OldPageIsGoneWhileTheNewOneLoads) {
    struct Case {
        const char* name;
        const char* listing;
        bool element;          // ClickElement, else ClickAnchor
        const char* wanted;    // the anchor's text or the element's markup
        const char* pageName;  // the listing page the click names
        bool readFirst;        // the listing was read before the click (a frameset has no body)
        const char* pageText;  // text of the page read after the click
    };
    const Case cases[] = {
        {"anchor", "listing.html", false, "Next", "listing.html", false, "Listing page 2"},
        {"anchor after a read", "listing.html", false, "Next", "listing.html", true,
         "Listing page 2"},
        {"anchor in a frame", "frames.html", false, "Next", "frame_list.html", false,
         "Listing page 2"},
        {"element", "buttons.html", true, "value=\"Search\"", "buttons.html", false,
         "Listing page 2"},
        {"element after a read", "buttons.html", true, "value=\"Search\"", "buttons.html", true,
         "Listing page 2"},
        {"element in a frame", "frames.html", true, "value=\"Go on\"", "frames.html", false,
         "Listing page 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectorEnv env;
        // The pages a click reaches load for four seconds.
        pagelark::ie::LoadKnobs slow;
        slow.delayMs = 4000;
        pagelark::ie::AddUrlKnobs("/page", slow);
        GetNavigationContext()->SetReattach(0);
        const std::string url = ClickFixture(c.listing);
        IWebBrowser2* tab = nullptr;
        pagelark::ie::OpenBrowserWindow(url, &tab);
        CHttpConnector_IeOpen connector;
        connector.m_spBrowser.Attach(tab);
        CString markup, text;
        if (c.readFirst) {
            ASSERT_EQ(connector.DownloadPageContents(url.c_str(), markup, text), 1);
        }
        const int pagesBefore = pagelark::ie::LivePageCount();

        std::atomic<bool> clickDone{false};
        std::atomic<int> pagesWhileLoading{-1};
        std::atomic<bool> sampledInClick{false};
        pagelark::clock::ParticipantThread sampler([&] {
            Sleep(500);
            pagesWhileLoading = pagelark::ie::LivePageCount();
            sampledInClick = !clickDone.load();
        });
        const std::string page = ClickFixture(c.pageName);
        const int result = c.element
                               ? connector.ClickElement("", c.wanted, page.c_str(), markup, text)
                               : connector.ClickAnchor(c.wanted, "", page.c_str(), markup, text);
        clickDone = true;
        sampler.Join();

        EXPECT_EQ(result, 1);
        EXPECT_NE(std::string(text.GetString()).find(c.pageText), std::string::npos)
            << text.GetString();
        EXPECT_TRUE(sampledInClick.load()) << "the click did not wait for the new page";
        // The clicked page is replaced by the new one, nothing more is alive.
        EXPECT_EQ(pagesWhileLoading.load(), pagesBefore);
    }
}

}  // namespace
