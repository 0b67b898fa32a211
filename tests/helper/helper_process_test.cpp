// PagelarkHelper as a process, each case with a desktop, a registry store
// and a program folder of its own: the on/off modes change appdat.ini and
// nothing else, a capture request reaches a running host window and ends
// cleanly without one, a command line that is none of the modes runs the
// test mode (which ends at once without a browser in front), and the test
// mode copies the page of the browser in front into TestNext.html and runs
// the engine's test on it, or refuses when nothing could be copied.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "afx/cstring.h"
#include "helper_test_support.h"
#include "platform/kept_settings_file.h"
#include "process_support.h"
#include "win32/profile.h"

namespace {

namespace fs = std::filesystem;
using helper_test::BinFolder;
using helper_test::ChildClock;
using helper_test::ChildEnvironment;
using helper_test::ChildProcess;
using helper_test::EngineTrace;
using helper_test::FakeEngineFolder;
using helper_test::ProgramFolderCopy;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::WriteFileBytes;

constexpr int kQuickMs = 20000;  // a mode that returns at once, on a loaded machine

// On real time by default: a copy from a browser in another process ends
// the helper's clipboard waits, so they must take the time they take.
int RunHelper(const ProgramFolderCopy& folder, ChildEnvironment& env,
              const std::vector<std::string>& args, std::string* errors = nullptr,
              ChildClock clock = ChildClock::kReal) {
    std::vector<std::string> argv{folder.Path("PagelarkHelper")};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess helper(argv, env, clock);
    EXPECT_TRUE(helper.started());
    const int code = helper.Wait(kQuickMs + 40000);
    EXPECT_FALSE(helper.timedOut()) << "PagelarkHelper did not end";
    if (errors) *errors = helper.Errors();
    return code;
}

std::string AutoNavigate(const ProgramFolderCopy& folder) {
    char value[16];
    GetPrivateProfileStringA("SETTINGS", "AutoNavigate", "(missing)", value, sizeof value,
                             folder.Path("appdat.ini").c_str());
    return value;
}

TEST(HelperProcess, EnableDisableTogglesAppDatAndNothingElse) {
    ProgramFolderCopy folder(FakeEngineFolder("full"));
    ChildEnvironment env;
    EngineTrace trace;
    env.vars()["PAGELARK_FAKE_ENGINE_TRACE"] = trace.path();
    const auto before = folder.Files();
    // No appdat.ini: the default counts as on, so the first run switches off.
    EXPECT_EQ(RunHelper(folder, env, {"PagelarkEnableDisable"}), 0);
    EXPECT_EQ(AutoNavigate(folder), "0");
    EXPECT_EQ(RunHelper(folder, env, {"PagelarkEnableDisable"}), 0);
    EXPECT_EQ(AutoNavigate(folder), "1");
    auto after = folder.Files();
    after.erase(std::remove(after.begin(), after.end(), "appdat.ini"), after.end());
    EXPECT_EQ(after, before) << "only appdat.ini is new";
    // The rest of the file stays as it was.
    const std::string text =
        "[PAGELARK]\r\nActualInfo=SOFTWARE\\Host\r\n[SETTINGS]\r\nAutoNavigate=1\r\nKeep=me\r\n";
    WriteFileBytes(folder.Path("appdat.ini"), text);
    EXPECT_EQ(RunHelper(folder, env, {"PagelarkEnableDisable"}), 0);
    EXPECT_EQ(
        ReadFileBytes(folder.Path("appdat.ini")),
        "[PAGELARK]\r\nActualInfo=SOFTWARE\\Host\r\n[SETTINGS]\r\nAutoNavigate=0\r\nKeep=me\r\n");
    EXPECT_FALSE(fs::exists(env.registry())) << "the registry is not touched";
    EXPECT_TRUE(trace.Lines().empty()) << "the engine is not loaded";
}

TEST(HelperProcess, EnableDisableKeepsAPrivateAppDatAndItsLink) {
    for (const auto kind : pagelark::kept_settings::kEveryKind) {
        SCOPED_TRACE(pagelark::kept_settings::Describe(kind));
        ProgramFolderCopy folder(FakeEngineFolder("full"));
        ChildEnvironment env;
        pagelark::kept_settings::KeptSettingsFile appdat(
            folder.Path("appdat.ini"), kind,
            "[PAGELARK]\r\nActualInfo=SOFTWARE\\Host\r\n[SETTINGS]\r\nAutoNavigate=1\r\n");
        const auto before = folder.Files();
        EXPECT_EQ(RunHelper(folder, env, {"PagelarkEnableDisable"}), 0);
        EXPECT_EQ(appdat.Text(),
                  "[PAGELARK]\r\nActualInfo=SOFTWARE\\Host\r\n[SETTINGS]\r\nAutoNavigate=0\r\n");
        appdat.ExpectKept();
        EXPECT_EQ(folder.Files(), before) << "nothing left beside it";
    }
}

// appdat.ini whose text begins as a byte order mark does (after a UTF-8
// mark, or in UTF-16): each switch is saved so that the next run reads it,
// and a file once saved is saved again as it was but for the value.
TEST(HelperProcess, EnableDisableSwitchesInAFileWhoseTextBeginsAsAMark) {
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("\xFF\xFE\r\n[SETTINGS]\r\nAutoNavigate=1\r\n")) utf16 += {c, '\0'};
    struct Case {
        const char* name;
        std::string bytes;
        std::string saved;  // after one switch
    };
    const Case cases[] = {
        {"utf-8 mark, then ff fe", "\xEF\xBB\xBF\xFF\xFE\r\n[SETTINGS]\r\nAutoNavigate=1\r\n",
         "\xEF\xBB\xBF\xFF\xFE\r\n[SETTINGS]\r\nAutoNavigate=0\r\n"},
        {"utf-16 that begins with ff fe", utf16,
         "\xEF\xBB\xBF\xFF\xFE\r\n[SETTINGS]\r\nAutoNavigate=0\r\n"},
        // The second mark is text: no section is read before the new one.
        {"two utf-8 marks", "\xEF\xBB\xBF\xEF\xBB\xBF[SETTINGS]\r\nAutoNavigate=1\r\n",
         "\xEF\xBB\xBF\xEF\xBB\xBF[SETTINGS]\r\nAutoNavigate=1\r\n"
         "[SETTINGS]\r\nAutoNavigate=0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolderCopy folder(FakeEngineFolder("full"));
        ChildEnvironment env;
        WriteFileBytes(folder.Path("appdat.ini"), c.bytes);
        const auto before = folder.Files();
        std::string errors;
        EXPECT_EQ(RunHelper(folder, env, {"PagelarkEnableDisable"}, &errors), 0);
        EXPECT_EQ(errors, "");
        EXPECT_EQ(ReadFileBytes(folder.Path("appdat.ini")), c.saved);
        EXPECT_EQ(AutoNavigate(folder), "0");
        EXPECT_EQ(RunHelper(folder, env, {"PagelarkEnableDisable"}, &errors), 0);
        EXPECT_EQ(errors, "");
        EXPECT_EQ(AutoNavigate(folder), "1");
        std::string again = c.saved;
        again[again.rfind("=0") + 1] = '1';
        EXPECT_EQ(ReadFileBytes(folder.Path("appdat.ini")), again);
        EXPECT_EQ(folder.Files(), before) << "nothing left beside it";
    }
}

TEST(HelperProcess, OtherCommandLinesRunTheTestModeWhichNeedsABrowserInFront) {
    ProgramFolderCopy folder(FakeEngineFolder("full"));
    ChildEnvironment env;
    EngineTrace trace;
    env.vars()["PAGELARK_FAKE_ENGINE_TRACE"] = trace.path();
    const std::string text = "[SETTINGS]\r\nAutoNavigate=1\r\n";
    WriteFileBytes(folder.Path("appdat.ini"), text);
    WriteFileBytes(folder.Path("TestNext.html"), "<html>older page</html>");
    const std::vector<std::vector<std::string>> lines = {
        {"PagelarkEnableDisable "},
        {"pagelarkenabledisable"},
        {"PagelarkEnableDisable", "x"},
        {"CaptureBtnClickRequest2"},
        {"--help"},
        {},
    };
    for (const auto& args : lines) {
        const std::string shown = args.empty() ? "(empty)" : args[0];
        // Nothing in front on this desktop: the test mode ends at once with 0.
        // A command line that is no command is named first.
        std::string errors;
        EXPECT_EQ(RunHelper(folder, env, args, &errors), 0) << shown;
        std::string given;
        for (const std::string& arg : args) given += (given.empty() ? "" : " ") + arg;
        const std::string named =
            args.empty() ? ""
                         : "PagelarkHelper: \"" + given +
                               "\" is not PagelarkEnableDisable or CaptureBtnClickRequest; the "
                               "test navigation runs\n";
        EXPECT_EQ(errors,
                  named +
                      "PagelarkHelper: no browser window is in front; the test navigation did "
                      "not run\n")
            << shown;
        EXPECT_EQ(ReadFileBytes(folder.Path("appdat.ini")), text) << shown;
        EXPECT_EQ(ReadFileBytes(folder.Path("TestNext.html")), "<html>older page</html>") << shown;
        EXPECT_TRUE(trace.Lines().empty()) << shown;
    }
}

// A command line is outside text: its control characters are shown as
// escapes, never sent to the terminal.
TEST(HelperProcess, ACommandLineIsNamedWithItsControlsEscaped) {
    ProgramFolderCopy folder(FakeEngineFolder("full"));
    ChildEnvironment env;
    std::string errors;
    EXPECT_EQ(RunHelper(folder, env, {"\x1b]0;TITLE\x07\x1b[31mRED\nline"}, &errors), 0);
    EXPECT_EQ(errors,
              "PagelarkHelper: \"\\x1B]0;TITLE\\x07\\x1B[31mRED\\nline\" is not "
              "PagelarkEnableDisable or CaptureBtnClickRequest; the test navigation runs\n"
              "PagelarkHelper: no browser window is in front; the test navigation did not run\n");
}

// A request that goes nowhere still ends with 0, and says on standard error
// what it did not find and what the user does about it.
TEST(HelperProcess, CaptureRequestWithoutHostEndsCleanly) {
    ProgramFolderCopy folder(FakeEngineFolder("full"));
    ChildEnvironment env;
    const std::string appdatPath = folder.Path("appdat.ini");
    const std::string nowhere = "; the capture request went nowhere; ";
    const std::string startHost = nowhere + "start pagelark-host from " + folder.Folder() +
                                  " as this user, with this registry store, then ask again\n";
    std::string errors;
    // Nothing set up at all.
    EXPECT_EQ(RunHelper(folder, env, {"CaptureBtnClickRequest"}, &errors), 0);
    EXPECT_EQ(errors, "PagelarkHelper: " + appdatPath +
                          " names no registry key of a host (no ActualInfo)" + nowhere +
                          "let a user who may write in " + folder.Folder() +
                          " start pagelark-host from there once, then ask again\n");
    // appdat.ini names a key that this user's store lacks, or one without
    // the window's class.
    WriteFileBytes(appdatPath, "[PAGELARK]\r\nActualInfo=SOFTWARE\\Host\r\n");
    EXPECT_EQ(RunHelper(folder, env, {"CaptureBtnClickRequest"}, &errors), 0);
    EXPECT_EQ(errors, "PagelarkHelper: the registry store " + env.registry() +
                          " holds no key SOFTWARE\\Host (the ActualInfo of " + appdatPath +
                          "): no host has published its window there" + startHost);
    WriteFileBytes(env.registry(),
                   "; Pagelark registry store\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Host]\n"
                   "\"ProductName\"=sz:\"\"\n");
    EXPECT_EQ(RunHelper(folder, env, {"CaptureBtnClickRequest"}, &errors), 0);
    EXPECT_EQ(errors, "PagelarkHelper: the key SOFTWARE\\Host in the registry store " +
                          env.registry() + " holds no WindowClass" + startHost);
    // Everything set up by a host that has gone again.
    ChildProcess owner({BinFolder() + "/helper_host_window_owner", folder.Folder(), "0", "0"}, env);
    EXPECT_EQ(owner.Wait(kQuickMs), 0) << owner.Errors();
    const std::string appdat = ReadFileBytes(appdatPath);
    ASSERT_NE(appdat.find("ActualInfo="), std::string::npos);
    EXPECT_EQ(RunHelper(folder, env, {"CaptureBtnClickRequest"}, &errors), 0);
    EXPECT_EQ(errors,
              "PagelarkHelper: no window of class PellucorCaptureFrame is open on the "
              "desktop " +
                  env.desktop() + nowhere + "start pagelark-host from " + folder.Folder() +
                  " as this user, on this desktop, then ask again\n");
    // Without a desktop no other program's window is seen.
    env.vars()["PAGELARK_DESKTOP"] = "off";
    EXPECT_EQ(RunHelper(folder, env, {"CaptureBtnClickRequest"}, &errors), 0);
    EXPECT_EQ(errors,
              "PagelarkHelper: no window of class PellucorCaptureFrame is open, and no "
              "window of another program is seen without a desktop" +
                  nowhere + "ask on the desktop of the running pagelark-host (PAGELARK_DESKTOP)\n");
    EXPECT_EQ(ReadFileBytes(appdatPath), appdat);
}

TEST(HelperProcess, CaptureRequestReachesARunningHostWindow) {
    ProgramFolderCopy folder(FakeEngineFolder("full"));
    ChildEnvironment env;
    ChildProcess owner({BinFolder() + "/helper_host_window_owner", folder.Folder(), "2", "60"},
                       env);
    ASSERT_TRUE(owner.WaitForOutput("ready\n", kQuickMs)) << owner.Errors();
    std::string errors;
    EXPECT_EQ(RunHelper(folder, env, {"CaptureBtnClickRequest"}, &errors), 0);
    EXPECT_EQ(errors, "") << "a request that arrives says nothing";
    EXPECT_TRUE(owner.WaitForOutput("capture request 1\n", kQuickMs));
    EXPECT_EQ(RunHelper(folder, env, {"CaptureBtnClickRequest"}), 0);
    EXPECT_EQ(owner.Wait(kQuickMs), 0) << "two requests seen: " << owner.Output();
    EXPECT_NE(owner.Output().find("capture request 2\n"), std::string::npos);
}

TEST(HelperProcess, CaptureRequestReachesPagelarkHost) {
    if (!fs::exists(BinFolder() + "/pagelark-host")) GTEST_SKIP() << "pagelark-host is not built";
    ProgramFolderCopy folder(FakeEngineFolder("all"));
    fs::copy_file(BinFolder() + "/pagelark-host", folder.Path("pagelark-host"));
    ChildEnvironment env;
    EngineTrace trace;
    env.vars()["PAGELARK_FAKE_ENGINE_TRACE"] = trace.path();
    // The host stays in its test navigation for a while.
    env.vars()["PAGELARK_FAKE_ENGINE_DELAY_MS"] = "3000";
    const std::string page = "file://" + pagelark::testkit::FixturePath("helper/listing.html");
    ChildProcess host(
        {folder.Path("pagelark-host"), "--url", page, "--test", "--out", env.Join("work")}, env);
    ASSERT_TRUE(host.WaitForErrors("test navigation from", 60000)) << host.Errors();
    EXPECT_EQ(RunHelper(folder, env, {"CaptureBtnClickRequest"}), 0);
    host.Wait(60000);
    EXPECT_FALSE(host.timedOut());
    EXPECT_NE(host.Errors().find("capture request (message 2055) 1\n"), std::string::npos)
        << host.Errors();
}

// A request that arrives while the host is in the middle of a run is told
// when it arrives, with the program's name; the run's last two lines stay
// why it stopped and how many pages it captured.
TEST(HelperProcess, CaptureRequestDuringARunIsToldWhenItArrives) {
    if (!fs::exists(BinFolder() + "/pagelark-host")) GTEST_SKIP() << "pagelark-host is not built";
    ProgramFolderCopy folder(FakeEngineFolder("all"));
    fs::copy_file(BinFolder() + "/pagelark-host", folder.Path("pagelark-host"));
    ChildEnvironment env;
    EngineTrace trace;
    env.vars()["PAGELARK_FAKE_ENGINE_TRACE"] = trace.path();
    // The host stays in its step for a while.
    env.vars()["PAGELARK_FAKE_ENGINE_DELAY_MS"] = "3000";
    const std::string page = "file://" + pagelark::testkit::FixturePath("helper/listing.html");
    ChildProcess host(
        {folder.Path("pagelark-host"), "--url", page, "--pages", "1", "--out", env.Join("work")},
        env);
    ASSERT_TRUE(host.WaitForErrors("pagelark-host: opening", 60000)) << host.Errors();
    EXPECT_EQ(RunHelper(folder, env, {"CaptureBtnClickRequest"}), 0);
    EXPECT_TRUE(host.WaitForErrors("pagelark-host: capture request (message 2055) 1\n", 60000))
        << host.Errors();
    host.Wait(60000);
    EXPECT_FALSE(host.timedOut());
    const std::string errors = host.Errors();
    const size_t request = errors.find("pagelark-host: capture request (message 2055) 1\n");
    const size_t summary =
        errors.find("pagelark-host: stopped at the count asked for: --pages 1\n");
    ASSERT_NE(request, std::string::npos) << errors;
    ASSERT_NE(summary, std::string::npos) << errors;
    EXPECT_LT(request, summary) << errors;
    EXPECT_EQ(errors.find("pagelark-host: 1 page captured in "), errors.find('\n', summary) + 1)
        << errors;
    EXPECT_EQ(errors.back(), '\n');
    EXPECT_EQ(errors.find('\n', errors.find("pagelark-host: 1 page captured in ")),
              errors.size() - 1)
        << errors;
}

TEST(HelperProcess, CaptureRequestNotFromTheHostsInstallation) {
    ProgramFolderCopy folder(FakeEngineFolder("full"));
    ProgramFolderCopy elsewhere(FakeEngineFolder("full"));
    ChildEnvironment env;
    // The host is installed in `folder`; a helper in another folder asks.
    ChildProcess owner({BinFolder() + "/helper_host_window_owner", folder.Folder(), "1", "4"}, env);
    ASSERT_TRUE(owner.WaitForOutput("ready\n", kQuickMs)) << owner.Errors();
    fs::copy_file(folder.Path("appdat.ini"), elsewhere.Path("appdat.ini"));
    std::string errors;
    EXPECT_EQ(RunHelper(elsewhere, env, {"CaptureBtnClickRequest"}, &errors), 0);
    EXPECT_NE(errors.find(" is not installed in " + elsewhere.Folder() +
                          "; the capture request went nowhere; start pagelark-host from " +
                          elsewhere.Folder() +
                          ", or ask with the PagelarkHelper of the host's own folder\n"),
              std::string::npos)
        << errors;
    EXPECT_EQ(owner.Wait(kQuickMs), 3) << "no request reached the host: " << owner.Output();
}

TEST(HelperProcess, TestModeRefusesWhenNothingCouldBeCopied) {
    ProgramFolderCopy folder(FakeEngineFolder("full"));
    ChildEnvironment env;
    EngineTrace trace;
    env.vars()["PAGELARK_FAKE_ENGINE_TRACE"] = trace.path();
    WriteFileBytes(folder.Path("TestNext.html"), "<html>a page of an earlier start</html>");
    ChildProcess browser({BinFolder() + "/helper_host_window_owner", "--silent-browser", "60"},
                         env);
    ASSERT_TRUE(browser.WaitForOutput("ready", kQuickMs)) << browser.Errors();
    std::string errors;
    // The select-all copy waits 12 s for the clipboard, then gives up; with
    // a browser that never copies, on the virtual clock.
    EXPECT_EQ(RunHelper(folder, env, {}, &errors, ChildClock::kVirtual), 1);
    EXPECT_NE(errors.find("could not be copied"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(folder.Path("TestNext.html"))) << "the earlier page is never tested";
    EXPECT_TRUE(trace.Lines().empty()) << "the engine is not called";
}

// The handle a browser program printed after "ready ".
std::string HandleOf(ChildProcess& browser) {
    const std::string out = browser.Output();
    const size_t at = out.find("ready ");
    if (at == std::string::npos) return "";
    return out.substr(at + 6, out.find('\n', at) - at - 6);
}

TEST(HelperProcess, TestModeCopiesThePageAndRunsTheEngineOnIt) {
    const std::string page = ReadFileBytes(pagelark::testkit::FixturePath("helper/listing.html"));
    ASSERT_FALSE(page.empty());
    ProgramFolderCopy folder(FakeEngineFolder("full"));
    ChildEnvironment env;
    EngineTrace trace;
    env.vars()["PAGELARK_FAKE_ENGINE_TRACE"] = trace.path();
    WriteFileBytes(folder.Path("TestNext.html"), "<html>a page of an earlier start</html>");
    ChildProcess browser({BinFolder() + "/helper_host_window_owner", "--copying-browser",
                          pagelark::testkit::FixturePath("helper/listing.html"), "60"},
                         env);
    ASSERT_TRUE(browser.WaitForOutput("ready", kQuickMs)) << browser.Errors();
    std::string errors;
    EXPECT_EQ(RunHelper(folder, env, {}, &errors), 0) << errors;
    // The markup from its "<HTML" on, header and doctype dropped, 0xC2 blanked.
    std::string expected = page.substr(page.find("<HTML"));
    for (char& c : expected)
        if (static_cast<unsigned char>(c) == 0xC2) c = ' ';
    EXPECT_EQ(ReadFileBytes(folder.Path("TestNext.html")), expected);
    // Ordinal 3 ran once, on this start's file and the browser in front.
    const std::vector<std::string> calls = {
        "load", "3 " + folder.Path("TestNext.html") + " " + HandleOf(browser) + " buffer",
        "unload"};
    EXPECT_EQ(trace.Lines(), calls);
    EXPECT_EQ(trace.PageSeen(), expected);
}

TEST(HelperProcess, TestModeTakesOnlyABrowserFrameInFront) {
    struct Case {
        const char* cls;
        bool tested;
    };
    // The class is compared without regard to case.
    const Case cases[] = {
        {"ieframe", true}, {"IEFRAME", true}, {"Notepad", false}, {"IEFrame2", false}};
    for (const Case& c : cases) {
        ProgramFolderCopy folder(FakeEngineFolder("full"));
        ChildEnvironment env;
        EngineTrace trace;
        env.vars()["PAGELARK_FAKE_ENGINE_TRACE"] = trace.path();
        ChildProcess browser({BinFolder() + "/helper_host_window_owner", "--copying-browser",
                              pagelark::testkit::FixturePath("helper/listing.html"), "60", c.cls},
                             env);
        ASSERT_TRUE(browser.WaitForOutput("ready", kQuickMs)) << c.cls;
        std::string errors;
        EXPECT_EQ(RunHelper(folder, env, {}, &errors), 0) << c.cls;
        EXPECT_EQ(errors.find("PagelarkHelper: no browser window is in front (the window in "
                              "front is of class " +
                              std::string(c.cls) + "); the test navigation did not run\n") !=
                      std::string::npos,
                  !c.tested)
            << c.cls << ": " << errors;
        EXPECT_EQ(fs::exists(folder.Path("TestNext.html")), c.tested) << c.cls;
        EXPECT_EQ(trace.Lines().size(), c.tested ? 3u : 0u) << c.cls;
    }
}

TEST(HelperProcess, TestModeWithAnEmptyCopyOrWithoutEngine) {
    struct Case {
        const char* what;
        std::string page;
        std::string engine;
        int exitCode;
        bool called;
    };
    pagelark::testkit::TempDir empty;
    const Case cases[] = {
        {"the copy held no markup: the older file is not tested", "", FakeEngineFolder("full"), 1,
         false},
        {"no Larkcore.dll beside the helper: quietly 0", "<html>x</html>", "", 0, false},
        {"a Larkcore.dll without ordinal 2: quietly 0", "<html>x</html>",
         FakeEngineFolder("no-export-2"), 0, false},
    };
    for (const Case& c : cases) {
        ProgramFolderCopy folder(c.engine);
        ChildEnvironment env;
        EngineTrace trace;
        env.vars()["PAGELARK_FAKE_ENGINE_TRACE"] = trace.path();
        const std::string pageFile = empty.Join("page.html");
        WriteFileBytes(pageFile, c.page);
        ChildProcess browser(
            {BinFolder() + "/helper_host_window_owner", "--copying-browser", pageFile, "60"}, env);
        ASSERT_TRUE(browser.WaitForOutput("ready", kQuickMs)) << c.what;
        EXPECT_EQ(RunHelper(folder, env, {}), c.exitCode) << c.what;
        const auto lines = trace.Lines();
        EXPECT_EQ(std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l[0] == '3'; }) != lines.end(),
                  c.called)
            << c.what;
        if (!c.page.empty()) {
            EXPECT_EQ(ReadFileBytes(folder.Path("TestNext.html")), c.page) << c.what;
        }
    }
}

// A sample listing in a pagelark-browser window in front; the helper in a
// program folder with the given engine. The browser's handle in *handle.
struct BrowserScene {
    explicit BrowserScene(const std::string& engineFolder, const std::string& page = SamplePage())
        : folder(engineFolder) {
        trace = std::make_unique<EngineTrace>();
        env.vars()["PAGELARK_FAKE_ENGINE_TRACE"] = trace->path();
        env.vars()["PAGELARK_BROWSER_TRACE"] = env.Join("browser.trace");
        browser = std::make_unique<ChildProcess>(
            std::vector<std::string>{BinFolder() + "/pagelark-browser", "open", page}, env);
    }
    static std::string SamplePage() {
        return std::string(PAGELARK_SAMPLES) + "/numbered/page1.html";
    }
    std::string Handle() {
        const std::string out = browser->Output();
        return out.substr(0, out.find('\n'));
    }
    ProgramFolderCopy folder;
    ChildEnvironment env;
    std::unique_ptr<EngineTrace> trace;
    std::unique_ptr<ChildProcess> browser;
};

TEST(HelperProcess, TestModeOnASampleListingInTheBrowser) {
    if (!fs::exists(BinFolder() + "/pagelark-browser"))
        GTEST_SKIP() << "pagelark-browser is not built";
    BrowserScene scene(FakeEngineFolder("full"));
    ASSERT_TRUE(scene.browser->WaitForOutput("\n", kQuickMs)) << scene.browser->Errors();
    std::string errors;
    EXPECT_EQ(RunHelper(scene.folder, scene.env, {}, &errors), 0) << errors;
    const std::string page = ReadFileBytes(scene.folder.Path("TestNext.html"));
    ASSERT_FALSE(page.empty());
    // The copy from its html element on: no clipboard header, no SourceURL line.
    EXPECT_EQ(CString(page.substr(0, 5).c_str()).CompareNoCase("<html"), 0) << page.substr(0, 80);
    EXPECT_EQ(page.find("SourceURL:"), std::string::npos);
    const std::vector<std::string> calls = {
        "load", "3 " + scene.folder.Path("TestNext.html") + " " + scene.Handle() + " buffer",
        "unload"};
    EXPECT_EQ(scene.trace->Lines(), calls);
    EXPECT_EQ(scene.trace->PageSeen(), page);
}

TEST(HelperProcess, TestModeRunsTheEnginesTestNavigation) {
    if (!fs::exists(BinFolder() + "/pagelark-browser"))
        GTEST_SKIP() << "pagelark-browser is not built";
    if (!fs::exists(BinFolder() + "/Larkcore.dll")) GTEST_SKIP() << "Larkcore.dll is not built";
    // A member list of seven pages: the test navigation needs five steps in a row.
    BrowserScene scene(BinFolder(), std::string(PAGELARK_FIXTURES) + "/engine-mgr/list1.html");
    ASSERT_TRUE(scene.browser->WaitForOutput("\n", kQuickMs)) << scene.browser->Errors();
    std::vector<std::string> argv{scene.folder.Path("PagelarkHelper")};
    ChildProcess helper(argv, scene.env);
    EXPECT_EQ(helper.Wait(240000), 0) << helper.Errors();
    // The engine walked the listing from the copied page on in the browser.
    const std::string loads = ReadFileBytes(scene.env.Join("browser.trace"));
    for (const char* next : {"list2.html", "list3.html", "list4.html", "list5.html", "list6.html"})
        EXPECT_NE(loads.find(next), std::string::npos) << next << " not loaded:\n" << loads;
    // The engine's log in the work folder tells its start and the five steps' success.
    const std::string log = ReadFileBytes(scene.env.Join("work") + "/Larkcore.log");
    EXPECT_NE(log.find("--- Init Instance ---"), std::string::npos) << log;
    EXPECT_NE(log.find("Nav test suc"), std::string::npos) << log;
}

// qorvik.dll reports no working folder that a capture would refuse (here
// one inside a folder that everybody may write to): the engine keeps its
// log in the program folder, as without a working folder, and writes
// nothing in the refused one.
TEST(HelperProcess, TestModeWithARefusedWorkingFolderLogsInTheProgramFolder) {
    if (!fs::exists(BinFolder() + "/pagelark-browser"))
        GTEST_SKIP() << "pagelark-browser is not built";
    if (!fs::exists(BinFolder() + "/Larkcore.dll")) GTEST_SKIP() << "Larkcore.dll is not built";
    pagelark::testkit::TempDir pages;
    pages.Write("one.html", "<html><body><p>The only page, with no next one.</p></body></html>");
    BrowserScene scene(BinFolder(), pages.Join("one.html"));
    const std::string open = scene.env.Join("open"), work = open + "/work";
    ASSERT_TRUE(fs::create_directory(open));
    fs::permissions(open, fs::perms::all, fs::perm_options::replace);
    ASSERT_TRUE(fs::create_directory(work));
    fs::permissions(work, fs::perms::owner_all, fs::perm_options::replace);
    scene.env.vars()["PAGELARK_WORKDIR"] = work;
    ASSERT_TRUE(scene.browser->WaitForOutput("\n", kQuickMs)) << scene.browser->Errors();
    ChildProcess helper({scene.folder.Path("PagelarkHelper")}, scene.env);
    EXPECT_EQ(helper.Wait(kQuickMs + 40000), 0) << helper.Errors();
    EXPECT_NE(helper.Errors().find("qorvik.dll: the working folder " + work +
                                   " is refused: others may write to " + open +
                                   "; no working folder is reported\n"),
              std::string::npos)
        << helper.Errors();
    const std::string log = ReadFileBytes(scene.folder.Path("Larkcore.log"));
    EXPECT_NE(log.find("--- Init Instance ---"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_empty(work));
}

// A module the helper would run that another user could change is not run:
// the engine reached through a link into a folder everybody may write to.
// The test navigation fails with the refusal, exit 1, before the page is
// copied, and the engine kept no log anywhere.
TEST(HelperProcess, TestModeWithARefusedEngineFailsWithItsReason) {
    if (!fs::exists(BinFolder() + "/pagelark-browser"))
        GTEST_SKIP() << "pagelark-browser is not built";
    if (!fs::exists(BinFolder() + "/Larkcore.dll")) GTEST_SKIP() << "Larkcore.dll is not built";
    BrowserScene scene(BinFolder());
    const std::string open = fs::canonical(scene.env.Join(".")).string() + "/open";
    ASSERT_TRUE(fs::create_directory(open));
    fs::permissions(open, fs::perms::all, fs::perm_options::replace);
    const std::string engine = scene.folder.Path("Larkcore.dll");
    fs::copy_file(BinFolder() + "/Larkcore.dll", open + "/Larkcore.dll");
    ASSERT_TRUE(fs::remove(engine));  // a second name of the build's file
    fs::create_symlink(open + "/Larkcore.dll", engine);
    const std::string work = scene.env.Join("work");
    scene.env.vars()["PAGELARK_WORKDIR"] = work;
    WriteFileBytes(scene.folder.Path("TestNext.html"), "<html>older page</html>");
    ASSERT_TRUE(scene.browser->WaitForOutput("\n", kQuickMs)) << scene.browser->Errors();
    ChildProcess helper({scene.folder.Path("PagelarkHelper")}, scene.env);
    EXPECT_EQ(helper.Wait(kQuickMs + 40000), 1) << helper.Errors();
    const std::string folder = fs::canonical(scene.folder.Folder()).string();
    EXPECT_NE(helper.Errors().find("PagelarkHelper: " + folder +
                                   "/Larkcore.dll is refused: others may write to " + open + "\n"),
              std::string::npos)
        << helper.Errors();
    EXPECT_FALSE(fs::exists(work + "/Larkcore.log"));
    EXPECT_FALSE(fs::exists(scene.folder.Path("Larkcore.log")));
    // Nothing was copied or written: the page file of an earlier start is
    // still there as it was.
    EXPECT_EQ(ReadFileBytes(scene.folder.Path("TestNext.html")), "<html>older page</html>");
}

}  // namespace

namespace {

// An ordinary user's test mode in root's program folder, where the user may
// not make TestNext.html: the page was copied, and the line names the file
// that could not be saved and why; the engine is not called.
TEST(HelperProcess, TestModeNamesThePageFileItCouldNotSave) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the program folder to root alone";
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
    constexpr uid_t kOrdinaryUser = 65534;
    ProgramFolderCopy folder(FakeEngineFolder("full"));
    ChildEnvironment env;
    EngineTrace trace;
    env.vars()["PAGELARK_FAKE_ENGINE_TRACE"] = trace.path();
    // The user's own desktop, registry and work folder; root's program folder.
    const std::string base = env.Join("");
    ASSERT_EQ(chmod(base.c_str(), 0755), 0);
    ASSERT_EQ(chmod(folder.Folder().c_str(), 0755), 0);
    ASSERT_EQ(mkdir(env.Join("own").c_str(), 0700), 0);
    for (const std::string& theirs : {env.desktop(), env.Join("work"), env.Join("own")}) {
        ASSERT_EQ(chown(theirs.c_str(), kOrdinaryUser, kOrdinaryUser), 0) << theirs;
    }
    env.vars()["PAGELARK_REGISTRY"] = env.Join("own/registry");
    const std::vector<std::string> asUser = {
        "/usr/bin/setpriv", "--reuid=" + std::to_string(kOrdinaryUser),
        "--regid=" + std::to_string(kOrdinaryUser), "--clear-groups"};
    std::vector<std::string> owner = asUser;
    owner.insert(owner.end(), {BinFolder() + "/helper_host_window_owner", "--copying-browser",
                               pagelark::testkit::FixturePath("helper/listing.html"), "60"});
    ChildProcess browser(owner, env);
    ASSERT_TRUE(browser.WaitForOutput("ready", kQuickMs)) << browser.Errors();
    std::vector<std::string> helper = asUser;
    helper.push_back(folder.Path("PagelarkHelper"));
    ChildProcess run(helper, env);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.Wait(kQuickMs + 40000), 1);
    ASSERT_FALSE(run.timedOut());
    const std::string errors = run.Errors();
    EXPECT_NE(errors.find("PagelarkHelper: " + folder.Path("TestNext.html") +
                          " could not be saved: Permission denied\n"),
              std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("could not be copied"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(folder.Path("TestNext.html")));
    EXPECT_TRUE(trace.Lines().empty()) << "the engine is not called";
}

}  // namespace
