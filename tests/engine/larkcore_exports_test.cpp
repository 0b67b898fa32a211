// The engine library as its hosts see it: Larkcore.dll loaded by full path,
// its six exports bound by ordinal, the log opened at load and closed at
// unload, QVDPagelark.ini after the page steps; and the application
// object's start (working folder, log path) and AppendBounded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "logging.h"
#include "nav_engine_app.h"
#include "nav_manager.h"
#include "nav_manager_support.h"

namespace {

using pagelark::mgrtest::Browser;
using pagelark::mgrtest::Folders;
using pagelark::mgrtest::GitCookie;
using pagelark::mgrtest::ListUrl;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::WriteFileBytes;

// Loads Larkcore.dll by full path, binds its six entry points by ordinal, and drives them as a
// host would. A run starts with init; page steps then take an input file and a browser frame or
// cookie and write a numbered Tempfile, while test runs write nothing. Folders sets up the
// program, working and input folders, and Browser opens a page in the test browser. The library
// takes its working folder from PAGELARK_WORKDIR, falls back to the program folder, and opens
// Larkcore.log there at load. Page steps reset XTRAKEY and SLEEP in QVDPagelark.ini, while test
// runs leave that file as written; the last three tests use CNavEngineApp and AppendBounded
// directly, without the library.
typedef int (*InitFn)();
typedef int (*StepFn)(const char*, HWND, char*);
typedef int (*NoOpFn)(const char*);
typedef int (*CookieStepFn)(const char*, DWORD, char*);

// PAGELARK_BIN is the build's output folder, so the library is loaded from one known path.
const std::string kLibrary = std::string(PAGELARK_BIN) + "/Larkcore.dll";

// The library loaded for the scope, its ordinals bound.
class Larkcore {
  public:
    // If the load fails, every entry point stays null; the tests check module() before calling any
    // of them.
    Larkcore() {
        module_ = LoadLibraryA(kLibrary.c_str());
        if (!module_) return;
        init = Bind<InitFn>(1);
        nextPage = Bind<StepFn>(2);
        testRun = Bind<StepFn>(3);
        noOp = Bind<NoOpFn>(4);
        // Ordinal 5 is skipped; ExportsByOrdinalOnly expects nothing to be exported there.
        nextPageByCookie = Bind<CookieStepFn>(6);
        testRunByCookie = Bind<CookieStepFn>(7);
    }
    ~Larkcore() { Unload(); }
    Larkcore(const Larkcore&) = delete;
    Larkcore& operator=(const Larkcore&) = delete;

    // Can be called before the destructor runs; clearing module_ keeps the destructor from freeing
    // the module a second time.
    void Unload() {
        if (module_) FreeLibrary(module_);
        module_ = nullptr;
    }
    HMODULE module() const { return module_; }
    template <typename Fn>
    Fn Bind(int ordinal) const {
        // MAKEINTRESOURCE turns the number into the pointer form that GetProcAddress treats as an
        // ordinal rather than a name.
        return reinterpret_cast<Fn>(GetProcAddress(module_, MAKEINTRESOURCE(ordinal)));
    }

    InitFn init = nullptr;
    StepFn nextPage = nullptr;
    StepFn testRun = nullptr;
    NoOpFn noOp = nullptr;
    CookieStepFn nextPageByCookie = nullptr;
    CookieStepFn testRunByCookie = nullptr;

  private:
    HMODULE module_ = nullptr;
};

class LarkcoreTest : public ::testing::Test {
  protected:
    // Each test starts with the log closed, and with OLE set up for the test browser.
    void SetUp() override {
        pagelark::logging::ResetForTests();
        OleInitialize(nullptr);
    }
    void TearDown() override {
        // Closes any browser windows a test left open, so the next test starts without them.
        for (HWND frame : pagelark::ie::BrowserWindows()) pagelark::ie::CloseBrowserWindow(frame);
        pagelark::ie::ResetKnobs();
        pagelark::logging::ResetForTests();
        OleUninitialize();
    }
    pagelark::testkit::VirtualClock clock_;
};

// "<missing>" is the default, so a missing key can be told apart from a key with an empty value.
std::string Profile(const std::string& path, const char* key) {
    char value[64] = "";
    GetPrivateProfileStringA("QVDCLICK", key, "<missing>", value, sizeof value, path.c_str());
    return value;
}

// Loading writes the init line, and unloading writes "In ext ins" after it. A second load appends
// to the same log, so the init line appears twice.
TEST_F(LarkcoreTest, LoadOpensTheLogInTheWorkingFolderAndUnloadClosesIt) {
    Folders folders;
    const std::string log = folders.work().Join("Larkcore.log");
    {
        Larkcore lib;
        ASSERT_NE(lib.module(), nullptr) << pagelark::module::LastLoadError();
        EXPECT_NE(ReadFileBytes(log).find("--- Init Instance ---"), std::string::npos);
        lib.Unload();
        const std::string text = ReadFileBytes(log);
        EXPECT_NE(text.find("In ext ins"), std::string::npos) << text;
        EXPECT_LT(text.find("--- Init Instance ---"), text.find("In ext ins"));
    }
    // Loaded again: appended to.
    {
        Larkcore lib;
        ASSERT_NE(lib.module(), nullptr);
    }
    EXPECT_EQ(pagelark::mgrtest::Count(ReadFileBytes(log), "--- Init Instance ---"), 2);
}

// With no working folder, both the log and the PLNAVFILES output folder go to the program folder,
// and the working folder gets no log.
TEST_F(LarkcoreTest, WithoutAWorkingFolderTheLogGoesToTheProgramFolder) {
    Folders folders(false);
    {
        Larkcore lib;
        ASSERT_NE(lib.module(), nullptr);
        EXPECT_NE(ReadFileBytes(folders.ProgramFile("Larkcore.log")).find("--- Init Instance ---"),
                  std::string::npos);
        // The output folder goes there too.
        ASSERT_EQ(lib.init(), 1);
        struct stat st {};
        EXPECT_EQ(stat(folders.ProgramFile("PLNAVFILES").c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
    }
    EXPECT_NE(::access(folders.work().Join("Larkcore.log").c_str(), F_OK), 0);
}

// Only the six ordinals resolve. Neighbouring and far ordinals resolve to nothing, and none of the
// names is exported.
TEST_F(LarkcoreTest, ExportsByOrdinalOnly) {
    Folders folders;
    Larkcore lib;
    ASSERT_NE(lib.module(), nullptr);
    for (int ordinal : {1, 2, 3, 4, 6, 7})
        EXPECT_NE(lib.Bind<FARPROC>(ordinal), nullptr) << ordinal;
    for (int ordinal : {5, 8, 100}) EXPECT_EQ(lib.Bind<FARPROC>(ordinal), nullptr) << ordinal;
    for (const char* name :
         {"NavEngineInit", "NavEngineNextPage", "NavEngineTestRun", "NavEngineNoOp",
          "NavEngineNextPageByCookie", "NavEngineTestRunByCookie"})
        EXPECT_EQ(GetProcAddress(lib.module(), name), nullptr) << name;
}

TEST_F(LarkcoreTest, NoOpReturnsOneForAnyText) {
    Folders folders;
    Larkcore lib;
    ASSERT_NE(lib.noOp, nullptr);
    EXPECT_EQ(lib.noOp("some text"), 1);
    EXPECT_EQ(lib.noOp(""), 1);
    // Even a null pointer gives 1.
    EXPECT_EQ(lib.noOp(nullptr), 1);
}

// The input file is missing, so every kind of step returns 0. Page steps still reset the two keys,
// while test runs leave the file byte for byte as written.
TEST_F(LarkcoreTest, PageStepsPutTheClickSettingsBackTestRunsLeaveThem) {
    struct Case {
        const char* name;
        int ordinal;
        bool reset;
    };
    const Case cases[] = {
        {"page step", 2, true},
        {"page step by cookie", 6, true},
        {"test run", 3, false},
        {"test run by cookie", 7, false},
    };
    const std::string written = "[QVDCLICK]\r\nXTRAKEY=Weiter\r\nSLEEP=5\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folders folders;
        const std::string qvd = folders.ProgramFile("QVDPagelark.ini");
        Larkcore lib;
        ASSERT_NE(lib.module(), nullptr);
        ASSERT_EQ(lib.init(), 1);
        // The host names a keyword for this step; the page cannot be read.
        WriteFileBytes(qvd, written);
        const std::string missing = folders.input().Join("missing.input");
        char result[MAX_PATH] = "";
        // -9 is never a real result, so a case the switch did not handle would show up in the
        // check below.
        int r = -9;
        switch (c.ordinal) {
            case 2:
                r = lib.nextPage(missing.c_str(), nullptr, result);
                break;
            case 3:
                r = lib.testRun(missing.c_str(), nullptr, result);
                break;
            case 6:
                r = lib.nextPageByCookie(missing.c_str(), 0, result);
                break;
            case 7:
                r = lib.testRunByCookie(missing.c_str(), 0, result);
                break;
        }
        EXPECT_EQ(r, 0);
        if (c.reset) {
            EXPECT_EQ(Profile(qvd, "XTRAKEY"), "");
            EXPECT_EQ(Profile(qvd, "SLEEP"), "0");
        } else {
            EXPECT_EQ(ReadFileBytes(qvd), written);
        }
    }
}

TEST_F(LarkcoreTest, AFullRunThroughTheOrdinals) {
    Folders folders;
    // "3" sets MAXPAGES, which counts the host's page as well.
    folders.WriteNavigateIni("3");
    const std::string qvd = folders.ProgramFile("QVDPagelark.ini");
    Browser browser("list1.html");
    const std::string input = folders.WriteInput("list1.html");
    Larkcore lib;
    ASSERT_NE(lib.module(), nullptr);
    ASSERT_EQ(lib.init(), 1);
    char result[MAX_PATH];
    // Each step clicks on to the next list page: step n writes Tempfile<n>.html beginning with the
    // SourceURL line of list<n+1>, plus a .txt beside it.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        // Written again before each step, because each page step resets the two keys.
        WriteFileBytes(qvd, "[QVDCLICK]\r\nXTRAKEY=Next\r\nSLEEP=2\r\n");
        ASSERT_EQ(lib.nextPage(input.c_str(), browser.frame(), result), 1);
        const std::string html = folders.Output("Tempfile" + std::to_string(n) + ".html");
        EXPECT_EQ(std::string(result), html);
        // rfind at position 0 tests whether the file starts with that line.
        EXPECT_EQ(ReadFileBytes(html).rfind(
                      "SourceURL:" + ListUrl("list" + std::to_string(n + 1) + ".html") + "\r\n", 0),
                  0u);
        EXPECT_TRUE(folders.OutputExists("Tempfile" + std::to_string(n) + ".txt"));
        EXPECT_EQ(Profile(qvd, "XTRAKEY"), "");
        EXPECT_EQ(Profile(qvd, "SLEEP"), "0");
    }
    // MAXPAGES 3: the host's page and two new ones.
    EXPECT_EQ(lib.nextPage(input.c_str(), browser.frame(), result), 0);
    const std::string log = ReadFileBytes(folders.work().Join("Larkcore.log"));
    EXPECT_NE(log.find("max pgs exed"), std::string::npos);

    // A second run in the same load starts from a new page with file 1.
    Browser other("list5.html");
    const std::string input2 = folders.WriteInput("list5.html");
    // Init starts the numbering over and removes the earlier run's files, so Tempfile2.html from
    // the first run is gone.
    ASSERT_EQ(lib.init(), 1);
    EXPECT_FALSE(folders.OutputExists("Tempfile2.html"));
    ASSERT_EQ(lib.nextPage(input2.c_str(), other.frame(), result), 1);
    EXPECT_EQ(std::string(result), folders.Output("Tempfile1.html"));
    EXPECT_EQ(ReadFileBytes(result).rfind("SourceURL:" + ListUrl("list6.html"), 0), 0u);
}

TEST_F(LarkcoreTest, RunByCookieAndTestRuns) {
    Folders folders;
    folders.WriteNavigateIni("");
    Browser browser("list1.html");
    GitCookie cookie(browser.tab());
    const std::string input = folders.WriteInput("list1.html");
    Larkcore lib;
    ASSERT_NE(lib.module(), nullptr);
    ASSERT_EQ(lib.init(), 1);
    char result[MAX_PATH];
    ASSERT_EQ(lib.nextPageByCookie(input.c_str(), cookie.cookie(), result), 1);
    EXPECT_EQ(std::string(result), folders.Output("Tempfile1.html"));
    // The step by cookie moved the browser tab itself on to list2.
    EXPECT_EQ(browser.Url(), ListUrl("list2.html"));

    // Test runs: five pages in a row from list2 (to list7); from list3
    // the chain ends after four.
    for (const auto& [start, expected] : {std::pair<const char*, int>{"list2.html", 1},
                                          std::pair<const char*, int>{"list3.html", 0}}) {
        // Test runs accept a null result buffer. The run from list2 reaches its five pages and
        // returns 1; the run from list3 ends after four and returns 0.
        SCOPED_TRACE(start);
        Browser tester(start);
        const std::string testInput = folders.WriteInput(start);
        EXPECT_EQ(lib.testRun(testInput.c_str(), tester.frame(), nullptr), expected);
        Browser byCookie(start);
        GitCookie testCookie(byCookie.tab());
        EXPECT_EQ(lib.testRunByCookie(testInput.c_str(), testCookie.cookie(), nullptr), expected);
    }
    EXPECT_FALSE(folders.OutputExists("Tempfile2.html")) << "test runs write no files";
}

// The working folder is 240 bytes long, and 240 plus "/PLNAVFILES/Tempfile1.html" is 266 bytes.
// The result keeps the first 259 bytes and a NUL, and writes nothing beyond the 260 bytes.
TEST_F(LarkcoreTest, AnOutputPathTooLongForTheBufferIsCutAt259Bytes) {
    Folders folders;
    // A working folder of 240 bytes: the log path fits, the output path not.
    std::string deep = folders.work().path();
    // The path grows by a separator and up to 60 more bytes per level, stopping at exactly 240
    // bytes.
    while (deep.size() < 240) {
        deep += '/';
        deep.append(std::min<size_t>(60, 240 - deep.size()), 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    ASSERT_EQ(deep.size(), 240u);
    setenv("PAGELARK_WORKDIR", deep.c_str(), 1);
    folders.WriteNavigateIni("");
    Browser browser("list1.html");
    const std::string input = folders.WriteInput("list1.html");
    Larkcore lib;
    ASSERT_NE(lib.module(), nullptr);
    ASSERT_EQ(lib.init(), 1);
    char result[MAX_PATH + 8];
    // Filling the buffer with 'x' shows any byte written past the first 260.
    std::memset(result, 'x', sizeof result);
    ASSERT_EQ(lib.nextPage(input.c_str(), browser.frame(), result), 1);
    const std::string full = deep + "/PLNAVFILES/Tempfile1.html";
    EXPECT_EQ(std::strlen(result), 259u);
    EXPECT_EQ(std::string(result), full.substr(0, 259));
    EXPECT_EQ(result[259], '\0');
    EXPECT_EQ(result[260], 'x') << "nothing past the 260 bytes";
    EXPECT_TRUE(::access(full.c_str(), F_OK) == 0) << "the file itself has its whole name";
}

// Without init there is no output folder, so the step writes Tempfile1 under a bare file name into
// the process's current folder.
TEST_F(LarkcoreTest, APageStepBeforeAnyInitWritesIntoTheCurrentFolder) {
    Folders folders;
    Browser browser("list1.html");
    const std::string input = folders.WriteInput("list1.html");
    pagelark::testkit::TempDir current;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(current.path().c_str()), 0);
    {
        Larkcore lib;
        ASSERT_NE(lib.module(), nullptr);
        char result[MAX_PATH];
        EXPECT_EQ(lib.nextPage(input.c_str(), browser.frame(), result), 1);
        EXPECT_STREQ(result, "Tempfile1.html");
    }
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(ReadFileBytes(current.Join("Tempfile1.html"))
                  .rfind("SourceURL:" + ListUrl("list2.html"), 0),
              0u);
    EXPECT_EQ(::access(current.Join("Tempfile1.txt").c_str(), F_OK), 0);
    EXPECT_NE(::access(folders.work().Join("PLNAVFILES").c_str(), F_OK), 0)
        << "no output folder yet";
}

// --- The application object without the library ----------------------------

TEST(NavEngineAppStart, WorkingFolderAndLogPath) {
    // The working folder always comes back with one trailing separator, whether or not the
    // environment value ended in one.
    struct Case {
        const char* name;
        std::string workDir;  // "" takes the program folder
        std::string suffix;   // appended to the temporary folder
    };
    const Case cases[] = {
        {"program folder", "", ""},
        {"folder without separator", "w", ""},
        {"folder with separator", "w", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pagelark::logging::ResetForTests();
        Folders folders(!c.workDir.empty());
        std::string expected = folders.ProgramFolder();
        if (!c.workDir.empty()) {
            setenv("PAGELARK_WORKDIR", (folders.work().path() + c.suffix).c_str(), 1);
            expected = folders.work().path() + "/";
        }
        {
            CNavEngineApp app;
            EXPECT_EQ(app.InitInstance(), TRUE);
            EXPECT_EQ(std::string(app.m_workingFolder), expected);
            EXPECT_EQ(LogIsOpen(), 1);
            EXPECT_EQ(app.ExitInstance(), 0);
        }
        // The log sits in the working folder under a fixed name, holding both the start and the
        // end line.
        const std::string text = ReadFileBytes(expected + "Larkcore.log");
        EXPECT_NE(text.find("--- Init Instance ---"), std::string::npos);
        EXPECT_NE(text.find("In ext ins"), std::string::npos);
    }
    pagelark::logging::ResetForTests();
}

// 250 bytes of folder, plus a separator and "Larkcore.log", do not fit in MAX_PATH. The
// application still starts, but neither the full log name nor a shortened one is created.
TEST(NavEngineAppStart, AFolderTooLongForTheLogPathGivesNoLog) {
    pagelark::logging::ResetForTests();
    Folders folders;
    std::string deep = folders.work().path();
    while (deep.size() < 250) {
        deep += '/';
        deep.append(std::min<size_t>(60, 250 - deep.size()), 'e');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    setenv("PAGELARK_WORKDIR", deep.c_str(), 1);
    {
        CNavEngineApp app;
        EXPECT_EQ(app.InitInstance(), TRUE) << "the library loads without a log";
        EXPECT_EQ(std::string(app.m_workingFolder), deep + "/");
        EXPECT_EQ(LogIsOpen(), 0);
        app.ExitInstance();
    }
    EXPECT_NE(::access((deep + "/Larkcore.log").c_str(), F_OK), 0);
    EXPECT_NE(::access((deep + "/Larkcore.l").c_str(), F_OK), 0);
    pagelark::logging::ResetForTests();
}

// The limit caps how many bytes of the name are appended, and the room left in a MAX_PATH buffer
// caps it further. For example, 250 bytes plus "Larkcore." make 259, the most that fits before the
// NUL, and a full 259-byte buffer stays unchanged. A null name or a limit of zero or below appends
// nothing.
TEST(AppendBounded, Table) {
    struct Case {
        const char* name;
        std::string start;
        const char* append;
        int limit;
        std::string expected;
    };
    const std::string long250(250, 'a');
    const std::string full259(259, 'b');
    const Case cases[] = {
        {"whole name", "/w/", "Larkcore.log", 12, "/w/Larkcore.log"},
        {"limit cuts", "/w/", "Larkcore.log", 4, "/w/Lark"},
        {"limit above name", "x", "ab", 10, "xab"},
        {"zero limit", "x", "ab", 0, "x"},
        {"negative limit", "x", "ab", -5, "x"},
        {"empty start", "", "ab", 2, "ab"},
        {"null name", "x", nullptr, 3, "x"},
        {"room left bounds the limit", long250, "Larkcore.log", 12, long250 + "Larkcore."},
        {"full buffer", full259, "z", 1, full259},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Four spare bytes filled with '#' show whether anything was written past MAX_PATH.
        char buffer[MAX_PATH + 4];
        std::memset(buffer, '#', sizeof buffer);
        // The start text is copied with its NUL, so the append begins right after it.
        std::memcpy(buffer, c.start.c_str(), c.start.size() + 1);
        EXPECT_EQ(AppendBounded(buffer, c.append, c.limit), buffer);
        EXPECT_EQ(std::string(buffer), c.expected);
        for (int i = MAX_PATH; i < MAX_PATH + 4; ++i) EXPECT_EQ(buffer[i], '#') << i;
    }
}

}  // namespace
