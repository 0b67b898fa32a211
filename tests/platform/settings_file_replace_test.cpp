// Replacing a settings file whole: the new file keeps the old one's
// permission bits (and, where the process may, its owner and group), a
// chain of links stays as it was and the file at its end is the one
// replaced, a dangling link gets its file, a missing file gets the usual
// rights; a loop, a folder or a pipe fails before anything is made; a full
// disk leaves the old file; and a private text is never open to others
// while it is being written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/kept_settings_file.h"
#include "platform/robustness_support.h"
#include "testkit/testkit.h"
#include "win32/file_gate.h"

namespace {

using pagelark::files::ReplaceSettingsFile;
using pagelark::kept_settings::FileModeOf;
using pagelark::kept_settings::IsLink;
using pagelark::kept_settings::LinkText;
using pagelark::robustness::FileSizeLimit;
using pagelark::robustness::ListFolder;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::TempDir;
using pagelark::testkit::WriteFileBytes;
using Names = std::vector<std::string>;

constexpr char kNew[] = "[SETTINGS]\r\nVISIBLE=0\r\n";

// The process's umask for the scope.
class Umask {
  public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

  private:
    mode_t saved_;
};

void WriteWithMode(const std::string& path, const std::string& bytes, mode_t mode) {
    WriteFileBytes(path, bytes);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(SettingsFileReplace, APlainFileKeepsItsPermissionBits) {
    for (const mode_t mode : {0600, 0640, 0644, 0664, 0400, 0750, 0000}) {
        SCOPED_TRACE(std::to_string(mode));
        TempDir dir;
        const std::string path = dir.Join("navigate.ini");
        WriteWithMode(path, "old text", mode);
        const ino_t before = InodeOf(path);
        const auto r = ReplaceSettingsFile(path, kNew);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(ReadFileBytes(path), kNew);
        EXPECT_EQ(FileModeOf(path), static_cast<int>(mode));
        EXPECT_NE(InodeOf(path), before) << "a new file took the name, whole";
        EXPECT_EQ(ListFolder(dir.path()), Names{"navigate.ini"});
    }
}

TEST(SettingsFileReplace, LinksStayAndTheFileAtTheirEndIsReplaced) {
    struct Case {
        const char* name;
        // Links from the name on, each to the next name; the last entry is
        // the file, written first unless `dangling`. Names are relative to
        // the folders a, b and c of the case.
        std::vector<std::string> chain;
        bool relative;  // links hold paths relative to their own folder
        bool dangling;
    };
    const Case cases[] = {
        {"a link to a file in another folder", {"a/navigate.ini", "b/private.ini"}, false, false},
        {"a relative link", {"a/navigate.ini", "b/private.ini"}, true, false},
        {"a link in the same folder", {"a/navigate.ini", "a/real.ini"}, true, false},
        {"a link to a link", {"a/navigate.ini", "b/step.ini", "c/private.ini"}, false, false},
        {"a dangling link: its file is made", {"a/navigate.ini", "b/private.ini"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const char* folder : {"a", "b", "c"}) ::mkdir(dir.Join(folder).c_str(), 0700);
        const std::string file = dir.Join(c.chain.back());
        if (!c.dangling) WriteWithMode(file, "old text", 0600);
        for (size_t i = 0; i + 1 < c.chain.size(); ++i) {
            const std::string to = c.relative ? "../" + c.chain[i + 1] : dir.Join(c.chain[i + 1]);
            ASSERT_EQ(::symlink(to.c_str(), dir.Join(c.chain[i]).c_str()), 0);
        }
        const Names before[] = {ListFolder(dir.Join("a")), ListFolder(dir.Join("b")),
                                ListFolder(dir.Join("c"))};
        Umask mask(022);
        const auto r = ReplaceSettingsFile(dir.Join(c.chain.front()), kNew);
        EXPECT_EQ(r.error, 0);
        for (size_t i = 0; i + 1 < c.chain.size(); ++i) {
            const std::string to = c.relative ? "../" + c.chain[i + 1] : dir.Join(c.chain[i + 1]);
            EXPECT_EQ(LinkText(dir.Join(c.chain[i])), to) << c.chain[i];
        }
        EXPECT_EQ(ReadFileBytes(file), kNew);
        EXPECT_EQ(FileModeOf(file), c.dangling ? 0644 : 0600);
        Names after[] = {ListFolder(dir.Join("a")), ListFolder(dir.Join("b")),
                         ListFolder(dir.Join("c"))};
        if (c.dangling) {
            EXPECT_EQ(after[1], Names{"private.ini"}) << "the link's file is made";
            after[1].clear();
        }
        EXPECT_EQ(after[0], before[0]);
        EXPECT_EQ(after[1], before[1]);
        EXPECT_EQ(after[2], before[2]);
    }
}

TEST(SettingsFileReplace, AChainUpToTheBoundIsFollowed) {
    for (const int links :
         {pagelark::files::kMostSettingsLinks, pagelark::files::kMostSettingsLinks + 1}) {
        SCOPED_TRACE(links);
        TempDir dir;
        WriteWithMode(dir.Join("file"), "old text", 0600);
        for (int i = 0; i < links; ++i) {
            const std::string to = i + 1 == links ? "file" : "link" + std::to_string(i + 1);
            ASSERT_EQ(::symlink(to.c_str(), dir.Join("link" + std::to_string(i)).c_str()), 0);
        }
        const auto r = ReplaceSettingsFile(dir.Join("link0"), kNew);
        const bool within = links <= pagelark::files::kMostSettingsLinks;
        EXPECT_EQ(r.error, within ? 0 : ELOOP);
        EXPECT_EQ(ReadFileBytes(dir.Join("file")), within ? kNew : "old text");
        EXPECT_EQ(ListFolder(dir.path()).size(), static_cast<size_t>(links) + 1);
    }
}

TEST(SettingsFileReplace, WhatCannotBeReplacedFailsBeforeAnythingIsMade) {
    struct Case {
        const char* name;
        void (*setUp)(const TempDir& dir);  // makes "navigate.ini"
        int error;
    };
    const Case cases[] = {
        {"a link to itself",
         [](const TempDir& d) { ::symlink("navigate.ini", d.Join("navigate.ini").c_str()); },
         ELOOP},
        {"two links to each other",
         [](const TempDir& d) {
             ::symlink("other.ini", d.Join("navigate.ini").c_str());
             ::symlink("navigate.ini", d.Join("other.ini").c_str());
         },
         ELOOP},
        {"a dangling link into a missing folder",
         [](const TempDir& d) { ::symlink("gone/x.ini", d.Join("navigate.ini").c_str()); }, ENOENT},
        {"a folder", [](const TempDir& d) { ::mkdir(d.Join("navigate.ini").c_str(), 0700); },
         EISDIR},
        {"a link to a folder",
         [](const TempDir& d) {
             ::mkdir(d.Join("folder").c_str(), 0700);
             ::symlink("folder", d.Join("navigate.ini").c_str());
         },
         EISDIR},
        {"a pipe", [](const TempDir& d) { ::mkfifo(d.Join("navigate.ini").c_str(), 0600); },
         EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.setUp(dir);
        const Names before = ListFolder(dir.path());
        const std::string link = LinkText(dir.Join("navigate.ini"));
        const auto r = ReplaceSettingsFile(dir.Join("navigate.ini"), kNew);
        EXPECT_EQ(r.error, c.error);
        EXPECT_FALSE(r.created);
        EXPECT_EQ(ListFolder(dir.path()), before);
        EXPECT_EQ(LinkText(dir.Join("navigate.ini")), link);
    }
}

TEST(SettingsFileReplace, AMissingFileGetsTheRightsOfANewFile) {
    for (const mode_t mask : {022, 077, 002}) {
        SCOPED_TRACE(std::to_string(mask));
        TempDir dir;
        Umask scope(mask);
        EXPECT_EQ(ReplaceSettingsFile(dir.Join("appdat.ini"), kNew).error, 0);
        EXPECT_EQ(FileModeOf(dir.Join("appdat.ini")), static_cast<int>(0666 & ~mask));
        EXPECT_EQ(ReadFileBytes(dir.Join("appdat.ini")), kNew);
    }
}

TEST(SettingsFileReplace, AFullDiskLeavesTheOldFileAsItWas) {
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "through a link" : "a plain file");
        TempDir dir, elsewhere;
        const std::string file = (throughLink ? elsewhere : dir).Join("navigate.ini");
        WriteWithMode(file, "old text", 0600);
        if (throughLink) {
            ASSERT_EQ(::symlink(file.c_str(), dir.Join("navigate.ini").c_str()), 0);
        }
        pagelark::files::ReplaceResult r;
        {
            FileSizeLimit limit(100);
            r = ReplaceSettingsFile(dir.Join("navigate.ini"), std::string(5000, 'x'));
        }
        EXPECT_EQ(r.error, EFBIG);
        EXPECT_TRUE(r.created);
        EXPECT_FALSE(r.written);
        EXPECT_EQ(ReadFileBytes(file), "old text");
        EXPECT_EQ(FileModeOf(file), 0600);
        EXPECT_EQ(ListFolder(dir.path()), Names{"navigate.ini"});
        if (throughLink) {
            EXPECT_EQ(ListFolder(elsewhere.path()), Names{"navigate.ini"});
        }
    }
}

// Watches the folder while large private files are written: every new file
// seen there, at any moment, has no rights for group or others.
TEST(SettingsFileReplace, APrivateTextIsNeverOpenToOthersWhileItIsWritten) {
    TempDir dir;
    const std::string path = dir.Join("navigate.ini");
    WriteWithMode(path, "old text", 0600);
    std::atomic<bool> done{false};
    std::atomic<int> sightings{0}, open{0};
    std::thread watcher([&] {
        while (!done.load()) {
            for (const std::string& name : ListFolder(dir.path())) {
                if (name == "navigate.ini") continue;
                struct stat st {};
                if (::lstat(dir.Join(name).c_str(), &st) != 0) continue;
                ++sightings;
                if (st.st_mode & 077) ++open;
            }
        }
    });
    const std::string text(16 << 20, 's');
    for (int i = 0; i < 50 && sightings == 0; ++i) {
        EXPECT_EQ(ReplaceSettingsFile(path, text).error, 0);
    }
    done = true;
    watcher.join();
    EXPECT_GT(sightings.load(), 0) << "the new file was never seen";
    EXPECT_EQ(open.load(), 0) << "of " << sightings.load() << " sightings";
    EXPECT_EQ(FileModeOf(path), 0600);
}

// Runs work in a child process as uid and gid 65534: its exit code.
int AsNobody(int (*work)(const std::string&), const std::string& folder) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(pagelark::robustness::kNobody) != 0 ||
            ::setuid(pagelark::robustness::kNobody) != 0)
            ::_exit(90);
        ::_exit(work(folder));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 91;
}

TEST(SettingsFileReplace, OwnerAndGroupStayWhereTheProcessMayGiveThem) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own files for another user";
    const uid_t nobody = pagelark::robustness::kNobody;
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    struct stat st {};
    // Root's save of another user's file is refused: a save never takes a
    // file from its user, nor gives one to another.
    const std::string theirs = dir.Join("theirs.ini");
    WriteWithMode(theirs, "old text", 0600);
    ASSERT_EQ(::chown(theirs.c_str(), nobody, nobody), 0);
    const auto refused = ReplaceSettingsFile(theirs, kNew);
    EXPECT_EQ(refused.error, EACCES);
    EXPECT_FALSE(refused.created);
    EXPECT_EQ(refused.Reason(), "it belongs to another user");
    ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFileBytes(theirs), "old text");

    // A user saves root's file in a folder of its own: the user may not give
    // the file to root, so it becomes the user's, with root's bits.
    const std::string folder = dir.Join("home");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
    WriteWithMode(folder + "/root.ini", "old text", 0640);
    EXPECT_EQ(AsNobody(
                  [](const std::string& f) {
                      return ReplaceSettingsFile(f + "/root.ini", kNew).error == 0 ? 0 : 1;
                  },
                  folder),
              0);
    ASSERT_EQ(::stat((folder + "/root.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_gid, nobody);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFileBytes(folder + "/root.ini"), kNew);
    EXPECT_EQ(ListFolder(folder), Names{"root.ini"});
}

}  // namespace
