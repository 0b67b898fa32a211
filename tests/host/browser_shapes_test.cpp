// Captures through pagelark-host, as a process with the real engine, of
// listing pages whose shape the browser must take as a browser does: empty
// iframes, a frame that names its own page, a refresh inside <noscript>,
// "Next&nbsp;&gt;", an href holding tabs and line breaks, and a network page
// that names local files. Each run ends by itself well within its time-out.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;

std::string ShapeFolder() { return pagelark::testkit::FixturePath("shapes-browser"); }
std::string ShapeUrl(const std::string& name) { return "file://" + ShapeFolder() + "/" + name; }

struct Capture {
    ChildResult child;
    std::vector<PageLine> pages;
    std::vector<std::string> trace;
    std::string written;       // every file the capture wrote, one after the other
    std::string markup, text;  // of the first new page
};

Capture CaptureOf(const std::string& url) {
    Install install(kRealEngine);
    EXPECT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(1));
    std::map<std::string, std::string> env = ChildEnv(install);
    const std::string tracePath = install.Join("trace.txt");
    env["PAGELARK_BROWSER_TRACE"] = tracePath;
    Capture run;
    run.child = RunChild(install.Join("pagelark-host"),
                         {"--url", url, "--pages", "1", "--out", install.WorkFolder()}, env, 60000);
    run.pages = ParsePageLines(run.child.out);
    std::istringstream trace(pagelark::testkit::ReadFileBytes(tracePath));
    for (std::string line; std::getline(trace, line);) run.trace.push_back(line);
    // The files are read before the installation's folder goes.
    if (!run.pages.empty()) {
        run.markup = pagelark::testkit::ReadFileBytes(run.pages[0].markupPath);
        run.text = pagelark::testkit::ReadFileBytes(run.pages[0].textPath);
    }
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(install.WorkFolder(), ec))
        if (entry.is_regular_file()) run.written += pagelark::testkit::ReadFileBytes(entry.path());
    return run;
}

int Loads(const Capture& run) {
    int n = 0;
    for (const std::string& line : run.trace)
        n += line.rfind("GET ", 0) == 0 && line.find(" refused: ") == std::string::npos;
    return n;
}

class BrowserShapes : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    }
};

TEST_F(BrowserShapes, EachShapeReachesItsNextPage) {
    struct Case {
        const char* first;
        const char* next;
        const char* shown;  // a text of the next page
    };
    const Case cases[] = {
        {"empty-iframes.html", "empty-iframes-2.html", "Tide tables reprinted"},
        {"self-frame.html", "self-frame-2.html", "Choir practice moves to Thursday"},
        {"noscript-refresh.html", "noscript-refresh-2.html", "Seed swap on Saturday"},
        {"nbsp-next.html", "nbsp-next-2.html", "Table tennis club"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        Capture run = CaptureOf(ShapeUrl(c.first));
        ASSERT_FALSE(run.child.timedOut);
        EXPECT_EQ(run.child.exitCode, 0) << run.child.err;
        ASSERT_EQ(run.pages.size(), 1u) << run.child.out << run.child.err;
        EXPECT_EQ(run.pages[0].address, ShapeUrl(c.next));
        EXPECT_EQ(SourceUrlOf(run.markup), ShapeUrl(c.next));
        EXPECT_NE(run.text.find(c.shown), std::string::npos) << run.text;
        // The first page and the next: no frame loads its page again.
        EXPECT_EQ(Loads(run), 2);
    }
}

// Waits on the engine: it builds the address from the saved markup, where
// the reference is still written "href-controls&#9;-2.html&#10;", and finds
// no link of that address in the live page.
TEST_F(BrowserShapes, AnHrefWithTabsAndLineBreaksReachesItsNextPage) {
    Capture run = CaptureOf(ShapeUrl("href-controls.html"));
    ASSERT_FALSE(run.child.timedOut);
    EXPECT_EQ(run.child.exitCode, 0) << run.child.err;
    ASSERT_EQ(run.pages.size(), 1u) << run.child.err;
    EXPECT_EQ(run.pages[0].address, ShapeUrl("href-controls-2.html"));
    EXPECT_NE(run.text.find("Launch to a yacht in difficulty"), std::string::npos);
}

TEST_F(BrowserShapes, ANetworkPageNeverReachesTheLocalFilesItNames) {
    std::string markup = pagelark::testkit::ReadFileBytes(ShapeFolder() + "/remote-local.html");
    for (size_t at; (at = markup.find("LOCAL_FOLDER")) != std::string::npos;)
        markup.replace(at, 12, ShapeFolder());
    HttpServer server;
    server.Route("/remote-local.html", HttpResponse::Ok(markup));
    const std::string url = server.Url("/remote-local.html");
    Capture run = CaptureOf(url);
    ASSERT_FALSE(run.child.timedOut);
    EXPECT_EQ(run.child.exitCode, 1) << run.child.err;
    // The local frame and the local "Next" are refused, never loaded, and
    // nothing of them reaches a file of the capture.
    EXPECT_EQ(Loads(run), 1);
    int refused = 0;
    for (const std::string& line : run.trace) {
        if (line.find(" refused: a local file named by the network page " + url) ==
            std::string::npos)
            continue;
        ++refused;
        EXPECT_EQ(line.rfind("GET " + ShapeUrl("local-"), 0), 0u) << line;
    }
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(run.written.find("LOCAL-SECRET-TEXT"), std::string::npos);
    EXPECT_EQ(run.written.find("LOCAL-NEXT-TEXT"), std::string::npos);
    // The refused click changed nothing: the run stops there, on the refusal.
    EXPECT_TRUE(run.pages.empty()) << run.child.err;
    EXPECT_NE(run.child.err.find(
                  "pagelark-host: the next page was refused: " + ShapeUrl("local-next.html") +
                  " is a local file and " + url + " came from the network\n"),
              std::string::npos)
        << run.child.err;
}

}  // namespace
