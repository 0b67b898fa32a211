// End-to-end captures of the sample listings with the real engine library:
// every sample to its last page, with the right Tempfile files, the new
// page's "SourceURL:" line and its text, in visible mode over file:// and the
// loopback server and in invisible mode over the loopback server; through
// pagelark-host as a process and in the test's process through the ordinals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "com/com.h"
#include "host/host_engine.h"
#include "host/host_page.h"
#include "host/host_test_support.h"
#include "testkit/registry_scope.h"
#include "ui/front_end.h"
#include "win32/clock.h"

namespace {

using namespace host_test;

// One sample listing: the folder it lives in, the page a run starts from, and what each page after
// the first must be. The aggregate is filled by position in Samples(), so the two flags after
// pages are set only by writing every field before them.
struct Sample {
    const char* site;
    // Also fixes the folder every later page's "SourceURL:" address must start with, in
    // CheckCapture.
    const char* first;
    // Per new page: a part of its address and a text shown on it. "v|i": the
    // address part in visible mode, then in invisible mode, where the page
    // is fetched from the frame's own address.
    std::vector<std::pair<const char*, const char*>> pages;
    bool httpOnly = false;    // posted forms need a server
    bool customRule = false;  // needs the site's customnavigate.ini
};

// Built once on first call and returned by reference. The tests pick samples by index through
// Range<size_t>(0, 8), so the eight entries here and that range must change together.
const std::vector<Sample>& Samples() {
    static const std::vector<Sample> samples = {
        {"numbered",
         "page1.html",
         {{"page2.html", "Planting for Bees"},
          {"page3.html", "Water-wise Gardens"},
          {"page4.html", "Bulbs Through the Seasons"}}},
        {"ranges",
         "page1.html",
         {{"page2.html", "Abbott, Clare (2)"},
          {"page3.html", "Abbott, Clare (3)"},
          {"page4.html", "Abbott, Clare (4)"}}},
        {"letters",
         "a.html",
         {{"b.html", "Bramble Cafe"},
          {"c.html", "Castle Books"},
          {"d.html", "Dale Motors"},
          {"e.html", "Elm Opticians"},
          {"empty.html", "No businesses are listed"}}},
        {"keyword",
         "page1.html",
         {{"page2.html", "Care Assistant"},
          {"page3.html", "Electrician"},
          {"page4.html", "Shop Assistant"},
          {"page5.html", "Night Porter"}}},
        {"button",
         "page1.html",
         {{"page2.html", "Studio, High Street"},
          {"page3.html", "Cottage, Church Walk"},
          {"page4.html", "Bungalow, Old Road"}}},
        {"frames",
         "index.html",
         {{"index.html|list2.html", "Baptism of William Shore"},
          {"index.html|list3.html", "Marriage of George Hart and Jane Mills"}}},
        {"posted",
         "page1.html",
         {{"page2.html", "Case 2008/152"}, {"page3.html", "Case 2008/171"}},
         true},
        {"custom",
         "page1.html",
         {{"page2.html", "Fish pie"},
          {"page3.html", "Roast squash salad"},
          {"page4.html", "Spiced carrot cake"}},
         false,
         true},
    };
    return samples;
}

enum class Mode {
    kProcessFile,
    kProcessHttp,
    kProcessInvisible,
    kInProcessFile,
    kInProcessInvisible
};

// True for both invisible modes as well as kProcessHttp, so an invisible run always goes through
// the server.
bool Http(Mode m) { return m != Mode::kProcessFile && m != Mode::kInProcessFile; }
bool Visible(Mode m) { return m != Mode::kProcessInvisible && m != Mode::kInProcessInvisible; }
bool RunsInProcess(Mode m) { return m == Mode::kInProcessFile || m == Mode::kInProcessInvisible; }

// Gives the suffix of each instantiated test's name, as in "frames_ProcessInvisible".
const char* ModeName(Mode m) {
    switch (m) {
        case Mode::kProcessFile:
            return "ProcessFile";
        case Mode::kProcessHttp:
            return "ProcessHttp";
        case Mode::kProcessInvisible:
            return "ProcessInvisible";
        case Mode::kInProcessFile:
            return "InProcessFile";
        case Mode::kInProcessInvisible:
            return "InProcessInvisible";
    }
    return "";
}

// What one capture left: per new page its markup file (as the engine named
// it), and the files themselves in the output folder.
struct Capture {
    // Stays -1 until a run sets it: from the child's exit status in AsProcess, or to 0 once
    // InProcess has finished its steps.
    int exitCode = -1;
    std::vector<std::string> markupPaths;
    std::string outputFolder;
    // The child's standard error for a process run, or the engine's Larkcore.log for an in-process
    // run; it is printed when a check fails.
    std::string log;
    std::vector<std::string> unanswered;  // dialogs nobody was there to answer (in process)
};

// The address part a page must show in that mode.
std::string AddressPart(const std::string& parts, bool visible) {
    // For "index.html|list2.html", visible mode gets "index.html" and invisible mode gets
    // "list2.html". A part with no bar is the same in both modes.
    const size_t bar = parts.find('|');
    if (bar == std::string::npos) return parts;
    return visible ? parts.substr(0, bar) : parts.substr(bar + 1);
}

void CheckCapture(const Sample& s, const Capture& c, const std::string& firstUrl, bool visible) {
    // ASSERT rather than EXPECT: on a count mismatch it returns before the loop indexes
    // markupPaths past its end.
    ASSERT_EQ(c.markupPaths.size(), s.pages.size()) << c.log;
    for (size_t i = 0; i < s.pages.size(); ++i) {
        // Files are numbered from 1, so sample page 0 is expected as Tempfile1.html and
        // Tempfile1.txt.
        const std::string n = std::to_string(i + 1);
        SCOPED_TRACE("page " + n);
        const std::string html = c.outputFolder + "/Tempfile" + n + ".html";
        const std::string txt = c.outputFolder + "/Tempfile" + n + ".txt";
        EXPECT_EQ(c.markupPaths[i], html);
        const std::string markup = pagelark::testkit::ReadFileBytes(html);
        const std::string text = pagelark::testkit::ReadFileBytes(txt);
        EXPECT_NE(text.find(s.pages[i].second), std::string::npos) << text;
        EXPECT_NE(markup.find(s.pages[i].second), std::string::npos);
        const std::string source = SourceUrlOf(markup);
        // rfind with position 0 only matches at the start, so this checks that the markup begins
        // with the "SourceURL:" line.
        EXPECT_EQ(markup.rfind("SourceURL:", 0), 0u) << markup.substr(0, 120);
        EXPECT_NE(source.find(AddressPart(s.pages[i].first, visible)), std::string::npos) << source;
        // The new page lives where the first one did.
        const std::string base = firstUrl.substr(0, firstUrl.rfind('/') + 1);
        EXPECT_EQ(source.rfind(base, 0), 0u) << source;
    }
    // One past the last page must not exist: numbered has three pages, so Tempfile4.html must be
    // absent, which shows the run stopped at the listing's end.
    const std::string after = std::to_string(s.pages.size() + 1);
    EXPECT_FALSE(Exists(c.outputFolder + "/Tempfile" + after + ".html"));
}

class SampleCapture : public ::testing::TestWithParam<std::tuple<size_t, Mode>> {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
        const Sample& s = Samples()[std::get<0>(GetParam())];
        if (s.httpOnly && !Http(std::get<1>(GetParam())))
            GTEST_SKIP() << "a posted form needs a server";
    }

    std::string FirstUrl(const Sample& s, Mode m) {
        if (!Http(m)) return SampleFileUrl(s.site, s.first);
        server_.ServeFolder("/", SampleFolder());
        return server_.Url(std::string("/") + s.site + "/" + s.first);
    }

    // Fills custom with the site's own customnavigate.ini for a customRule sample, and with ""
    // otherwise. Returns navigate.ini with 1 for visible modes and 0 for invisible.
    static std::string Settings(const Sample& s, Mode m, std::string& custom) {
        custom = s.customRule ? pagelark::testkit::ReadFileBytes(SampleFolder() + "/" + s.site +
                                                                 "/customnavigate.ini")
                              : "";
        return NavigateIni(Visible(m) ? 1 : 0);
    }

    // Each run gets its own Install, so the settings files written here and the output files never
    // carry over between parameters.
    Capture AsProcess(const Sample& s, Mode m, const std::string& url) {
        Install install(kRealEngine);
        EXPECT_TRUE(install.ok());
        std::string custom;
        install.WriteSetting("navigate.ini", Settings(s, m, custom));
        if (!custom.empty()) install.WriteSetting("customnavigate.ini", custom);
        // The child is given up on after 120000 ms. The last argument points the host's work
        // folder inside the install.
        ChildResult r =
            RunChild(install.Join("pagelark-host"), {"--url", url, "--out", install.WorkFolder()},
                     ChildEnv(install), 120000);
        Capture c;
        EXPECT_FALSE(r.timedOut);
        c.exitCode = r.exitCode;
        // Each page line printed by the host must carry an address and a number that counts up
        // from 1 in the order the lines arrive.
        for (const PageLine& line : ParsePageLines(r.out)) {
            c.markupPaths.push_back(line.markupPath);
            EXPECT_FALSE(line.address.empty()) << line.markupPath;
            EXPECT_EQ(line.number, static_cast<int>(c.markupPaths.size()));
            // Strips ".txt" (4 characters) and ".html" (5 characters) so that the text file and
            // the markup file must share one stem.
            EXPECT_EQ(line.textPath.substr(0, line.textPath.size() - 4),
                      line.markupPath.substr(0, line.markupPath.size() - 5));
        }
        c.outputFolder = install.OutputFolder();
        c.log = r.err;
        // The files are read before the folder goes.
        CheckCapture(s, c, url, Visible(m));
        return c;
    }

    // Runs the engine's init and nextPage ordinals directly. The scopes give a virtual clock, a
    // private registry, a program folder holding the settings, and a temporary work folder, all
    // undone when they go out of scope.
    Capture InProcess(const Sample& s, Mode m, const std::string& url) {
        pagelark::testkit::VirtualClock clock;
        pagelark::testkit::RegistryScope registry;
        pagelark::testkit::ProgramFolderScope program;
        pagelark::testkit::TempDir work;
        std::string custom;
        program.dir().Write("navigate.ini", Settings(s, m, custom));
        if (!custom.empty()) program.dir().Write("customnavigate.ini", custom);
        const char* oldWork = std::getenv("PAGELARK_WORKDIR");
        const std::string savedWork = oldWork ? oldWork : "";
        // The engine takes its work folder from PAGELARK_WORKDIR. The old value is saved so it can
        // be restored, or the variable removed, at the end.
        setenv("PAGELARK_WORKDIR", work.path().c_str(), 1);

        Capture c;
        c.outputFolder = work.Join("PLNAVFILES");
        {
            OleInitialize(nullptr);
            pagelark::host::HostBrowser browser;
            std::string error;
            EXPECT_TRUE(browser.Open(url, 60000, error)) << error;
            // The first page's clipboard HTML is saved as PageInput.html and becomes the input to
            // the first step.
            const std::string input = work.Join("PageInput.html");
            EXPECT_TRUE(pagelark::host::WriteFileWhole(input, browser.ClipboardHtml()));
            pagelark::host::EngineLibrary engine;
            EXPECT_TRUE(engine.Load(BinPath(kRealEngine), error)) << error;
            // Clears any dialogs recorded earlier, so c.unanswered lists only what this run
            // opened.
            pagelark::ui::ClearRecordedUnansweredDialogs();
            // If Load failed, init is null and no step runs. CheckCapture then fails on the page
            // count.
            if (engine.init) {
                EXPECT_EQ(engine.init(), 1);
                std::string stepInput = input;
                // Twenty steps is above the longest sample's five pages, so a listing that never
                // ends still stops.
                for (int step = 0; step < 20; ++step) {
                    char result[pagelark::host::kResultBufferSize] = {};
                    const int stepped =
                        engine.nextPage(stepInput.c_str(), browser.Window(), result);
                    // Any return other than 1 ends the listing. Otherwise the path written into
                    // result names the new markup file and becomes the next step's input.
                    if (stepped != 1) break;
                    c.markupPaths.push_back(result);
                    stepInput = result;
                }
            }
            c.unanswered = pagelark::ui::RecordedUnansweredDialogs();
            c.log = pagelark::testkit::ReadFileBytes(work.Join("Larkcore.log"));
            // Checked here, while the TempDir still holds the files and before the engine is
            // unloaded.
            CheckCapture(s, c, url, Visible(m));
            engine.Unload();
        }
        OleUninitialize();
        c.exitCode = 0;
        if (oldWork)
            setenv("PAGELARK_WORKDIR", savedWork.c_str(), 1);
        else
            unsetenv("PAGELARK_WORKDIR");
        return c;
    }

    pagelark::testkit::HttpServer server_;
};

// Dispatches on the mode. The result's files were already checked inside InProcess or AsProcess.
TEST_P(SampleCapture, ReachesTheLastPage) {
    const Sample& s = Samples()[std::get<0>(GetParam())];
    const Mode m = std::get<1>(GetParam());
    const std::string url = FirstUrl(s, m);
    Capture c = RunsInProcess(m) ? InProcess(s, m, url) : AsProcess(s, m, url);
    EXPECT_EQ(c.exitCode, 0) << c.log;
    // Every sample tells the engine its next page: nobody is asked to pick
    // one, so no step opens the item-pick dialog (with nobody there it would
    // close at once as with Cancel, and the run would end short).
    if (RunsInProcess(m)) {
        // The streamed front() is evaluated only when the expectation fails, which means the list
        // is non-empty.
        EXPECT_TRUE(c.unanswered.empty()) << c.unanswered.front();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, SampleCapture,
    ::testing::Combine(::testing::Range<size_t>(0, 8),
                       ::testing::Values(Mode::kProcessFile, Mode::kProcessHttp,
                                         Mode::kProcessInvisible, Mode::kInProcessFile,
                                         Mode::kInProcessInvisible)),
    [](const ::testing::TestParamInfo<std::tuple<size_t, Mode>>& info) {
        return std::string(Samples()[std::get<0>(info.param)].site) + "_" +
               ModeName(std::get<1>(info.param));
    });

// A page reached through a button is written in the same form as one
// reached through a link: its "SourceURL:" line first.
TEST(ButtonRoad, PagesCarryTheirSourceUrlLine) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    Install install(kRealEngine);
    install.WriteSetting("navigate.ini", NavigateIni(1));
    // --pages 1 stops after one new page, so only Tempfile1.html is read.
    ChildResult r = RunChild(install.Join("pagelark-host"),
                             {"--url", SampleFileUrl("button", "page1.html"), "--pages", "1",
                              "--out", install.WorkFolder()},
                             ChildEnv(install), 120000);
    const std::string markup =
        pagelark::testkit::ReadFileBytes(install.OutputFolder() + "/Tempfile1.html");
    EXPECT_NE(SourceUrlOf(markup).find("page2.html"), std::string::npos);
}

// pagelark-host's options against the real engine.
class HostOptionsWithEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
        install_ = std::make_unique<Install>(kRealEngine);
        ASSERT_TRUE(install_->ok());
        install_->WriteSetting("navigate.ini", NavigateIni(1));
    }
    // Every call gets "--out" pointing at the install's work folder, so the tests below need not
    // pass it.
    ChildResult Host(std::vector<std::string> args) {
        args.push_back("--out");
        args.push_back(install_->WorkFolder());
        return RunChild(install_->Join("pagelark-host"), args, ChildEnv(*install_), 120000);
    }
    // Created only in SetUp, after the engine check, so a skipped test never makes an Install.
    std::unique_ptr<Install> install_;
};

TEST_F(HostOptionsWithEngine, PagesStopsAtTheCountAskedFor) {
    // keyword starts at page1, so the second new page is page3.html. With a limit of two,
    // Tempfile3.html must not be written.
    ChildResult r = Host({"--url", SampleFileUrl("keyword", "page1.html"), "--pages", "2"});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto lines = ParsePageLines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[1].address, SampleFileUrl("keyword", "page3.html"));
    EXPECT_FALSE(Exists(install_->OutputFolder() + "/Tempfile3.html"));
}

TEST_F(HostOptionsWithEngine, CookieHandsTheBrowserToTheEngine) {
    // With --cookie, numbered must still reach page4.html as its third new page.
    ChildResult r = Host({"--url", SampleFileUrl("numbered", "page1.html"), "--cookie"});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto lines = ParsePageLines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out << r.err;
    EXPECT_EQ(lines[2].address, SampleFileUrl("numbered", "page4.html"));
}

TEST_F(HostOptionsWithEngine, TestNavigationNeedsFivePagesInARow) {
    struct Case {
        const char* site;
        const char* first;
        bool cookie;
        int exitCode;
    };
    // letters has five next pages, keyword four.
    const Case cases[] = {
        {"letters", "a.html", false, 0},
        {"keyword", "page1.html", false, 1},
        {"letters", "a.html", true, 0},
    };
    // In test mode no page line is printed and no Tempfile1.html is written, whatever the exit
    // code.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--url", SampleFileUrl(c.site, c.first), "--test"};
        if (c.cookie) args.push_back("--cookie");
        ChildResult r = Host(args);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.site << " " << c.cookie << "\n" << r.err;
        EXPECT_TRUE(ParsePageLines(r.out).empty());
        EXPECT_FALSE(Exists(install_->OutputFolder() + "/Tempfile1.html"));
    }
}

TEST_F(HostOptionsWithEngine, AnAddressThatDoesNotLoadFails) {
    for (const std::string& url :
         {SampleFileUrl("numbered", "no-such-page.html"), std::string("http://127.0.0.1:1/x")}) {
        ChildResult r = Host({"--url", url});
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1) << url;
        EXPECT_NE(r.err.find("cannot be displayed"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

TEST_F(HostOptionsWithEngine, ABadCommandLineNeverStartsARun) {
    // A negative page count is refused: exit code 2 with usage text. The work folder never being
    // created shows that no run began.
    ChildResult r = RunChild(install_->Join("pagelark-host"), {"--url", "x", "--pages", "-1"},
                             ChildEnv(*install_));
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("usage: pagelark-host"), std::string::npos);
    EXPECT_FALSE(Exists(install_->WorkFolder()));
}

}  // namespace
