// A listing shown in a frame whose next page fails to load, as pagelark-host
// runs it against the loopback server and on file://, in both modes: by a
// link or a form (GET or posted) of the frame, on the first new page or a
// later one, the failed load is said as a page's own failed load is (exit
// 1, its address and cause), never as the end of the listing, and nothing
// of it is captured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;

enum class Road { kLink, kGetForm, kPostForm };
enum class Fault {
    kStatus500,   // the browser's error page
    kOwnPage500,  // the server's own page, long enough for the browser to show it
    kDrop,        // the connection closed without an answer
    kMissing,     // no such file (file://) or no route (http)
};

struct FrameCase {
    const char* name;
    bool http;
    bool visible;
    Road road;
    Fault fault;
    bool later;         // the second new page fails, not the first
    const char* cause;  // after the failing address
};

// The listing page `title` whose control leads to `next` by the case's road.
std::string ListingIn(Road road, const std::string& title, const std::string& next) {
    if (road == Road::kLink) return ListingPage(title, next);
    return "<html><head><title>" + title + "</title></head><body><h1>" + title +
           "</h1><ul class=\"results\"><li>" + title + " entry</li></ul><form action=\"" + next +
           "\" method=\"" + (road == Road::kGetForm ? "get" : "post") +
           "\"><input type=\"hidden\" name=\"o\" value=\"2\"><input type=\"submit\" "
           "value=\"Next\"></form></body></html>";
}

HttpResponse Answer(Fault fault) {
    switch (fault) {
        case Fault::kStatus500:
            return HttpResponse::Status(500, "<html><body>Server Error</body></html>");
        case Fault::kOwnPage500: {
            HttpResponse r = HttpResponse::Ok(ListingPage("Trouble " + std::string(600, 'x'), ""));
            r.status = 500;
            return r;
        }
        case Fault::kDrop: {
            HttpResponse r;
            r.dropConnection = true;
            return r;
        }
        case Fault::kMissing:
            break;
    }
    return HttpResponse::Status(404);
}

class FrameNextPageFails : public ::testing::TestWithParam<FrameCase> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    }
};

TEST_P(FrameNextPageFails, IsSaidAsAFailedLoad) {
    const FrameCase& c = GetParam();
    // A frameset of a banner and the listing's frame; its pages lead to
    // fail.html, after a good page when the failure comes later.
    pagelark::testkit::TempDir site;
    site.Write("index.html",
               "<html><head><title>Records</title></head><frameset rows=\"20,*\">"
               "<frame name=\"banner\" src=\"banner.html\"><frame name=\"listing\" "
               "src=\"list1.html\"></frameset></html>");
    site.Write("banner.html", "<html><body>Records</body></html>");
    site.Write("list1.html", ListingIn(c.road, "One", c.later ? "list2.html" : "fail.html"));
    if (c.later) site.Write("list2.html", ListingIn(c.road, "Two", "fail.html"));
    HttpServer server;
    server.ServeFolder("/site/", site.path());
    if (c.fault != Fault::kMissing) server.Route("/site/fail.html", Answer(c.fault));
    const std::string base = c.http ? server.Url("/site/") : "file://" + site.path() + "/";

    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(c.visible ? 1 : 0));
    ChildResult r = RunCapture(install, base + "index.html");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;

    // The server's own page is taken by the engine and dropped by the host;
    // the browser's error page is refused by the engine itself.
    const int captured = c.later ? 1 : 0;
    const std::string address = base + "fail.html" + (c.road == Road::kGetForm ? "?o=2" : "");
    const std::string stop = c.fault == Fault::kOwnPage500
                                 ? "page " + std::to_string(captured + 1) + " did not load: "
                                 : std::string("the next page did not load: ");
    EXPECT_NE(r.err.find("pagelark-host: " + stop + address + ": " + c.cause + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("the listing ended"), std::string::npos) << r.err;
    EXPECT_EQ(ParsePageLines(r.out).size(), static_cast<size_t>(captured)) << r.out;
    std::vector<std::string> files;
    if (c.later) files = {"Tempfile1.html", "Tempfile1.txt"};
    EXPECT_EQ(Names(install.OutputFolder()), files);
    EXPECT_NE(r.err.find(CapturedLine(captured)), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameNextPageFails,
    ::testing::Values(FrameCase{"HttpLinkVisible500", true, true, Road::kLink, Fault::kStatus500,
                                false, "HTTP 500"},
                      FrameCase{"HttpLinkInvisible500", true, false, Road::kLink, Fault::kStatus500,
                                false, "HTTP 500"},
                      FrameCase{"HttpLinkVisibleOwnPage500", true, true, Road::kLink,
                                Fault::kOwnPage500, false, "HTTP 500"},
                      FrameCase{"HttpLinkVisibleDropped", true, true, Road::kLink, Fault::kDrop,
                                false, "Empty reply from server"},
                      FrameCase{"HttpGetFormInvisible500", true, false, Road::kGetForm,
                                Fault::kStatus500, false, "HTTP 500"},
                      FrameCase{"HttpPostFormVisible500", true, true, Road::kPostForm,
                                Fault::kStatus500, false, "HTTP 500"},
                      FrameCase{"HttpPostFormInvisibleDropped", true, false, Road::kPostForm,
                                Fault::kDrop, false, "Empty reply from server"},
                      FrameCase{"HttpLinkVisible500Later", true, true, Road::kLink,
                                Fault::kStatus500, true, "HTTP 500"},
                      FrameCase{"HttpPostFormInvisibleOwnPage500Later", true, false,
                                Road::kPostForm, Fault::kOwnPage500, true, "HTTP 500"},
                      FrameCase{"FileLinkVisibleMissing", false, true, Road::kLink, Fault::kMissing,
                                false, "file not found"},
                      FrameCase{"FileLinkInvisibleMissing", false, false, Road::kLink,
                                Fault::kMissing, false, "file not found"},
                      FrameCase{"FileGetFormVisibleMissing", false, true, Road::kGetForm,
                                Fault::kMissing, false, "file not found"},
                      FrameCase{"FileLinkInvisibleMissingLater", false, false, Road::kLink,
                                Fault::kMissing, true, "file not found"}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

// A frame that fails within its page's own load (the listing's page loads,
// a frame of it does not) stays as the browser shows it: the run goes on.
// The page is long enough for the engine not to take it for an error page.
TEST(FrameOfAPage, ThatFailsWithItsPageDoesNotStopTheRun) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    HttpServer server;
    std::string two = ListingPage("Two " + std::string(2000, 't'), "");
    two.insert(two.find("</body>"), "<iframe src=\"broken.html\"></iframe>");
    server.Route("/p1.html", HttpResponse::Ok(ListingPage("One", "p2.html")));
    server.Route("/p2.html", HttpResponse::Ok(two));
    server.Route("/broken.html", HttpResponse::Status(500, "<html><body>No</body></html>"));
    for (int visible : {1, 0}) {
        SCOPED_TRACE(visible);
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(visible));
        ChildResult r = RunCapture(install, server.Url("/p1.html"));
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ParsePageLines(r.out).size(), 1u) << r.out;
        EXPECT_NE(r.err.find("the listing ended: page 1 (" + server.Url("/p2.html") +
                             ") has no next page"),
                  std::string::npos)
            << r.err;
    }
}

}  // namespace
