// A folder the environment names counts only when it is the user's own: an
// absolute path to a folder of the user's that nobody else may write to, on
// a way that passes the rule (a link of the user's at its name is
// followed). Anything else is passed over, a refused shape worded as the
// gate words it, a failure with the system's reason.
#include "win32/user_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "testkit/testkit.h"

namespace {

using pagelark::files::FindUserFolder;
using pagelark::files::UserFolderFault;

TEST(UserFolders, OnlyAFolderOfTheUsersOwnCounts) {
    pagelark::testkit::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
    const std::string own = dir.Join("own");
    ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
    const std::string open = dir.Join("open");
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    ASSERT_EQ(symlink(own.c_str(), dir.Join("link").c_str()), 0);
    dir.Write("file", "");
    ASSERT_EQ(mkdir((open + "/below").c_str(), 0700), 0);
    struct Case {
        std::string folder;
        std::string why;  // empty: it counts
        bool refused;
    };
    std::vector<Case> cases = {
        {own, "", true},
        {dir.Join("link"), "", true},
        {"run/user", "not an absolute path", true},
        {dir.Join("gone"), "No such file or directory", false},
        {open, "others may write to it", true},
        {open + "/below", "others may write to " + open, true},
        {dir.Join("file"), "not a folder", true},
    };
    if (geteuid() == 0) {
        const std::string theirs = dir.Join("theirs");
        ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
        ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
        cases.push_back({theirs, "it belongs to another user", true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        bool refused = false;
        EXPECT_EQ(UserFolderFault(c.folder, refused), c.why);
        if (!c.why.empty()) {
            EXPECT_EQ(refused, c.refused);
        }
    }
}

// The variables in turn, then the home folder of the password database;
// what was passed over is said in order, a quiet variable's absence not.
TEST(UserFolders, TheFirstFolderOfTheUsersOwnIsTaken) {
    pagelark::testkit::TempDir dir;
    const std::string own = dir.Join("own");
    ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
    const std::string gone = dir.Join("gone");
    setenv("PAGELARK_TEST_GONE", gone.c_str(), 1);
    setenv("PAGELARK_TEST_OWN", own.c_str(), 1);
    unsetenv("PAGELARK_TEST_UNSET");
    const pagelark::files::UserFolder found = FindUserFolder({{"PAGELARK_TEST_UNSET", "/a", true},
                                                              {"PAGELARK_TEST_GONE", "/b"},
                                                              {"PAGELARK_TEST_OWN", "/c"}},
                                                             "/home-below");
    EXPECT_EQ(found.path, own + "/c");
    EXPECT_EQ(found.passedOver,
              "PAGELARK_TEST_GONE=" + gone + " cannot be used: No such file or directory");
    const pagelark::files::UserFolder first =
        FindUserFolder({{"PAGELARK_TEST_OWN", "/c"}, {"PAGELARK_TEST_GONE", "/b"}}, "/x");
    EXPECT_EQ(first.path, own + "/c");
    EXPECT_EQ(first.passedOver, "");
    const pagelark::files::UserFolder unset = FindUserFolder({{"PAGELARK_TEST_UNSET", "/a"}}, "/x");
    EXPECT_TRUE(unset.passedOver.starts_with("PAGELARK_TEST_UNSET is not set")) << unset.passedOver;
    unsetenv("PAGELARK_TEST_GONE");
    unsetenv("PAGELARK_TEST_OWN");
}

}  // namespace
