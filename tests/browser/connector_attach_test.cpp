// Attaching the connector: by window handle (choice of tab), by a cookie of
// the global interface table, releasing, and the posted-data array.
#include <gtest/gtest.h>

#include <string>

#include "connector_test_support.h"

namespace {

using connector_test::ConnectorEnv;
using connector_test::FixtureUrl;
using connector_test::SetBrowserVersion;

// Gives the tab's current address as an ANSI string, or an empty string when there is no browser
// or get_LocationURL fails, so a failed attach compares unequal to any fixture address.
std::string BrowserUrl(IWebBrowser2* browser) {
    CComBSTR url;
    if (!browser || FAILED(browser->get_LocationURL(&url))) return "";
    return url.ToAnsi();
}

// True only when both arguments are the same pointer and the first is non-null, so two null
// pointers count as different and a connector that attached nothing never matches a tab.
bool SameObject(IUnknown* a, IUnknown* b) {
    IUnknownPtr ua(a);
    IUnknownPtr ub(b);
    return ua && ua.GetInterfacePtr() == ub.GetInterfacePtr();
}

// Init with a null handle must return 0 before OLE is touched: the global OLE counter is
// unchanged, m_bOleInit stays 0 and no browser is held.
TEST(ConnectorAttach, NullHandleFailsWithoutInitialisingOle) {
    ConnectorEnv env;
    // Taken before the connector exists so the comparison below sees any OleInitialize that Init
    // might have made.
    const int oleBefore = pagelark::com::OleInitCount();
    CHttpConnector_IeOpen connector;
    EXPECT_EQ(connector.Init(nullptr), 0);
    EXPECT_EQ(pagelark::com::OleInitCount(), oleBefore);
    EXPECT_EQ(connector.m_bOleInit, 0);
    EXPECT_FALSE(connector.m_spBrowser);
    std::string log = env.Log();
    EXPECT_NE(log.find("Entered CHtCon_IeOpen::Init"), std::string::npos);
    EXPECT_NE(log.find("IE hdle is null"), std::string::npos);
}

TEST(ConnectorAttach, SingleTabByTitleAndAddress) {
    ConnectorEnv env;
    SetBrowserVersion("8");
    IWebBrowser2* tab = nullptr;
    // The window comes back with its only tab in tab, carrying a reference that spTab adopts
    // below.
    HWND frame = pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"), &tab);
    ASSERT_NE(frame, nullptr);
    // The false argument adopts the reference without an AddRef, so its release at scope end
    // balances the one OpenBrowserWindow handed out.
    IWebBrowser2Ptr spTab(tab, false);

    CHttpConnector_IeOpen connector;
    // On the test clock time moves only when the code waits, so an exact elapsed value can be
    // asserted.
    const ULONGLONG start = pagelark::clock::NowMs();
    EXPECT_EQ(connector.Init(frame), 1);
    EXPECT_TRUE(SameObject(connector.m_spBrowser, spTab));
    EXPECT_EQ(connector.m_bOleInit, 1);
    // Taken at once for title and address: the attached flag stays 0.
    EXPECT_EQ(connector.m_bAttached, 0);
    // Init is expected to turn the chosen tab's Silent property on.
    VARIANT_BOOL silent = VARIANT_FALSE;
    spTab->get_Silent(&silent);
    EXPECT_EQ(silent, VARIANT_TRUE);
    // Two seconds for each window looked at.
    EXPECT_EQ(pagelark::clock::NowMs() - start, 2000u);
    std::string log = env.Log();
    EXPECT_NE(log.find("CHtCon_IeOpen Init - sucs - fnd tb tit and url match "), std::string::npos);
    EXPECT_NE(log.find("IEFrame"), std::string::npos);  // the class name is logged
}

// Both tabs carry the same title, so title alone cannot decide; Init must take the tab whose
// address the window's address bar shows, which is the second, most recently opened one.
TEST(ConnectorAttach, TwoTabsOfOneTitleTakesTheOneInTheAddressBar) {
    ConnectorEnv env;
    SetBrowserVersion("8");
    HWND frame = pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"));
    ASSERT_NE(frame, nullptr);
    // The same page under another address gives a tab of the same title.
    IWebBrowser2* second = nullptr;
    // The query string changes the address but not the page, and so not the title.
    const std::string secondUrl = FixtureUrl("plain.html") + "?copy=2";
    ASSERT_EQ(pagelark::ie::OpenTab(frame, secondUrl, &second), S_OK);
    IWebBrowser2Ptr spSecond(second, false);

    CHttpConnector_IeOpen connector;
    EXPECT_EQ(connector.Init(frame), 1);
    EXPECT_TRUE(SameObject(connector.m_spBrowser, spSecond));
    std::string log = env.Log();
    // The first tab matched by title only, the second by title and address.
    EXPECT_NE(log.find("CHtCon_IeOpen Init - sucs - fnd tb tit match"), std::string::npos);
    EXPECT_NE(log.find("fnd tb tit and url match "), std::string::npos);
}

// Two tabs match the window's title and none match the address bar; Init keeps the first title
// match, sets m_bAttached to 1, and a later title match neither replaces it nor is logged.
TEST(ConnectorAttach, TitleMatchWithoutAddressMatchTakesTheFirstAndIsNotReplaced) {
    ConnectorEnv env;
    SetBrowserVersion("8");
    IWebBrowser2* first = nullptr;
    HWND frame = pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"), &first);
    IWebBrowser2Ptr spFirst(first, false);
    ASSERT_EQ(pagelark::ie::OpenTab(frame, FixtureUrl("plain.html") + "?b"), S_OK);
    ASSERT_EQ(pagelark::ie::OpenTab(frame, FixtureUrl("frame_nav.html")), S_OK);
    // Two tabs of the window's title, neither of them at the bar's address.
    ASSERT_EQ(pagelark::ie::ActivateTab(frame, 0), S_OK);
    // The address bar's Edit control is reached through the chain WorkerW, ReBarWindow32, Address
    // Band Root, Edit; a throwaway connector is used only because FindChildWindowByClass is a
    // member, and the ASSERT below catches a missing level.
    HWND edit = nullptr;
    {
        CHttpConnector_IeOpen probe;
        HWND band = probe.FindChildWindowByClass(
            probe.FindChildWindowByClass(probe.FindChildWindowByClass(frame, "WorkerW"),
                                         "ReBarWindow32"),
            "Address Band Root");
        edit = probe.FindChildWindowByClass(band, "Edit");
    }
    ASSERT_NE(edit, nullptr);
    // Overwriting the edit text changes what the bar shows without navigating any tab.
    SetWindowTextA(edit, "http://typed.example/elsewhere");

    CHttpConnector_IeOpen connector;
    EXPECT_EQ(connector.Init(frame), 1);
    EXPECT_TRUE(SameObject(connector.m_spBrowser, spFirst));
    EXPECT_EQ(connector.m_bAttached, 1);
    std::string log = env.Log();
    // Exactly one title-match line proves the second matching tab was not taken in place of the
    // first.
    EXPECT_EQ(ConnectorEnv::Count(log, "CHtCon_IeOpen Init - sucs - fnd tb tit match"), 1);
    EXPECT_EQ(ConnectorEnv::Count(log, "CHtCon_IeOpen Init - sucs - default tb"), 0);
    // This summary line is expected even when the choice came from a title match rather than the
    // fallback.
    EXPECT_NE(log.find("Init succ - ret 1 - def tab"), std::string::npos);
}

// With no tab matching the retitled window, Init must fall back to the first acceptable window in
// the collection, here the first tab.
TEST(ConnectorAttach, NoTitleMatchFallsBackToTheFirstAcceptableWindow) {
    ConnectorEnv env;
    SetBrowserVersion("8");
    IWebBrowser2* first = nullptr;
    HWND frame = pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"), &first);
    IWebBrowser2Ptr spFirst(first, false);
    ASSERT_EQ(pagelark::ie::OpenTab(frame, FixtureUrl("frame_nav.html")), S_OK);
    // The window title no longer belongs to any tab.
    SetWindowTextA(frame, "Renamed - Windows Internet Explorer");

    CHttpConnector_IeOpen connector;
    EXPECT_EQ(connector.Init(frame), 1);
    EXPECT_TRUE(SameObject(connector.m_spBrowser, spFirst));
    std::string log = env.Log();
    EXPECT_EQ(ConnectorEnv::Count(log, "CHtCon_IeOpen Init - sucs - default tb"), 1);
    EXPECT_NE(log.find("Init succ - ret 1 - def tab"), std::string::npos);
}

// The first tab is remembered as the fallback, then the second tab's title match replaces it; the
// log order below proves the fallback was recorded first.
TEST(ConnectorAttach, ATitleMatchReplacesAnEarlierFallback) {
    ConnectorEnv env;
    SetBrowserVersion("8");
    HWND frame = pagelark::ie::OpenBrowserWindow(FixtureUrl("frame_nav.html"));
    IWebBrowser2* second = nullptr;
    ASSERT_EQ(pagelark::ie::OpenTab(frame, FixtureUrl("plain.html"), &second), S_OK);
    IWebBrowser2Ptr spSecond(second, false);
    // The bar shows the first tab's address, the title is the second tab's.
    ASSERT_EQ(pagelark::ie::ActivateTab(frame, 0), S_OK);
    // The frame is given the title the second tab's page is expected to carry, while the bar still
    // shows the first tab's address.
    SetWindowTextA(frame, "Plain Listing - Windows Internet Explorer");

    CHttpConnector_IeOpen connector;
    EXPECT_EQ(connector.Init(frame), 1);
    EXPECT_TRUE(SameObject(connector.m_spBrowser, spSecond));
    std::string log = env.Log();
    // If either line were missing, find would give npos and the comparison would fail.
    EXPECT_LT(log.find("sucs - default tb"), log.find("sucs - fnd tb tit match"));
}

// Windows open in the order IEFrame, Explorer, IEFrame; with no title match Init takes the
// Explorer window's tab as the fallback and never the unrelated IEFrame window, even though it is
// listed first.
TEST(ConnectorAttach, AnotherBrowserWindowIsNeverTakenAnExplorerWindowAlways) {
    ConnectorEnv env;
    SetBrowserVersion("8");
    HWND other = pagelark::ie::OpenBrowserWindow(FixtureUrl("frame_nav.html"));
    ASSERT_NE(other, nullptr);
    pagelark::ie::BrowserWindowOptions explorer;
    // The class name makes this window look like an Explorer window rather than an IEFrame.
    explorer.className = "CabinetWClass";
    IWebBrowser2* cabinetTab = nullptr;
    HWND cabinet =
        pagelark::ie::OpenBrowserWindow(FixtureUrl("iframe_inner.html"), &cabinetTab, explorer);
    ASSERT_NE(cabinet, nullptr);
    IWebBrowser2Ptr spCabinet(cabinetTab, false);
    HWND mine = pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"));
    ASSERT_NE(mine, nullptr);
    SetWindowTextA(mine, "Nothing Alike - Windows Internet Explorer");

    // The named window's tab has another title: the Explorer window, listed
    // earlier, is the first acceptable one; the other IEFrame never is.
    CHttpConnector_IeOpen connector;
    EXPECT_EQ(connector.Init(mine), 1);
    EXPECT_TRUE(SameObject(connector.m_spBrowser, spCabinet));
}

// A child WorkerW handle of another window is in no browser collection, so Init returns 0 with no
// browser but, unlike the null-handle case, leaves m_bOleInit at 1.
TEST(ConnectorAttach, NotFindingTheTab) {
    ConnectorEnv env;
    SetBrowserVersion("8");
    HWND frame = pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"));
    ASSERT_NE(frame, nullptr);
    // A window handle that is not a browser window of the collection.
    HWND notIe = pagelark::ie::OpenBrowserWindow(FixtureUrl("frame_nav.html"));
    HWND worker = CHttpConnector_IeOpen().FindChildWindowByClass(notIe, "WorkerW");

    CHttpConnector_IeOpen connector;
    EXPECT_EQ(connector.Init(worker), 0);
    EXPECT_FALSE(connector.m_spBrowser);
    // A failed attach leaves OLE initialised.
    EXPECT_EQ(connector.m_bOleInit, 1);
    std::string log = env.Log();
    EXPECT_NE(log.find("CHtCon_IeOpen::Init - fails"), std::string::npos);
}

// A bare window of class IEFrame that belongs to no browser collection; Init must fail and log it.
TEST(ConnectorAttach, EmptyShellWindowsFails) {
    ConnectorEnv env;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "IEFrame";
    RegisterClassA(&wc);
    HWND lone = CreateWindowExA(0, "IEFrame", "Lone - Windows Internet Explorer", 0, 0, 0, 10, 10,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(lone, nullptr);
    CHttpConnector_IeOpen connector;
    EXPECT_EQ(connector.Init(lone), 0);
    EXPECT_NE(env.Log().find("CHtCon_IeOpen::Init - fails"), std::string::npos);
    DestroyWindow(lone);
}

TEST(ConnectorAttach, NoShellWindowsClassFails) {
    ConnectorEnv env;
    // For this scope, creating ShellWindows in-process yields no object, so Init must fail at
    // instance creation and log that.
    pagelark::com::ScopedClass missing(CLSID_ShellWindows, CLSCTX_INPROC_SERVER,
                                       []() -> IUnknown* { return nullptr; });
    HWND frame = pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"));
    CHttpConnector_IeOpen connector;
    EXPECT_EQ(connector.Init(frame), 0);
    EXPECT_NE(env.Log().find("crt inst fls"), std::string::npos);
}

// A second Init on an attached connector must run UnInitialize first, so the OLE counter rises by
// one and not two; an explicit UnInitialize brings it back, and the destructor does the same after
// a fresh Init.
TEST(ConnectorAttach, SecondInitUndoesTheFirstAndReleaseBalancesOle) {
    ConnectorEnv env;
    SetBrowserVersion("8");
    HWND frame = pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"));
    const int oleBefore = pagelark::com::OleInitCount();
    {
        CHttpConnector_IeOpen connector;
        ASSERT_EQ(connector.Init(frame), 1);
        // Clearing here leaves in the log only what the second Init wrote, so the order check sees
        // its own UnInitialize.
        env.ClearLog();
        ASSERT_EQ(connector.Init(frame), 1);
        std::string log = env.Log();
        EXPECT_LT(log.find("- UnInitialize-"), log.find("fnd tb tit and url match"));
        EXPECT_EQ(pagelark::com::OleInitCount(), oleBefore + 1);

        connector.UnInitialize();
        EXPECT_FALSE(connector.m_spBrowser);
        EXPECT_EQ(connector.m_bOleInit, 0);
        EXPECT_EQ(pagelark::com::OleInitCount(), oleBefore);
        EXPECT_NE(env.Log().find("-End of UnInitialize-"), std::string::npos);
        ASSERT_EQ(connector.Init(frame), 1);
    }
    // The destructor released the attachment.
    EXPECT_EQ(pagelark::com::OleInitCount(), oleBefore);
}

// The tab is registered in the process-wide global interface table and its cookie is handed to
// another thread, which must get back the same tab, at the same address, without the connector
// initialising COM itself.
TEST(ConnectorAttach, ByCookieOfTheGlobalInterfaceTable) {
    ConnectorEnv env;
    IWebBrowser2* tab = nullptr;
    HWND frame = pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"), &tab);
    ASSERT_NE(frame, nullptr);
    IWebBrowser2Ptr spTab(tab, false);

    IGlobalInterfaceTablePtr table;
    ASSERT_EQ(table.CreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER),
              S_OK);
    DWORD cookie = 0;
    // The cookie names this registration until RevokeInterfaceFromGlobal at the end of the test.
    ASSERT_EQ(table->RegisterInterfaceInGlobal(spTab, IID_IWebBrowser2, &cookie), S_OK);

    // Handed to another thread, as the host does.
    int result = 0;
    bool same = false;
    std::string url;
    // The lambda runs on its own thread and writes to the captured locals; they are read only
    // after Join.
    pagelark::clock::ParticipantThread worker([&] {
        CHttpConnector_IeOpen connector;
        result = connector.GetBrowserFromCookie(cookie);
        same = SameObject(connector.m_spBrowser, spTab);
        url = BrowserUrl(connector.m_spBrowser);
        EXPECT_EQ(connector.m_bComInit, 0);
        connector.UnInitialize1();
    });
    worker.Join();
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(same);
    EXPECT_EQ(url, FixtureUrl("plain.html"));
    EXPECT_NE(env.Log().find("Web Browser pointer found"), std::string::npos);
    table->RevokeInterfaceFromGlobal(cookie);
}

// A cookie that is not registered still returns 1, leaves the browser as it was, null before Init
// and the same pointer after, and never logs a found pointer.
TEST(ConnectorAttach, UnknownCookieLeavesTheBrowserAsItWas) {
    ConnectorEnv env;
    SetBrowserVersion("8");
    HWND frame = pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"));
    CHttpConnector_IeOpen connector;
    EXPECT_EQ(connector.GetBrowserFromCookie(12345), 1);
    EXPECT_FALSE(connector.m_spBrowser);
    ASSERT_EQ(connector.Init(frame), 1);
    // A raw pointer, without an added reference, kept only to compare identity afterwards.
    IWebBrowser2* before = connector.m_spBrowser;
    EXPECT_EQ(connector.GetBrowserFromCookie(99999), 1);
    EXPECT_EQ(connector.m_spBrowser.GetInterfacePtr(), before);
    EXPECT_EQ(env.Log().find("Web Browser pointer found"), std::string::npos);
    CoUninitialize();
    CoUninitialize();
}

// GetPostData must give a zero-based one-dimensional array of VT_UI1 holding the string's bytes
// without its terminator, and E_POINTER when there is no output variant.
TEST(ConnectorAttach, GetPostDataMakesAByteArray) {
    CHttpConnector_IeOpen connector;
    struct Case {
        std::string text;
        ULONG bytes;
    };
    // Lengths are in bytes: "a=1&b=two" gives 9, the empty string a zero-length array rather than
    // none, and the three high bytes stay three bytes, so no conversion to a wider encoding
    // happens.
    const Case cases[] = {{"a=1&b=two", 9}, {"", 0}, {"\xE9t\xE9", 3}};
    for (const Case& c : cases) {
        VARIANT v;
        ASSERT_EQ(connector.GetPostData(c.text.c_str(), &v), S_OK) << c.text;
        EXPECT_EQ(v.vt, VT_ARRAY | VT_UI1) << c.text;
        ASSERT_NE(v.parray, nullptr);
        // Sentinels that are not valid bounds; with both unchanged, lower fails its check and
        // upper-lower+1 gives 0.
        LONG lower = -1, upper = -2;
        SafeArrayGetLBound(v.parray, 1, &lower);
        SafeArrayGetUBound(v.parray, 1, &upper);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper - lower + 1, static_cast<LONG>(c.bytes)) << c.text;
        // A zero-length array is not locked, since there are no bytes to compare.
        if (c.bytes > 0) {
            void* data = nullptr;
            ASSERT_EQ(SafeArrayAccessData(v.parray, &data), S_OK);
            EXPECT_EQ(std::string(static_cast<char*>(data), c.bytes), c.text);
            SafeArrayUnaccessData(v.parray);
        }
        // VariantClear destroys the array that GetPostData put into the variant.
        VariantClear(&v);
    }
    EXPECT_EQ(connector.GetPostData("x", nullptr), E_POINTER);
}

}  // namespace
