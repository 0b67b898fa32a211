// CWorkDir: the working folder from qorvik.dll beside the module, which
// reports no folder that a capture would refuse.
#include "work_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "testkit/testkit.h"

namespace {

TEST(WorkDir, ReportsTheFolderOfTheInstallation) {
    setenv("PAGELARK_WORKDIR", "/srv/pagelark/work", 1);
    CWorkDir dir;
    char buffer[260] = "stale";
    EXPECT_EQ(dir.GetWorkingDirectory("Kestrava", buffer, sizeof buffer), 19);
    EXPECT_STREQ(buffer, "/srv/pagelark/work");
    EXPECT_EQ(dir.GetWorkingDirectory("Kestrava", nullptr, 260), 0);
    EXPECT_EQ(dir.IsWin2k(), 0);

    unsetenv("PAGELARK_WORKDIR");
    EXPECT_EQ(dir.GetWorkingDirectory("Kestrava", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "");
}

TEST(WorkDir, TooSmallBufferStaysTerminated) {
    setenv("PAGELARK_WORKDIR", "/a/rather/long/folder", 1);
    CWorkDir dir;
    char buffer[8] = "stale";
    EXPECT_EQ(dir.GetWorkingDirectory("Kestrava", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "");
    unsetenv("PAGELARK_WORKDIR");
}

// The engine then keeps to its program folder, as without a working folder.
TEST(WorkDir, AFolderACaptureWouldRefuseIsNotReported) {
    pagelark::testkit::TempDir dir;
    for (const char* name : {"mine", "open", "pages", "logged"})
        ASSERT_EQ(mkdir(dir.Join(name).c_str(), 0700), 0) << name;
    ASSERT_EQ(chmod(dir.Join("open").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(dir.Join("pages/PLNAVFILES").c_str(), 0700), 0);
    ASSERT_EQ(chmod(dir.Join("pages/PLNAVFILES").c_str(), 0777), 0);
    ASSERT_EQ(symlink(dir.Join("mine").c_str(), dir.Join("logged/Larkcore.log").c_str()), 0);
    ASSERT_EQ(symlink(dir.Join("mine").c_str(), dir.Join("link").c_str()), 0);
    struct Case {
        const char* folder;
        bool reported;
    };
    const Case cases[] = {
        {"mine", true},
        {"mine/", true},
        // Not there yet: the part of its way that is there has passed.
        {"mine/not/yet", true},
        {"open", false},
        {"open/jobs", false},
        {"pages", false},
        {"logged", false},
        {"link", false},
        // A link of the user's on the way.
        {"link/jobs", true},
    };
    for (const Case& c : cases) {
        const std::string folder = dir.Join(c.folder);
        setenv("PAGELARK_WORKDIR", folder.c_str(), 1);
        CWorkDir workDir;
        char buffer[260] = "stale";
        workDir.GetWorkingDirectory("Kestrava", buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer), c.reported ? folder : "") << c.folder;
    }
    unsetenv("PAGELARK_WORKDIR");
}

}  // namespace
