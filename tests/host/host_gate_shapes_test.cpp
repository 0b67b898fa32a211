// pagelark-host as a process, with files of another user's and shapes that
// are no regular file at the names of the host's own files: the browser
// trace is never led through another user's link nor made in another
// user's folder, a pipe at a desktop record's name never makes the host
// wait, and each is said once and the capture goes on; a device at the
// engine's log is refused as a pipe there is, before anything is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::WriteFileBytes;

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class GateShapes : public ::testing::Test {
  protected:
    GateShapes() : install_(kRealEngine) {}
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
        ASSERT_TRUE(install_.ok());
        install_.WriteSetting("navigate.ini", NavigateIni(1));
    }
    ChildResult Capture(std::map<std::string, std::string> env = {}) {
        auto childEnv = ChildEnv(install_);
        for (const auto& [name, value] : env) childEnv[name] = value;
        // A capture that ends by itself ends well within this.
        return RunChild(install_.Join("pagelark-host"),
                        {"--url", SampleFileUrl("keyword", "page1.html"), "--pages", "1", "--out",
                         install_.WorkFolder()},
                        childEnv, 60000);
    }

    Install install_;
};

// The user's private file, and a shared sticky folder (as /tmp is) and a
// folder of another user's that everybody may write to, both of root's
// making: the trace goes into neither through the other user's doing.
TEST_F(GateShapes, TheTraceIsNeverLedIntoAnotherFileNorMadeInAnotherUsersFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give files to another user";
    const std::string secret = install_.Join("secret");
    WriteFileBytes(secret, "private\n");
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    const std::string shared = install_.Join("shared"), theirs = install_.Join("theirs");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chmod(theirs.c_str(), 0777), 0);
    ASSERT_EQ(chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
    struct Case {
        const char* what;
        std::string trace;
        std::string says;
    };
    const Case cases[] = {
        {"their link at the name", shared + "/trace", "it is a link"},
        {"in their open folder", theirs + "/trace", theirs + " on its way belongs to another user"},
    };
    ASSERT_EQ(symlink(secret.c_str(), cases[0].trace.c_str()), 0);
    ASSERT_EQ(lchown(cases[0].trace.c_str(), kOtherUser, kOtherUser), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChildResult r = Capture({{"PAGELARK_BROWSER_TRACE", c.trace}});
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ParsePageLines(r.out).size(), 1u) << r.err;
        // Said once, though every load would have written a line.
        const std::string line = "pagelark-host: the browser trace " + c.trace +
                                 " is refused: " + c.says + "; no line is written to it\n";
        EXPECT_EQ(Count(r.err, line), 1u) << r.err;
        EXPECT_EQ(ReadFileBytes(secret), "private\n");
        EXPECT_EQ(ModeOf(secret), 0600);
    }
    EXPECT_TRUE(IsLink(cases[0].trace));
    EXPECT_TRUE(Names(theirs).empty());
}

// A trace of the user's own is written as it always was: one line per
// load, made with the rights a new file gets.
TEST_F(GateShapes, AUsersOwnTraceIsWrittenAsBefore) {
    const std::string trace = install_.Join("trace");
    const mode_t mask = umask(022);
    ChildResult r = Capture({{"PAGELARK_BROWSER_TRACE", trace}});
    umask(mask);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("browser trace"), std::string::npos) << r.err;
    EXPECT_EQ(ModeOf(trace), 0644);
    const std::string bytes = ReadFileBytes(trace);
    EXPECT_EQ(bytes.rfind("GET " + SampleFileUrl("keyword", "page1.html") + " ", 0), 0u) << bytes;
    EXPECT_EQ(bytes.back(), '\n');
}

// A pipe that nobody writes to, at the name of a window record of another
// process (pid 1, which is alive), which the host reads while it looks for
// browser windows: read as missing, said once, and the capture ends by
// itself.
TEST_F(GateShapes, APipeAtAWindowRecordIsReadAsMissingAndNeverWaitedOn) {
    const std::string pipe = install_.Join("desktop") + "/w-0000000100000001";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ChildResult r = Capture();
    ASSERT_FALSE(r.timedOut) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ParsePageLines(r.out).size(), 1u) << r.err;
    EXPECT_EQ(
        Count(r.err, "pagelark-host: " + pipe + " is not a regular file; it is read as missing\n"),
        1u)
        << r.err;
}

// A device at the engine's log is never opened: the run is refused before
// anything is written, as for a pipe there.
TEST_F(GateShapes, ADeviceAtTheLogsNameIsRefusedBeforeAnythingIsWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a device node";
    const std::string folder = install_.WorkFolder();
    const std::string log = folder + "/Larkcore.log";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The null device's numbers: writes to it would vanish without a word.
    ASSERT_EQ(mknod(log.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ChildResult r = Capture();
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(Count(r.err, "pagelark-host: " + log + " is refused: not a regular file\n"), 1u)
        << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(Names(folder), std::vector<std::string>{"Larkcore.log"});
    struct stat st {};
    ASSERT_EQ(lstat(log.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

}  // namespace
