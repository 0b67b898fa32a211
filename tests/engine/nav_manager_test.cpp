// The navigation manager on a chain of member-list pages in the browser
// stand-in (list1 to list7, each with a "Next" link but the last): the page
// limit, the Tempfile pairs and the result buffer, failures that leave the
// run as it was, the first-page read, Pl.ini, the test entries, the entries
// by cookie, a second run in the same load and the watchdog.
#include "nav_manager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "browser_navigator.h"
#include "logging.h"
#include "nav_engine_app.h"
#include "nav_manager_support.h"
#include "navigation_context.h"
#include "seq_identifier_factory.h"
#include "url_functions.h"
#include "win32/desktop.h"

extern char** environ;

namespace {

using pagelark::mgrtest::Browser;
using pagelark::mgrtest::Count;
using pagelark::mgrtest::Folders;
using pagelark::mgrtest::GitCookie;
using pagelark::mgrtest::ListUrl;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::WriteFileBytes;

// Fixture for every manager test. Each test starts from reset logging, source URL, navigation
// context and identifier factory, with visible mode 1, OLE initialized and a fresh log in its own
// temporary folder. TearDown undoes the same state so that no test inherits another's.
class NavManagerTest : public ::testing::Test {
  protected:
    // The state is reset before OLE and the log are opened. The log opens with "w", so each test's
    // log file starts empty. The ASSERT stops the test at set-up if the log cannot be opened.
    void SetUp() override {
        pagelark::logging::ResetForTests();
        ResetSourceUrl();
        ResetNavigationContext();
        ResetIdentifierFactory();
        CBrowserNavigator::SetVisibleMode(1);
        OleInitialize(nullptr);
        ASSERT_EQ(LogOpen(LogPath().c_str(), "Kestrava", "VT-App", "w"), 1);
    }
    // Closes every browser window still open. That includes windows a test opened without a
    // Browser scope, as RecordRangeSite does. It then puts back the process-wide state SetUp reset
    // and uninitializes OLE to pair with SetUp's OleInitialize.
    void TearDown() override {
        for (HWND frame : pagelark::ie::BrowserWindows()) pagelark::ie::CloseBrowserWindow(frame);
        pagelark::ie::ResetKnobs();
        pagelark::logging::ResetForTests();
        ResetSourceUrl();
        ResetNavigationContext();
        ResetIdentifierFactory();
        CBrowserNavigator::SetVisibleMode(1);
        OleUninitialize();
    }
    std::string LogPath() const { return logDir_.Join("Larkcore.log"); }
    // The log so far; it stays open for appending.
    std::string Log() {
        // The log is closed before the read and reopened with "a", because "w" would throw away
        // what later assertions still read.
        LogClose();
        std::string text = ReadFileBytes(LogPath());
        LogOpen(LogPath().c_str(), "Kestrava", "VT-App", "a");
        return text;
    }
    void ClearLog() {
        // Truncates the file between close and reopen. Tests call this after Init, so Log and
        // Count see only the lines of the step under test.
        LogClose();
        WriteFileBytes(LogPath(), "");
        LogOpen(LogPath().c_str(), "Kestrava", "VT-App", "a");
    }

    // The clock and log folder that Folders leaves to each test binary's fixture. As members they
    // exist from before SetUp until after TearDown.
    pagelark::testkit::VirtualClock clock_;
    pagelark::testkit::TempDir logDir_;
};

// Returns the text up to the first CRLF. For a Tempfile markup that is the "SourceURL:" line.
// Without any CRLF, find gives npos and the whole text comes back.
std::string SourceUrlLine(const std::string& markup) {
    size_t end = markup.find("\r\n");
    return markup.substr(0, end);
}

// Steps until the first 0; the number of successes.
int StepUntilFailure(CNavManager& mgr, const std::string& input, HWND frame, int most = 20) {
    // Counts calls that returned 1. The result buffer is reused and never read. With most = 2 the
    // loop ends after two successes even if more pages follow.
    int n = 0;
    char result[MAX_PATH];
    while (n < most && mgr.Nv2NxtPg(input.c_str(), frame, result) == 1) ++n;
    return n;
}

// The limit read from navigate.ini, traced over list1 to list7. The chain has six next pages, so
// without a limit the seventh call fails with "Nav faild".
TEST_F(NavManagerTest, PageLimitTable) {
    struct Case {
        const char* maxPages;  // "" leaves the key out
        int limit;
        int successes;    // steps before the first 0 on a chain of six next pages
        const char* end;  // the log text of that 0
    };
    // A limit of n allows n - 1 steps: "3" gives steps to list2 and list3, and the third call logs
    // "max pgs exed". "1" allows none. "250" is read as 100. "0" and "-3" keep their value but
    // stop nothing, so all six steps succeed.
    const Case cases[] = {
        {"", 100, 6, "Nav faild"},    {"1", 1, 0, "max pgs exed"}, {"3", 3, 2, "max pgs exed"},
        {"250", 100, 6, "Nav faild"}, {"0", 0, 6, "Nav faild"},    {"-3", -3, 6, "Nav faild"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("MAXPAGES=") + c.maxPages);
        // A new Folders per case gives a fresh registry, program folder and empty PLNAVFILES, so
        // Init reads only this case's navigate.ini.
        Folders folders;
        folders.WriteNavigateIni(c.maxPages);
        Browser browser("list1.html");
        ASSERT_NE(browser.frame(), nullptr);
        const std::string input = folders.WriteInput("list1.html");
        CNavManager mgr;
        // Before Init has read navigate.ini the manager reports the default of 100.
        EXPECT_EQ(mgr.GetPageLimit(), 100) << "before Init";
        EXPECT_EQ(mgr.Init(), 1);
        EXPECT_EQ(mgr.GetPageLimit(), c.limit);
        // Cleared after Init so the expected end text and the "Nav faild" count come from the
        // steps alone.
        ClearLog();
        EXPECT_EQ(StepUntilFailure(mgr, input, browser.frame()), c.successes);
        EXPECT_EQ(mgr.GetPageCount(), c.successes);
        std::string log = Log();
        EXPECT_NE(log.find(c.end), std::string::npos) << log;
        // A run ended by the limit has no "Nav faild" line. The limit is checked before any
        // navigation is tried.
        if (std::string(c.end) == "max pgs exed") {
            EXPECT_EQ(Count(log, "Nav faild"), 0) << "the limit stops before navigating";
        }
        // Tempfile numbers start at 1 and follow the successes. With MAXPAGES=3, Tempfile1 and
        // Tempfile2 exist and Tempfile3 does not.
        for (int n = 1; n <= c.successes; ++n)
            EXPECT_TRUE(folders.OutputExists("Tempfile" + std::to_string(n) + ".html")) << n;
        EXPECT_FALSE(folders.OutputExists("Tempfile" + std::to_string(c.successes + 1) + ".html"));
    }
}

TEST_F(NavManagerTest, StepWritesTheFilePairAndThePathIntoTheBuffer) {
    Folders folders;
    folders.WriteNavigateIni("");
    Browser browser("list1.html");
    const std::string input = folders.WriteInput("list1.html");
    CNavManager mgr;
    ASSERT_EQ(mgr.Init(), 1);
    // The output folder is PLNAVFILES inside the working folder, with a trailing slash.
    EXPECT_EQ(std::string(mgr.GetOutputFolder()), folders.OutputFolder());

    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        char result[MAX_PATH];
        // Filling the buffer with 'x' lets the loop below prove that the step zeroes everything
        // after the path, not just one terminator.
        std::memset(result, 'x', sizeof result);
        ASSERT_EQ(mgr.Nv2NxtPg(input.c_str(), browser.frame(), result), 1);
        const std::string name = "Tempfile" + std::to_string(n);
        // Step n writes Tempfile<n>, holding the page reached. Step 1 gives Tempfile1.html with
        // SourceURL list2.html, and step 2 gives Tempfile2.html with list3.html.
        EXPECT_EQ(std::string(result), folders.Output(name + ".html"));
        // The rest of the buffer is zero.
        for (size_t i = std::strlen(result); i < sizeof result; ++i) ASSERT_EQ(result[i], 0) << i;
        const std::string markup = ReadFileBytes(folders.Output(name + ".html"));
        EXPECT_EQ(SourceUrlLine(markup),
                  "SourceURL:" + ListUrl("list" + std::to_string(n + 1) + ".html"));
        EXPECT_NE(markup.find("Members, page " + std::to_string(n + 1)), std::string::npos);
        // The .txt companion holds the page's text. After step 1 it contains "Member 2-a".
        const std::string text = ReadFileBytes(folders.Output(name + ".txt"));
        EXPECT_NE(text.find("Member " + std::to_string(n + 1) + "-a"), std::string::npos) << text;
        // The new markup is the current page of the next step.
        EXPECT_EQ(std::string(mgr.GetPageMarkup()), markup);
        EXPECT_EQ(mgr.GetPageCount(), n);
    }
    // The run's page address stays the first page's.
    EXPECT_EQ(std::string(mgr.GetPageUrl()), ListUrl("list1.html"));
    // The watchdog started for the step is stopped again by the time the step returns.
    EXPECT_FALSE(mgr.IsWatchdogRunning());
}

TEST_F(NavManagerTest, NoNextPageReturnsZeroAndLeavesEverythingAsItWas) {
    Folders folders;
    folders.WriteNavigateIni("");
    // list7 is the last page and has no "Next" link, so no step can succeed from it.
    Browser browser("list7.html");
    const std::string input = folders.WriteInput("list7.html");
    CNavManager mgr;
    ASSERT_EQ(mgr.Init(), 1);
    // Pre-filled so the check below proves a failed step leaves the result buffer unwritten.
    char result[MAX_PATH] = "untouched";
    EXPECT_EQ(mgr.Nv2NxtPg(input.c_str(), browser.frame(), result), 0);
    EXPECT_STREQ(result, "untouched");
    EXPECT_EQ(mgr.GetPageCount(), 0);
    const std::string markup = std::string(mgr.GetPageMarkup());
    // The markup kept is the input file exactly as read, header lines included.
    EXPECT_EQ(markup, pagelark::mgrtest::InputPageText("list7.html"));
    EXPECT_NE(Log().find("Nav faild"), std::string::npos);
    EXPECT_FALSE(folders.OutputExists("Tempfile1.html"));
    EXPECT_FALSE(folders.OutputExists("Tempfile1.txt"));
    // A further call tries again from the same page.
    EXPECT_EQ(mgr.Nv2NxtPg(input.c_str(), browser.frame(), result), 0);
    EXPECT_EQ(std::string(mgr.GetPageMarkup()), markup);
}

TEST_F(NavManagerTest, AFailedMarkupWriteFailsTheStepAndKeepsTheCount) {
    Folders folders;
    folders.WriteNavigateIni("");
    Browser browser("list1.html");
    const std::string input = folders.WriteInput("list1.html");
    CNavManager mgr;
    ASSERT_EQ(mgr.Init(), 1);
    // A folder in the way of the markup file: no one can write it.
    ASSERT_EQ(mkdir(folders.Output("Tempfile1.html").c_str(), 0700), 0);
    char result[MAX_PATH] = "untouched";
    EXPECT_EQ(mgr.Nv2NxtPg(input.c_str(), browser.frame(), result), 0);
    EXPECT_STREQ(result, "untouched");
    EXPECT_EQ(mgr.GetPageCount(), 0);
    // The text file is not written when the markup write fails, and the count and kept markup stay
    // those of the first page.
    EXPECT_FALSE(folders.OutputExists("Tempfile1.txt"));
    EXPECT_EQ(std::string(mgr.GetPageMarkup()), pagelark::mgrtest::InputPageText("list1.html"));
    // The watchdog is stopped on this failure path too.
    EXPECT_FALSE(mgr.IsWatchdogRunning());
    EXPECT_NE(Log().find("wrt fl faild"), std::string::npos);
}

TEST_F(NavManagerTest, AnEmptyNewTextStillLeavesAnEmptyTextFile) {
    Folders folders;
    folders.WriteNavigateIni("");
    // to_blank leads to a page with no text. The step still succeeds and leaves a .txt file of
    // zero bytes.
    Browser browser("to_blank.html");
    const std::string input = folders.WriteInput("to_blank.html");
    CNavManager mgr;
    ASSERT_EQ(mgr.Init(), 1);
    char result[MAX_PATH];
    ASSERT_EQ(mgr.Nv2NxtPg(input.c_str(), browser.frame(), result), 1);
    EXPECT_TRUE(folders.OutputExists("Tempfile1.html"));
    ASSERT_TRUE(folders.OutputExists("Tempfile1.txt"));
    EXPECT_EQ(ReadFileBytes(folders.Output("Tempfile1.txt")), "");
}

// Input-file failures at the first step. A missing, empty-named or null path logs "in p da faild".
// A file that exists but is empty, or begins with a zero byte, logs "input len 0".
TEST_F(NavManagerTest, InputPageErrorsAtTheFirstStep) {
    struct Case {
        const char* name;
        bool nullPath;
        std::string path;
        const char* log;
    };
    Folders folders;
    folders.WriteNavigateIni("");
    const std::string emptyInput = folders.input().Join("empty.input");
    WriteFileBytes(emptyInput, "");
    const std::string zeroFirst = folders.input().Join("zero.input");
    // The length argument keeps the leading NUL. The text is 1 + 11 + 2 + 6 = 20 bytes. It still
    // counts as length 0, so the length is taken only up to the first zero byte.
    WriteFileBytes(zeroFirst, std::string("\0SourceURL:x\r\n<html>", 20));
    const Case cases[] = {
        {"missing file", false, folders.input().Join("none.input"), "in p da faild"},
        {"empty path", false, "", "in p da faild"},
        {"null path", true, "", "in p da faild"},
        {"empty file", false, emptyInput, "input len 0"},
        {"zero byte first", false, zeroFirst, "input len 0"},
    };
    // One browser serves all cases, while each case gets its own manager and Init.
    Browser browser("list1.html");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNavManager mgr;
        ASSERT_EQ(mgr.Init(), 1);
        ClearLog();
        char result[MAX_PATH] = "untouched";
        EXPECT_EQ(mgr.Nv2NxtPg(c.nullPath ? nullptr : c.path.c_str(), browser.frame(), result), 0);
        EXPECT_STREQ(result, "untouched");
        std::string log = Log();
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        // Even when the input file cannot be read, the log shows the watchdog stop completing.
        EXPECT_NE(log.find(" --Succ StopLarkcoreThrd-- "), std::string::npos);
        EXPECT_FALSE(mgr.IsWatchdogRunning());
        EXPECT_EQ(mgr.GetPageCount(), 0);
    }
}

TEST_F(NavManagerTest, StartSelectionTurnsUtf8IntoCharacterReferences) {
    struct Case {
        const char* name;
        std::string header;
        bool converted;
    };
    // The marker matches in any letter case, but only within the first 500 characters. In "marker
    // too late" it begins at offset 13 + 6 + 520 + 2 = 541.
    const Case cases[] = {
        {"selection line", "StartSelection:0000000200\r\n", true},
        {"other case", "startSELECTION:0000000200\r\n", true},
        {"no selection line", "", false},
        // Beyond the first 500 characters the marker does not count.
        {"marker too late", "X-Pad:" + std::string(520, 'p') + "\r\nStartSelection:1\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folders folders;
        // The limit of 1 makes the step return 0 right after the first page is read, so only that
        // read's result is checked.
        folders.WriteNavigateIni("1");  // no navigation: only the first-page read
        Browser browser("list1.html");
        const std::string input = folders.input().Join("utf8.input");
        const std::string page = "Version:0.9\r\n" + c.header +
                                 "SourceURL:" + ListUrl("list1.html") +
                                 "\r\n<html><body>Caf\xC3\xA9 list</body></html>";
        WriteFileBytes(input, page);
        CNavManager mgr;
        ASSERT_EQ(mgr.Init(), 1);
        char result[MAX_PATH];
        EXPECT_EQ(mgr.Nv2NxtPg(input.c_str(), browser.frame(), result), 0);
        const std::string markup = std::string(mgr.GetPageMarkup());
        if (c.converted) {
            // The UTF-8 pair C3 A9 is U+00E9, so it becomes the reference &#233;.
            EXPECT_NE(markup.find("Caf&#233; list"), std::string::npos) << markup;
        } else {
            // Without a marker in reach, the kept markup is the file byte for byte.
            EXPECT_EQ(markup, page);
        }
    }
}

// The [Current Navigator] section of Pl.ini is removed unless the input file lies in PLNAVFILES.
// Other sections are never touched.
TEST_F(NavManagerTest, PlIniSectionIsRemovedUnlessTheInputLiesInTheOutputFolder) {
    struct Case {
        const char* name;
        bool inOutputFolder;
        bool kept;
    };
    const Case cases[] = {{"input elsewhere", false, false}, {"input in PLNAVFILES", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folders folders;
        folders.WriteNavigateIni("1");
        const std::string plIni = folders.ProgramFile("Pl.ini");
        WriteFileBytes(plIni, "[Other]\r\nA=1\r\n[Current Navigator]\r\nSite=x\r\n");
        Browser browser("list1.html");
        CNavManager mgr;
        ASSERT_EQ(mgr.Init(), 1);
        std::string input = folders.WriteInput("list1.html");
        if (c.inOutputFolder) {
            // A copy named like an earlier step's output puts the input in the output folder.
            const std::string moved = folders.Output("Tempfile3.html");
            WriteFileBytes(moved, ReadFileBytes(input));
            input = moved;
        }
        char result[MAX_PATH];
        // The return value is not checked. With MAXPAGES=1 only the Pl.ini handling of the
        // first-page read matters.
        mgr.Nv2NxtPg(input.c_str(), browser.frame(), result);
        char value[32] = "";
        // With the default "", a removed key reads back as an empty string.
        GetPrivateProfileStringA("Current Navigator", "Site", "", value, sizeof value,
                                 plIni.c_str());
        EXPECT_EQ(std::string(value), c.kept ? "x" : "");
        GetPrivateProfileStringA("Other", "A", "", value, sizeof value, plIni.c_str());
        EXPECT_EQ(std::string(value), "1") << "other sections stay";
    }
}

TEST_F(NavManagerTest, TestNavigationNeedsFivePagesInARowAndWritesNothing) {
    struct Case {
        const char* start;
        int result;
        int pages;
        const char* log;
    };
    // A test run passes only with five steps in a row. list1 reaches list6, and list2 reaches
    // list7. list3 has only four next pages (list4 to list7) and list6 only one, so both fail
    // after that many.
    const Case cases[] = {
        {"list1.html", 1, 5, "Nav test suc"},
        {"list2.html", 1, 5, "Nav test suc"},
        {"list3.html", 0, 4, "Nav faild"},
        {"list6.html", 0, 1, "Nav faild"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Folders folders;
        // MAXPAGES=2 would stop a normal run after one step. Here five pages are counted, because
        // the test run does not apply it.
        folders.WriteNavigateIni("2");  // no limit applies to a test run
        const std::string qvd = folders.ProgramFile("QVDPagelark.ini");
        // Its exact bytes are compared after the run, so the test run must leave QVDPagelark.ini
        // unchanged.
        WriteFileBytes(qvd, "[QVDCLICK]\r\nXTRAKEY=more\r\nSLEEP=4\r\n");
        Browser browser(c.start);
        const std::string input = folders.WriteInput(c.start);
        CNavManager mgr;
        ASSERT_EQ(mgr.Init(), 1);
        // Visible mode is set to 0 before the test run. The run leaves it at 1.
        CBrowserNavigator::SetVisibleMode(0);
        ClearLog();
        EXPECT_EQ(mgr.TestNavigation(input.c_str(), browser.frame(), nullptr), c.result);
        EXPECT_EQ(mgr.GetPageCount(), c.pages);
        EXPECT_EQ(CBrowserNavigator::m_bVisibleMode, 1) << "a test run uses the browser";
        EXPECT_EQ(GetNavigationContext()->GetReattach(), 0);
        std::string log = Log();
        EXPECT_NE(log.find("TESTING\r\n*********"), std::string::npos);
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        EXPECT_EQ(Count(log, "StLarkcoreThrd"), 0) << "no watchdog";
        EXPECT_FALSE(folders.OutputExists("Tempfile1.html"));
        EXPECT_EQ(ReadFileBytes(qvd), "[QVDCLICK]\r\nXTRAKEY=more\r\nSLEEP=4\r\n");
    }
}

// The ByCookie entries take the browser out of the global interface table by cookie instead of by
// window. They are checked here to step the same way, without a watchdog.
TEST_F(NavManagerTest, EntriesByCookieUseTheBrowserOfTheGlobalInterfaceTable) {
    Folders folders;
    folders.WriteNavigateIni("");
    Browser browser("list1.html");
    GitCookie cookie(browser.tab());
    ASSERT_NE(cookie.cookie(), 0u);
    const std::string input = folders.WriteInput("list1.html");
    CNavManager mgr;
    ASSERT_EQ(mgr.Init(), 1);
    ClearLog();
    char result[MAX_PATH];
    ASSERT_EQ(mgr.Nv2NxtPgByCookie(input.c_str(), cookie.cookie(), result), 1);
    EXPECT_EQ(std::string(result), folders.Output("Tempfile1.html"));
    EXPECT_EQ(SourceUrlLine(ReadFileBytes(result)), "SourceURL:" + ListUrl("list2.html"));
    // The registered tab itself navigated, not a copy of the page.
    EXPECT_EQ(browser.Url(), ListUrl("list2.html"));
    ASSERT_EQ(mgr.Nv2NxtPgByCookie(input.c_str(), cookie.cookie(), result), 1);
    EXPECT_EQ(std::string(result), folders.Output("Tempfile2.html"));
    std::string log = Log();
    EXPECT_EQ(Count(log, "StLarkcoreThrd"), 0) << "the entry by cookie runs no watchdog";
    // "In Nv2NxtPg" is logged once for each entry by cookie.
    EXPECT_EQ(Count(log, "In Nv2NxtPg"), 2);

    // The test entry by cookie, from the page the browser shows now.
    const std::string again = folders.WriteInput("list2.html");
    // The first window is closed, so the second browser's cookie is the only live one. From list2
    // the test run steps five times, to list7.
    ASSERT_EQ(pagelark::ie::CloseBrowserWindow(browser.frame()), TRUE);
    Browser second("list2.html");
    GitCookie secondCookie(second.tab());
    EXPECT_EQ(mgr.TestNavigationByCookie(again.c_str(), secondCookie.cookie(), nullptr), 1);
    EXPECT_EQ(second.Url(), ListUrl("list7.html"));
}

TEST_F(NavManagerTest, AnUnknownCookieFindsNoBrowser) {
    Folders folders;
    folders.WriteNavigateIni("");
    const std::string input = folders.WriteInput("list1.html");
    CNavManager mgr;
    ASSERT_EQ(mgr.Init(), 1);
    char result[MAX_PATH] = "untouched";
    // No cookie was registered in this test and no browser is open, so the lookup cannot find a
    // tab. The call returns 0 without touching the buffer.
    EXPECT_EQ(mgr.Nv2NxtPgByCookie(input.c_str(), 0x7777, result), 0);
    EXPECT_STREQ(result, "untouched");
    EXPECT_EQ(mgr.GetPageCount(), 0);
}

// GetEngineApp returns the application object only while one exists. The same process check fails
// before and after its scope.
TEST_F(NavManagerTest, EngineAppIsNullWithoutAnApplicationObject) {
    EXPECT_EQ(GetEngineApp(), nullptr);
    {
        CNavEngineApp app;
        EXPECT_EQ(GetEngineApp(), &app);
        EXPECT_TRUE(app.m_recordRangeText.IsEmpty());
    }
    EXPECT_EQ(GetEngineApp(), nullptr);
}

TEST_F(NavManagerTest, ASecondRunInTheSameLoadStartsClean) {
    Folders folders;
    folders.WriteNavigateIni("");
    CNavEngineApp app;
    CNavManager& mgr = app.GetNavManager();
    Browser browser("list1.html");
    const std::string input = folders.WriteInput("list1.html");
    ASSERT_EQ(mgr.Init(), 1);
    // Two steps leave the first browser on list3, with Tempfile1 and Tempfile2 in the output
    // folder.
    ASSERT_EQ(StepUntilFailure(mgr, input, browser.frame(), 2), 2);

    // What a run leaves behind that belongs to it alone.
    app.m_recordRangeText = "1 - 10 of 93";
    GetNavigationContext()->SetSeqElementText("3");
    CSeqIdentifierFactory* factory = GetIdentifierFactory();
    factory->ClassifyItemText("4");
    ASSERT_NE(factory->GetSequence(), nullptr);
    // After item text "4" is classified and the sequence succeeds, the live type is numbers. Init
    // must clear that.
    factory->OnSequenceSuccess();
    ASSERT_EQ(factory->GetLiveType(), kSeqNumbers);
    mgr.GetNextNavigator().GetBrowserNavigator().m_bRangeSeen = 1;

    // The second run, on another browser.
    ASSERT_EQ(mgr.Init(), 1);
    EXPECT_EQ(mgr.GetPageCount(), 0);
    EXPECT_TRUE(app.m_recordRangeText.IsEmpty());
    EXPECT_TRUE(GetNavigationContext()->GetSeqElementText().IsEmpty());
    // After Init the live type is -1, and the chosen type and number-seen flag are 0.
    EXPECT_EQ(factory->GetLiveType(), -1);
    EXPECT_EQ(factory->GetChosenType(), 0);
    EXPECT_EQ(factory->IsNumberSeen(), 0);
    EXPECT_EQ(mgr.GetNextNavigator().GetBrowserNavigator().m_bRangeSeen, 0);
    EXPECT_FALSE(folders.OutputExists("Tempfile1.html")) << "the output folder is emptied";

    Browser other("list4.html");
    const std::string input2 = folders.WriteInput("list4.html");
    char result[MAX_PATH];
    // Numbering restarts at Tempfile1 for the new run: list4 leads to list5.
    ASSERT_EQ(mgr.Nv2NxtPg(input2.c_str(), other.frame(), result), 1);
    EXPECT_EQ(std::string(result), folders.Output("Tempfile1.html"));
    EXPECT_EQ(SourceUrlLine(ReadFileBytes(result)), "SourceURL:" + ListUrl("list5.html"));
    EXPECT_EQ(other.Url(), ListUrl("list5.html"));
    EXPECT_EQ(browser.Url(), ListUrl("list3.html")) << "the first run's browser is left alone";
}

TEST_F(NavManagerTest, RecordRangeSiteReadsTheRangeFromTheLiveFirstPage) {
    Folders folders;
    folders.WriteNavigateIni("1");
    CNavEngineApp app;
    CNavManager& mgr = app.GetNavManager();
    // A query string carried by both the live page's address and the input's SourceURL line.
    const std::string site = "?pagelark-rule05.invalid";
    IWebBrowser2* tab = nullptr;
    HWND frame = pagelark::ie::OpenBrowserWindow(ListUrl("range.html") + site, &tab);
    ASSERT_NE(frame, nullptr);
    // With false the pointer takes over the reference OpenBrowserWindow returned, without AddRef,
    // and releases it at scope end.
    IWebBrowser2Ptr spTab(tab, false);
    const std::string input = folders.input().Join("range.input");
    WriteFileBytes(input, "Version:0.9\r\nSourceURL:" + ListUrl("range.html") + site +
                              "\r\n<html><body>saved copy</body></html>");
    ASSERT_EQ(mgr.Init(), 1);
    char result[MAX_PATH];
    // The limit of 1 makes the step return 0, but the first-page read still fetched the live page.
    EXPECT_EQ(mgr.Nv2NxtPg(input.c_str(), frame, result), 0);  // the limit of 1
    // The range text is kept exactly as the page shows it, spaces at both ends included.
    EXPECT_EQ(std::string(app.m_recordRangeText), " 11 - 20 of 57 ");
    // The live page replaced the saved copy.
    EXPECT_NE(std::string(mgr.GetPageMarkup()).find("records selected"), std::string::npos);

    // Without a browser window the site's first step fails.
    ASSERT_EQ(mgr.Init(), 1);
    ClearLog();
    // With no window the browser set-up fails, and the first-page read then logs "in p da faild".
    EXPECT_EQ(mgr.Nv2NxtPg(input.c_str(), nullptr, result), 0);
    std::string log = Log();
    EXPECT_NE(log.find("IEInit Fld ret false"), std::string::npos) << log;
    EXPECT_NE(log.find("in p da faild"), std::string::npos);
}

// --- The watchdog ---------------------------------------------------------

// Windows of a message loop on a thread of their own, as the browser's
// dialogs are; each counts what it was sent.
struct WatchedWindows {
    // Counters written by the window thread and read by the test thread, hence atomic. Reset
    // between tests and cases.
    static inline std::atomic<int> busyCommands{0};
    static inline std::atomic<int> closes{0};
    static inline std::atomic<int> foreignMessages{0};
    static inline std::atomic<WPARAM> lastWParam{0};
    static inline std::atomic<LPARAM> lastLParam{0};
    static inline std::atomic<HWND> foreign{nullptr};

    // WM_COMMAND is counted and swallowed, so an answered busy dialog stays open. WM_CLOSE is
    // counted and passed to DefWindowProcA, which destroys the window. That is why closed windows
    // fail IsWindow. Messages to the window posing as foreign are also counted in foreignMessages.
    static LRESULT Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
        if (h == foreign.load() && (m == WM_COMMAND || m == WM_CLOSE)) ++foreignMessages;
        if (m == WM_COMMAND) {
            ++busyCommands;
            lastWParam = wp;
            lastLParam = lp;
            return 0;
        }
        if (m == WM_CLOSE) ++closes;
        return DefWindowProcA(h, m, wp, lp);
    }
    static void Reset() {
        busyCommands = 0;
        closes = 0;
        foreignMessages = 0;
        lastWParam = 0;
        lastLParam = 0;
        foreign = nullptr;
    }
};

// Another program's process, as the watchdog is told it for one window.
constexpr DWORD kForeignProcess = 0x5eed;
// A browser window of that process, when a test names one.
std::atomic<HWND> g_foreignBrowser{nullptr};
// Installed as the watchdog's process lookup. It reports the posing window and any named foreign
// browser as kForeignProcess, and every other window's real owning process.
DWORD FakeProcessOf(HWND hWnd) {
    if (hWnd == WatchedWindows::foreign.load() || hWnd == g_foreignBrowser.load())
        return kForeignProcess;
    DWORD process = 0;
    GetWindowThreadProcessId(hWnd, &process);
    return process;
}

// Creates the windows on its own thread and pumps their messages until destroyed. The constructor
// waits up to 10000 clock milliseconds for the windows to exist.
class WindowThread {
  public:
    // Titles of the windows to make; the first one named in foreignTitle
    // poses as another program's.
    WindowThread(std::vector<std::string> titles, const std::string& foreignTitle)
        : thread_([this, titles, foreignTitle] {
              WNDCLASSA wc{};
              wc.lpfnWndProc = &WatchedWindows::Proc;
              wc.lpszClassName = "PlWatchdogTest";
              RegisterClassA(&wc);
              for (const std::string& t : titles) {
                  HWND h = CreateWindowExA(0, "PlWatchdogTest", t.c_str(), 0, 0, 0, 10, 10, nullptr,
                                           nullptr, nullptr, nullptr);
                  // Only the first window with the foreign title poses as another program's. A
                  // second one of the same title counts as this process's own.
                  if (t == foreignTitle && !WatchedWindows::foreign.load())
                      WatchedWindows::foreign = h;
                  windows_.push_back(h);
              }
              // The thread id is stored before ready_ is set, so the destructor can always post
              // WM_QUIT to it. Notify wakes the constructor's wait.
              threadId_ = GetCurrentThreadId();
              ready_ = true;
              pagelark::clock::Notify();
              MSG m;
              while (GetMessageA(&m, nullptr, 0, 0)) DispatchMessageA(&m);
              // Windows can only be destroyed by the thread that made them, so any not yet closed
              // are destroyed here after the loop ends.
              for (HWND h : windows_)
                  if (IsWindow(h)) DestroyWindow(h);
          }) {
        pagelark::clock::WaitUntil([this] { return ready_.load(); }, 10000);
    }
    ~WindowThread() {
        // WM_QUIT makes GetMessageA return 0 and ends the loop. Join then waits for the cleanup.
        PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
        thread_.Join();
    }
    const std::vector<HWND>& windows() const { return windows_; }

  private:
    std::atomic<bool> ready_{false};
    std::atomic<DWORD> threadId_{0};
    std::vector<HWND> windows_;
    // Declared last, because members are constructed in order. ready_, threadId_ and windows_ must
    // exist before the thread body uses them.
    pagelark::clock::ParticipantThread thread_;
};

class WatchdogTest : public NavManagerTest {
  protected:
    void SetUp() override {
        NavManagerTest::SetUp();
        WatchedWindows::Reset();
        // Each watchdog test sees windows through FakeProcessOf. TearDown puts back the default
        // lookup and clears the foreign browser.
        SetWatchdogProcessLookup(&FakeProcessOf);
    }
    void TearDown() override {
        SetWatchdogProcessLookup(nullptr);
        g_foreignBrowser = nullptr;
        NavManagerTest::TearDown();
    }
};

TEST_F(WatchdogTest, AnswersServerBusyAndClosesMessageWindowsOfItsOwnProcess) {
    WindowThread windows({"Server Busy", "Windows Internet Explorer", "Windows Internet Explorer"},
                         "");
    CNavManager mgr;
    // StopWatchdog returns -1 when no watchdog is running, both before the start and after a stop.
    EXPECT_EQ(mgr.StopWatchdog(), -1) << "none running";
    ASSERT_EQ(mgr.StartWatchdog(), 1);
    EXPECT_TRUE(mgr.IsWatchdogRunning());
    // Two passes: each answers the busy dialog and closes one message window.
    Sleep(250);
    EXPECT_EQ(WatchedWindows::busyCommands.load(), 2);
    // Both message parameters carry the same value.
    EXPECT_EQ(WatchedWindows::lastWParam.load(), 604u);
    EXPECT_EQ(WatchedWindows::lastLParam.load(), 604);
    EXPECT_EQ(WatchedWindows::closes.load(), 2);
    EXPECT_FALSE(IsWindow(windows.windows()[1]));
    EXPECT_FALSE(IsWindow(windows.windows()[2]));
    EXPECT_TRUE(IsWindow(windows.windows()[0])) << "the busy dialog is answered, not closed";

    const ULONGLONG before = pagelark::clock::NowMs();
    EXPECT_EQ(mgr.StopWatchdog(), 1);
    // Stopping costs between 1000 and 2100 milliseconds of the clock.
    const ULONGLONG cost = pagelark::clock::NowMs() - before;
    EXPECT_GE(cost, 1000u);
    EXPECT_LE(cost, 2100u);
    EXPECT_FALSE(mgr.IsWatchdogRunning());
    EXPECT_EQ(mgr.StopWatchdog(), -1);
    std::string log = Log();
    // A start and a stop each log an "In" line and a "Succ" line.
    for (const char* text : {" --In StLarkcoreThrd-- ", " --Succ StLarkcoreThrd-- ",
                             " --In StopLarkcoreThrd-- ", " --Succ StopLarkcoreThrd-- "})
        EXPECT_NE(log.find(text), std::string::npos) << text;
}

TEST_F(WatchdogTest, LeavesAnotherProgramsWindowOfTheSameTitleAlone) {
    struct Case {
        const char* title;
        bool ownToo;  // a window of this process with the same title after it
    };
    const Case cases[] = {
        {"Server Busy", false},
        {"Server Busy", true},
        {"Windows Internet Explorer", false},
        {"Windows Internet Explorer", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.ownToo ? " and an own one" : " alone"));
        WatchedWindows::Reset();
        std::vector<std::string> titles{c.title};
        if (c.ownToo) titles.push_back(c.title);
        // The first window always poses as another program's. In the ownToo cases a second, own
        // window of the same title follows it.
        WindowThread windows(titles, c.title);
        CNavManager mgr;
        ASSERT_EQ(mgr.StartWatchdog(), 1);
        Sleep(350);
        EXPECT_EQ(mgr.StopWatchdog(), 1);
        EXPECT_EQ(WatchedWindows::foreignMessages.load(), 0);
        EXPECT_TRUE(IsWindow(windows.windows()[0]));
        if (c.ownToo) {
            // The foreign window does not hide the own one behind it: at least one command or
            // close reaches it.
            const int handled = WatchedWindows::busyCommands.load() + WatchedWindows::closes.load();
            EXPECT_GE(handled, 1) << "the own window behind it is handled";
        } else {
            EXPECT_EQ(WatchedWindows::busyCommands.load(), 0);
            EXPECT_EQ(WatchedWindows::closes.load(), 0);
        }
    }
}

TEST_F(WatchdogTest, AWindowWhoseThreadDoesNotAnswerNeverHoldsTheStop) {
    // The window belongs to this thread, which does not pump messages while
    // it stops the watchdog: each send gives up after its time-out and the
    // watchdog still ends by itself.
    WNDCLASSA wc{};
    wc.lpfnWndProc = &WatchedWindows::Proc;
    wc.lpszClassName = "PlWatchdogTest";
    RegisterClassA(&wc);
    HWND busy = CreateWindowExA(0, "PlWatchdogTest", "Server Busy", 0, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(busy, nullptr);
    CNavManager mgr;
    ASSERT_EQ(mgr.StartWatchdog(), 1);
    Sleep(500);
    const ULONGLONG before = pagelark::clock::NowMs();
    EXPECT_EQ(mgr.StopWatchdog(), 1);
    // Each send gives up after its time-out, so the stop completes within 4200 ms.
    EXPECT_LE(pagelark::clock::NowMs() - before, 4200u);
    EXPECT_FALSE(mgr.IsWatchdogRunning());
    EXPECT_NE(Log().find(" --Succ StopLarkcoreThrd-- "), std::string::npos);
    DestroyWindow(busy);
}

TEST_F(WatchdogTest, RunsForThePageStepByWindowOnly) {
    Folders folders;
    folders.WriteNavigateIni("");
    Browser browser("list1.html");
    const std::string input = folders.WriteInput("list1.html");
    CNavManager mgr;
    ASSERT_EQ(mgr.Init(), 1);
    ClearLog();
    // The message window appears while the step runs and is closed by it.
    WindowThread windows({"Windows Internet Explorer"}, "");
    char result[MAX_PATH];
    ASSERT_EQ(mgr.Nv2NxtPg(input.c_str(), browser.frame(), result), 1);
    EXPECT_FALSE(mgr.IsWatchdogRunning());
    std::string log = Log();
    EXPECT_EQ(Count(log, " --Succ StLarkcoreThrd-- "), 1);
    EXPECT_EQ(Count(log, " --Succ StopLarkcoreThrd-- "), 1);
    // The watchdog starts before the step's "nav t n pg begin" line and stops after it, once each.
    EXPECT_LT(log.find(" --Succ StLarkcoreThrd-- "), log.find("nav t n pg begin"));
    EXPECT_GT(log.find(" --Succ StopLarkcoreThrd-- "), log.find("nav t n pg begin"));
    EXPECT_EQ(WatchedWindows::closes.load(), 1);
    EXPECT_FALSE(IsWindow(windows.windows()[0]));
}

TEST_F(WatchdogTest, AnswersWindowsOfTheAttachedBrowsersProcessToo) {
    Folders folders;
    folders.WriteNavigateIni("");
    Browser browser("list1.html");
    const std::string input = folders.WriteInput("list1.html");
    // The browser and its busy dialog belong to a process of their own.
    g_foreignBrowser = browser.frame();
    WindowThread windows({"Server Busy"}, "Server Busy");
    CNavManager mgr;
    ASSERT_EQ(mgr.Init(), 1);
    char result[MAX_PATH];
    ASSERT_EQ(mgr.Nv2NxtPg(input.c_str(), browser.frame(), result), 1);
    EXPECT_GE(WatchedWindows::foreignMessages.load(), 1);
    EXPECT_EQ(WatchedWindows::lastWParam.load(), 604u);
}

// A desktop of the test's own, shared with the programs it starts.
class DesktopScope {
  public:
    // Points PAGELARK_DESKTOP at a temporary folder and reopens the desktop, so spawned programs
    // share it. The destructor restores the earlier value, or unsets the variable if it was empty,
    // and reopens again.
    DesktopScope() {
        if (const char* old = std::getenv("PAGELARK_DESKTOP")) old_ = old;
        setenv("PAGELARK_DESKTOP", dir_.path().c_str(), 1);
        pagelark::desktop::Reopen();
    }
    ~DesktopScope() {
        if (old_.empty())
            unsetenv("PAGELARK_DESKTOP");
        else
            setenv("PAGELARK_DESKTOP", old_.c_str(), 1);
        pagelark::desktop::Reopen();
    }
    DesktopScope(const DesktopScope&) = delete;
    DesktopScope& operator=(const DesktopScope&) = delete;

  private:
    pagelark::testkit::TempDir dir_;
    std::string old_;
};

// Another program that shows a window of the given title on the desktop
// and reports every command and close message the window gets.
class OtherProgramWindow {
  public:
    // Starts the program with its stdout on a pipe. Then it polls in 50 ms slices, up to 20000 ms
    // of real time, until "ready\n" arrives. If the pipe or spawn fails, pid_ stays -1, the wait
    // is skipped and ready() is false.
    explicit OtherProgramWindow(const std::string& title) {
        int out[2];
        if (pipe(out) != 0) return;
        const std::string program = std::string(PAGELARK_BIN) + "/engine_titled_window_owner";
        std::string titleArg = title;
        std::string seconds = "60";
        char* argv[] = {const_cast<char*>(program.c_str()), titleArg.data(), seconds.data(),
                        nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0) pid_ = pid;
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops its write end, so only the child writes into the pipe.
        close(out[1]);
        fd_ = out[0];
        fcntl(fd_, F_SETFL, O_NONBLOCK);
        // Real time: the program runs outside the test's clock.
        for (int waited = 0;
             pid_ > 0 && waited < 20000 && output_.find("ready\n") == std::string::npos;
             waited += 50) {
            pollfd p{fd_, POLLIN, 0};
            poll(&p, 1, 50);
            Drain();
        }
    }
    // SIGTERM ends the program and waitpid reaps it before the pipe is closed.
    ~OtherProgramWindow() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    OtherProgramWindow(const OtherProgramWindow&) = delete;
    OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;

    bool ready() const { return output_.find("ready\n") != std::string::npos; }
    DWORD pid() const { return static_cast<DWORD>(pid_); }
    // What the program reported after "ready".
    std::string Messages() {
        Drain();
        size_t at = output_.find("ready\n");
        // The 6 skipped characters are "ready\n".
        return at == std::string::npos ? output_ : output_.substr(at + 6);
    }

  private:
    // Reads until read returns 0 at end of file or -1 when the non-blocking pipe is empty.
    void Drain() {
        char buffer[256];
        ssize_t n;
        while ((n = read(fd_, buffer, sizeof buffer)) > 0)
            output_.append(buffer, static_cast<size_t>(n));
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    std::string output_;
};

TEST_F(NavManagerTest, WatchdogLeavesARealOtherProgramsWindowAlone) {
    DesktopScope desktop;
    for (const char* title : {"Server Busy", "Windows Internet Explorer"}) {
        SCOPED_TRACE(title);
        WatchedWindows::Reset();
        OtherProgramWindow other(title);
        ASSERT_TRUE(other.ready()) << other.Messages();
        // The window is found by title and checked to belong to the spawned program's process, so
        // the test really has another program's window.
        HWND found = FindWindowA(nullptr, title);
        ASSERT_NE(found, nullptr) << "the other program's window is on the desktop";
        DWORD process = 0;
        GetWindowThreadProcessId(found, &process);
        ASSERT_EQ(process, other.pid());

        // An own window of the same title after it is still handled.
        WindowThread own({title}, "");
        CNavManager mgr;
        ASSERT_EQ(mgr.StartWatchdog(), 1);
        Sleep(350);
        EXPECT_EQ(mgr.StopWatchdog(), 1);
        // The other program reports no command or close message, and its window survives.
        EXPECT_EQ(other.Messages(), "");
        EXPECT_TRUE(IsWindow(found));
        EXPECT_GE(WatchedWindows::busyCommands.load() + WatchedWindows::closes.load(), 1);
    }
}

}  // namespace
