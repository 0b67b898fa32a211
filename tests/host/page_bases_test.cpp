// Listings whose later pages lie in other folders, on another host, declare
// a base address of their own, or show their links in a frame of another
// folder, with pagelark-host as a process and the real engine, in both
// navigation modes, over the loopback server (two servers stand for two
// hosts) and over file://: every link is resolved against the page or frame
// that holds it, so each run reaches the pages a browser reaches and asks
// for no other. In invisible mode a form on a page the engine fetched
// itself, and a later page that is a frameset, are taken as the browser
// takes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;
using pagelark::testkit::ReadFileBytes;

// "{B}" in a page stands for the other host's root (no trailing "/").
constexpr char kOtherHost[] = "{B}";

struct Page {
    std::string target;  // "/x/a.html", "/list.html?start=15"; "B/..." on the other host
    std::string body;
};

struct Scheme {
    const char* name;
    std::vector<Page> pages;
    const char* first;
    std::vector<std::string> captured;  // the targets of the new pages, in order
    bool overFile;                      // plain file names only, on one host
};

// Inserts a base element just before the title, so every relative link on the page resolves
// against `base` instead of the page's own address. For example, Bravo at /y/b.html with base
// "../z/" sends "c.html" to /z/c.html. The page must contain "<title>", because the insert
// position comes from find.
std::string Based(const std::string& title, const std::string& base, const std::string& next) {
    std::string page = ListingPage(title, next);
    page.insert(page.find("<title>"), "<base href=\"" + base + "\">");
    return page;
}

// Each scheme is one listing; only the pages after the first are captured. For example, in
// FolderPerPage /x/a.html links "../y/b.html", which resolves to /y/b.html, whose "c.html"
// resolves to /y/c.html. In StartQuery the "&amp;" in an href becomes "&" in the target the server
// sees. In AnotherHostAfterARedirect, /go/b.html is routed by the test as a redirect to host B, so
// "c.html" must resolve against the redirected address on B.
std::vector<Scheme> Schemes() {
    return {
        {"FolderPerPage",
         {{"/x/a.html", ListingPage("Alpha", "../y/b.html")},
          {"/y/b.html", ListingPage("Bravo", "c.html")},
          {"/y/c.html", ListingPage("Charlie", "")}},
         "/x/a.html",
         {"/y/b.html", "/y/c.html"},
         true},
        {"RootedThenRelative",
         {{"/x/a.html", ListingPage("Alpha", "/y/z/b.html")},
          {"/y/z/b.html", ListingPage("Bravo", "../c.html")},
          {"/y/c.html", ListingPage("Charlie", "")}},
         "/x/a.html",
         {"/y/z/b.html", "/y/c.html"},
         false},
        {"NumberedFileNames",
         {{"/a/list_70_1.html", ListingPage("List one", "../b/list_70_2.html")},
          {"/b/list_70_2.html", ListingPage("List two", "list_70_3.html")},
          {"/b/list_70_3.html", ListingPage("List three", "")}},
         "/a/list_70_1.html",
         {"/b/list_70_2.html", "/b/list_70_3.html"},
         true},
        {"StartQuery",
         {{"/start/index.html", ListingPage("Index", "../forum/view.html?forum=2&amp;start=15")},
          {"/forum/view.html?forum=2&start=15",
           ListingPage("Forum 15", "view.html?forum=2&amp;start=30")},
          {"/forum/view.html?forum=2&start=30", ListingPage("Forum 30", "")}},
         "/start/index.html",
         {"/forum/view.html?forum=2&start=15", "/forum/view.html?forum=2&start=30"},
         false},
        {"PageFolders",
         {{"/blog/index.html", ListingPage("Blog", "page/2/")},
          {"/blog/page/2/", ListingPage("Blog two", "../3/")},
          {"/blog/page/3/", ListingPage("Blog three", "")}},
         "/blog/index.html",
         {"/blog/page/2/", "/blog/page/3/"},
         false},
        {"NumberedFolders",
         {{"/start/list.html", ListingPage("Start", "../thread/21/")},
          {"/thread/21/", ListingPage("Thread 21", "../22/")},
          {"/thread/22/", ListingPage("Thread 22", "")}},
         "/start/list.html",
         {"/thread/21/", "/thread/22/"},
         false},
        {"AnotherHost",
         {{"/x/a.html", ListingPage("Alpha", std::string(kOtherHost) + "/y/b.html")},
          {"B/y/b.html", ListingPage("Bravo", "c.html")},
          {"B/y/c.html", ListingPage("Charlie", "")}},
         "/x/a.html",
         {"B/y/b.html", "B/y/c.html"},
         false},
        {"AnotherHostAfterARedirect",
         {{"/x/a.html", ListingPage("Alpha", "/go/b.html")},
          {"B/y/b.html", ListingPage("Bravo", "c.html")},
          {"B/y/c.html", ListingPage("Charlie", "")}},
         "/x/a.html",
         {"B/y/b.html", "B/y/c.html"},
         false},
        {"LaterPageWithABase",
         {{"/x/a.html", ListingPage("Alpha", "../y/b.html")},
          {"/y/b.html", Based("Bravo", "../z/", "c.html")},
          {"/z/c.html", ListingPage("Charlie", "")}},
         "/x/a.html",
         {"/y/b.html", "/z/c.html"},
         true},
        {"LaterPageWithABaseOnAnotherHost",
         {{"/x/a.html", ListingPage("Alpha", "../y/b.html")},
          {"/y/b.html", Based("Bravo", std::string(kOtherHost) + "/z/", "c.html")},
          {"B/z/c.html", ListingPage("Charlie", "")}},
         "/x/a.html",
         {"/y/b.html", "B/z/c.html"},
         false},
    };
}

struct SchemeRun {
    const Scheme* scheme;
    bool http;
    int visible;
};

std::vector<SchemeRun> SchemeRuns() {
    // Static so the Scheme pointers stored in each run stay valid for as long as the tests run.
    static const std::vector<Scheme> schemes = Schemes();
    std::vector<SchemeRun> runs;
    for (const Scheme& s : schemes) {
        for (int visible : {1, 0}) {
            runs.push_back({&s, true, visible});
            if (s.overFile) runs.push_back({&s, false, visible});
        }
    }
    return runs;
}

// Produces names such as "FolderPerPageHttpVisible", which gtest uses as the instance names; every
// run gets a distinct name.
std::string RunName(const SchemeRun& r) {
    return std::string(r.scheme->name) + (r.http ? "Http" : "File") +
           (r.visible ? "Visible" : "Invisible");
}

// Lets gtest print a failing parameter by its run name rather than as raw bytes.
void PrintTo(const SchemeRun& r, std::ostream* os) { *os << RunName(r); }

// A prefix test: rfind starting at position 0 can only match at the very start.
bool OnOtherHost(const std::string& target) { return target.rfind("B/", 0) == 0; }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // Searching resumes after the inserted text, so a replacement that contains `from` is never
    // rescanned.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The title a listing page shows, which its text file holds.
std::string TitleOf(const std::string& page) {
    // 7 is the length of "<title>"; the result is the text up to "</title>". It still works for
    // pages built by Based, since the base element is inserted before the title.
    const size_t open = page.find("<title>") + 7;
    return page.substr(open, page.find("</title>") - open);
}

class PageBases : public ::testing::TestWithParam<SchemeRun> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    }
    HttpServer& ServerOf(const std::string& target) { return OnOtherHost(target) ? b_ : a_; }
    std::string Path(const std::string& target) const {
        // Drops only the "B", so "B/y/b.html" becomes the server path "/y/b.html".
        return OnOtherHost(target) ? target.substr(1) : target;
    }
    std::string Address(bool http, const std::string& target) const {
        if (!http) return "file://" + site_.path() + Path(target);
        return (OnOtherHost(target) ? b_ : a_).Url(Path(target));
    }
    HttpServer a_, b_;
    pagelark::testkit::TempDir site_;
};

TEST_P(PageBases, EveryLinkIsResolvedOnItsOwnPage) {
    const SchemeRun& r = GetParam();
    const Scheme& s = *r.scheme;
    // The other host's root, which replaces "{B}" in page bodies so their links point at the live
    // b_ server.
    const std::string otherRoot = b_.Url("");
    for (const Page& page : s.pages) {
        const std::string body = Replaced(page.body, kOtherHost, otherRoot);
        if (r.http) {
            ServerOf(page.target).Route(Path(page.target), HttpResponse::Ok(body));
        } else {
            // Write takes a path relative to the site, hence the stripped leading "/", and the
            // folders such as /x and /y must exist first.
            std::filesystem::create_directories(
                std::filesystem::path(site_.path() + page.target).parent_path());
            site_.Write(page.target.substr(1), body);
        }
    }
    // Routed in every run. Only AnotherHostAfterARedirect links to it, and the request check below
    // always accepts it.
    a_.Route("/go/b.html", HttpResponse::Redirect(302, b_.Url("/y/b.html")));

    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(r.visible, 10));
    const ChildResult run = RunCapture(install, Address(r.http, s.first), 60000);
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.err;
    // Read only to explain a failed line-count assertion.
    const std::string log = ReadFileBytes(install.WorkFolder() + "/Larkcore.log");

    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<PageLine> lines = ParsePageLines(run.out);
    // One page line is expected per captured target, in order; the first page never appears among
    // them.
    ASSERT_EQ(lines.size(), s.captured.size()) << run.out << run.err << log;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(s.captured[i]);
        const std::string address = Address(r.http, s.captured[i]);
        EXPECT_EQ(lines[i].address, address);
        // The saved markup records the address it came from, and that address must match the
        // resolved one.
        EXPECT_EQ(SourceUrlOf(ReadFileBytes(lines[i].markupPath)), address);
        // Finds the served page for this target so its title can be looked for in the captured
        // text file.
        for (const Page& page : s.pages) {
            if (page.target == s.captured[i]) {
                EXPECT_NE(ReadFileBytes(lines[i].textPath).find(TitleOf(page.body)),
                          std::string::npos);
            }
        }
    }
    // The final message names the number of the last captured page and its address, for example
    // "page 2 (…/y/c.html) has no next page".
    EXPECT_NE(run.err.find("the listing ended: page " + std::to_string(lines.size()) + " (" +
                           Address(r.http, s.captured.back()) + ") has no next page"),
              std::string::npos)
        << run.err;
    // No server was asked for a page the listing does not hold.
    for (const HttpServer* server : {&a_, &b_}) {
        // Any link resolved against the wrong page, such as "c.html" against /x/ giving /x/c.html,
        // shows up here as a request for a path that no page of the scheme holds on that server.
        for (const auto& request : server->Requests()) {
            bool known = request.target == "/go/b.html";
            for (const Page& page : s.pages) {
                known = known ||
                        (&ServerOf(page.target) == server && Path(page.target) == request.target);
            }
            EXPECT_TRUE(known) << request.target;
        }
    }
}

// Instances are named by RunName, so each scheme, transport and mode can be filtered separately.
INSTANTIATE_TEST_SUITE_P(Schemes, PageBases, ::testing::ValuesIn(SchemeRuns()),
                         [](const ::testing::TestParamInfo<SchemeRun>& info) {
                             return RunName(info.param);
                         });

// A frameset, reached as the listing's second page, shows the listing in a
// frame of another folder; the frame's next link is resolved against the
// frame, in both modes.
TEST(PageBasesOfFrames, AFrameInAnotherFolderResolvesItsOwnLinks) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    // A fresh server and install for each mode, so request counts never carry over from one mode
    // to the next.
    for (int visible : {1, 0}) {
        SCOPED_TRACE(visible ? "visible" : "invisible");
        HttpServer server;
        server.Route("/x/a.html", HttpResponse::Ok(ListingPage("Alpha", "../f/set.html")));
        // The second frame, "../list/one.html", resolves against /f/ to /list/one.html. That
        // page's "two.html" must resolve against the frame to /list/two.html, not against the
        // frameset to /f/two.html, which has no route.
        server.Route("/f/set.html",
                     HttpResponse::Ok("<html><head><title>Set</title></head><frameset "
                                      "cols=\"20%,*\"><frame src=\"menu.html\"><frame "
                                      "src=\"../list/one.html\"></frameset></html>"));
        server.Route("/f/menu.html", HttpResponse::Ok("<html><body><p>Menu</p></body></html>"));
        server.Route("/list/one.html", HttpResponse::Ok(ListingPage("Listing one", "two.html")));
        server.Route("/list/two.html", HttpResponse::Ok(ListingPage("Listing two", "")));
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(visible, 10));
        const ChildResult run = RunCapture(install, server.Url("/x/a.html"), 60000);
        ASSERT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::vector<PageLine> lines = ParsePageLines(run.out);
        ASSERT_EQ(lines.size(), 2u) << run.out << run.err;
        // The captured address is the frameset's own address, while its text holds the listing
        // shown in the frame.
        EXPECT_EQ(lines[0].address, server.Url("/f/set.html"));
        EXPECT_NE(ReadFileBytes(lines[0].textPath).find("Listing one"), std::string::npos);
        EXPECT_NE(ReadFileBytes(lines[1].textPath).find("Listing two"), std::string::npos);
        EXPECT_EQ(server.CountRequests("/list/two.html"), 1);
        // A request here would mean the frame's link was resolved against the frameset's folder.
        EXPECT_EQ(server.CountRequests("/f/two.html"), 0);
    }
}

// Invisible mode: the second page, which the engine fetched itself, leads
// on by a form (GET or posted), as visible mode does; the form is sent from
// that page, never from the first one the browser showed.
TEST(InvisibleSteps, AFormOnAFetchedPageLeadsOn) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    for (const char* method : {"get", "post"}) {
        for (int visible : {1, 0}) {
            SCOPED_TRACE(std::string(method) + (visible ? " visible" : " invisible"));
            HttpServer server;
            // The first page leads to /b/two.html, whose form action "three.html" resolves against
            // /b/ and carries the hidden field o=2.
            server.Route("/a/one.html", HttpResponse::Ok(ListingPage("One", "../b/two.html")));
            server.Route("/b/two.html",
                         HttpResponse::Ok("<html><head><title>Two</title></head><body><h1>Two</h1>"
                                          "<ul class=\"results\"><li>Two entry</li></ul><form "
                                          "action=\"three.html\" method=\"" +
                                          std::string(method) +
                                          "\"><input type=\"hidden\" name=\"o\" value=\"2\">"
                                          "<input type=\"submit\" value=\"Next\"></form>"
                                          "</body></html>"));
            server.Route("/b/three.html", HttpResponse::Ok(ListingPage("Three", "")));
            Install install(kRealEngine);
            ASSERT_TRUE(install.ok());
            install.WriteSetting("navigate.ini", NavigateIni(visible, 10));
            const ChildResult run = RunCapture(install, server.Url("/a/one.html"), 60000);
            ASSERT_FALSE(run.timedOut) << run.err;
            EXPECT_EQ(run.exitCode, 0) << run.err;
            const std::vector<PageLine> lines = ParsePageLines(run.out);
            ASSERT_EQ(lines.size(), 2u) << run.out << run.err;
            const bool get = std::string(method) == "get";
            // GET puts the field in the query ("…/b/three.html?o=2"); POST sends it as the body,
            // and the address stays bare.
            const std::string third = server.Url("/b/three.html") + (get ? "?o=2" : "");
            EXPECT_EQ(lines[1].address, third);
            EXPECT_NE(ReadFileBytes(lines[1].textPath).find("Three entry"), std::string::npos);
            EXPECT_NE(run.err.find("the listing ended: page 2 (" + third + ") has no next page"),
                      std::string::npos)
                << run.err;
            int sent = 0;
            // Matched by path, so the GET's query does not keep it from counting; exactly one send
            // is expected, with the right method.
            for (const auto& request : server.Requests()) {
                if (request.path != "/b/three.html") continue;
                ++sent;
                EXPECT_EQ(request.method, get ? "GET" : "POST");
                if (!get) {
                    EXPECT_EQ(request.body, "o=2");
                }
            }
            EXPECT_EQ(sent, 1);
        }
    }
}

// Invisible mode: a later page that is a frameset is read with its frames,
// as visible mode reads it, and a frame of it that cannot load is said as
// visible mode says it: both modes end the same way.
TEST(InvisibleSteps, ALaterFramesetIsReadWithItsFrames) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    // In the failing case /frames/list.html gets no route, so the frameset's second frame cannot
    // load.
    for (bool failingFrame : {false, true}) {
        SCOPED_TRACE(failingFrame ? "a frame fails" : "frames load");
        // Both arrays are indexed by the mode (0 invisible, 1 visible), so the two runs can be
        // compared after the loop.
        std::string ends[2];
        int codes[2] = {0, 0};
        for (int visible : {1, 0}) {
            HttpServer server;
            server.Route("/one.html", HttpResponse::Ok(ListingPage("One", "set/two.html")));
            server.Route("/set/two.html",
                         HttpResponse::Ok("<html><head><title>Two</title></head><frameset "
                                          "rows=\"20,*\"><frame src=\"top.html\"><frame "
                                          "src=\"../frames/list.html\"></frameset></html>"));
            server.Route("/set/top.html", HttpResponse::Ok("<html><body>Top</body></html>"));
            if (!failingFrame)
                server.Route("/frames/list.html",
                             HttpResponse::Ok(ListingPage("Frame list", "more.html")));
            // "more.html" in the frame resolves against /frames/, not against the frameset's
            // /set/.
            server.Route("/frames/more.html", HttpResponse::Ok(ListingPage("Frame more", "")));
            Install install(kRealEngine);
            ASSERT_TRUE(install.ok());
            install.WriteSetting("navigate.ini", NavigateIni(visible, 10));
            const ChildResult run = RunCapture(install, server.Url("/one.html"), 60000);
            ASSERT_FALSE(run.timedOut) << run.err;
            codes[visible] = run.exitCode;
            const std::vector<PageLine> lines = ParsePageLines(run.out);
            if (!failingFrame) {
                // The frame's link leads on; the page it reached is the
                // frame's in both modes.
                EXPECT_EQ(run.exitCode, 0) << run.err;
                ASSERT_EQ(lines.size(), 2u) << run.out << run.err;
                EXPECT_EQ(lines[0].address, server.Url("/set/two.html"));
                EXPECT_NE(ReadFileBytes(lines[0].textPath).find("Frame list"), std::string::npos);
                EXPECT_NE(ReadFileBytes(lines[1].textPath).find("Frame more"), std::string::npos);
                EXPECT_EQ(server.CountRequests("/frames/more.html"), 1);
                // Skips recording the ending, so in this case ends stays empty for both modes and
                // only the exit codes are compared.
                continue;
            }
            // The last two lines: the stop and the count.
            const size_t count = run.err.rfind("pagelark-host: ");
            ASSERT_NE(count, std::string::npos) << run.err;
            const size_t stop = run.err.rfind("pagelark-host: ", count - 1);
            // Each mode has its own server port and install folder, so both are replaced by fixed
            // words before comparing.
            ends[visible] = Replaced(Replaced(run.err.substr(stop), server.HostPort(), "HOST"),
                                     install.Folder(), "INSTALL");
        }
        // Both modes must stop with the same exit code and the same final two lines, whether or
        // not the frame fails.
        EXPECT_EQ(codes[0], codes[1]);
        EXPECT_EQ(ends[0], ends[1]);
    }
}

}  // namespace
