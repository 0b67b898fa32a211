// The busy and ready timeline of a load on the virtual clock, its knobs and
// the load trace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "ie_test_util.h"

namespace {

using namespace ie_test;
using pagelark::ie::LoadKnobs;

class IeTimeline : public ::testing::Test {
  protected:
    void SetUp() override {
        pagelark::ie::ResetKnobs();
        OleInitialize(nullptr);
    }
    void TearDown() override {
        OleUninitialize();
        pagelark::ie::ResetKnobs();
    }
    IsolatedRegistry registry_;
    pagelark::testkit::VirtualClock clock_;
};

bool Busy(IWebBrowser2* b) {
    VARIANT_BOOL v = VARIANT_FALSE;
    EXPECT_EQ(b->get_Busy(&v), S_OK);
    return v == VARIANT_TRUE;
}

READYSTATE State(IWebBrowser2* b) {
    READYSTATE rs = READYSTATE_UNINITIALIZED;
    EXPECT_EQ(b->get_ReadyState(&rs), S_OK);
    return rs;
}

std::string DocState(IWebBrowser2* b) {
    CComBSTR s;
    CComPtr<IHTMLDocument2> doc = DocumentOf(b);
    if (doc) doc->get_readyState(&s);
    return s.ToAnsi();
}

HRESULT Go(IWebBrowser2* b, const std::string& url) {
    CComBSTR u(url.c_str());
    return b->Navigate(u, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(IeTimeline, ALoadIsBusyThenInteractiveThenComplete) {
    Window w(FixtureUrl("list.html"));
    EXPECT_FALSE(Busy(w.tab()));  // no delay by default
    LoadKnobs k;
    k.delayMs = 4000;
    ASSERT_EQ(pagelark::ie::SetBrowserKnobs(w.tab(), k), S_OK);
    ASSERT_EQ(Go(w.tab(), FixtureUrl("page2.html")), S_OK);
    EXPECT_TRUE(Busy(w.tab()));
    EXPECT_EQ(State(w.tab()), READYSTATE_LOADING);
    EXPECT_EQ(DocState(w.tab()), "loading");
    Sleep(2000);
    EXPECT_TRUE(Busy(w.tab()));
    EXPECT_EQ(State(w.tab()), READYSTATE_INTERACTIVE);
    EXPECT_EQ(DocState(w.tab()), "interactive");
    Sleep(2000);
    EXPECT_FALSE(Busy(w.tab()));
    EXPECT_EQ(State(w.tab()), READYSTATE_COMPLETE);
    EXPECT_EQ(DocState(w.tab()), "complete");
    // Stop ends a load at once.
    ASSERT_EQ(Go(w.tab(), FixtureUrl("list.html")), S_OK);
    EXPECT_TRUE(Busy(w.tab()));
    EXPECT_EQ(w.tab()->Stop(), S_OK);
    EXPECT_FALSE(Busy(w.tab()));
    EXPECT_EQ(State(w.tab()), READYSTATE_COMPLETE);
}

TEST_F(IeTimeline, StuckBusyAndNeverComplete) {
    Window w(FixtureUrl("list.html"));
    LoadKnobs stuck;
    stuck.stuckBusy = true;
    pagelark::ie::SetBrowserKnobs(w.tab(), stuck);
    Go(w.tab(), FixtureUrl("page2.html"));
    Sleep(600000);
    EXPECT_TRUE(Busy(w.tab()));
    EXPECT_EQ(State(w.tab()), READYSTATE_COMPLETE);

    LoadKnobs never;
    never.neverComplete = true;
    pagelark::ie::SetBrowserKnobs(w.tab(), never);
    Go(w.tab(), FixtureUrl("list.html"));
    Sleep(600000);
    EXPECT_FALSE(Busy(w.tab()));
    EXPECT_EQ(State(w.tab()), READYSTATE_INTERACTIVE);
    EXPECT_EQ(DocState(w.tab()), "interactive");
    // The page can be read all the same.
    EXPECT_NE(BodyText(DocumentOf(w.tab())).find("Search results"), std::string::npos);
}

TEST_F(IeTimeline, FailingReads) {
    Window w(FixtureUrl("list.html"));
    struct Case {
        unsigned bit;
        const char* what;
    };
    const Case cases[] = {
        {pagelark::ie::kFailBusy, "busy"},           {pagelark::ie::kFailReadyState, "ready"},
        {pagelark::ie::kFailDocument, "document"},   {pagelark::ie::kFailDocReadyState, "docstate"},
        {pagelark::ie::kFailBody, "body"},           {pagelark::ie::kFailOuterHtml, "outerHTML"},
        {pagelark::ie::kFailOuterText, "outerText"}, {pagelark::ie::kFailUrl, "url"},
        {pagelark::ie::kFailHwnd, "hwnd"},           {pagelark::ie::kFailFrames, "frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadKnobs k;
        k.failingReads = c.bit;
        pagelark::ie::SetBrowserKnobs(w.tab(), k);
        ASSERT_EQ(Go(w.tab(), FixtureUrl("list.html")), S_OK);
        VARIANT_BOOL vb;
        READYSTATE rs;
        SHANDLE_PTR h;
        EXPECT_EQ(FAILED(w.tab()->get_Busy(&vb)), c.bit == pagelark::ie::kFailBusy);
        EXPECT_EQ(FAILED(w.tab()->get_ReadyState(&rs)), c.bit == pagelark::ie::kFailReadyState);
        EXPECT_EQ(FAILED(w.tab()->get_HWND(&h)), c.bit == pagelark::ie::kFailHwnd);
        CComPtr<IDispatch> disp;
        EXPECT_EQ(FAILED(w.tab()->get_Document(&disp)), c.bit == pagelark::ie::kFailDocument);
        if (!disp) continue;
        CComQIPtr<IHTMLDocument2> doc(disp);
        CComBSTR s;
        EXPECT_EQ(FAILED(doc->get_readyState(&s)), c.bit == pagelark::ie::kFailDocReadyState);
        CComBSTR u;
        EXPECT_EQ(FAILED(doc->get_URL(&u)), c.bit == pagelark::ie::kFailUrl);
        CComPtr<IHTMLFramesCollection2> frames;
        EXPECT_EQ(FAILED(doc->get_frames(&frames)), c.bit == pagelark::ie::kFailFrames);
        CComPtr<IHTMLElement> body;
        EXPECT_EQ(FAILED(doc->get_body(&body)), c.bit == pagelark::ie::kFailBody);
        if (!body) continue;
        CComBSTR m, t;
        EXPECT_EQ(FAILED(body->get_outerHTML(&m)), c.bit == pagelark::ie::kFailOuterHtml);
        EXPECT_EQ(FAILED(body->get_outerText(&t)), c.bit == pagelark::ie::kFailOuterText);
    }
    LoadKnobs nav;
    nav.failingReads = pagelark::ie::kFailNavigate;
    pagelark::ie::SetBrowserKnobs(w.tab(), nav);
    EXPECT_EQ(Go(w.tab(), FixtureUrl("page2.html")), E_FAIL);
    EXPECT_EQ(LocationUrl(w.tab()), FixtureUrl("list.html"));
}

TEST_F(IeTimeline, UrlRulesReachSingleFrames) {
    LoadKnobs slow;
    slow.neverComplete = true;
    pagelark::ie::AddUrlKnobs("left.html", slow);
    Window w(FixtureUrl("frames.html"));
    EXPECT_EQ(State(w.tab()), READYSTATE_COMPLETE);
    CComQIPtr<IOleContainer> c(DocumentOf(w.tab()));
    CComPtr<IEnumUnknown> e;
    c->EnumObjects(OLECONTF_EMBEDDINGS, &e);
    std::vector<std::string> states;
    for (;;) {
        CComPtr<IUnknown> u;
        if (e->Next(1, &u, nullptr) != S_OK) break;
        CComQIPtr<IWebBrowser2> f(u);
        states.push_back(DocState(f));
    }
    EXPECT_EQ(states, (std::vector<std::string>{"interactive", "complete"}));
}

TEST_F(IeTimeline, BrowserHandedToAnotherThreadByCookie) {
    Window w(FixtureUrl("list.html"));
    CComPtr<IGlobalInterfaceTable> git;
    ASSERT_EQ(git.CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(git->RegisterInterfaceInGlobal(w.tab(), IID_IWebBrowser2, &cookie), S_OK);
    std::string seen;
    pagelark::clock::ParticipantThread t([&] {
        CoInitialize(nullptr);
        CComPtr<IWebBrowser2> b;
        if (SUCCEEDED(git->GetInterfaceFromGlobal(cookie, IID_IWebBrowser2,
                                                  reinterpret_cast<void**>(&b)))) {
            seen = LocationUrl(b);
        }
        b = nullptr;
        CoUninitialize();
    });
    t.Join();
    EXPECT_EQ(seen, FixtureUrl("list.html"));
    EXPECT_EQ(git->RevokeInterfaceFromGlobal(cookie), S_OK);
}

TEST(IeTrace, OneLinePerLoad) {
    pagelark::testkit::TempDir dir;
    const std::string trace = dir.Join("trace.txt");
    setenv("PAGELARK_BROWSER_TRACE", trace.c_str(), 1);
    OleInitialize(nullptr);
    {
        Window w(FixtureUrl("frames.html"));
        CComBSTR u(FixtureUrl("missing.html").c_str());
        w.tab()->Navigate(u, nullptr, nullptr, nullptr, nullptr);
    }
    OleUninitialize();
    unsetenv("PAGELARK_BROWSER_TRACE");
    const std::string want = "GET " + FixtureUrl("frames.html") + " 200\n" + "GET " +
                             FixtureUrl("left.html") + " 200\n" + "GET " + FixtureUrl("list.html") +
                             " 200\n" + "GET " + FixtureUrl("missing.html") +
                             " failed: file not found\n";
    EXPECT_EQ(pagelark::testkit::ReadFileBytes(trace), want);
}

}  // namespace
