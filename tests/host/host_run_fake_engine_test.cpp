// The host's own part of a run, with a stand-in engine that writes made-up
// pages: what it hands the engine (input file, window, cookie), how it counts
// pages, what it prints and its exit status. In the test's process on the
// virtual clock, and as a process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "com/com.h"
#include "host/host_run.h"
#include "host/host_test_support.h"
#include "ie/ie.h"
#include "testkit/registry_scope.h"

namespace {

using namespace host_test;
using pagelark::host::HostOptions;
using pagelark::host::RunHost;

// Sets environment names for the scope and puts the old values back.
class EnvScope {
  public:
    // Only the first Set of a name records its old value, so setting the same name twice in one
    // scope still restores what it held before the scope; a name that was unset is recorded as
    // nullopt, so it is removed again rather than left as an empty string.
    void Set(const std::string& name, const std::string& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        setenv(name.c_str(), value.c_str(), 1);
    }
    // Puts back each name that Set touched: its saved text where it had one, otherwise the name is
    // unset.
    ~EnvScope() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

  private:
    // One entry per name ever passed to Set, keyed by name; the value is the text before the
    // scope, or empty when the name was not set then.
    std::map<std::string, std::optional<std::string>> saved_;
};

// Calls RunHost inside the test's own process, on the virtual clock and a registry scope; each
// test gets a fresh temporary folder as its default output, and any environment names it sets are
// restored when the fixture is destroyed.
class HostRunFake : public ::testing::Test {
  protected:
    // PAGELARK_WORKDIR is set to empty for every test here; env_ restores the caller's value
    // afterwards.
    void SetUp() override { env_.Set("PAGELARK_WORKDIR", ""); }

    int Run(HostOptions options, int available, const std::string& engine = kFakeEngine) {
        env_.Set("PAGELARK_FAKE_PAGES", std::to_string(available));
        // Without --out the pages go below work_, which the tests then read as work_.path() +
        // "/PLNAVFILES".
        if (options.out.empty()) options.out = work_.path();
        std::ostringstream out, err;
        int code = RunHost(options, out, err, BinPath(engine));
        out_ = out.str();
        err_ = err.str();
        return code;
    }
    // Only the address is set; every other option keeps its HostOptions default.
    static HostOptions Url(const std::string& url) {
        HostOptions o;
        o.url = url;
        return o;
    }

    pagelark::testkit::VirtualClock clock_;
    pagelark::testkit::RegistryScope registry_;
    EnvScope env_;
    pagelark::testkit::TempDir work_;
    std::string out_, err_;
};

// With 3 pages available and no page limit, page n is expected at the first address plus
// "?page=n", as PLNAVFILES/Tempfilen.html and .txt, with a "page n: " progress line on stderr.
TEST_F(HostRunFake, RunsUntilTheEngineFindsNoNextPage) {
    const std::string url = SampleFileUrl("numbered", "page1.html");
    ASSERT_EQ(Run(Url(url), 3), 0) << err_;
    auto lines = ParsePageLines(out_);
    ASSERT_EQ(lines.size(), 3u) << out_;
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(lines[i].number, i + 1);
        EXPECT_EQ(lines[i].address, url + "?page=" + n);
        EXPECT_EQ(lines[i].markupPath, work_.path() + "/PLNAVFILES/Tempfile" + n + ".html");
        EXPECT_EQ(lines[i].textPath, work_.path() + "/PLNAVFILES/Tempfile" + n + ".txt");
        EXPECT_TRUE(Exists(lines[i].textPath));
        EXPECT_NE(err_.find("page " + n + ": " + url), std::string::npos) << err_;
    }
    EXPECT_NE(err_.find("3 pages captured"), std::string::npos) << err_;
    // Every window the run opened is closed again.
    EXPECT_TRUE(pagelark::ie::BrowserWindows().empty());
}

TEST_F(HostRunFake, SavesThePageAsTheClipboardHtmlFormat) {
    const std::string url = SampleFileUrl("keyword", "page1.html");
    ASSERT_EQ(Run(Url(url), 1), 0) << err_;
    const std::string input =
        pagelark::testkit::ReadFileBytes(work_.Join(pagelark::host::kInputFileName));
    // rfind with position 0 checks that the file starts with the clipboard HTML header, not merely
    // that it contains it.
    EXPECT_EQ(input.rfind("Version:0.9\r\nStartHTML:", 0), 0u) << input.substr(0, 200);
    EXPECT_EQ(SourceUrlOf(input), url);
    EXPECT_NE(input.find("<!--StartFragment-->"), std::string::npos);
    EXPECT_NE(input.find("<a href=\"page2.html\">Next &gt;</a>"), std::string::npos);
    EXPECT_NE(input.find("Warehouse Supervisor"), std::string::npos);
    // The fragment offsets of the header point at the markers.
    const size_t start = input.find("StartFragment:");
    ASSERT_NE(start, std::string::npos);
    // "StartFragment:" is 14 characters, so the next ten hold the offset, and stoul stops at the
    // first non-digit. An offset of 105 must have the 20-character marker "<!--StartFragment-->"
    // at 85..104, which means the offset points just past the marker.
    const size_t offset = std::stoul(input.substr(start + 14, 10));
    EXPECT_EQ(input.substr(offset - 20, 20), "<!--StartFragment-->");
}

TEST_F(HostRunFake, FramesOfThePageAreSavedAfterItsBody) {
    ASSERT_EQ(Run(Url(SampleFileUrl("frames", "index.html")), 1), 0) << err_;
    const std::string input =
        pagelark::testkit::ReadFileBytes(work_.Join(pagelark::host::kInputFileName));
    const size_t banner = input.find("Baptisms, marriages and burials");
    const size_t pager = input.find("<a href=\"list2.html\">2</a>");
    // Both finds are asserted first because npos compares larger than any position and would make
    // the ordering check meaningless.
    ASSERT_NE(banner, std::string::npos);
    ASSERT_NE(pager, std::string::npos);
    EXPECT_LT(banner, pager);
    EXPECT_EQ(SourceUrlOf(input), SampleFileUrl("frames", "index.html"));
}

// Five pages are available but two are asked for: two lines and no third page file.
TEST_F(HostRunFake, PagesStopsAtTheCountAskedFor) {
    HostOptions o = Url(SampleFileUrl("numbered", "page1.html"));
    o.pages = 2;
    ASSERT_EQ(Run(o, 5), 0) << err_;
    EXPECT_EQ(ParsePageLines(out_).size(), 2u) << out_;
    EXPECT_FALSE(Exists(work_.Join("PLNAVFILES/Tempfile3.html")));
}

TEST_F(HostRunFake, CookieHandsTheBrowserOverThroughTheGlobalTable) {
    // The run must leave the global interface table with as many entries as it found, so any entry
    // it added for the cookie is gone by the end.
    const size_t before = pagelark::com::GlobalInterfaceCount();
    HostOptions o = Url(SampleFileUrl("numbered", "page1.html"));
    o.cookie = true;
    ASSERT_EQ(Run(o, 3), 0) << err_;
    // The stand-in engine only steps when the cookie gives it a browser.
    EXPECT_EQ(ParsePageLines(out_).size(), 3u) << out_;
    EXPECT_EQ(pagelark::com::GlobalInterfaceCount(), before);
}

TEST_F(HostRunFake, TestNavigationPassesWithFivePagesAndFailsWithFewer) {
    struct Case {
        bool cookie;
        int available;
        int exitCode;
        const char* line;
    };
    // Test mode passes only with five pages available; with 4, or with 2 under the cookie, it
    // exits 1. It never prints page lines in either outcome.
    const Case cases[] = {
        {false, 5, 0, "test navigation passed"},
        {false, 4, 1, "test navigation failed"},
        {true, 5, 0, "test navigation passed"},
        {true, 2, 1, "test navigation failed"},
    };
    for (const Case& c : cases) {
        HostOptions o = Url(SampleFileUrl("keyword", "page1.html"));
        o.test = true;
        o.cookie = c.cookie;
        EXPECT_EQ(Run(o, c.available), c.exitCode) << c.cookie << " " << c.available;
        EXPECT_NE(out_.find(c.line), std::string::npos) << out_;
        EXPECT_TRUE(ParsePageLines(out_).empty());
    }
}

TEST_F(HostRunFake, FailuresEndWithStatusOne) {
    struct Case {
        std::string url;
        std::string engine;
        const char* says;
    };
    // Each kind of failure, whether a missing file, a refused connection, an engine that cannot
    // load or a module without the export, must exit 1, print nothing to stdout and leave no
    // browser window open.
    const Case cases[] = {
        {SampleFileUrl("numbered", "no-such-page.html"), kFakeEngine, "cannot be displayed"},
        {"http://127.0.0.1:1/refused.html", kFakeEngine, "cannot be displayed"},
        {SampleFileUrl("numbered", "page1.html"), "NoSuchEngine.dll", "cannot load"},
        {SampleFileUrl("numbered", "page1.html"), "OrdinalModule.dll", "has no export 2"},
    };
    for (const Case& c : cases) {
        // The ordinal-only module case is skipped when that module is not present in the build
        // output.
        if (c.engine == "OrdinalModule.dll" && !Exists(BinPath(c.engine))) continue;
        EXPECT_EQ(Run(Url(c.url), 3, c.engine), 1) << c.url << " " << c.engine;
        EXPECT_NE(err_.find(c.says), std::string::npos) << err_;
        EXPECT_TRUE(out_.empty()) << out_;
        EXPECT_TRUE(pagelark::ie::BrowserWindows().empty());
    }
}

// A page the engine hands out although the browser noted its load as failed
// is no page of the capture: no line, no file of it left, not counted; the
// pages before it stay.
TEST_F(HostRunFake, APageWhoseLoadFailedIsNotCaptured) {
    // With failed = n, page n's load is reported as failed: pages 1..n-1 keep their lines and
    // files, and the summary counts n-1. For n = 2 that gives "1 page captured in", singular; n =
    // 1 gives "0 pages".
    for (int failed : {1, 2, 3}) {
        SCOPED_TRACE(failed);
        // A separate folder per value keeps the files of an earlier iteration out of the Names
        // comparison.
        pagelark::testkit::TempDir work;
        env_.Set("PAGELARK_FAKE_FAILED_LOAD", std::to_string(failed));
        HostOptions options = Url(SampleFileUrl("numbered", "page1.html"));
        options.out = work.path();
        EXPECT_EQ(Run(options, 3), 1) << err_;
        const auto lines = ParsePageLines(out_);
        ASSERT_EQ(lines.size(), static_cast<size_t>(failed - 1)) << out_;
        std::vector<std::string> kept;
        for (int n = 1; n < failed; ++n) {
            EXPECT_EQ(lines[n - 1].number, n);
            kept.push_back("Tempfile" + std::to_string(n) + ".html");
            kept.push_back("Tempfile" + std::to_string(n) + ".txt");
        }
        EXPECT_EQ(Names(work.Join("PLNAVFILES")), kept);
        const std::string n = std::to_string(failed);
        EXPECT_NE(err_.find("pagelark-host: page " + n +
                            " did not load: " + SampleFileUrl("numbered", "page1.html") +
                            "?page=" + n + ": HTTP 500\n"),
                  std::string::npos)
            << err_;
        // The "did not load" line reads "page n did not load", so searching for "page n: " finds
        // only a normal progress line, which must not appear for the failed page.
        EXPECT_EQ(err_.find("pagelark-host: page " + n + ": "), std::string::npos) << err_;
        const int captured = failed - 1;
        EXPECT_NE(err_.find("pagelark-host: " + std::to_string(captured) +
                            (captured == 1 ? " page" : " pages") + " captured in"),
                  std::string::npos)
            << err_;
    }
}

TEST_F(HostRunFake, OddAddressesEndCleanly) {
    struct Case {
        std::string url;
        int exitCode;
    };
    // These addresses reach RunHost directly, bypassing ParseCommandLine, which refuses
    // javascript:, ftp: and about: addresses; each run must still end with no browser window open.
    const Case cases[] = {
        {"about:blank", 0},                           // an empty page is still a page
        {"javascript:alert(1)", 0},                   // no script runs; the blank page stays
        {"ftp://127.0.0.1/list.html", 1},             // no such scheme in the browser
        {"http://[::1", 1},                           // not an address
        {"file:///" + std::string(70000, 'a'), 1},    // a name no file system holds
        {SampleFolder() + "/keyword/page1.html", 0},  // a plain path is a file
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(Url(c.url), 1), c.exitCode) << c.url.substr(0, 60) << "\n" << err_;
        EXPECT_TRUE(pagelark::ie::BrowserWindows().empty());
    }
}

TEST_F(HostRunFake, AWorkingFolderThatCannotBeMadeFails) {
    // A plain file named "file" makes the folder "file/below" impossible to create.
    work_.Write("file", "x");
    HostOptions o = Url(SampleFileUrl("numbered", "page1.html"));
    o.out = work_.Join("file/below");
    EXPECT_EQ(Run(o, 3), 1);
    EXPECT_NE(err_.find("cannot create the working folder"), std::string::npos) << err_;
}

// pagelark-host as a process, installed with the stand-in engine.
class HostProcessFake : public ::testing::Test {
  protected:
    HostProcessFake() : install_(kFakeEngine) {}
    // Runs the installed binary as a child with the install's environment plus
    // PAGELARK_FAKE_PAGES, which defaults to three pages.
    ChildResult Host(const std::vector<std::string>& args, const std::string& available = "3") {
        auto env = ChildEnv(install_);
        env["PAGELARK_FAKE_PAGES"] = available;
        return RunChild(install_.Join("pagelark-host"), args, env);
    }
    Install install_;
};

TEST_F(HostProcessFake, CapturesAndPrintsOneLinePerPage) {
    ASSERT_TRUE(install_.ok());
    const std::string url = SampleFileUrl("numbered", "page1.html");
    ChildResult r = Host({"--url", url, "--out", install_.WorkFolder()});
    ASSERT_TRUE(r.started);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto lines = ParsePageLines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    // --out names the working folder, and the page files are expected in the install's page folder
    // below it.
    EXPECT_EQ(lines[2].markupPath, install_.OutputFolder() + "/Tempfile3.html");
    EXPECT_TRUE(Exists(lines[2].markupPath));
    EXPECT_NE(r.err.find("page 1: " + url), std::string::npos) << r.err;
}

TEST_F(HostProcessFake, ExitStatusOfEachKindOfEnd) {
    struct Case {
        std::vector<std::string> args;
        std::string available;
        int exitCode;
        const char* says;  // in stdout or stderr
    };
    const std::string good = SampleFileUrl("numbered", "page1.html");
    const std::string work = install_.WorkFolder();
    // The exit status is 0 for help and finished runs, 2 for a bad command line, and 1 for a
    // failed load or failed test navigation; a cookie run with two pages still ends with 0.
    const Case cases[] = {
        {{"--help"}, "3", 0, "usage: pagelark-host"},
        {{}, "3", 2, "usage: pagelark-host"},
        {{"--url"}, "3", 2, "--url needs a value"},
        {{"--url", good, "--pages", "x"}, "3", 2, "--pages needs"},
        {{"--url", good, "--unknown"}, "3", 2, "unknown argument"},
        {{"--url", good, "--pages", "1", "--out", work}, "3", 0, "1 page captured"},
        {{"--url", good, "--test", "--out", work}, "5", 0, "test navigation passed"},
        {{"--url", good, "--test", "--out", work}, "4", 1, "test navigation failed"},
        {{"--url", good, "--cookie", "--out", work}, "2", 0, "2 pages captured"},
        {{"--url", SampleFileUrl("numbered", "missing.html"), "--out", work},
         "3",
         1,
         "cannot be displayed"},
    };
    for (const Case& c : cases) {
        ChildResult r = Host(c.args, c.available);
        ASSERT_TRUE(r.started);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.says << "\n" << r.err;
        // Stdout and stderr are searched together, so each case only checks that its text appears
        // on one of the two streams.
        EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
    }
}

}  // namespace
