// CWorkDir: the working folder from qorvik.dll beside the module.
#include "work_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

}  // namespace
