// The way to a folder walked as the kernel resolves it: each folder met is
// the user's or root's and not open to others' writes unless sticky, each
// link met is the user's or root's, links are resolved in place with ".."
// after them, and missing folders are made (0700) only where the path
// names them, never inside a link's target.
#include "win32/folder_way.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/group_facts_scope.h"
#include "testkit/testkit.h"
#include "win32/file_gate.h"

namespace {

using pagelark::files::FolderWay;
using pagelark::files::MissingFolders;
using pagelark::files::WalkFolderWay;
using pagelark::files::WayFault;
using pagelark::testkit::TempDir;

constexpr uid_t kOtherUser = 65534;

std::string RealPath(const std::string& path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? real : path;
}

int ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// A base folder of the test's own with folders of each kind in it ({B} in
// the cases below is its real path).
class FolderWayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base_ = RealPath(dir_.path());
        for (const auto& [name, mode] : {std::pair<const char*, mode_t>{"mine", 0755},
                                         {"open", 0777},
                                         {"group", 0770},
                                         {"sticky", 01777},
                                         {"stickygroup", 01770},
                                         {"deep", 0700},
                                         {"deep/inner", 0700}}) {
            ASSERT_EQ(::mkdir(At(name).c_str(), 0700), 0) << name;
            ASSERT_EQ(::chmod(At(name).c_str(), mode), 0) << name;
        }
        dir_.Write("file", "x");
        ASSERT_EQ(::symlink(At("mine").c_str(), At("tomine").c_str()), 0);
        ASSERT_EQ(::symlink("mine", At("relative").c_str()), 0);
        ASSERT_EQ(::symlink(At("deep/inner").c_str(), At("toinner").c_str()), 0);
        ASSERT_EQ(::symlink(At("gone/below").c_str(), At("dangling").c_str()), 0);
        ASSERT_EQ(::symlink(At("loop").c_str(), At("loop").c_str()), 0);
    }
    std::string At(const std::string& name) const { return base_ + "/" + name; }
    std::string Expand(std::string text) const {
        for (size_t at; (at = text.find("{B}")) != std::string::npos;) text.replace(at, 3, base_);
        return text;
    }

    // Whatever groups the machine has, the test's group has another member.
    pagelark::testkit::GroupFactsScope groups_;
    TempDir dir_;
    std::string base_;
};

TEST_F(FolderWayTest, EachFolderAndLinkOnTheWayIsChecked) {
    struct Case {
        const char* path;  // below {B}
        WayFault fault;
        const char* where;  // the folder or link named, or the real folder when it passed
        int error = 0;
    };
    const Case cases[] = {
        {"mine/x", WayFault::kNone, "{B}/mine/x"},
        {"sticky/x", WayFault::kNone, "{B}/sticky/x"},  // as /tmp
        {"stickygroup/x", WayFault::kNone, "{B}/stickygroup/x"},
        {"open/x", WayFault::kOthersMayWrite, "{B}/open"},
        {"group/x", WayFault::kOthersMayWrite, "{B}/group"},
        {"open/..", WayFault::kOthersMayWrite, "{B}/open"},
        // The folder itself is left to the caller.
        {"open", WayFault::kNone, "{B}/open"},
        {"mine/./x/", WayFault::kNone, "{B}/mine/x"},
        // Links of the user's: their target in their place, ".." after it.
        {"tomine/x", WayFault::kNone, "{B}/mine/x"},
        {"relative/x", WayFault::kNone, "{B}/mine/x"},
        {"toinner/../x", WayFault::kNone, "{B}/deep/x"},
        {"tomine", WayFault::kLastIsLink, "{B}/tomine"},
        {"file", WayFault::kLastNotFolder, "{B}/file"},
        {"file/x", WayFault::kCannotWalk, "{B}/file", ENOTDIR},
        {"dangling/x", WayFault::kCannotWalk, "{B}/gone", ENOENT},
        {"loop/x", WayFault::kCannotWalk, "{B}/loop", ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const FolderWay way = WalkFolderWay(At(c.path), MissingFolders::kMake);
        EXPECT_EQ(way.fault, c.fault);
        EXPECT_EQ(c.fault == WayFault::kNone ? way.real : way.where, Expand(c.where));
        EXPECT_EQ(way.error, c.error);
        EXPECT_FALSE(way.missing);
    }
    // Only what the path itself names was made, each for the user alone.
    for (const char* made : {"mine/x", "sticky/x", "stickygroup/x", "deep/x"})
        EXPECT_EQ(ModeOf(At(made)), 0700) << made;
    for (const char* notMade : {"open/x", "group/x", "gone"})
        EXPECT_EQ(ModeOf(At(notMade)), -1) << notMade;
}

TEST_F(FolderWayTest, MissingFoldersCanBeLeftAndARelativePathStartsHere) {
    FolderWay way = WalkFolderWay(At("mine/a/b"), MissingFolders::kLeave);
    EXPECT_EQ(way.fault, WayFault::kNone);
    EXPECT_TRUE(way.missing);
    EXPECT_EQ(ModeOf(At("mine/a")), -1);
    // A missing folder after a refused one is never reached.
    EXPECT_EQ(WalkFolderWay(At("open/a/b"), MissingFolders::kLeave).fault,
              WayFault::kOthersMayWrite);

    char old[PATH_MAX];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(At("deep").c_str()), 0);
    way = WalkFolderWay("inner/../made", MissingFolders::kMake);
    const FolderWay refused = WalkFolderWay("../open/x", MissingFolders::kMake);
    ASSERT_EQ(::chdir(old), 0);
    EXPECT_EQ(way.fault, WayFault::kNone);
    EXPECT_EQ(way.real, At("deep/made"));
    EXPECT_EQ(ModeOf(At("deep/made")), 0700);
    EXPECT_EQ(refused.fault, WayFault::kOthersMayWrite);
    EXPECT_EQ(refused.where, At("open"));
}

TEST_F(FolderWayTest, FoldersAndLinksOfAnotherUserOnTheWayAreRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    ASSERT_EQ(::mkdir(At("theirs").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(At("theirs/inside").c_str(), 0700), 0);
    ASSERT_EQ(::chown(At("theirs").c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::symlink(At("mine").c_str(), At("theirlink").c_str()), 0);
    ASSERT_EQ(::lchown(At("theirlink").c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::symlink(At("theirs/inside").c_str(), At("totheirs").c_str()), 0);
    ASSERT_EQ(::mkdir(At("theirsticky").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(At("theirsticky").c_str(), 01777), 0);
    ASSERT_EQ(::chown(At("theirsticky").c_str(), kOtherUser, kOtherUser), 0);
    struct Case {
        const char* path;
        WayFault fault;
        const char* where;
    };
    const Case cases[] = {
        {"theirs/x", WayFault::kForeignFolder, "{B}/theirs"},
        {"theirs/inside/x", WayFault::kForeignFolder, "{B}/theirs"},
        // The folder met is named, not the link that led there.
        {"totheirs/x", WayFault::kForeignFolder, "{B}/theirs"},
        {"theirlink/x", WayFault::kForeignLink, "{B}/theirlink"},
        // A sticky folder of another user: its owner may rename what is in it.
        {"theirsticky/x", WayFault::kForeignFolder, "{B}/theirsticky"},
        // The folder itself is the caller's to judge.
        {"theirs", WayFault::kNone, "{B}/theirs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const FolderWay way = WalkFolderWay(At(c.path), MissingFolders::kMake);
        EXPECT_EQ(way.fault, c.fault);
        EXPECT_EQ(c.fault == WayFault::kNone ? way.real : way.where, Expand(c.where));
    }
    EXPECT_EQ(ModeOf(At("theirs/x")), -1);
    EXPECT_EQ(ModeOf(At("theirs/inside/x")), -1);
}

}  // namespace

namespace {

using pagelark::files::GroupFacts;

// On systems that give every user a group of their own (and a umask of
// 002), the user's folders are group-writable: such a group lets nobody
// else write, so its folder counts as the user's, on the way and as a
// folder the user keeps alone. Any other group with a write bit is open.
TEST_F(FolderWayTest, AGroupOfTheUsersOwnIsTheUsersAndNoOtherGroupIs) {
    const uid_t me = ::geteuid();
    const uid_t other = pagelark::testkit::GroupFactsScope::AnotherUser();
    const uid_t noUser = static_cast<uid_t>(-1);
    struct Case {
        const char* name;
        GroupFacts facts;
        bool theUsers;
    };
    const Case cases[] = {
        {"the user's primary group, no member", {{}, {me}}, true},
        {"the user its one member", {{me}, {}}, true},
        {"the user's primary group with the user as member", {{me}, {me}}, true},
        {"another member too", {{me, other}, {me}}, false},
        {"another user's primary group too", {{}, {me, other}}, false},
        {"a member's name that is no user", {{me, noUser}, {}}, false},
        {"nobody's group", {{}, {}}, false},
        {"another user's group alone", {{}, {other}}, false},
    };
    struct stat group {
    }, open{};
    ASSERT_EQ(::lstat(At("group").c_str(), &group), 0);
    ASSERT_EQ(::lstat(At("open").c_str(), &open), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        groups_.Set(c.facts);
        EXPECT_EQ(pagelark::files::GroupIsTheUsers(group.st_gid), c.theUsers);
        // On the way.
        const FolderWay way = WalkFolderWay(At("group/x"), MissingFolders::kLeave);
        EXPECT_EQ(way.fault, c.theUsers ? WayFault::kNone : WayFault::kOthersMayWrite);
        EXPECT_EQ(WalkFolderWay(At("open/x"), MissingFolders::kLeave).fault,
                  WayFault::kOthersMayWrite)
            << "others' write bit stays refused";
        // As a folder the user keeps alone (a working folder, a desktop).
        EXPECT_EQ(pagelark::files::OwnFolderRefusal(group, 022),
                  c.theUsers ? "" : "others may write to it");
        EXPECT_EQ(pagelark::files::OwnFolderRefusal(group, 077),
                  c.theUsers ? "" : "others have rights on it");
        EXPECT_EQ(pagelark::files::OwnFolderRefusal(open, 022), "others may write to it");
    }
}

}  // namespace
