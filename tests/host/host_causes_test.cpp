// What pagelark-host tells of a failure: the first page that does not open
// names its address and the layer's cause; a file that cannot be saved or a
// folder that cannot be made gives the system's reason; a next page that
// never answers, or answers a byte at a time, is a failure with its cause in
// both navigation modes (in the test's process, where the fetch time-outs
// can be shortened); a page whose markup nested too deep to parse whole,
// that holds more frames than the browser loads, or whose frames pass 64 MB
// in all, is named on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "host/host_page.h"
#include "host/host_run.h"
#include "host/host_test_support.h"
#include "ie/ie.h"
#include "ie/knobs.h"
#include "inet/timeouts.h"
#include "platform/robustness_trickle_server.h"
#include "testkit/registry_scope.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;
using namespace std::string_literals;

class FirstPage : public ::testing::Test {
  protected:
    FirstPage() : install_(kFakeEngine) {}
    void SetUp() override { ASSERT_TRUE(install_.ok()); }
    ChildResult Host(const std::string& url, const std::string& folder = "") {
        return RunChild(install_.Join("pagelark-host"),
                        {"--url", url, "--out", folder.empty() ? install_.WorkFolder() : folder},
                        ChildEnv(install_));
    }
    Install install_;
};

TEST_F(FirstPage, AFirstPageThatDoesNotOpenNamesItsCause) {
    HttpServer server;
    server.Route("/gone.html", HttpResponse::Status(404, "<html><body>gone</body></html>"));
    // The server's own page of an error status is no listing either.
    HttpResponse broken = HttpResponse::Ok(ListingPage("Error " + std::string(600, 'e'), "x"));
    broken.status = 500;
    server.Route("/broken.html", broken);
    HttpResponse huge = HttpResponse::Ok(std::string((64u << 20) + 1, 'h'));
    server.Route("/huge.html", huge);
    // A local page past the bound as well, which takes no room on the disk.
    pagelark::testkit::TempDir local;
    local.Write("huge.html", "");
    std::filesystem::resize_file(local.Join("huge.html"), (64u << 20) + 1);
    // What is no regular file is never waited on nor read: a pipe, and a
    // link to a device.
    ASSERT_EQ(mkfifo(local.Join("pipe.html").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", local.Join("device.html").c_str()), 0);
    const std::string folder = SampleFolder() + "/numbered";
    struct Case {
        std::string url;
        std::string cause;  // after "the page cannot be displayed: "
    };
    const Case cases[] = {
        {SampleFileUrl("numbered", "missing.html"), "file not found"},
        {"file://" + folder + "/", "it is a folder, not a file"},
        {folder, "file://" + folder + ": it is a folder, not a file"},
        {"http://127.0.0.1:1/list.html", "Failed to connect to 127.0.0.1 port 1"},
        {"http://no-such-host.invalid/list.html", "Could not resolve host: no-such-host.invalid"},
        {server.Url("/gone.html"), "HTTP 404"},
        {server.Url("/broken.html"), "HTTP 500"},
        {server.Url("/huge.html"), "the page is larger than 64 MB"},
        {"file://" + local.Join("huge.html"), "the page is larger than 64 MB"},
        {"file://" + local.Join("pipe.html"), "not a regular file"},
        {"file://" + local.Join("device.html"), "not a regular file"},
        {SampleFileUrl("numbered", "page1.html/below.html"), "file not found"},
    };
    for (const Case& c : cases) {
        ChildResult r = Host(c.url);
        ASSERT_FALSE(r.timedOut) << c.url;
        EXPECT_EQ(r.exitCode, 1) << c.url;
        EXPECT_NE(
            r.err.find("pagelark-host: " + c.url + ": the page cannot be displayed: " + c.cause),
            std::string::npos)
            << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(Exists(install_.WorkFolder() + "/PageInput.html")) << c.url;
    }
}

TEST_F(FirstPage, FilesAndFoldersThatCannotBeMadeGiveTheSystemsReason) {
    const std::string url = SampleFileUrl("numbered", "page1.html");
    // The saved page's name is taken by a folder.
    const std::string folder = install_.WorkFolder();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder + "/PageInput.html").c_str(), 0700), 0);
    ChildResult r = Host(url);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot save the page to " + folder + "/PageInput.html: Is a directory"),
              std::string::npos)
        << r.err;
    // A file where a folder of the path should be.
    pagelark::testkit::WriteFileBytes(install_.Join("file"), "x");
    r = Host(url, install_.Join("file/below"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot create the working folder " + install_.Join("file/below") +
                         ": Not a directory"),
              std::string::npos)
        << r.err;
}

// 2100 elements one in the other, more than the parser is let to take.
std::string DeepPage(const std::string& title, const std::string& next) {
    std::string page = ListingPage(title, next);
    const size_t end = page.find("</body>");
    std::string deep;
    for (int i = 0; i < 2100; ++i) deep += "<div>";
    deep += "the bottom";
    for (int i = 0; i < 2100; ++i) deep += "</div>";
    return page.insert(end, deep);
}

TEST_F(FirstPage, AFirstPageNestedTooDeepIsNamed) {
    HttpServer server;
    server.Route("/deep.html", HttpResponse::Ok(DeepPage("Deep", "")));
    ChildResult r = Host(server.Url("/deep.html"));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("pagelark-host: the first page (" + server.Url("/deep.html") +
                         "): its markup nests too deep; what lies below depth 1980 was left out"),
              std::string::npos)
        << r.err;
}

// Frames past the browser's bounds: a frameset of 70 frames, the listing in
// the 70th, and frames within frames 7 deep, the listing in the deepest.
void RouteFramePages(HttpServer& server) {
    std::string frameset = "<html><head><title>Seventy</title></head><frameset rows='*'>";
    for (int i = 1; i <= 70; ++i) {
        const std::string name = "/f" + std::to_string(i) + ".html";
        frameset += "<frame src='" + name + "'>";
        server.Route(name,
                     HttpResponse::Ok(i == 70 ? ListingPage("Seventieth", "p2.html")
                                              : "<body>frame " + std::to_string(i) + "</body>"));
    }
    server.Route("/seventy.html", HttpResponse::Ok(frameset + "</frameset></html>"));
    for (int d = 0; d < 7; ++d) {
        server.Route("/d" + std::to_string(d) + ".html",
                     HttpResponse::Ok("<body>level " + std::to_string(d) + "<iframe src='d" +
                                      std::to_string(d + 1) + ".html'></iframe></body>"));
    }
    server.Route("/d7.html", HttpResponse::Ok(ListingPage("Deepest", "p2.html")));
    server.Route("/p1.html", HttpResponse::Ok(ListingPage("One", "seventy.html")));
    server.Route("/p2.html", HttpResponse::Ok(ListingPage("Two", "")));
    // Frames of 30 and 40 MB: the second passes 64 MB with the first.
    for (int megabytes : {30, 40}) {
        server.Route("/mb" + std::to_string(megabytes) + ".html",
                     HttpResponse::Ok("<html><body><!--" +
                                      std::string(static_cast<size_t>(megabytes) << 20, 'x') +
                                      "--></body></html>"));
    }
    auto withFrames = [](const std::string& title, const std::vector<std::string>& frames) {
        std::string page = ListingPage(title, "");
        std::string iframes;
        for (const std::string& f : frames) iframes += "<iframe src='" + f + "'></iframe>";
        return page.insert(page.find("</body>"), iframes);
    };
    server.Route("/heavy.html",
                 HttpResponse::Ok(withFrames("Heavy", {"mb30.html", "mb40.html", "p2.html"})));
    server.Route("/heavier.html", HttpResponse::Ok(withFrames(
                                      "Heavier", {"mb30.html", "mb40.html", "mb40.html?2"})));
    server.Route("/h1.html", HttpResponse::Ok(ListingPage("One", "heavier.html")));
}

constexpr const char* kMoreFrames = "): it holds more frames than the browser loads (64, 6 deep); ";
constexpr const char* kPast64MB = "): its frames pass 64 MB in all; ";

// "{/x.html}" stands for that page's address.
struct FramesCase {
    const char* name;
    const char* first;
    int visible;
    const char* names;  // the page named, "" when none is
    int blank;
    const char* end;
    const char* said = kMoreFrames;
};

class FramesLeftBlank : public ::testing::TestWithParam<FramesCase> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    }
};

TEST_P(FramesLeftBlank, ArePutInWordsOnStandardError) {
    const FramesCase& c = GetParam();
    HttpServer server;
    RouteFramePages(server);
    auto fill = [&](std::string text) {
        for (size_t open; (open = text.find('{')) != std::string::npos;) {
            const size_t close = text.find('}', open);
            text.replace(open, close - open + 1,
                         server.Url(text.substr(open + 1, close - open - 1)));
        }
        return text;
    };
    Install install(kRealEngine);
    install.WriteSetting("navigate.ini", NavigateIni(c.visible));
    ChildResult r = RunChild(install.Join("pagelark-host"),
                             {"--url", server.Url(c.first), "--out", install.WorkFolder()},
                             ChildEnv(install), 120000);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("pagelark-host: " + fill(c.end) + "\n"), std::string::npos) << r.err;
    if (!*c.names) {
        EXPECT_EQ(r.err.find(kMoreFrames), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(kPast64MB), std::string::npos) << r.err;
    } else {
        // One frame is said in the singular.
        EXPECT_NE(r.err.find("pagelark-host: " + fill(c.names) + c.said + std::to_string(c.blank) +
                             (c.blank == 1 ? " was" : " were") + " left blank\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find(c.said == kMoreFrames ? kPast64MB : kMoreFrames), std::string::npos)
            << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FramesLeftBlank,
    ::testing::Values(
        FramesCase{"FirstPageOfSeventyFrames", "/seventy.html", 1,
                   "the first page ({/seventy.html}", 6,
                   "the listing ended: the first page ({/seventy.html}) has no next page"},
        FramesCase{"FirstPageSevenDeep", "/d0.html", 1, "the first page ({/d0.html}", 1,
                   "the listing ended: the first page ({/d0.html}) has no next page"},
        FramesCase{"LaterPageOfSeventyFrames", "/p1.html", 1, "page 1 ({/seventy.html}", 6,
                   "the listing ended: page 1 ({/seventy.html}) has no next page"},
        // A later frameset that the fetcher took is read with its frames, as
        // visible mode reads it, and said the same way.
        FramesCase{"InvisibleLaterPage", "/p1.html", 0, "page 1 ({/seventy.html}", 6,
                   "the listing ended: page 1 ({/seventy.html}) has no next page"},
        FramesCase{"FirstPagePast64MB", "/heavy.html", 1, "the first page ({/heavy.html}", 1,
                   "the listing ended: the first page ({/heavy.html}) has no next page", kPast64MB},
        FramesCase{"LaterPagePast64MB", "/h1.html", 1, "page 1 ({/heavier.html}", 2,
                   "the listing ended: page 1 ({/heavier.html}) has no next page", kPast64MB},
        // The first page is the browser's in both modes.
        FramesCase{"InvisibleFirstPagePast64MB", "/heavy.html", 0, "the first page ({/heavy.html}",
                   1, "the listing ended: the first page ({/heavy.html}) has no next page",
                   kPast64MB},
        // A later page with iframes is read with its frames in both modes.
        FramesCase{"InvisibleLaterPagePast64MB", "/h1.html", 0, "page 1 ({/heavier.html}", 2,
                   "the listing ended: page 1 ({/heavier.html}) has no next page", kPast64MB}),
    [](const ::testing::TestParamInfo<FramesCase>& info) { return info.param.name; });

TEST(LaterPage, APageNestedTooDeepIsNamed) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    Install install(kRealEngine);
    install.WriteSetting("navigate.ini", NavigateIni(1));
    HttpServer server;
    server.Route("/p1.html", HttpResponse::Ok(ListingPage("One", "p2.html")));
    server.Route("/p2.html", HttpResponse::Ok(DeepPage("Two", "")));
    ChildResult r = RunChild(install.Join("pagelark-host"),
                             {"--url", server.Url("/p1.html"), "--out", install.WorkFolder()},
                             ChildEnv(install), 120000);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ParsePageLines(r.out).size(), 1u) << r.out;
    EXPECT_EQ(r.err.find("the first page ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("pagelark-host: page 1 (" + server.Url("/p2.html") +
                         "): its markup nests too deep"),
              std::string::npos)
        << r.err;
}

// A later page with a NUL byte early in its markup: the browser's document
// holds none (the page file has "?" for the U+FFFD of the comment) and the
// next page is found; the engine's fetcher takes a block of the body as
// text up to its NUL, and the host says so.
TEST(LaterPage, ANulByteInItsMarkup) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    auto nulPage = [](const std::string& title, const std::string& before,
                      const std::string& next) {
        std::string page = ListingPage(title, next);
        return page.insert(page.find("<body>") + 6, before);
    };
    HttpServer server;
    server.Route("/n1.html", HttpResponse::Ok(ListingPage("One", "n2.html")));
    server.Route("/n2.html", HttpResponse::Ok(nulPage("Two", "<!--a\0b-->"s, "n3.html")));
    // Past the fetcher's block of 1023 bytes, the link is kept.
    server.Route("/far.html", HttpResponse::Ok(ListingPage("Far", "p2.html")));
    server.Route("/p2.html", HttpResponse::Ok(nulPage(
                                 "Two", "<!--a\0b"s + std::string(1100, '-') + "->", "n3.html")));
    server.Route("/n3.html", HttpResponse::Ok(ListingPage("Three", "")));
    struct Case {
        const char* first;
        int visible;
        size_t pages;
        bool said;  // the host says page 1 lost what followed its NUL
    } cases[] = {
        {"/n1.html", 1, 2, false},
        {"/n1.html", 0, 1, true},
        {"/far.html", 1, 2, false},
        {"/far.html", 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " VISIBLE=" + std::to_string(c.visible));
        Install install(kRealEngine);
        install.WriteSetting("navigate.ini", NavigateIni(c.visible));
        ChildResult r = RunChild(install.Join("pagelark-host"),
                                 {"--url", server.Url(c.first), "--out", install.WorkFolder()},
                                 ChildEnv(install), 120000);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::vector<PageLine> lines = ParsePageLines(r.out);
        ASSERT_EQ(lines.size(), c.pages) << r.err;
        const std::string second = lines[0].address;
        EXPECT_NE(second.find(c.first == std::string("/n1.html") ? "/n2.html" : "/p2.html"),
                  std::string::npos);
        const std::string said = "pagelark-host: page 1 (" + second +
                                 "): its markup holds a NUL byte; what followed it was left out\n";
        EXPECT_EQ(r.err.find(said) != std::string::npos, c.said) << r.err;
        EXPECT_EQ(r.err.find("holds a NUL byte"), r.err.rfind("holds a NUL byte")) << r.err;
        const std::string last = lines.back().address;
        EXPECT_NE(r.err.find("pagelark-host: the listing ended: page " + std::to_string(c.pages) +
                             " (" + last + ") has no next page\n"),
                  std::string::npos)
            << r.err;
        std::string markup;
        ASSERT_TRUE(pagelark::host::ReadFileWhole(lines[0].markupPath, markup));
        EXPECT_EQ(markup.find('\0'), std::string::npos);
        if (c.visible) {
            EXPECT_NE(markup.find("<!--a?b"), std::string::npos) << markup;
        }
    }
}

// A later page whose markup holds "<", a NUL and "a href=..." (the browser's
// text, not a link) before its real "Next >" link, in its second block of
// 1023 bytes: the browser's document has no link made of the bytes either
// side of the NUL, and the run goes on to the real next page in both modes,
// over the loopback server and file://, from a later page and from the
// first. The engine's fetcher (a later page over http with VISIBLE=0) takes
// the block up to its NUL, and the host says so.
TEST(LaterPage, ANulByteMakesNoLink) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    const std::string folder = pagelark::testkit::FixturePath("shapes-nul");
    HttpServer server;
    server.ServeFolder("/", folder);
    struct Case {
        bool http;
        int visible;
        const char* first;  // the first page, or the one before it
    } cases[] = {
        {true, 1, "first.html"},
        {true, 0, "first.html"},
        {false, 1, "first.html"},
        {false, 0, "first.html"},
        // The first page is the browser's in both modes.
        {true, 0, "nul-1.html"},
        {false, 1, "nul-1.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.http ? "http " : "file:// ") + c.first +
                     " VISIBLE=" + std::to_string(c.visible));
        auto address = [&](const std::string& page) {
            return c.http ? server.Url("/" + page) : "file://" + folder + "/" + page;
        };
        const bool later = c.first == std::string("first.html");
        Install install(kRealEngine);
        install.WriteSetting("navigate.ini", NavigateIni(c.visible));
        ChildResult r = RunCapture(install, address(c.first));
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::vector<PageLine> lines = ParsePageLines(r.out);
        ASSERT_EQ(lines.size(), later ? 2u : 1u) << r.out << r.err;
        if (later) {
            EXPECT_EQ(lines[0].address, address("nul-1.html"));
        }
        EXPECT_EQ(lines.back().address, address("nul-2.html"));
        EXPECT_NE(
            r.err.find("pagelark-host: the listing ended: page " + std::to_string(lines.size()) +
                       " (" + address("nul-2.html") + ") has no next page\n"),
            std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("holds a NUL byte") != std::string::npos,
                  later && c.http && !c.visible)
            << r.err;
        const std::string said = "pagelark-host: page 1 (" + address("nul-1.html") +
                                 "): its markup holds a NUL byte; what followed it was left out\n";
        EXPECT_EQ(r.err.find(said) != std::string::npos, later && c.http && !c.visible) << r.err;
        if (later) {
            std::string markup;
            ASSERT_TRUE(pagelark::host::ReadFileWhole(lines[0].markupPath, markup));
            EXPECT_EQ(markup.find('\0'), std::string::npos);
            if (c.visible) {
                EXPECT_NE(markup.find("&lt;a href=\"stop.html\">Next &gt;</a>"), std::string::npos)
                    << markup;
            }
        }
        std::string text;
        ASSERT_TRUE(pagelark::host::ReadFileWhole(lines.back().textPath, text));
        EXPECT_NE(text.find("Nul two entry"), std::string::npos) << text;
    }
}

// A next page that is empty, or whose first byte is a NUL, is a page in
// both modes: the browser shows it empty, and the engine's fetcher takes it
// as the browser does. A NUL that cut the page is said.
TEST(LaterPage, AnEmptyPageIsAPage) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    HttpServer server;
    server.Route("/e1.html", HttpResponse::Ok(ListingPage("One", "empty.html")));
    server.Route("/empty.html", HttpResponse::Ok(""));
    server.Route("/n1.html", HttpResponse::Ok(ListingPage("One", "nul.html")));
    server.Route("/nul.html", HttpResponse::Ok("\0"s + ListingPage("Two", "")));
    struct Case {
        const char* first;
        const char* next;
        int visible;
        bool said;  // the host says the page lost what followed its NUL
    } cases[] = {
        {"/e1.html", "/empty.html", 1, false},
        {"/e1.html", "/empty.html", 0, false},
        {"/n1.html", "/nul.html", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.next) + " VISIBLE=" + std::to_string(c.visible));
        Install install(kRealEngine);
        install.WriteSetting("navigate.ini", NavigateIni(c.visible));
        ChildResult r = RunCapture(install, server.Url(c.first));
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::vector<PageLine> lines = ParsePageLines(r.out);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        const std::string address = server.Url(c.next);
        EXPECT_EQ(lines[0].address, address);
        // The same page files as the browser's empty page gives.
        EXPECT_EQ(pagelark::testkit::ReadFileBytes(lines[0].markupPath),
                  "SourceURL:" + address + "\r\n<html><body></body></html>");
        EXPECT_EQ(pagelark::testkit::ReadFileBytes(lines[0].textPath), "");
        const std::string said = "pagelark-host: page 1 (" + address +
                                 "): its markup holds a NUL byte; what followed it was left out\n";
        EXPECT_EQ(r.err.find(said) != std::string::npos, c.said) << r.err;
        EXPECT_NE(r.err.find("pagelark-host: the listing ended: page 1 (" + address +
                             ") has no next page\n"),
                  std::string::npos)
            << r.err;
    }
}

// A local next page is held to the bound of one page, in both modes.
TEST(LaterPage, ALocalPageLargerThan64MBDoesNotLoad) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    pagelark::testkit::TempDir site;
    site.Write("p1.html", ListingPage("One", "huge.html"));
    site.Write("huge.html", "");
    std::filesystem::resize_file(site.Join("huge.html"), (64u << 20) + 1);
    for (int visible : {1, 0}) {
        SCOPED_TRACE(visible);
        Install install(kRealEngine);
        install.WriteSetting("navigate.ini", NavigateIni(visible));
        ChildResult r = RunCapture(install, "file://" + site.Join("p1.html"));
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("pagelark-host: the next page did not load: file://" +
                             site.Join("huge.html") + ": the page is larger than 64 MB\n"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(ParsePageLines(r.out).empty()) << r.out;
        EXPECT_TRUE(Names(install.OutputFolder()).empty());
    }
}

// A whole run in the test's process with the real engine, on the virtual
// clock, so the fetch time-outs can be made short.
class InProcessRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
        const char* old = std::getenv("PAGELARK_WORKDIR");
        savedWork_ = old ? std::optional<std::string>(old) : std::nullopt;
    }
    void TearDown() override {
        pagelark::ie::ResetKnobs();
        if (savedWork_)
            setenv("PAGELARK_WORKDIR", savedWork_->c_str(), 1);
        else
            unsetenv("PAGELARK_WORKDIR");
    }
    int Run(int visible, const std::string& url, const std::string& engine = kRealEngine) {
        program_.dir().Write("navigate.ini", NavigateIni(visible));
        pagelark::host::HostOptions options;
        options.url = url;
        options.out = work_.Join("work");
        std::ostringstream out, err;
        const int code = pagelark::host::RunHost(options, out, err, BinPath(engine));
        out_ = out.str();
        err_ = err.str();
        return code;
    }

    pagelark::testkit::VirtualClock clock_;
    pagelark::testkit::RegistryScope registry_;
    pagelark::testkit::ProgramFolderScope program_;
    pagelark::testkit::TempDir work_;
    std::optional<std::string> savedWork_;
    std::string out_, err_;
};

TEST_F(InProcessRun, ANextPageThatNeverAnswersIsAFailure) {
    struct Case {
        int visible;
        const char* cause;
    };
    for (const Case& c :
         {Case{1, "Operation timed out after"}, Case{0, "The operation timed out"}}) {
        SCOPED_TRACE(c.visible);
        HttpServer server;
        server.Route("/p1.html", HttpResponse::Ok(ListingPage("One", "p2.html")));
        server.Route("/p2.html", HttpResponse::Silent());
        // The browser's load and the fetcher's three minutes, both cut short.
        pagelark::ie::LoadKnobs quick;
        quick.timeoutMs = 300;
        pagelark::ie::AddUrlKnobs("/p2.html", quick);
        pagelark::inet::ScopedTimeoutScale fast(0.002);
        EXPECT_EQ(Run(c.visible, server.Url("/p1.html")), 1) << err_;
        EXPECT_NE(
            err_.find("the next page did not load: " + server.Url("/p2.html") + ": " + c.cause),
            std::string::npos)
            << err_;
        EXPECT_TRUE(ParsePageLines(out_).empty()) << out_;
        EXPECT_TRUE(pagelark::ie::BrowserWindows().empty());
        pagelark::ie::ResetKnobs();
    }
}

TEST_F(InProcessRun, ANextPageThatTricklesIsCutAtTheBoundOfItsLoad) {
    // A byte every 50 ms: each receive is short, the whole page would take
    // minutes. The browser's 120 s and the fetcher's 180 s, both cut short.
    struct Case {
        int visible;
        const char* cause;
    };
    for (const Case& c :
         {Case{1, "Operation timed out after"}, Case{0, "no complete answer in 180 s"}}) {
        SCOPED_TRACE(c.visible);
        pagelark::robustness::TrickleServer slow(
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5000\r\n\r\n",
            ListingPage("Slow", "") + std::string(5000, ' '), 50);
        HttpServer server;
        server.Route("/p1.html", HttpResponse::Ok(ListingPage("One", slow.Url("/p2.html"))));
        pagelark::ie::LoadKnobs quick;
        quick.timeoutMs = 300;
        pagelark::ie::AddUrlKnobs("/p2.html", quick);
        pagelark::inet::ScopedTimeoutScale fast(0.002);
        EXPECT_EQ(Run(c.visible, server.Url("/p1.html")), 1) << err_;
        EXPECT_NE(err_.find("the next page did not load: " + slow.Url("/p2.html") + ": " + c.cause),
                  std::string::npos)
            << err_;
        EXPECT_TRUE(ParsePageLines(out_).empty()) << out_;
        pagelark::ie::ResetKnobs();
    }
}

TEST_F(InProcessRun, AFirstPageThatNeverAnswersNamesTheTimeOut) {
    HttpServer server;
    server.Route("/p1.html", HttpResponse::Silent());
    pagelark::ie::LoadKnobs quick;
    quick.timeoutMs = 300;
    pagelark::ie::SetDefaultKnobs(quick);
    EXPECT_EQ(Run(1, server.Url("/p1.html"), kFakeEngine), 1);
    EXPECT_NE(err_.find(server.Url("/p1.html") +
                        ": the page cannot be displayed: Operation timed out after"),
              std::string::npos)
        << err_;
}

}  // namespace
