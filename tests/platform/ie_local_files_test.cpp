// A page from the network never loads, shows or navigates to a local file:
// its file:// frames stay blank, and whatever of its content asks for a
// file:// address (a link, a form, a script form, a meta refresh, the DOM's
// navigations and window.open) leaves the browser where it is, with a trace
// line; so does a server's redirect to one. A refused navigation (not a
// frame's load or a refresh) is noted in the capture's step record. A local
// page may load and follow local files, and the automating program's own
// navigations are not the page's.
#include <gtest/gtest.h>

#include "ie_test_util.h"
#include "testkit/http_server.h"
#include "win32/step_record.h"

namespace {

using namespace ie_test;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;

class IeLocalFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        pagelark::ie::ResetKnobs();
        OleInitialize(nullptr);
        pages_.Write("secret.html", "<body>LOCAL SECRET</body>");
        pages_.Write("next.html", "<body>LOCAL NEXT</body>");
        server_.Route("/next.html", HttpResponse::Ok("<body>remote next</body>"));
    }
    void TearDown() override { OleUninitialize(); }

    std::string Local(const std::string& name) const { return "file://" + pages_.Join(name); }
    // A network page whose markup names the local files ("LOCAL/" stands
    // for the address of their folder, "UPPER/" for it with "FILE:").
    std::string Remote(const std::string& path, std::string markup) {
        for (size_t at; (at = markup.find("LOCAL/")) != std::string::npos;)
            markup.replace(at, 6, "file://" + pages_.path() + "/");
        for (size_t at; (at = markup.find("UPPER/")) != std::string::npos;)
            markup.replace(at, 6, "FILE://" + pages_.path() + "/");
        server_.Route(path, HttpResponse::Ok(markup));
        return server_.Url(path);
    }
    // Loads of local files that took place (refusals are traced too).
    int FileLoads() const {
        int n = 0;
        for (const std::string& line : trace_.Lines())
            n += line.rfind("GET file://", 0) == 0 && line.find(" refused: ") == std::string::npos;
        return n;
    }
    int Refusals() const {
        int n = 0;
        for (const std::string& line : trace_.Lines())
            n += line.find(" refused: a local file named by the network page ") != std::string::npos
                     ? 1
                     : 0;
        return n;
    }

    IsolatedRegistry registry_;
    TraceScope trace_;
    pagelark::testkit::TempDir pages_;
    HttpServer server_;
};

TEST_F(IeLocalFiles, ANetworkPagesLocalFramesStayBlank) {
    const std::string url = Remote(
        "/framed.html",
        "<body>remote<iframe src='LOCAL/secret.html'></iframe><iframe src='/next.html'></iframe>"
        "<iframe src='UPPER/secret.html'></iframe></body>");
    Window w(url);
    auto frames = FramesOf(DocumentOf(w.tab()));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(LocationUrl(frames[0]), "about:blank");
    EXPECT_EQ(BodyText(DocumentOf(frames[0])), "");
    EXPECT_EQ(LocationUrl(frames[1]), server_.Url("/next.html"));
    EXPECT_EQ(LocationUrl(frames[2]), "about:blank");
    EXPECT_EQ(FileLoads(), 0);
    const std::string refused =
        "GET " + Local("secret.html") + " refused: a local file named by the network page " + url;
    EXPECT_EQ(trace_.Count(refused), 2);  // "FILE:" is the same address

    // A network frame of a local page is a network page too.
    pages_.Write("holder.html", "<body><iframe src='" + url + "'></iframe></body>");
    Window l(Local("holder.html"));
    auto outer = FramesOf(DocumentOf(l.tab()));
    ASSERT_EQ(outer.size(), 1u);
    auto inner = FramesOf(DocumentOf(outer[0]));
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_EQ(LocationUrl(inner[0]), "about:blank");
    EXPECT_EQ(FileLoads(), 1);  // holder.html itself
}

TEST_F(IeLocalFiles, NothingOfANetworkPageNavigatesToALocalFile) {
    const std::string url =
        Remote("/list.html",
               "<head><title>Remote</title></head><body>"
               "<a id=link href='LOCAL/next.html'>Next</a>"
               "<a id=blank href='LOCAL/next.html' target=_blank>New</a>"
               "<a id=upper href=' UPPER/next.html'>Upper</a>"
               "<span id=onclick onclick=\"location='LOCAL/next.html'\">on</span>"
               "<a id=script href=\"javascript:window.location.href='LOCAL/next.html'\">js</a>"
               "<form id=f action='LOCAL/next.html'><input name=q value=1>"
               "<input id=submit type=submit></form>"
               "<a id=remote href='/next.html'>remote</a></body>");
    const std::vector<const char*> ids = {"link", "blank", "upper", "onclick", "script", "submit"};
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        const size_t windows = pagelark::ie::BrowserWindows().size();
        const int refusals = Refusals();
        Window w(url);
        CComPtr<IHTMLElement> e = ById(DocumentOf(w.tab()), id);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->click(), S_OK);
        EXPECT_EQ(LocationUrl(w.tab()), url);
        EXPECT_NE(BodyText(DocumentOf(w.tab())).find("Next"), std::string::npos);
        EXPECT_EQ(pagelark::ie::BrowserWindows().size(), windows + 1);
        EXPECT_EQ(Refusals(), refusals + 1);
    }
    // The DOM's navigations and window.open.
    {
        Window w(url);
        CComPtr<IHTMLDocument2> doc = DocumentOf(w.tab());
        CComBSTR local(Local("next.html").c_str());
        EXPECT_EQ(doc->put_URL(local), S_OK);
        CComPtr<IHTMLWindow2> win;
        ASSERT_EQ(doc->get_parentWindow(&win), S_OK);
        EXPECT_EQ(win->navigate(local), S_OK);
        const size_t windows = pagelark::ie::BrowserWindows().size();
        CComPtr<IHTMLWindow2> popup;
        EXPECT_EQ(win->open(local, nullptr, nullptr, VARIANT_FALSE, &popup), S_OK);
        EXPECT_FALSE(popup);
        EXPECT_EQ(pagelark::ie::BrowserWindows().size(), windows);
        EXPECT_EQ(LocationUrl(w.tab()), url);
        // A script address the automating program gives runs in the page.
        CComBSTR script(("javascript:location='" + Local("next.html") + "'").c_str());
        EXPECT_EQ(w.tab()->Navigate(script, nullptr, nullptr, nullptr, nullptr), S_OK);
        EXPECT_EQ(LocationUrl(w.tab()), url);
        // A network address is followed as before.
        ASSERT_EQ(ById(doc, "remote")->click(), S_OK);
        EXPECT_EQ(LocationUrl(w.tab()), server_.Url("/next.html"));
    }
    EXPECT_EQ(FileLoads(), 0);
}

TEST_F(IeLocalFiles, ANetworkPagesRefreshToALocalFileStays) {
    const std::string url = Remote("/refresh.html",
                                   "<head><meta http-equiv=refresh content='0; "
                                   "url=LOCAL/next.html'></head><body>remote</body>");
    Window w(url);
    EXPECT_EQ(LocationUrl(w.tab()), url);
    EXPECT_EQ(BodyText(DocumentOf(w.tab())), "remote");
    EXPECT_EQ(FileLoads(), 0);
    EXPECT_EQ(Refusals(), 1);
}

// The refusal the step record holds: the local file and the page that
// asked for it; empty when none is noted.
std::string NotedRefusal() {
    const auto f = pagelark::step::StepFailure();
    if (!f || f->kind != pagelark::step::FailureKind::kRefused) return "";
    return f->target + " " + f->cause;
}

TEST_F(IeLocalFiles, ARefusedNavigationIsNotedButARefusedFrameOrRefreshIsNot) {
    const std::string url =
        Remote("/noted.html",
               "<head><meta http-equiv=refresh content='0; url=LOCAL/next.html'></head>"
               "<body><iframe src='LOCAL/secret.html'></iframe>"
               "<a id=link href='LOCAL/next.html'>Next</a></body>");
    pagelark::step::Clear();
    Window w(url);
    EXPECT_EQ(Refusals(), 2);
    EXPECT_EQ(NotedRefusal(), "");
    ASSERT_EQ(ById(DocumentOf(w.tab()), "link")->click(), S_OK);
    EXPECT_EQ(NotedRefusal(),
              Local("next.html") + " is a local file and " + url + " came from the network");
    pagelark::step::Clear();
}

TEST_F(IeLocalFiles, ARedirectToALocalFileIsRefusedBeforeItIsFollowed) {
    server_.Route("/jump.html", HttpResponse::Redirect(302, "file://" + pages_.Join("next.html")));
    server_.Route("/upper.html", HttpResponse::Redirect(301, "FILE://" + pages_.Join("next.html")));
    server_.Route("/frame-jump.html",
                  HttpResponse::Ok("<body>remote<iframe src='/jump.html'></iframe></body>"));
    const std::string refused =
        "GET " + Local("next.html") + " refused: a local file named by the network page ";
    struct Case {
        const char* path;
        const char* redirecting;  // "": a frame's redirect, which is not noted
    } cases[] = {
        {"/jump.html", "/jump.html"}, {"/upper.html", "/upper.html"}, {"/frame-jump.html", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        pagelark::step::Clear();
        const int before = trace_.Count(refused);
        Window w(server_.Url(c.path));
        EXPECT_EQ(trace_.Count(refused), before + 1);
        const std::string noted = *c.redirecting
                                      ? Local("next.html") + " is a local file and " +
                                            server_.Url(c.redirecting) + " came from the network"
                                      : "";
        EXPECT_EQ(NotedRefusal(), noted);
    }
    EXPECT_EQ(FileLoads(), 0);
    // The load's own line names the refusal, not the HTTP library's words.
    bool named = false;
    for (const std::string& line : trace_.Lines()) {
        if (line.rfind("GET " + server_.Url("/jump.html") + " failed: ", 0) != 0) continue;
        EXPECT_EQ(line, "GET " + server_.Url("/jump.html") +
                            " failed: the redirect to the local file " + Local("next.html") +
                            " was refused");
        named = true;
    }
    EXPECT_TRUE(named);
    pagelark::step::Clear();
}

TEST_F(IeLocalFiles, ALocalPageAndTheAutomatingProgramReachLocalFiles) {
    pages_.Write("local.html",
                 "<head><title>L</title></head><body><iframe src='secret.html'></iframe>"
                 "<a id=n href='next.html'>Next</a></body>");
    Window w(Local("local.html"));
    auto frames = FramesOf(DocumentOf(w.tab()));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(BodyText(DocumentOf(frames[0])), "LOCAL SECRET");
    ASSERT_EQ(ById(DocumentOf(w.tab()), "n")->click(), S_OK);
    EXPECT_EQ(LocationUrl(w.tab()), Local("next.html"));

    // From a network page the program itself may open a local file.
    Window r(Remote("/plain.html", "<body>remote</body>"));
    CComBSTR local(Local("next.html").c_str());
    ASSERT_EQ(r.tab()->Navigate(local, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(LocationUrl(r.tab()), Local("next.html"));
    EXPECT_EQ(BodyText(DocumentOf(r.tab())), "LOCAL NEXT");
    EXPECT_EQ(Refusals(), 0);
}

}  // namespace
