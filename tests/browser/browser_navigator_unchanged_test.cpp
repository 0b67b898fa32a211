// A click after which the browser shows the page it showed before is no new
// page: the link and button steps through the real connector on pages of
// the real shapes (slider arrows, "#" and script links, a disabled button, a
// link that opens another window, a link to the page itself), while a click
// that changes the listing in place, or leaves for another page, still
// counts. Also that the page noted before a click is the one read last
// while the browser still shows it.
#include <gtest/gtest.h>

#include <string>

#include "browser_navigator.h"
#include "connector_test_support.h"
#include "navigation_context.h"

namespace {

using connector_test::ConnectorEnv;

std::string Str(const CString& s) { return std::string(s.GetString()); }

std::string Shape(const std::string& name) {
    return "file://" + pagelark::testkit::FixturePath("shapes-engine/" + name);
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A navigator attached to a fresh window on the address.
struct NavEnv {
    explicit NavEnv(const std::string& url) {
        GetNavigationContext()->SetReattach(0);
        IWebBrowser2* tab = nullptr;
        frame = pagelark::ie::OpenBrowserWindow(url, &tab);
        navigator.m_Connector.m_spBrowser.Attach(tab);
        env.ClearLog();
    }
    ~NavEnv() { navigator.Detach(); }
    int Windows() const { return static_cast<int>(pagelark::ie::BrowserWindows().size()); }
    ConnectorEnv env;
    HWND frame = nullptr;
    CBrowserNavigator navigator;
};

TEST(BrowserNavigatorUnchanged, LinkStepsTable) {
    struct Case {
        const char* name;
        std::string page;  // the page the browser shows
        const char* text;  // the link as the engine chose it
        std::string address;
        const char* reached;  // part of the new page's address; null: no new page
    };
    const Case cases[] = {
        {"slider arrow with a fragment", Shape("slider.html"), "Next", "#hero", nullptr},
        {"script link", Shape("dead-next-3.html"), "Next", "javascript:void(0)", nullptr},
        {"'#' link found by its text", Shape("dead-hash-2.html"), "Next", "", nullptr},
        {"new window", Shape("blank-target.html"), "Next", Shape("blank-target-2.html"), nullptr},
        // A reload of the page itself, whose address only loses a fragment.
        {"the page itself",
         "file://" + pagelark::testkit::FixturePath("browser-nav/self-link.html") + "#top", "Next",
         "file://" + pagelark::testkit::FixturePath("browser-nav/self-link.html"), nullptr},
        // Beside the dead links, the pager still leads on.
        {"number link", Shape("dead-next-1.html"), "2", Shape("dead-next-2.html"),
         "dead-next-2.html"},
        // A link into a frame changes the listing under the same address.
        {"frame changed in place",
         "file://" + pagelark::testkit::FixturePath("browser-clicks/frames.html"), "Next",
         "file://" + pagelark::testkit::FixturePath("browser-clicks/page2.html"), "frames.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavEnv e(c.page);
        const int windows = e.Windows();
        CString text(c.text), address(c.address.c_str()), markup, pageText;
        const int result = e.navigator.NavigateTo(text, address, c.page.c_str(), markup, pageText);
        const std::string log = e.env.Log();
        if (c.reached == nullptr) {
            EXPECT_EQ(result, 0) << log;
            // As a click that found nothing: the road's failure line, no success.
            EXPECT_TRUE(Has(log, "About to click anchor for ")) << log;
            EXPECT_TRUE(Has(log, "vis nav fails")) << log;
            EXPECT_FALSE(Has(log, "nav sucs")) << log;
        } else {
            EXPECT_EQ(result, 1) << log;
            const std::string written = Str(markup);
            EXPECT_EQ(written.rfind("SourceURL:", 0), 0u) << written.substr(0, 200);
            EXPECT_TRUE(Has(written.substr(0, written.find("\r\n")), c.reached)) << written;
            EXPECT_TRUE(Has(log, "nav sucs")) << log;
        }
        if (std::string(c.name) == "new window") {
            // The page opened elsewhere; the attached browser stayed.
            EXPECT_EQ(e.Windows(), windows + 1);
        }
        if (std::string(c.name) == "frame changed in place") {
            EXPECT_TRUE(Has(Str(pageText), "Listing page 2")) << Str(pageText);
        }
    }
}

TEST(BrowserNavigatorUnchanged, ButtonStepsTable) {
    struct Case {
        const char* name;
        std::string page;
        const char* text;
        const char* markup;   // the button as the page wrote it
        const char* reached;  // part of the new page's address; null: no new page
    };
    const Case cases[] = {
        {"slider button", Shape("slider.html"), "Next",
         "<button type=\"button\" class=\"slick-next slick-arrow\" "
         "aria-label=\"Next\">Next</button>",
         nullptr},
        {"disabled submit", Shape("disabled.html"), "Next",
         "<input type=\"submit\" name=\"next\" value=\"Next\" disabled>", nullptr},
        // The enabled button of the same form submits it.
        {"enabled submit", Shape("disabled.html"), "Previous",
         "<input type=\"submit\" name=\"previous\" value=\"Previous\">", "disabled-after.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavEnv e(c.page);
        CString markup(c.markup), markupOut, textOut;
        const int result =
            e.navigator.ClickButtonAndVerify(c.text, markup, c.page.c_str(), markupOut, textOut);
        const std::string log = e.env.Log();
        EXPECT_TRUE(Has(log, "About to click anchor for ")) << log;
        if (c.reached == nullptr) {
            EXPECT_EQ(result, 0) << log;
            // Not put into the written form: no page was reached.
            EXPECT_FALSE(Has(Str(markupOut), "SourceURL:"));
        } else {
            EXPECT_EQ(result, 1) << log;
            EXPECT_TRUE(Has(Str(markupOut).substr(0, Str(markupOut).find("\r\n")), c.reached))
                << Str(markupOut).substr(0, 200);
        }
    }
}

// The page before a click is the read last while the browser shows its
// document; a document the connector has not read is read once.
TEST(BrowserNavigatorUnchanged, ShownPageIsTheReadLastWhileItIsShown) {
    NavEnv e(Shape("dead-next-1.html"));
    CHttpConnector_IeOpen& connector = e.navigator.m_Connector;
    CString url, text;
    // Nothing read yet: the document is read as it stands.
    ASSERT_EQ(connector.NoteShownPage(url, text), 1);
    EXPECT_EQ(Str(url), Shape("dead-next-1.html"));
    EXPECT_TRUE(Has(Str(text), "Local story 87")) << Str(text);
    EXPECT_TRUE(Has(e.env.Log(), "DownloadPageContents - GetBody"));
    EXPECT_FALSE(Has(e.env.Log(), "--DownloadPageContents --"));  // no hold time, no waits

    // Read again: at hand, no second read.
    e.env.ClearLog();
    CString url2, text2;
    ASSERT_EQ(connector.NoteShownPage(url2, text2), 1);
    EXPECT_EQ(Str(url2), Str(url));
    EXPECT_EQ(Str(text2), Str(text));
    EXPECT_FALSE(Has(e.env.Log(), "DownloadPageContents - GetBody")) << e.env.Log();
    // The text is held once, however often it is noted.
    CString url4;
    std::shared_ptr<const CString> spFirst, spSecond;
    ASSERT_EQ(connector.NoteShownPage(url4, spFirst), 1);
    ASSERT_EQ(connector.NoteShownPage(url4, spSecond), 1);
    ASSERT_TRUE(spFirst);
    EXPECT_EQ(spFirst.get(), spSecond.get());
    EXPECT_EQ(Str(*spFirst), Str(text));

    // The browser moved on without a read by the connector: read afresh.
    _variant_t empty;
    ASSERT_EQ(connector.m_spBrowser->Navigate(_bstr_t(Shape("dead-next-2.html").c_str()), &empty,
                                              &empty, &empty, &empty),
              S_OK);
    e.env.ClearLog();
    CString url3, text3;
    ASSERT_EQ(connector.NoteShownPage(url3, text3), 1);
    EXPECT_EQ(Str(url3), Shape("dead-next-2.html"));
    EXPECT_TRUE(Has(Str(text3), "Local story 84")) << Str(text3);
    EXPECT_TRUE(Has(e.env.Log(), "DownloadPageContents - GetBody"));
    // A text noted before stays as it was noted.
    EXPECT_EQ(Str(*spFirst), Str(text));

    // Without a browser nothing is noted.
    CHttpConnector_IeOpen unattached;
    EXPECT_EQ(unattached.NoteShownPage(url3, text3), 0);
}

}  // namespace
