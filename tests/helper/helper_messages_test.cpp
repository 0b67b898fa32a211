// What PagelarkHelper as a process says on standard error when it cannot
// do what it was asked: a switch of AutoNavigate that cannot be saved (a
// folder or a loop of links at appdat.ini's name, a file size limit or a
// full file system, a program folder the user may not write to) names the
// file and the system's reason, and leaves appdat.ini and its folder as they
// were; a command line that is no command of the helper is named before the
// test navigation runs. The exit code stays 0 throughout.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "helper_test_support.h"
#include "process_support.h"

namespace {

namespace fs = std::filesystem;
using helper_test::BinFolder;
using helper_test::ChildEnvironment;
using helper_test::ChildProcess;
using helper_test::EngineTrace;
using helper_test::FakeEngineFolder;
using helper_test::ProgramFolderCopy;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::WriteFileBytes;

constexpr int kQuickMs = 60000;  // a mode that returns at once, on a loaded machine
constexpr uid_t kOtherUser = 65534;

struct HelperRun {
    int code = -1;
    std::string errors;
};

// The helper of the folder with args, started through the programs in
// `before` (setpriv, prlimit ...) when there are any.
HelperRun RunHelper(const ProgramFolderCopy& folder, ChildEnvironment& env,
                    const std::vector<std::string>& args,
                    const std::vector<std::string>& before = {}) {
    std::vector<std::string> argv = before;
    argv.push_back(folder.Path("PagelarkHelper"));
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess helper(argv, env);
    EXPECT_TRUE(helper.started());
    HelperRun run;
    run.code = helper.Wait(kQuickMs);
    EXPECT_FALSE(helper.timedOut()) << "PagelarkHelper did not end";
    run.errors = helper.Errors();
    return run;
}

std::string CouldNotBeSaved(const ProgramFolderCopy& folder, const std::string& reason) {
    return "PagelarkHelper: AutoNavigate could not be saved in " + folder.Path("appdat.ini") +
           ": " + reason + "\n";
}

const std::string kAppDat = "[SETTINGS]\r\nAutoNavigate=1\r\n";

TEST(HelperMessages, ASwitchThatIsSavedSaysNothing) {
    ProgramFolderCopy folder(FakeEngineFolder("full"));
    ChildEnvironment env;
    WriteFileBytes(folder.Path("appdat.ini"), kAppDat);
    const HelperRun run = RunHelper(folder, env, {"PagelarkEnableDisable"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(ReadFileBytes(folder.Path("appdat.ini")), "[SETTINGS]\r\nAutoNavigate=0\r\n");
}

TEST(HelperMessages, ASwitchThatCannotBeSavedSaysWhyAndChangesNothing) {
    struct Case {
        const char* what;
        const char* reason;
    };
    const Case cases[] = {
        {"a folder at its name", "Is a directory"},
        {"a pipe at its name", "not a regular file"},
        {"a device at its name", "not a regular file"},
        {"a loop of links at its name", "Too many levels of symbolic links"},
        {"a file size limit, as on a full disk", "File too large"},
        {"a program folder the user may not write to", "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        ProgramFolderCopy folder(FakeEngineFolder("full"));
        ChildEnvironment env;
        const std::string appdat = folder.Path("appdat.ini");
        std::vector<std::string> before;
        std::string text = kAppDat;
        const bool notRegular = what == "a folder at its name" || what == "a pipe at its name" ||
                                what == "a device at its name";
        if (what == "a folder at its name") {
            ASSERT_EQ(mkdir(appdat.c_str(), 0700), 0);
        } else if (what == "a pipe at its name") {
            ASSERT_EQ(mkfifo(appdat.c_str(), 0600), 0);
        } else if (what == "a device at its name") {
            ASSERT_EQ(symlink("/dev/null", appdat.c_str()), 0);
        } else if (what == "a loop of links at its name") {
            ASSERT_EQ(symlink(folder.Path("other.ini").c_str(), appdat.c_str()), 0);
            ASSERT_EQ(symlink(appdat.c_str(), folder.Path("other.ini").c_str()), 0);
        } else if (what == "a file size limit, as on a full disk") {
            if (!fs::exists("/usr/bin/prlimit")) {
                std::cout << "prlimit is not installed: case left out\n";
                continue;
            }
            // A file larger than the limit cannot be written again.
            for (int i = 0; i < 100; ++i) text += "; a remark that takes room\r\n";
            WriteFileBytes(appdat, text);
            before = {"/usr/bin/prlimit", "--fsize=1024", "--"};
        } else {
            // As root, the helper runs as another user, who may read the
            // folder and the file of root's installation but not write there.
            if (geteuid() == 0) {
                if (!fs::exists("/usr/bin/setpriv")) {
                    std::cout << "setpriv is not installed: case left out\n";
                    continue;
                }
                before = {"/usr/bin/setpriv", "--reuid=" + std::to_string(kOtherUser),
                          "--regid=" + std::to_string(kOtherUser), "--clear-groups"};
                env.vars()["PAGELARK_DESKTOP"] = "off";
            }
            WriteFileBytes(appdat, text);
            ASSERT_EQ(chmod(appdat.c_str(), 0444), 0);
            ASSERT_EQ(chmod(folder.Folder().c_str(), 0555), 0);
        }
        const auto names = folder.Files();
        // The limit's signal is ignored, as the child inherits it: writes then fail.
        sighandler_t old = signal(SIGXFSZ, SIG_IGN);
        const HelperRun run = RunHelper(folder, env, {"PagelarkEnableDisable"}, before);
        signal(SIGXFSZ, old);
        chmod(folder.Folder().c_str(), 0700);
        EXPECT_EQ(run.code, 0);
        // What is no regular file is read as a missing file first, and said.
        const std::string read = notRegular ? "PagelarkHelper: " + appdat +
                                                  " is not a regular file; it is read as missing\n"
                                            : "";
        EXPECT_EQ(run.errors, read + CouldNotBeSaved(folder, c.reason));
        EXPECT_EQ(folder.Files(), names) << "nothing is left beside it";
        if (!notRegular && what != "a loop of links at its name") {
            EXPECT_EQ(ReadFileBytes(appdat), text);
        }
    }
}

// A full file system: the program folder is a tiny tmpfs (in a mount
// namespace of its own) that holds appdat.ini and is full, with the
// helper's files bound into it.
TEST(HelperMessages, ASwitchOnAFullFileSystemSaysSo) {
    if (!fs::exists("/usr/bin/unshare")) GTEST_SKIP() << "unshare is not installed";
    ProgramFolderCopy folder("");
    ProgramFolderCopy build("");
    pagelark::testkit::TempDir out;
    ChildEnvironment env;
    auto quoted = [](std::string dir) {
        dir.pop_back();  // the trailing separator
        return "\"" + dir + "\"";
    };
    const std::string f = quoted(folder.Folder()), b = quoted(build.Folder());
    const std::string script =
        "mount -t tmpfs -o size=16k,mode=0700 tmpfs " + f + " || exit 90\n" + ": > " + f +
        "/PagelarkHelper && " + "mount --bind " + b + "/PagelarkHelper " + f +
        "/PagelarkHelper || exit 90\n" + "printf '[SETTINGS]\\r\\nAutoNavigate=1\\r\\n' > " + f +
        "/appdat.ini || exit 90\n" + "dd if=/dev/zero of=" + f + "/fill bs=1024 2>/dev/null\n" +
        "[ -s " + f + "/fill ] || exit 90\n" + f +
        "/PagelarkHelper PagelarkEnableDisable; rc=$?\n" + "cp " + f + "/appdat.ini \"" +
        out.path() + "/appdat.ini\"\n" + "ls -A " + f + " > \"" + out.path() + "/names\"\n" +
        "exit $rc\n";
    std::vector<std::string> argv = {"/usr/bin/unshare"};
    if (geteuid() != 0) argv.insert(argv.end(), {"--user", "--map-root-user"});
    argv.insert(argv.end(), {"--mount", "--propagation", "private", "/bin/sh", "-c", script});
    ChildProcess run(argv, env);
    ASSERT_TRUE(run.started());
    const int code = run.Wait(kQuickMs);
    ASSERT_FALSE(run.timedOut());
    if (code == 90) GTEST_SKIP() << "no mount namespace here: " << run.Errors();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(run.Errors(), CouldNotBeSaved(folder, "No space left on device"));
    EXPECT_EQ(ReadFileBytes(out.Join("appdat.ini")), kAppDat);
    EXPECT_EQ(ReadFileBytes(out.Join("names")), "PagelarkHelper\nappdat.ini\nfill\n");
}

TEST(HelperMessages, ACommandLineThatIsNoCommandIsNamedBeforeTheTestNavigation) {
    ProgramFolderCopy folder(FakeEngineFolder("full"));
    ChildEnvironment env;
    EngineTrace trace;
    env.vars()["PAGELARK_FAKE_ENGINE_TRACE"] = trace.path();
    WriteFileBytes(folder.Path("appdat.ini"), kAppDat);
    struct Case {
        std::vector<std::string> args;
        const char* text;  // as named; null: nothing is said
    };
    const Case cases[] = {
        {{"PagelarkEnableDisabel"}, "PagelarkEnableDisabel"},
        {{"pagelarkenabledisable"}, "pagelarkenabledisable"},
        {{"CAPTUREBTNCLICKREQUEST"}, "CAPTUREBTNCLICKREQUEST"},
        {{"PagelarkEnableDisable", "now"}, "PagelarkEnableDisable now"},
        {{"PagelarkEnableDisable "}, "PagelarkEnableDisable "},
        {{}, nullptr},
    };
    const std::string didNotRun =
        "PagelarkHelper: no browser window is in front; the test navigation did not run\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(empty)");
        const HelperRun run = RunHelper(folder, env, c.args);
        EXPECT_EQ(run.code, 0);
        const std::string named =
            c.text ? "PagelarkHelper: \"" + std::string(c.text) +
                         "\" is not PagelarkEnableDisable or CaptureBtnClickRequest; the test "
                         "navigation runs\n"
                   : "";
        EXPECT_EQ(run.errors, named + didNotRun);
        EXPECT_EQ(ReadFileBytes(folder.Path("appdat.ini")), kAppDat);
        EXPECT_TRUE(trace.Lines().empty());
    }
}

}  // namespace
