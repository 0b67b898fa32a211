// Addresses a capture meets, with pagelark-host as a process and the real
// engine, in both navigation modes: a next link with a scheme of its own,
// and a redirect to one, stays as it is and never reaches the page's
// server; a --url with "." and ".." segments, a relative path or an
// address, reaches the last page of the listing; a file: address that
// names a host is no local file, as the first page or as a next link.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;
using pagelark::testkit::ReadFileBytes;

struct Capture {
    ChildResult run;
    std::string work;   // the working folder
    std::string log;    // its Larkcore.log
    std::string trace;  // the browser's load trace
};

class Addresses : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
        ASSERT_TRUE(install_.ok());
    }
    // One capture from `url` in a working folder of its own; started in the
    // folder `cwd` when one is given.
    Capture Run(int visible, const std::string& url, const std::string& cwd = "") {
        const std::string n = std::to_string(++runs_);
        Capture c;
        c.work = install_.Join("work-" + n);
        install_.WriteSetting("navigate.ini", NavigateIni(visible, 10));
        auto env = ChildEnv(install_);
        env["PAGELARK_BROWSER_TRACE"] = install_.Join("trace-" + n + ".txt");
        std::string program = install_.Join("pagelark-host");
        std::vector<std::string> args = {"--url", url, "--out", c.work};
        if (!cwd.empty()) {
            // env starts the host in that folder.
            args.insert(args.begin(), {"-C", cwd, program});
            program = "/usr/bin/env";
        }
        c.run = RunChild(program, args, env, 60000);
        c.log = ReadFileBytes(c.work + "/Larkcore.log");
        c.trace = ReadFileBytes(install_.Join("trace-" + n + ".txt"));
        return c;
    }
    Install install_{kRealEngine};
    int runs_ = 0;
};

struct SchemeLink {
    const char* name;
    const char* link;
    int visible;
};

const SchemeLink kSchemeLinks[] = {
    {"File", "file:///etc/hostname", 1}, {"FileInvisible", "file:///etc/hostname", 0},
    {"Ftp", "ftp://h.example/x", 1},     {"FtpInvisible", "ftp://h.example/x", 0},
    {"Mailto", "mailto:x@h.example", 1}, {"MailtoInvisible", "mailto:x@h.example", 0},
};

void PrintTo(const SchemeLink& s, std::ostream* os) {
    *os << s.link << (s.visible ? " visible" : " invisible");
}

class SchemeLinks : public Addresses, public ::testing::WithParamInterface<SchemeLink> {};

TEST_P(SchemeLinks, StayAsTheyAreAndReachNoServer) {
    const SchemeLink& s = GetParam();
    HttpServer server;
    server.Route("/list.html", HttpResponse::Ok(ListingPage("Listing", s.link)));
    const Capture c = Run(s.visible, server.Url("/list.html"));
    ASSERT_TRUE(c.run.started);
    ASSERT_FALSE(c.run.timedOut) << c.run.err;
    // The engine goes on with the link as written...
    EXPECT_NE(c.log.find("  # " + std::string(s.link) + "\r\n"), std::string::npos) << c.log;
    // ...and nothing of it is asked of the page's server.
    for (const auto& request : server.Requests()) EXPECT_EQ(request.target, "/list.html") << c.log;
    EXPECT_TRUE(ParsePageLines(c.run.out).empty()) << c.run.out;
    EXPECT_FALSE(Exists(c.work + "/PLNAVFILES/Tempfile1.html"));
}

INSTANTIATE_TEST_SUITE_P(Links, SchemeLinks, ::testing::ValuesIn(kSchemeLinks),
                         [](const ::testing::TestParamInfo<SchemeLink>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Addresses, ARedirectToAnotherSchemeReachesNoServer) {
    HttpServer server;
    server.Route("/list.html", HttpResponse::Ok(ListingPage("Listing", "/moved")));
    server.Route("/moved", HttpResponse::Redirect(302, "file:///etc/hostname"));
    const Capture c = Run(0, server.Url("/list.html"));
    ASSERT_FALSE(c.run.timedOut) << c.run.err;
    EXPECT_EQ(server.CountRequests("/moved"), 1);
    for (const auto& request : server.Requests())
        EXPECT_EQ(request.target.find(':'), std::string::npos) << request.target;
    EXPECT_TRUE(ParsePageLines(c.run.out).empty()) << c.run.out;
}

// A first page named with dot segments: a relative path from another
// folder, or an address.
struct DotCase {
    const char* name;
    bool relative;
    int visible;
};

const DotCase kDotCases[] = {
    {"RelativePath", true, 1},
    {"RelativePathInvisible", true, 0},
    {"Address", false, 1},
};

void PrintTo(const DotCase& d, std::ostream* os) { *os << d.name; }

class DotSegments : public Addresses, public ::testing::WithParamInterface<DotCase> {
  protected:
    void SetUp() override {
        Addresses::SetUp();
        if (IsSkipped()) return;
        std::filesystem::create_directories(site_.Join("a/sub"));
        std::filesystem::create_directories(site_.Join("a/other"));
        site_.Write("a/sub/page1.html", ListingPage("Listing one", "page2.html"));
        site_.Write("a/sub/page2.html", ListingPage("Listing two", "page3.html"));
        site_.Write("a/sub/page3.html", ListingPage("Listing three", ""));
    }
    pagelark::testkit::TempDir site_;
};

TEST_P(DotSegments, TheFirstPageLeadsToTheLastOne) {
    const DotCase& d = GetParam();
    const Capture c = d.relative
                          ? Run(d.visible, "../sub/page1.html", site_.Join("a/other"))
                          : Run(d.visible, "file://" + site_.Join("a/other/.././sub/page1.html"));
    ASSERT_FALSE(c.run.timedOut) << c.run.err;
    EXPECT_EQ(c.run.exitCode, 0) << c.run.err;
    // Every address of the run, from the first on, is without them.
    const std::string first = (d.relative ? "" : "file://") + site_.Join("a/sub/page1.html");
    EXPECT_NE(c.run.err.find("pagelark-host: opening " + first + "\n"), std::string::npos)
        << c.run.err;
    EXPECT_EQ(c.run.err.find("/."), std::string::npos) << c.run.err;
    const std::string folder = "file://" + site_.Join("a/sub/");
    EXPECT_EQ(SourceUrlOf(ReadFileBytes(c.work + "/PageInput.html")), folder + "page1.html");
    const std::vector<PageLine> lines = ParsePageLines(c.run.out);
    ASSERT_EQ(lines.size(), 2u) << c.run.out << c.run.err << c.log;
    EXPECT_EQ(lines[0].address, folder + "page2.html");
    EXPECT_EQ(lines[1].address, folder + "page3.html");
    EXPECT_NE(ReadFileBytes(lines[1].textPath).find("Listing three entry"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(FirstPages, DotSegments, ::testing::ValuesIn(kDotCases),
                         [](const ::testing::TestParamInfo<DotCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Addresses, AFileAddressThatNamesAHostIsNoLocalFile) {
    // "file:/" + "/tmp/..." names the host "tmp". The file that reading the
    // host as a folder would give exists, and is never read.
    pagelark::testkit::TempDir site;
    site.Write("two.html", ListingPage("Local two", ""));
    const std::string two = "file:/" + site.Join("two.html");

    const Capture first = Run(1, two);
    ASSERT_FALSE(first.run.timedOut);
    EXPECT_EQ(first.run.exitCode, 1) << first.run.err;
    EXPECT_NE(first.run.err.find("pagelark-host: " + two +
                                 ": the page cannot be displayed: " + two + " names a host"),
              std::string::npos)
        << first.run.err;
    EXPECT_TRUE(first.run.out.empty());

    // A protocol-relative next link of a file page names a host too.
    site.Write("one.html", ListingPage("Local one", "/" + site.Join("two.html")));
    for (int visible : {1, 0}) {
        SCOPED_TRACE(visible ? "visible" : "invisible");
        const Capture c = Run(visible, "file://" + site.Join("one.html"));
        ASSERT_FALSE(c.run.timedOut) << c.run.err;
        EXPECT_NE(c.trace.find("GET " + two + " failed: " + two + " names a host"),
                  std::string::npos)
            << c.trace;
        EXPECT_TRUE(ParsePageLines(c.run.out).empty()) << c.run.out;
        EXPECT_FALSE(Exists(c.work + "/PLNAVFILES/Tempfile1.html"));
    }
}

}  // namespace
