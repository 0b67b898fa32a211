// The engine's log Larkcore.log in the working folder of pagelark-host as a
// process: a link, a pipe or a file with a second name (a hard link) at its
// name is refused before anything is written, and the other file is left
// as it was, also for a capture of another user; a log the engine cannot
// open (a folder in its place, no rights on it) is named on standard error
// with the system's reason and the capture goes on without it; a link at
// the roll-over name Larkcore.log.1 is replaced at the roll-over, never
// followed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::WriteFileBytes;

constexpr const char* kCannotOpen = "pagelark-host: the engine's log ";

class EngineLog : public ::testing::Test {
  protected:
    EngineLog() : install_(kRealEngine) {}
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
        ASSERT_TRUE(install_.ok());
        install_.WriteSetting("navigate.ini", NavigateIni(1));
        secret_ = install_.Join("secret");
        WriteFileBytes(secret_, "keep me\n");
    }
    ChildResult Host(const std::string& folder, std::map<std::string, std::string> env = {}) {
        auto childEnv = ChildEnv(install_);
        for (const auto& [name, value] : env) childEnv[name] = value;
        return RunChild(
            install_.Join("pagelark-host"),
            {"--url", SampleFileUrl("keyword", "page1.html"), "--pages", "1", "--out", folder},
            childEnv, 120000);
    }

    Install install_;
    std::string secret_;
};

TEST_F(EngineLog, ALinkAPipeOrASecondNameAtTheLogsNameIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        const char* says;
    };
    for (const Case& c : {Case{"link", "it is a link"}, Case{"pipe", "it is a pipe"},
                          Case{"hard-link", "it has another name"}}) {
        SCOPED_TRACE(c.what);
        const std::string folder = install_.Join(c.what);
        const std::string log = folder + "/Larkcore.log";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        const std::string what = c.what;
        if (what == "link") {
            ASSERT_EQ(symlink(secret_.c_str(), log.c_str()), 0);
        } else if (what == "pipe") {
            ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
        } else {
            ASSERT_EQ(link(secret_.c_str(), log.c_str()), 0);
        }
        ChildResult r = Host(folder);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("pagelark-host: " + log + " is refused: " + c.says + "\n"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(Names(folder), std::vector<std::string>{"Larkcore.log"});
        EXPECT_EQ(ReadFileBytes(secret_), "keep me\n");
    }
}

// The capturing user's log is a second name of a file that user may write
// to but that is not theirs (root's here): the capture of that user is
// refused before anything is written, and the file keeps its bytes.
TEST_F(EngineLog, ALogWithASecondNameIsRefusedForAnotherUsersCapture) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give the folder to another user";
    if (!Exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
    const std::string folder = install_.WorkFolder();
    const std::string log = folder + "/Larkcore.log";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(secret_.c_str(), 0666), 0);
    ASSERT_EQ(link(secret_.c_str(), log.c_str()), 0);
    ChildResult r = RunHostAsNonRoot(
        install_,
        {"--url", SampleFileUrl("keyword", "page1.html"), "--pages", "1", "--out", folder},
        {folder});
    ASSERT_TRUE(r.started);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("pagelark-host: " + log + " is refused: it has another name\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(Names(folder), std::vector<std::string>{"Larkcore.log"});
    EXPECT_EQ(ReadFileBytes(secret_), "keep me\n");
}

TEST_F(EngineLog, ALogTheEngineCannotOpenIsNamedAndTheCaptureGoesOn) {
    const std::string folder = install_.WorkFolder();
    const std::string log = folder + "/Larkcore.log";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(log.c_str(), 0700), 0);
    ChildResult r = Host(folder);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(kCannotOpen + log +
                         " cannot be opened: Is a directory; the capture goes on without it\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ParsePageLines(r.out).size(), 1u) << r.out;
    EXPECT_TRUE(Names(log).empty());
}

// Root writes any file: as root the capture runs as another user, whose
// folder and read-only log it is.
TEST_F(EngineLog, ALogWithoutWriteRightsIsNamedAndKeptAsItWas) {
    if (geteuid() == 0 && !Exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
    const std::string folder = install_.WorkFolder();
    const std::string log = folder + "/Larkcore.log";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    WriteFileBytes(log, "an earlier entry\r\n\r\n");
    ASSERT_EQ(chmod(log.c_str(), 0444), 0);
    ChildResult r = RunHostAsNonRoot(
        install_,
        {"--url", SampleFileUrl("keyword", "page1.html"), "--pages", "1", "--out", folder},
        {folder, log});
    ASSERT_TRUE(r.started);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(kCannotOpen + log +
                         " cannot be opened: Permission denied; the capture goes on without it\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ParsePageLines(r.out).size(), 1u) << r.out;
    EXPECT_EQ(ReadFileBytes(log), "an earlier entry\r\n\r\n");
}

// The log becomes Larkcore.log.1 by a rename, which replaces a link at that
// name and leaves what it points at: such a link is no reason to refuse,
// and a log that opens is not mentioned.
TEST_F(EngineLog, ALinkAtTheRollOverNameIsReplacedAndTheLogIsWritten) {
    const std::string folder = install_.WorkFolder();
    const std::string log = folder + "/Larkcore.log";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    WriteFileBytes(log, std::string(3000, 'x'));
    ASSERT_EQ(symlink(secret_.c_str(), (log + ".1").c_str()), 0);
    // The smallest roll-over size the log takes.
    const std::string registry = install_.Join("registry.txt");
    WriteFileBytes(registry,
                   "; Pagelark registry store\n\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kestrava\\VT-App\\Larkcore]\n"
                   "\"DEBUGMODE\"=sz:\"0\"\n"
                   "\"LOGSIZE\"=dword:00000400\n");
    ChildResult r = Host(folder);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find(kCannotOpen), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(secret_), "keep me\n");
    EXPECT_FALSE(IsLink(log + ".1"));
    EXPECT_NE(ReadFileBytes(log + ".1").find("Log is being rolled over"), std::string::npos);
    EXPECT_NE(ReadFileBytes(log).find("Log continues from roll over"), std::string::npos);
}

}  // namespace
