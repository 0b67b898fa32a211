// How a capture ends, with the real engine: exit 0 only when the listing
// ended or the page limit or the --pages count was reached, each named on
// standard error; a next page that answers an error status, is cut off
// mid-body, redirects without end or is larger than 64 MB is exit 1 with
// its address and cause, and so is a next address that is refused, in
// visible mode (the browser) and invisible mode (the HTTP fetcher); a 3xx
// that is no redirect is the answer it is.
#include <gtest/gtest.h>

#include <utility>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;

class EngineRun {
  public:
    explicit EngineRun(int visible, int maxPages = 100) : install_(kRealEngine) {
        install_.WriteSetting("navigate.ini", NavigateIni(visible, maxPages));
    }
    ChildResult Host(const std::string& url, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--url", url, "--out", install_.WorkFolder()};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunChild(install_.Join("pagelark-host"), args, ChildEnv(install_), 120000);
    }
    const Install& install() const { return install_; }

  private:
    Install install_;
};

enum class Fault {
    kStatus500,
    kStatus404,
    kLarge500,
    kCutBody,
    kRedirectLoop,
    kRedirect307,
    kRedirect308,
    kTooLarge
};

struct FaultCase {
    const char* name;
    Fault fault;
    bool visible;
    const char* cause;  // after the failing address
    int pages;          // pages captured before the stop
    // How the stop begins when the engine took the failed page and the
    // host dropped it; otherwise as for a page the engine did not take.
    const char* dropped = nullptr;
};

HttpResponse Answer(Fault fault) {
    switch (fault) {
        case Fault::kStatus500:
            return HttpResponse::Status(500, "<html><body>Server Error</body></html>");
        case Fault::kStatus404:
            return HttpResponse::Status(404, "<html><body>Not Found</body></html>");
        case Fault::kLarge500: {
            // The server's own page, long enough for the browser to show it.
            HttpResponse r =
                HttpResponse::Ok(ListingPage("Trouble " + std::string(600, 'x'), "p1.html"));
            r.status = 500;
            return r;
        }
        case Fault::kCutBody: {
            HttpResponse r;
            r.raw =
                "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5000\r\n\r\n"
                "<html><body><h1>Two</h1><ul class=\"results\"><li>cut";
            return r;
        }
        case Fault::kRedirectLoop:
            return HttpResponse::Redirect(302, "/p2.html");
        case Fault::kRedirect307:
            return HttpResponse::Redirect(307, "/p1.html");
        case Fault::kRedirect308:
            return HttpResponse::Redirect(308, "/p1.html");
        case Fault::kTooLarge:
            return HttpResponse::Ok(ListingPage("Huge", "") + std::string(70u << 20, ' '));
    }
    return HttpResponse::Status(500);
}

class NextPageFault : public ::testing::TestWithParam<FaultCase> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    }
};

TEST_P(NextPageFault, EndsWithStatusOneAndItsCause) {
    const FaultCase& c = GetParam();
    HttpServer server;
    server.Route("/p1.html", HttpResponse::Ok(ListingPage("One", "p2.html")));
    server.Route("/p2.html", Answer(c.fault));
    EngineRun run(c.visible ? 1 : 0);
    ChildResult r = run.Host(server.Url("/p1.html"));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::string address = server.Url("/p2.html");
    const std::string said = c.dropped != nullptr ? c.dropped + address + ": "
                                                  : "the next page did not load: " + address + ": ";
    EXPECT_NE(r.err.find("pagelark-host: " + said + c.cause), std::string::npos) << r.err;
    EXPECT_EQ(ParsePageLines(r.out).size(), static_cast<size_t>(c.pages)) << r.out;
    EXPECT_NE(
        r.err.find(std::to_string(c.pages) + (c.pages == 1 ? " page" : " pages") + " captured"),
        std::string::npos)
        << r.err;
    if (c.pages == 0) {
        EXPECT_TRUE(Names(run.install().OutputFolder()).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NextPageFault,
    ::testing::Values(
        FaultCase{"Visible500", Fault::kStatus500, true, "HTTP 500", 0},
        FaultCase{"Invisible500", Fault::kStatus500, false, "HTTP 500", 0},
        FaultCase{"Visible404", Fault::kStatus404, true, "HTTP 404", 0},
        FaultCase{"Invisible404", Fault::kStatus404, false, "HTTP 404", 0},
        // The browser shows the server's page and the engine takes it: the
        // host drops it, as no page of the capture, and the run ends as a
        // failure.
        FaultCase{"VisibleLarge500", Fault::kLarge500, true, "HTTP 500", 0,
                  "page 1 did not load: "},
        FaultCase{"InvisibleLarge500", Fault::kLarge500, false, "HTTP 500", 0},
        FaultCase{"VisibleCutBody", Fault::kCutBody, true, "transfer closed", 0},
        FaultCase{"InvisibleCutBody", Fault::kCutBody, false,
                  "The connection with the server was terminated abnormally", 0},
        FaultCase{"VisibleRedirectLoop", Fault::kRedirectLoop, true, "Maximum (20) redirects", 0},
        FaultCase{"InvisibleRedirectLoop", Fault::kRedirectLoop, false,
                  "the redirects did not end: the fetcher follows at most two", 0},
        // Redirects that keep the method are left to the browser.
        FaultCase{"Invisible307", Fault::kRedirect307, false,
                  "HTTP 307: the fetcher follows only 301, 302 and 303 redirects", 0},
        FaultCase{"Invisible308", Fault::kRedirect308, false,
                  "HTTP 308: the fetcher follows only 301, 302 and 303 redirects", 0},
        FaultCase{"VisibleTooLarge", Fault::kTooLarge, true, "the page is larger than 64 MB", 0},
        FaultCase{"InvisibleTooLarge", Fault::kTooLarge, false, "the page is larger than 64 MB",
                  0}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// A next address that the browser or the fetcher refuses stops the run as
// a refusal: a network page's link or redirect to a local file, an address
// the fetcher cannot fetch. "{LOCAL}" stands for the local file's address,
// "{/p1.html}" for that page's address.
struct RefusalCase {
    const char* name;
    bool visible;
    const char* next;      // the next link of /p1.html
    const char* location;  // where /p2.html redirects
    const char* says;
};

class NextPageRefusal : public ::testing::TestWithParam<RefusalCase> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    }
};

TEST_P(NextPageRefusal, EndsWithStatusOneAndTheRefusedAddress) {
    const RefusalCase& c = GetParam();
    pagelark::testkit::TempDir local;
    local.Write("next.html", ListingPage("Local", ""));
    HttpServer server;
    auto fill = [&](std::string text) {
        for (const auto& [key, value] :
             {std::pair<std::string, std::string>{"{LOCAL}", "file://" + local.Join("next.html")},
              {"{/p1.html}", server.Url("/p1.html")},
              {"{/p2.html}", server.Url("/p2.html")}}) {
            for (size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, key.size(), value);
        }
        return text;
    };
    server.Route("/p1.html", HttpResponse::Ok(ListingPage("One", fill(c.next))));
    server.Route("/p2.html", HttpResponse::Redirect(302, fill(c.location)));
    EngineRun run(c.visible ? 1 : 0);
    ChildResult r = run.Host(server.Url("/p1.html"));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("pagelark-host: the next page was refused: " + fill(c.says) + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(ParsePageLines(r.out).empty()) << r.out;
    EXPECT_TRUE(Names(run.install().OutputFolder()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, NextPageRefusal,
    ::testing::Values(RefusalCase{"VisibleLinkToALocalFile", true, "{LOCAL}", "",
                                  "{LOCAL} is a local file and {/p1.html} came from the network"},
                      RefusalCase{"VisibleRedirectToALocalFile", true, "p2.html", "{LOCAL}",
                                  "{LOCAL} is a local file and {/p2.html} came from the network"},
                      RefusalCase{"InvisibleRedirectToHttps", false, "p2.html",
                                  "https://127.0.0.1:1/p3.html",
                                  "https://127.0.0.1:1/p3.html is not an http address"},
                      RefusalCase{"InvisibleRedirectToALocalFile", false, "p2.html", "{LOCAL}",
                                  "{LOCAL} is not an http address"},
                      RefusalCase{"InvisibleRedirectToFtp", false, "p2.html",
                                  "ftp://127.0.0.1:1/p3.html",
                                  "ftp://127.0.0.1:1/p3.html is not an http address"},
                      // A link the engine does not take for an address is
                      // clicked in the browser, which refuses it.
                      RefusalCase{"InvisibleLinkToALocalFile", false, "{LOCAL}", "",
                                  "{LOCAL} is a local file and {/p1.html} came from the network"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// A frame of a network page that names a local file stays blank; only the
// next page's own address can stop the run.
TEST(CaptureStop, ALocalFrameOfANetworkPageDoesNotStopTheRun) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    pagelark::testkit::TempDir local;
    local.Write("secret.html", "<body>LOCAL SECRET</body>");
    HttpServer server;
    std::string first = ListingPage("One", "p2.html");
    first.insert(first.find("</body>"),
                 "<iframe src=\"file://" + local.Join("secret.html") + "\"></iframe>");
    server.Route("/p1.html", HttpResponse::Ok(first));
    server.Route("/p2.html", HttpResponse::Ok(ListingPage("Two", "")));
    for (int visible : {1, 0}) {
        SCOPED_TRACE(visible);
        EngineRun run(visible);
        ChildResult r = run.Host(server.Url("/p1.html"));
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("the listing ended: page 1 (" + server.Url("/p2.html") +
                             ") has no next page"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("refused"), std::string::npos) << r.err;
    }
}

// A failure after pages were captured keeps them: they are printed, and
// the summary counts them.
TEST(CaptureStop, AFailureAfterPagesKeepsThem) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    HttpServer server;
    server.Route("/p1.html", HttpResponse::Ok(ListingPage("One", "p2.html")));
    server.Route("/p2.html", HttpResponse::Ok(ListingPage("Two", "p3.html")));
    server.Route("/p3.html", HttpResponse::Status(500));
    EngineRun run(0);
    ChildResult r = run.Host(server.Url("/p1.html"));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    auto lines = ParsePageLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0].address, server.Url("/p2.html"));
    EXPECT_TRUE(Exists(lines[0].markupPath));
    EXPECT_NE(r.err.find("the next page did not load: " + server.Url("/p3.html") + ": HTTP 500"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("1 page captured"), std::string::npos) << r.err;
}

// A 3xx other than 301, 302, 303, 307 and 308 sends no browser on, whatever
// Location it names: the browser shows the answer as the page it is, and
// the engine's fetcher, which takes only a 200 answer's body, says its
// status. The Location's page is never asked for.
TEST(CaptureStop, AnotherThreeHundredIsTheAnswerItIs) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    for (int status : {300, 304, 399}) {
        for (int visible : {1, 0}) {
            SCOPED_TRACE(std::to_string(status) + " VISIBLE=" + std::to_string(visible));
            HttpServer server;
            server.Route("/p1.html", HttpResponse::Ok(ListingPage("One", "p2.html")));
            HttpResponse answer = HttpResponse::Ok(ListingPage("Choices", ""));
            answer.status = status;
            answer.headers.emplace_back("Location", "/p3.html");
            server.Route("/p2.html", answer);
            server.Route("/p3.html", HttpResponse::Ok(ListingPage("Three", "")));
            EngineRun run(visible);
            ChildResult r = run.Host(server.Url("/p1.html"));
            ASSERT_FALSE(r.timedOut);
            const std::string address = server.Url("/p2.html");
            if (visible) {
                EXPECT_EQ(r.exitCode, 0) << r.err;
                const auto lines = ParsePageLines(r.out);
                ASSERT_EQ(lines.size(), 1u) << r.out;
                EXPECT_EQ(lines[0].address, address);
                // A 304 has no body: its page is empty.
                const std::string text = pagelark::testkit::ReadFileBytes(lines[0].textPath);
                EXPECT_EQ(text.find("Choices") != std::string::npos, status != 304) << text;
                EXPECT_NE(
                    r.err.find("the listing ended: page 1 (" + address + ") has no next page"),
                    std::string::npos)
                    << r.err;
            } else {
                EXPECT_EQ(r.exitCode, 1) << r.err;
                EXPECT_NE(r.err.find("pagelark-host: the next page did not load: " + address +
                                     ": HTTP " + std::to_string(status) + "\n"),
                          std::string::npos)
                    << r.err;
                EXPECT_TRUE(ParsePageLines(r.out).empty()) << r.out;
            }
            EXPECT_EQ(server.CountRequests("/p3.html"), 0);
        }
    }
}

// The ordinary ends: each is exit 0 and says which it was. A page of the
// loopback server is named by its path ("/p1.html"), a sample by its file.
struct EndCase {
    const char* name;
    int maxPages;
    std::vector<std::string> extra;
    std::string first;
    size_t pages;
    std::string says;  // "{/p2.html}" stands for that page's address
};

class OrdinaryEnd : public ::testing::TestWithParam<EndCase> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    }
};

TEST_P(OrdinaryEnd, IsStatusZeroAndNamed) {
    const EndCase& c = GetParam();
    HttpServer server;
    server.Route("/p1.html", HttpResponse::Ok(ListingPage("One", "p2.html")));
    server.Route("/p2.html", HttpResponse::Ok(ListingPage("Two", "")));
    server.Route("/self.html", HttpResponse::Ok(ListingPage("Self", "self.html")));
    auto address = [&](const std::string& page) {
        return page[0] == '/' ? server.Url(page) : SampleFileUrl("keyword", page);
    };
    std::string says = c.says;
    for (size_t open; (open = says.find('{')) != std::string::npos;) {
        const size_t close = says.find('}', open);
        says.replace(open, close - open + 1, address(says.substr(open + 1, close - open - 1)));
    }
    EngineRun run(1, c.maxPages);
    ChildResult r = run.Host(address(c.first), c.extra);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ParsePageLines(r.out).size(), c.pages) << r.out;
    EXPECT_NE(r.err.find("pagelark-host: " + says + "\n"), std::string::npos) << r.err;
    EXPECT_FALSE(
        Exists(run.install().OutputFolder() + "/Tempfile" + std::to_string(c.pages + 1) + ".html"));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, OrdinaryEnd,
    ::testing::Values(
        // The limit counts the host's own first page: 3 allows 2 new ones.
        EndCase{"PageLimit",
                3,
                {},
                "page1.html",
                2,
                "stopped at the page limit: MAXPAGES=3 in navigate.ini"},
        EndCase{"PagesCount",
                100,
                {"--pages", "1"},
                "page1.html",
                1,
                "stopped at the count asked for: --pages 1"},
        EndCase{"NoNextPage",
                100,
                {},
                "/p1.html",
                1,
                "the listing ended: page 1 ({/p2.html}) has no next page"},
        // A next link that leads back to the same page changes nothing.
        EndCase{"NothingChanged",
                100,
                {},
                "/self.html",
                0,
                "the listing ended: the first page ({/self.html}) has no next page"}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

}  // namespace
