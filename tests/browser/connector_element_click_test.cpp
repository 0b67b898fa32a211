// Element clicks through the connector: buttons, submit and image inputs
// found by their saved markup (line breaks, blank runs, non-breaking
// blanks, capitals and a changed host do not hide them), the element kinds
// of the sites, frames, failures, and the wait for a browser window of a
// known title to close, on the virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "click_site_rules.h"
#include "connector_test_support.h"
#include "navigation_context.h"
#include "url_functions.h"

namespace {

using connector_test::ConnectorEnv;

std::string ClickFixture(const std::string& name) {
    return "file://" + pagelark::testkit::FixturePath("browser-clicks/" + name);
}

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

std::string Str(const CString& s) { return std::string(s.GetString()); }

TEST(ConnectorElementClick, BySavedMarkupTable) {
    struct Case {
        const char* markup;
        int result;
        const char* pageText;
    };
    const Case cases[] = {
        // The markup as saved; the first match in document order is clicked.
        {"<input type=\"submit\" value=\"Search\">", 1, "Listing page 2"},
        // Capitals, line breaks and blank runs.
        {"<INPUT  type=\"submit\"\r\n    value=\"Search\">", 1, "Listing page 2"},
        // A part of the element's markup.
        {"value=\"Search\"", 1, "Listing page 2"},
        // A button: the kind follows the markup, in any case.
        {"<BUTTON type=\"submit\" name=\"go\" value=\"1\">Next&nbsp;page</BUTTON>", 1,
         "Listing page 3"},
        // Non-breaking blanks do not count on either side.
        {"<button type=\"submit\" name=\"go\" value=\"1\">Next&#160;page</button>", 1,
         "Listing page 3"},
        // An image input.
        {"<input type=\"image\" src=\"../browser-clicks/next.gif\" alt=\"Next\">", 1,
         "Listing page 4"},
        // Nothing of the kind matches.
        {"<input type=\"submit\" value=\"Elsewhere\">", -1, nullptr},
        // A button markup is not looked for among inputs.
        {"<button>Search</button>", -1, nullptr},
        // An empty markup matches nothing.
        {"", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        ConnectorEnv env;
        const std::string url = ClickFixture("buttons.html");
        Attached a(url);
        CString markup, text;
        EXPECT_EQ(a.connector.ClickElement("", c.markup, url.c_str(), markup, text), c.result);
        const std::string log = env.Log();
        if (c.result == 1) {
            EXPECT_NE(Str(text).find(c.pageText), std::string::npos) << Str(text);
            EXPECT_EQ(ConnectorEnv::Count(log, "About to click anchor for "), 1) << log;
            EXPECT_NE(log.find("FindAndClickAnchor - After call to DownloadPageContents"),
                      std::string::npos);
        } else {
            EXPECT_NE(
                log.find("FindAndClickAnchor - Did not find anchor or label to click,return 0"),
                std::string::npos);
            EXPECT_NE(log.find("-End of ClickAnchor, returning -1-"), std::string::npos);
        }
    }
}

TEST(ConnectorElementClick, MarkupWithTheSourceHost) {
    // The saved markup named the image with the source page's host; the
    // live page names it relative to the page.
    ConnectorEnv env;
    SetSourceUrl("Version:1.0\r\nSourceURL:http://lark.example:8080/list/one.html\r\n");
    const std::string url = ClickFixture("buttons.html");
    Attached a(url);
    CString markup, text;
    EXPECT_EQ(
        a.connector.ClickElement("Next", "src=\"http://lark.example:8080/browser-clicks/next.gif\"",
                                 url.c_str(), markup, text),
        1);
    EXPECT_NE(Str(text).find("Listing page 4"), std::string::npos) << Str(text);
    ResetSourceUrl();
}

TEST(ConnectorElementClick, NormalisingTheMarkup) {
    CHttpConnector_IeOpen c;
    EXPECT_EQ(Str(c.NormaliseLineBreaks("a\r\nb  c    d")), "a b c  d");
    CString first(std::string(1024, ' ').c_str()), second(std::string("x").append(5, ' ').append("y").c_str());
    first = "a" + first + "b";
    CString secondCopy(second);
    c.CollapseBlanks(first, secondCopy);
    EXPECT_EQ(Str(first), "a b");
    EXPECT_EQ(Str(secondCopy), "x y");
}

TEST(ConnectorElementClick, InvalidInputAndFailures) {
    {
        ConnectorEnv env;
        CHttpConnector_IeOpen connector;
        CString markup, text;
        EXPECT_EQ(connector.ClickElement("Next", "<input>", "x", markup, text), 0);
        EXPECT_NE(env.Log().find("ClickAnchor - invalid browser pointer"), std::string::npos);
    }
    {
        ConnectorEnv env;
        const std::string url = ClickFixture("buttons.html");
        Attached a(url);
        CString markup, text;
        EXPECT_EQ(a.connector.ClickElement(nullptr, nullptr, url.c_str(), markup, text), 0);
        EXPECT_NE(env.Log().find("ClickAnchor - invalid input - return 0"), std::string::npos);
    }
    struct Case {
        unsigned failing;
        int result;
        const char* logText;
    };
    const Case cases[] = {
        {pagelark::ie::kFailDocument, 0, "ClickAnchor - getDocument failed"},
        {pagelark::ie::kFailClick, -1, "FindAndClickAnchor click failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logText);
        ConnectorEnv env;
        pagelark::ie::LoadKnobs knobs;
        knobs.failingReads = c.failing;
        pagelark::ie::AddUrlKnobs("buttons.html", knobs);
        const std::string url = ClickFixture("buttons.html");
        Attached a(url);
        CString markup("old"), text("old");
        EXPECT_EQ(a.connector.ClickElement("", "value=\"Search\"", url.c_str(), markup, text),
                  c.result);
        EXPECT_EQ(Str(text), "old");
        EXPECT_NE(env.Log().find(c.logText), std::string::npos) << env.Log();
    }
}

TEST(ConnectorElementClick, SiteKindsAndTests) {
    struct Case {
        const char* rule;
        const char* page;  // fixture written for the case
        const char* markup;
        int result;
    };
    const Case cases[] = {
        {click_rules::SiteRule73,
         "<span onclick=\"location='page2.html'\">Next</span><input type=submit value=Next>",
         "Next</span>", 1},
        {click_rules::SiteRule88,
         "<a href=\"page3.html\"><img src=\"next.gif\" "
         "onclick=\"location='page3.html'\"></a>",
         "next.gif", 1},
        // The site's extra tests match with an empty markup.
        {click_rules::SiteRule81,
         "<form action=\"page2.html\"><input type=submit value=More...>"
         "</form>",
         "", 1},
        {click_rules::SiteRule83,
         "<form action=\"page2.html\"><input type=submit value=\"Next "
         "25\"></form>",
         "", 1},
        // Without a rule the empty markup finds nothing.
        {"", "<form action=\"page2.html\"><input type=submit value=\"Next 25\"></form>", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ConnectorEnv env;
        env.dir().Write("page.html", std::string("<html><body>") + c.page + "</body></html>");
        env.dir().Write("page2.html", "<html><body><p>Second page</p></body></html>");
        env.dir().Write("page3.html", "<html><body><p>Third page</p></body></html>");
        const std::string url = "file://" + env.dir().Join("page.html");
        Attached a(url);
        CString markup, text;
        const std::string site = url + "?" + c.rule;
        EXPECT_EQ(a.connector.ClickElement("Next", c.markup, site.c_str(), markup, text), c.result)
            << env.Log();
    }
}

TEST(ConnectorElementClick, InFrames) {
    ConnectorEnv env;
    const std::string url = ClickFixture("frames.html");
    Attached a(url);
    CString markup, text;
    EXPECT_EQ(a.connector.ClickElement("", "value=\"Go on\"", url.c_str(), markup, text), 1);
    EXPECT_NE(env.Log().find("EnumerateFramesNCheckForLink - Entered"), std::string::npos);
    CString markup2, text2;
    EXPECT_EQ(a.connector.ClickElement("", "value=\"Nowhere\"", url.c_str(), markup2, text2), 0);
    EXPECT_NE(env.Log().find("EnumerateFramesNCheckForLink - End"), std::string::npos);
}

// The site whose click opens a window: the page is read once no browser
// window carries the watched title, or the click fails after five minutes.
TEST(ConnectorElementClick, WaitForTheTitledWindow) {
    ConnectorEnv env;
    env.dir().Write("page.html", std::string("<html><body><form action=\"next.html\">"
                                             "<input type=submit name=\"") +
                                     click_rules::SiteRule94Address +
                                     "\" value=Next></form></body></html>");
    env.dir().Write("next.html", "<html><body><p>After the window</p></body></html>");
    env.dir().Write("pending.html", std::string("<html><head><title>") +
                                        click_rules::SiteRule94Title +
                                        "</title></head><body>wait</body></html>");
    const std::string url = "file://" + env.dir().Join("page.html");
    {
        // No such window: one poll, then the page.
        Attached a(url);
        EXPECT_EQ(a.connector.IsTitledIeWindowGone(), 1);
        CString markup, text;
        const DWORD start = GetTickCount();
        EXPECT_EQ(a.connector.ClickElement("", "value=Next", url.c_str(), markup, text), 1);
        const DWORD spent = GetTickCount() - start;
        EXPECT_GE(spent, 3000u);
        EXPECT_LT(spent, 6000u);
        EXPECT_NE(Str(text).find("After the window"), std::string::npos) << Str(text);
    }
    {
        // The window stays open: the click fails after 300 s, as a failed
        // click does (the element walk answers 0, the click -1).
        Attached a(url);
        HWND pending = pagelark::ie::OpenBrowserWindow("file://" + env.dir().Join("pending.html"));
        ASSERT_NE(pending, nullptr);
        EXPECT_EQ(a.connector.IsTitledIeWindowGone(), 0);
        CString markup("old"), text("old");
        const DWORD start = GetTickCount();
        EXPECT_EQ(a.connector.ClickElement("", "value=Next", url.c_str(), markup, text), -1)
            << env.Log();
        const DWORD spent = GetTickCount() - start;
        EXPECT_GE(spent, 300000u);
        EXPECT_LT(spent, 304000u);
        EXPECT_EQ(Str(text), "old");
        EXPECT_NE(env.Log().find("FindAndClickAnchor - window still open, return 0"),
                  std::string::npos);
        pagelark::ie::CloseBrowserWindow(pending);
        EXPECT_EQ(a.connector.IsTitledIeWindowGone(), 1);
    }
}

TEST(ConnectorElementClick, KeptOperations) {
    ConnectorEnv env;
    CHttpConnector_IeOpen none;
    EXPECT_EQ(none.IsOffline(nullptr), 1);
    EXPECT_EQ(none.SubmitFirstForm(), 0);
    EXPECT_EQ(none.GetMatchIndex(), 0);
    CPtrArray array;
    int value = 7;
    array.Add(&value);
    EXPECT_EQ(none.GetElementFromArray(array, 0), &value);
    EXPECT_EQ(none.GetElementFromArray(array, 1), nullptr);
    EXPECT_EQ(none.GetElementFromArray(array, -1), nullptr);

    const std::string url = ClickFixture("listing.html");
    Attached a(url);
    EXPECT_EQ(a.connector.IsOffline(a.connector.m_spBrowser), 0);
    EXPECT_NE(env.Log().find("IE Online"), std::string::npos);

    IDispatchPtr spDocDisp;
    ASSERT_EQ(a.connector.m_spBrowser->get_Document(&spDocDisp), S_OK);
    IHTMLDocument2Ptr spDoc(spDocDisp);
    IHTMLElementCollectionPtr spLinks;
    ASSERT_EQ(spDoc->get_links(&spLinks), S_OK);
    CString linkText, linkUrl;
    EXPECT_EQ(a.connector.FindAndClickAnchor(linkText, linkUrl, spLinks, 0), 1);
    EXPECT_EQ(Str(linkText), "Other");
    EXPECT_NE(Str(linkUrl).find("other.html"), std::string::npos);
}

}  // namespace
