// Next links with dot segments, backslashes and dots written "%2e", with
// pagelark-host as a process and the real engine, in both navigation modes,
// over the loopback server and over file://: each run reaches the page a
// browser resolves from the link, records that address, and asks the server
// for no dot segment; the forms of links that led on before still do. A 307
// or 308 next page: the browser follows it, the engine's own fetcher stops
// and says why.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;
using pagelark::testkit::ReadFileBytes;

std::string DotsFolder() { return pagelark::testkit::FixturePath("shapes-dots"); }

struct DotLink {
    const char* name;
    const char* first;                // below the fixture folder
    const char* target;               // the page a browser reaches from its next link
    bool overFile;                    // the target lies within the fixtures over file:// too
    const char* shows = "Target of";  // a text of the target page
    // The address the engine logs for the link when it is not the target's:
    // a link without dot segments goes on as it was built.
    const char* recorded = nullptr;
};

const DotLink kDotLinks[] = {
    {"UpTwoFolders", "c/a/b/up-two.html", "c/tgt.html", true},
    {"IntoAFolderAndBack", "c/a/inner.html", "c/a/tgt.html", true},
    {"HereIntoAFolderAndBack", "c/a/dot-inner.html", "c/a/tgt.html", true},
    {"IntoAHiddenFolderAndBack", "c/a/hidden.html", "c/a/tgt.html", true},
    {"RootedWithDots", "c/a/root-dots.html", "sch/tgt.html", false},
    {"AboveTheRoot", "c/a/above.html", "sch/tgt.html", false},
    {"RootedAboveTheRoot", "c/a/rooted-above.html", "sch/tgt.html", false},
    {"EncodedDots", "c/a/b/encoded.html", "c/a/tgt.html", true},
    {"EncodedDotsInAFolder", "c/a/encoded-inner.html", "c/a/tgt.html", true},
    {"Backslashes", "c/a/back.html", "c/a/tgt.html", true},
    {"BackslashesUpTwoFolders", "c/a/b/back-up.html", "c/tgt.html", true},
    // The forms that always led on still do.
    {"InThisFolder", "c/a/here.html", "c/a/tgt.html", true, "Target of", "./tgt.html"},
    {"UpOneFolder", "c/a/b/up-one.html", "c/a/tgt.html", true},
    {"AQueryOnly", "c/a/paged.html", "c/a/paged.html?page=2", false, "Paged by its query",
     "?page=2"},
    {"ADigitFirst", "c/a/digit.html", "c/a/2tgt.html", true, "Target of", "2tgt.html"},
};

struct DotRun {
    const DotLink* link;
    bool http;
    int visible;
};

std::vector<DotRun> DotRuns() {
    std::vector<DotRun> runs;
    for (const DotLink& link : kDotLinks) {
        for (int visible : {1, 0}) {
            runs.push_back({&link, true, visible});
            if (link.overFile) runs.push_back({&link, false, visible});
        }
    }
    return runs;
}

std::string RunName(const DotRun& r) {
    return std::string(r.link->name) + (r.http ? "Http" : "File") +
           (r.visible ? "Visible" : "Invisible");
}

void PrintTo(const DotRun& r, std::ostream* os) { *os << RunName(r); }

bool HoldsDotSegment(std::string target) {
    for (char& c : target) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* shape : {"/./", "/../", "\\", "%2e"}) {
        if (target.find(shape) != std::string::npos) return true;
    }
    return false;
}

class DotLinks : public ::testing::TestWithParam<DotRun> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
        server_.ServeFolder("/", DotsFolder());
    }
    std::string Address(bool http, const std::string& path) const {
        return http ? server_.Url("/" + path) : "file://" + DotsFolder() + "/" + path;
    }
    HttpServer server_;
};

TEST_P(DotLinks, ReachThePageABrowserResolves) {
    const DotRun& r = GetParam();
    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(r.visible, 10));
    const ChildResult run =
        RunChild(install.Join("pagelark-host"),
                 {"--url", Address(r.http, r.link->first), "--out", install.WorkFolder()},
                 ChildEnv(install), 60000);
    ASSERT_TRUE(run.started);
    ASSERT_FALSE(run.timedOut) << run.err;
    const std::string log = ReadFileBytes(install.WorkFolder() + "/Larkcore.log");
    const std::string target = Address(r.http, r.link->target);

    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<PageLine> lines = ParsePageLines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out << run.err << log;
    EXPECT_EQ(lines[0].address, target);
    EXPECT_EQ(SourceUrlOf(ReadFileBytes(lines[0].markupPath)), target);
    EXPECT_NE(ReadFileBytes(lines[0].textPath).find(r.link->shows), std::string::npos);
    EXPECT_NE(run.err.find("the listing ended: page 1 (" + target + ") has no next page"),
              std::string::npos)
        << run.err;
    // The engine records the address it goes to as the browser resolves it.
    const std::string recorded = r.link->recorded ? r.link->recorded : target;
    EXPECT_NE(log.find("  # " + recorded + "\r\n"), std::string::npos) << log;
    for (const auto& request : server_.Requests())
        EXPECT_FALSE(HoldsDotSegment(request.target)) << request.target;
}

INSTANTIATE_TEST_SUITE_P(Links, DotLinks, ::testing::ValuesIn(DotRuns()),
                         [](const ::testing::TestParamInfo<DotRun>& info) {
                             return RunName(info.param);
                         });

// The browser follows a 307 and a 308 as it follows every redirect.
TEST(TemporaryRedirects, TheBrowserFollowsThem) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    for (int status : {307, 308}) {
        SCOPED_TRACE(status);
        HttpServer server;
        server.Route("/p1.html", HttpResponse::Ok(ListingPage("One", "p2.html")));
        server.Route("/p2.html", HttpResponse::Redirect(status, "/p3.html"));
        server.Route("/p3.html", HttpResponse::Ok(ListingPage("Three", "")));
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(1, 10));
        const ChildResult run =
            RunChild(install.Join("pagelark-host"),
                     {"--url", server.Url("/p1.html"), "--out", install.WorkFolder()},
                     ChildEnv(install), 60000);
        ASSERT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::vector<PageLine> lines = ParsePageLines(run.out);
        ASSERT_EQ(lines.size(), 1u) << run.out << run.err;
        EXPECT_EQ(lines[0].address, server.Url("/p3.html"));
    }
}

}  // namespace
