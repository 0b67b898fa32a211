// pagelark-host with nobody at the screen on a page where the engine would
// ask the user to pick the next letter: the question is not asked, the run
// ends as after a Cancel (a normal end without a new page) and no step
// waits out the item-pick dialog's countdown of about 51 s.
#include <gtest/gtest.h>

#include "host/host_test_support.h"

namespace {

using namespace host_test;

// Well under the countdown, well over the run's own fixed waits.
constexpr int kBoundMs = 30000;

TEST(HostNobodyAtTheScreen, ALetterBarThatAsksEndsAtOnceWithoutAGuess) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(1));
    const std::string url = "file://" + pagelark::testkit::FixturePath("host/letters-ask/a.html");
    ChildResult r = RunChild(install.Join("pagelark-host"),
                             {"--url", url, "--pages", "1", "--out", install.WorkFolder()},
                             ChildEnv(install), kBoundMs);
    ASSERT_TRUE(r.started);
    ASSERT_FALSE(r.timedOut) << "waited for an answer nobody can give\n" << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(ParsePageLines(r.out).empty()) << "the first letter offered was taken:\n" << r.out;
    EXPECT_FALSE(Exists(install.OutputFolder() + "/Tempfile1.html"));
}

}  // namespace
