// The way of a settings file's save: links are followed only when they are
// the user's or root's, and every folder met, the file's own too, must be
// the user's or root's and open to others' writes only where sticky. A
// save whose way fails is refused with EACCES before anything is made, by
// ReplaceSettingsFile and by the profile calls over it; one whose way
// passes writes the file at the end of the links as before.
#include "win32/settings_file_way.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/group_facts_scope.h"
#include "platform/robustness_support.h"
#include "testkit/testkit.h"
#include "win32/file_gate.h"
#include "win32/files.h"
#include "win32/profile.h"

namespace {

using pagelark::files::MissingFolders;
using pagelark::files::ReplaceSettingsFile;
using pagelark::files::SettingsFileWay;
using pagelark::files::WalkSettingsFileWay;
using pagelark::files::WayFault;
using pagelark::files::WayRefusalText;
using pagelark::robustness::ListFolder;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::TempDir;

constexpr uid_t kOtherUser = 65534;
constexpr char kOld[] = "[SETTINGS]\r\nVISIBLE=1\r\n";
constexpr char kNew[] = "[SETTINGS]\r\nVISIBLE=0\r\n";

std::string RealPath(const std::string& path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? real : path;
}

// Folders of each kind under a base of the test's own ({B} below is its
// real path), each with a private settings file "file.ini" in it; links of
// the user's and, as root, folders and links of another user.
class SettingsFileWayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base_ = RealPath(dir_.path());
        for (const auto& [name, mode] : {std::pair<const char*, mode_t>{"mine", 0755},
                                         {"sticky", 01777},  // as /tmp
                                         {"open", 0777},
                                         {"group", 0770},
                                         {"theirs", 0755}}) {
            ASSERT_EQ(::mkdir(At(name).c_str(), 0700), 0) << name;
            ASSERT_EQ(::chmod(At(name).c_str(), mode), 0) << name;
            Private(std::string(name) + "/file.ini");
        }
        Link("mine/link.ini", At("mine/file.ini"));
        Link("mine/relative.ini", "../sticky/file.ini");
        Link("mine/toopen.ini", At("open/file.ini"));
        Link("mine/togroup.ini", At("group/file.ini"));
        Link("mine/totheirs.ini", At("theirs/file.ini"));
        Link("mine/tosticky.ini", At("sticky/shared.ini"));
        Link("mine/dangling.ini", At("mine/new.ini"));
        if (::geteuid() != 0) return;
        ASSERT_EQ(::chown(At("theirs").c_str(), kOtherUser, kOtherUser), 0);
        // Another user's links: one beside the user's file, one at a name
        // of the sticky folder that the user's link leads to, one in place
        // of a folder.
        Link("mine/theirlink.ini", At("mine/file.ini"), kOtherUser);
        Link("sticky/shared.ini", At("mine/file.ini"), kOtherUser);
        Link("theirfolder", At("mine"), kOtherUser);
    }
    std::string At(const std::string& name) const { return base_ + "/" + name; }
    std::string Expand(std::string text) const {
        for (size_t at; (at = text.find("{B}")) != std::string::npos;) text.replace(at, 3, base_);
        return text;
    }
    void Private(const std::string& name) {
        dir_.Write(name, kOld);
        ASSERT_EQ(::chmod(At(name).c_str(), 0600), 0);
    }
    void Link(const std::string& name, const std::string& to, uid_t owner = 0) {
        ASSERT_EQ(::symlink(to.c_str(), At(name).c_str()), 0) << name;
        if (owner != 0) {
            ASSERT_EQ(::lchown(At(name).c_str(), owner, owner), 0) << name;
        }
    }
    // Every folder's names and every file's text, to see that nothing changed.
    std::vector<std::string> Everything() const {
        std::vector<std::string> all;
        for (const char* folder : {"", "mine", "sticky", "open", "group", "theirs"}) {
            for (const std::string& name : ListFolder(At(folder))) {
                const std::string path = At(folder) + "/" + name;
                all.push_back(path + ":" + ReadFileBytes(path));
            }
        }
        return all;
    }

    // Whatever groups the machine has, the test's group has another member.
    pagelark::testkit::GroupFactsScope groups_;
    TempDir dir_;
    std::string base_;
};

struct RefusedCase {
    const char* path;  // below {B}
    WayFault fault;
    const char* where;
    bool needsRoot;
};

// Each way that another user could change, in the order the walk meets it.
const RefusedCase kRefused[] = {
    {"open/file.ini", WayFault::kOthersMayWrite, "{B}/open", false},
    {"group/file.ini", WayFault::kOthersMayWrite, "{B}/group", false},
    {"mine/toopen.ini", WayFault::kOthersMayWrite, "{B}/open", false},
    {"mine/togroup.ini", WayFault::kOthersMayWrite, "{B}/group", false},
    {"theirs/file.ini", WayFault::kForeignFolder, "{B}/theirs", true},
    {"mine/totheirs.ini", WayFault::kForeignFolder, "{B}/theirs", true},
    {"mine/theirlink.ini", WayFault::kForeignLink, "{B}/mine/theirlink.ini", true},
    // The user's link to a name in a sticky folder, where another user put
    // a link to a file of the user's choosing.
    {"mine/tosticky.ini", WayFault::kForeignLink, "{B}/sticky/shared.ini", true},
    {"theirfolder/file.ini", WayFault::kForeignLink, "{B}/theirfolder", true},
};

TEST_F(SettingsFileWayTest, AWayAnotherUserMayChangeIsRefusedAndNothingIsWritten) {
    for (const RefusedCase& c : kRefused) {
        SCOPED_TRACE(c.path);
        if (c.needsRoot && ::geteuid() != 0) continue;
        const SettingsFileWay way = WalkSettingsFileWay(At(c.path), MissingFolders::kLeave);
        EXPECT_EQ(way.fault, c.fault);
        EXPECT_EQ(way.where, Expand(c.where));
        EXPECT_TRUE(way.file.empty());
        const std::vector<std::string> before = Everything();
        const auto r = ReplaceSettingsFile(At(c.path), kNew);
        EXPECT_EQ(r.error, EACCES);
        EXPECT_FALSE(r.created);
        EXPECT_EQ(Everything(), before);
        // The profile calls fail as a failed write does, with the reason.
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringA("SETTINGS", "VISIBLE", "0", At(c.path).c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(Everything(), before);
        // Reading goes the way a save goes: the file is read as missing.
        char value[8] = {};
        GetPrivateProfileStringA("SETTINGS", "VISIBLE", "dflt", value, sizeof value,
                                 At(c.path).c_str());
        EXPECT_STREQ(value, "dflt");
    }
}

TEST_F(SettingsFileWayTest, AWayOfTheUsersAndRootsIsWalkedToItsFileAndWritten) {
    struct Case {
        const char* path;
        const char* file;  // the name the links lead to
    };
    const Case cases[] = {
        {"mine/file.ini", "{B}/mine/file.ini"},       {"mine/link.ini", "{B}/mine/file.ini"},
        {"sticky/file.ini", "{B}/sticky/file.ini"},  // a sticky folder, as /tmp
        {"mine/relative.ini", "{B}/sticky/file.ini"}, {"mine/dangling.ini", "{B}/mine/new.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const SettingsFileWay way = WalkSettingsFileWay(At(c.path), MissingFolders::kLeave);
        EXPECT_EQ(way.fault, WayFault::kNone);
        EXPECT_EQ(way.file, Expand(c.file));
        EXPECT_EQ(WayRefusalText(way), "");
        EXPECT_EQ(ReplaceSettingsFile(At(c.path), kNew).error, 0);
        EXPECT_EQ(ReadFileBytes(Expand(c.file)), kNew);
    }
    EXPECT_EQ(ReadFileBytes(At("mine/link.ini")), kNew) << "a link of the user's stays";
}

TEST_F(SettingsFileWayTest, ARefusalIsWordedAsTheWorkingFoldersAre) {
    SettingsFileWay way;
    way.where = "/x/y";
    const std::pair<WayFault, const char*> texts[] = {
        {WayFault::kForeignFolder, "/x/y on its way belongs to another user"},
        {WayFault::kOthersMayWrite, "others may write to /x/y"},
        {WayFault::kForeignLink, "/x/y on its way is a link of another user"},
        {WayFault::kCannotWalk, ""},
        {WayFault::kNone, ""},
    };
    for (const auto& [fault, text] : texts) {
        way.fault = fault;
        EXPECT_EQ(WayRefusalText(way), text);
    }
}

TEST_F(SettingsFileWayTest, MissingFoldersAreMadeOnlyWhenAsked) {
    const std::vector<std::string> before = ListFolder(At("mine"));
    SettingsFileWay way = WalkSettingsFileWay(At("mine/a/b/store"), MissingFolders::kLeave);
    EXPECT_EQ(way.fault, WayFault::kNone);
    EXPECT_TRUE(way.file.empty());
    EXPECT_EQ(ReplaceSettingsFile(At("mine/a/b/store"), kNew).error, ENOENT);
    EXPECT_EQ(ListFolder(At("mine")), before) << "nothing made";
    way = WalkSettingsFileWay(At("mine/a/b/store"), MissingFolders::kMake);
    EXPECT_EQ(way.fault, WayFault::kNone);
    EXPECT_EQ(way.file, At("mine/a/b/store"));
    struct stat st {};
    ASSERT_EQ(::lstat(At("mine/a/b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // Nothing is made beyond a refused folder.
    EXPECT_EQ(WalkSettingsFileWay(At("open/a/store"), MissingFolders::kMake).fault,
              WayFault::kOthersMayWrite);
    EXPECT_NE(::lstat(At("open/a").c_str(), &st), 0);
}

}  // namespace
