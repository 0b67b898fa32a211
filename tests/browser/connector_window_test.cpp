// The connector's window functions: tab-title matching, reading the address
// bar of a browser window for each browser version, and the child search.
#include <gtest/gtest.h>

#include <string>

#include "connector_test_support.h"

namespace {

using connector_test::ConnectorEnv;
using connector_test::FixtureUrl;
using connector_test::SetBrowserVersion;

TEST(ConnectorWindow, IsSameTabTitleTable) {
    const std::string long93(93, 'x');
    struct Case {
        std::string window;
        std::string tab;
        int same;
    };
    const Case cases[] = {
        {"Members - Windows Internet Explorer", "Members", 1},
        {"Members - Internet Explorer provided by Dell", "Members", 1},
        {"Members - Microsoft Internet Explorer", "Members", 1},
        {"Members", "Members", 1},
        {"Members - Windows Internet Explorer", "members", 0},  // case counts
        {"Members - Windows Internet Explorer", "Members - Windows Internet Explorer", 0},
        {"A - Windows Internet Explorer - Windows Internet Explorer", "A", 1},  // every one
        {"Members - Windows Internet Explorer", "Other", 0},
        {"", "", 1},
        // Longer than 93 after the cut: both are compared on 93 characters.
        {long93 + "tail - Windows Internet Explorer", long93 + "other tail", 1},
        {long93 + "y - Windows Internet Explorer", long93, 1},
        // Exactly 93: no cut, so the tab title must be equal as a whole.
        {long93 + " - Windows Internet Explorer", long93 + "more", 0},
        {long93 + " - Windows Internet Explorer", long93, 1},
        {"z" + long93, "y" + long93, 0},
    };
    CHttpConnector_IeOpen connector;
    for (const Case& c : cases) {
        EXPECT_EQ(connector.IsSameTabTitle(c.window.c_str(), c.tab.c_str()), c.same)
            << "window \"" << c.window << "\" tab \"" << c.tab << "\"";
    }
}

TEST(ConnectorWindow, FindChildWindowByClassLooksAtDirectChildrenWithoutCase) {
    ConnectorEnv env;
    HWND frame = pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"));
    ASSERT_NE(frame, nullptr);
    CHttpConnector_IeOpen connector;

    HWND worker = connector.FindChildWindowByClass(frame, "workerw");
    ASSERT_NE(worker, nullptr);
    char cls[64] = "";
    GetClassNameA(worker, cls, sizeof cls);
    EXPECT_STREQ(cls, "WorkerW");
    EXPECT_EQ(worker, connector.FindChildWindowByClass(frame, "WORKERW"));

    // A grandchild is not found from the frame.
    EXPECT_EQ(connector.FindChildWindowByClass(frame, "ReBarWindow32"), nullptr);
    EXPECT_NE(connector.FindChildWindowByClass(worker, "ReBarWindow32"), nullptr);
    // The first of several children of the class.
    HWND firstTab = connector.FindChildWindowByClass(frame, "TabWindowClass");
    ASSERT_EQ(pagelark::ie::OpenTab(frame, FixtureUrl("frame_nav.html")), S_OK);
    EXPECT_EQ(connector.FindChildWindowByClass(frame, "TabWindowClass"), firstTab);

    EXPECT_EQ(connector.FindChildWindowByClass(nullptr, "WorkerW"), nullptr);
    EXPECT_EQ(connector.FindChildWindowByClass(frame, ""), nullptr);
    EXPECT_EQ(connector.FindChildWindowByClass(frame, "NoSuchClass"), nullptr);
}

// The address bar as each browser version lays it out.
TEST(ConnectorWindow, GtIeAdBrUrlFollowsTheBrowserVersion) {
    struct Case {
        const char* registryVersion;  // null: no value
        int layout;                   // the window's own address-bar chain
        int result;
        bool address;  // the page address is read (else the WorkerW text)
    };
    const Case cases[] = {
        {"7", 7, 1, true},      {"8", 8, 1, true},  {"8.0", 8, 1, true},
        {"6", 8, 1, false},  // another version reads the WorkerW child itself
        {nullptr, 8, 1, false}, {"7", 8, 0, false},  // version 7 on an 8 layout finds no combo box
        {"8", 7, 0, false},  // version 8 on a 7 layout finds no Edit in the band
    };
    for (const Case& c : cases) {
        ConnectorEnv env;
        SetBrowserVersion(c.registryVersion);
        pagelark::ie::BrowserWindowOptions options;
        options.version = c.layout;
        const std::string url = FixtureUrl("plain.html");
        HWND frame = pagelark::ie::OpenBrowserWindow(url, nullptr, options);
        ASSERT_NE(frame, nullptr);

        CHttpConnector_IeOpen connector;
        CString address("before");
        const std::string label = std::string(c.registryVersion ? c.registryVersion : "(none)") +
                                  " on layout " + std::to_string(c.layout);
        EXPECT_EQ(connector.GtIeAdBrUrl(frame, address), c.result) << label;
        if (c.address) {
            EXPECT_EQ(std::string(address), url) << label;
        } else if (c.result == 1) {
            char text[260] = "";
            GetWindowTextA(connector.FindChildWindowByClass(frame, "WorkerW"), text, sizeof text);
            EXPECT_EQ(std::string(address), text) << label;
        } else {
            EXPECT_EQ(std::string(address), "") << label;
        }
    }
}

TEST(ConnectorWindow, GtIeAdBrUrlWithoutAWindowOrWorker) {
    ConnectorEnv env;
    CHttpConnector_IeOpen connector;
    CString address("before");
    EXPECT_EQ(connector.GtIeAdBrUrl(nullptr, address), 0);
    EXPECT_EQ(address, "");

    // A window without a "WorkerW" child leaves the address as it was.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ConnectorTestPlain";
    RegisterClassA(&wc);
    HWND plain = CreateWindowExA(0, "ConnectorTestPlain", "x", 0, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    address = "before";
    EXPECT_EQ(connector.GtIeAdBrUrl(plain, address), 0);
    EXPECT_EQ(address, "before");
    DestroyWindow(plain);
}

TEST(ConnectorWindow, AddressBarFollowsTheActiveTab) {
    ConnectorEnv env;
    SetBrowserVersion("8");
    HWND frame = pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"));
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(pagelark::ie::OpenTab(frame, FixtureUrl("frame_nav.html")), S_OK);
    CHttpConnector_IeOpen connector;
    CString address;
    ASSERT_EQ(connector.GtIeAdBrUrl(frame, address), 1);
    EXPECT_EQ(std::string(address), FixtureUrl("frame_nav.html"));
    ASSERT_EQ(pagelark::ie::ActivateTab(frame, 0), S_OK);
    ASSERT_EQ(connector.GtIeAdBrUrl(frame, address), 1);
    EXPECT_EQ(std::string(address), FixtureUrl("plain.html"));
}

}  // namespace
