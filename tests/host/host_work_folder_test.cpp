// The working folder of pagelark-host as a process: made 0700 with its
// parents, refused when another user owns it, others may write to it, it or
// its page folder is a link, its page folder is another user's or others
// may write to it, or its paths would not fit the engine's buffers; held by
// one capture at a time; the files of a capture never written through a
// link. A refused folder is left exactly as it was.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpRequest;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::WriteFileBytes;

class WorkFolderRun : public ::testing::Test {
  protected:
    WorkFolderRun() : install_(kFakeEngine) {}
    void SetUp() override { ASSERT_TRUE(install_.ok()); }

    ChildResult Host(const std::string& folder, std::vector<std::string> extra = {},
                     const std::string& url = SampleFileUrl("numbered", "page1.html")) {
        std::vector<std::string> args = {"--url", url, "--out", folder};
        args.insert(args.end(), extra.begin(), extra.end());
        auto env = ChildEnv(install_);
        env["PAGELARK_FAKE_PAGES"] = "2";
        return RunChild(install_.Join("pagelark-host"), args, env);
    }

    Install install_;
};

TEST_F(WorkFolderRun, AMissingFolderIsMadeForTheUserAlone) {
    const std::string folder = install_.Join("jobs/2009/run1");
    ChildResult r = Host(folder);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const std::string& made : {install_.Join("jobs"), install_.Join("jobs/2009"), folder})
        EXPECT_EQ(ModeOf(made), 0700) << made;
    EXPECT_TRUE(Exists(folder + "/PageInput.html"));
    EXPECT_EQ(ParsePageLines(r.out).size(), 2u) << r.out;
}

TEST_F(WorkFolderRun, AFolderOthersMayWriteToIsRefusedUntouched) {
    struct Case {
        mode_t mode;
        bool refused;
    };
    // Reading is no harm (captures made folders 0755 before); writing is.
    const Case cases[] = {{0700, false}, {0750, false}, {0755, false}, {0770, true},
                          {0707, true},  {0777, true},  {01777, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode));
        const std::string folder = install_.Join("mode" + std::to_string(c.mode));
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        // The group's write bit is open to others in a group with others in it.
        if (!InASharedGroup(folder)) continue;
        ChildResult r = Host(folder);
        ASSERT_FALSE(r.timedOut);
        if (c.refused) {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(
                r.err.find("the working folder " + folder + " is refused: others may write to it"),
                std::string::npos)
                << r.err;
            EXPECT_TRUE(Names(folder).empty());
            EXPECT_TRUE(r.out.empty());
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(ModeOf(folder), static_cast<int>(c.mode));
        }
    }
}

// Another user makes the folder the capture is pointed at and plants links
// in it to a file only root may change; the capture as root refuses it.
TEST_F(WorkFolderRun, AFolderOfAnotherUserIsRefusedAndItsLinksAreNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(chmod(install_.Folder().c_str(), 0711), 0);
    const std::string shared = install_.Join("shared");  // as /tmp is
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string secret = install_.Join("secret");
    WriteFileBytes(secret, "root only\n");
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    const std::string folder = shared + "/jobs";
    ASSERT_TRUE(AsOtherUser([&] {
        return mkdir(folder.c_str(), 0755) == 0 &&
               symlink(secret.c_str(), (folder + "/PageInput.html").c_str()) == 0 &&
               symlink(secret.c_str(), (folder + "/Larkcore.log").c_str()) == 0 &&
               symlink(install_.Folder().c_str(), (folder + "/PLNAVFILES").c_str()) == 0;
    }));
    const std::vector<std::string> planted = Names(folder);

    for (const std::string& given : {folder, folder + "/", shared + "/./jobs"}) {
        ChildResult r = Host(given);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1) << given;
        EXPECT_NE(r.err.find("is refused: it belongs to another user"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFileBytes(secret), "root only\n");
        EXPECT_EQ(Names(folder), planted);
        EXPECT_TRUE(Exists(install_.Join("pagelark-host")));  // the link's target is untouched
    }
}

// A folder of another user that this user may not even open is refused as
// another user's folder, not reported as one that could not be made.
TEST_F(WorkFolderRun, AFolderOfAnotherUserThatCannotBeOpenedIsRefusedAsTheirs) {
    if (geteuid() != 0) GTEST_SKIP() << "another user's folder needs root to make";
    if (!Exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
    const std::string folder = install_.Join("root-only");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ChildResult r = RunHostAsNonRoot(
        install_, {"--url", SampleFileUrl("numbered", "page1.html"), "--out", folder}, {});
    ASSERT_TRUE(r.started);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(
        r.err.find("the working folder " + folder + " is refused: it belongs to another user"),
        std::string::npos)
        << r.err;
    EXPECT_TRUE(Names(folder).empty());
}

TEST_F(WorkFolderRun, LinksAsTheFolderOrItsPageFolderAreRefused) {
    const std::string real = install_.Join("real");
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    WriteFileBytes(real + "/keep.html", "keep");

    // The working folder itself is a link, even to a folder of ours.
    const std::string link = install_.Join("link");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ChildResult r = Host(link);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("the working folder " + link + " is refused: it is a link"),
              std::string::npos)
        << r.err;

    // PLNAVFILES is a link (the engine would empty the folder it points at)
    // or not a folder at all.
    struct Case {
        const char* name;
        const char* says;
    };
    for (const Case& c : {Case{"linked", "PLNAVFILES is refused: it is a link"},
                          Case{"plain", "PLNAVFILES is refused: not a folder"}}) {
        const std::string folder = install_.Join(c.name);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        const std::string pages = folder + "/PLNAVFILES";
        if (std::string(c.name) == "linked") {
            ASSERT_EQ(symlink(real.c_str(), pages.c_str()), 0);
        } else {
            WriteFileBytes(pages, "a file");
        }
        r = Host(folder);
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(Names(folder), std::vector<std::string>{"PLNAVFILES"});
    }
    EXPECT_EQ(Names(real), std::vector<std::string>{"keep.html"});
}

// The engine empties its page folder and writes the pages there: a page
// folder that another user owns or may write to would let them replace a
// page between two steps. It is refused before anything is written.
TEST_F(WorkFolderRun, APageFolderOfAnotherUserOrOpenToOthersIsRefusedUntouched) {
    struct Case {
        mode_t mode;
        bool theirs;       // the page folder belongs to another user
        const char* says;  // after "PLNAVFILES is refused: "; "" when it is taken
    };
    const Case cases[] = {
        {0700, false, ""},
        {0755, false, ""},
        {0770, false, "others may write to it"},
        {0707, false, "others may write to it"},
        {0777, false, "others may write to it"},
        {01777, false, "others may write to it"},
        {0700, true, "it belongs to another user"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.theirs ? " theirs" : ""));
        if (c.theirs && geteuid() != 0) continue;
        const std::string folder = install_.Join("pages" + std::to_string(++n));
        const std::string pages = folder + "/PLNAVFILES";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(pages.c_str(), 0700), 0);
        WriteFileBytes(pages + "/Tempfile1.html", "an earlier page");
        ASSERT_EQ(chmod(pages.c_str(), c.mode), 0);
        if (!InASharedGroup(pages)) continue;
        if (c.theirs) {
            ASSERT_EQ(chown(pages.c_str(), kOtherUser, kOtherUser), 0);
        }
        ChildResult r = Host(folder);
        ASSERT_FALSE(r.timedOut);
        if (*c.says) {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find("pagelark-host: " + pages + " is refused: " + c.says + "\n"),
                      std::string::npos)
                << r.err;
            EXPECT_TRUE(r.out.empty());
            EXPECT_EQ(Names(folder), std::vector<std::string>{"PLNAVFILES"});
            EXPECT_EQ(ReadFileBytes(pages + "/Tempfile1.html"), "an earlier page");
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(ParsePageLines(r.out).size(), 2u) << r.out;
        }
        EXPECT_EQ(ModeOf(pages), static_cast<int>(c.mode));
    }
}

// A missing page folder is made by the host for the user alone, as the
// working folder is, whatever rights the umask would leave; a test
// navigation, which writes no pages, makes none. The next capture takes it.
TEST_F(WorkFolderRun, AMissingPageFolderIsMadeForTheUserAlone) {
    const std::string folder = install_.WorkFolder();
    // The host's children inherit a umask that leaves the group writing.
    const mode_t umaskBefore = umask(0002);
    ChildResult test = Host(folder, {"--test"});
    const bool testMadeIt = Exists(folder + "/PLNAVFILES");
    ChildResult runs[] = {Host(folder), Host(folder)};
    umask(umaskBefore);
    ASSERT_FALSE(test.timedOut);
    EXPECT_EQ(ModeOf(folder), 0700);
    EXPECT_FALSE(testMadeIt);
    for (const ChildResult& r : runs) {
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ParsePageLines(r.out).size(), 2u) << r.out;
    }
    EXPECT_EQ(ModeOf(folder + "/PLNAVFILES"), 0700);
}

// The capture's own files are never written through a link that is in the
// folder: the saved page replaces the link.
TEST_F(WorkFolderRun, FilesOfTheCaptureNeverGoThroughALink) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    install.WriteSetting("navigate.ini", NavigateIni(1));
    const std::string secret = install.Join("secret");
    WriteFileBytes(secret, "keep me\n");
    const std::string folder = install.WorkFolder();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(symlink(secret.c_str(), (folder + "/PageInput.html").c_str()), 0);
    ChildResult r =
        RunChild(install.Join("pagelark-host"),
                 {"--url", SampleFileUrl("keyword", "page1.html"), "--pages", "1", "--out", folder},
                 ChildEnv(install), 120000);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(secret), "keep me\n");
    EXPECT_FALSE(IsLink(folder + "/PageInput.html"));
    EXPECT_EQ(SourceUrlOf(ReadFileBytes(folder + "/PageInput.html")),
              SampleFileUrl("keyword", "page1.html"));
    EXPECT_TRUE(Exists(install.OutputFolder() + "/Tempfile1.html"));
}

// The lock a capture of the user takes on a folder: a file of the user's
// alone in the folder itself.
std::string CaptureLockOf(const std::string& folder) { return folder + "/.pagelark-lock"; }

TEST_F(WorkFolderRun, AFolderInUseIsRefusedUntouched) {
    const std::string folder = install_.WorkFolder();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    WriteFileBytes(folder + "/PageInput.html", "the other run's page");
    const std::string lock = CaptureLockOf(folder);
    const int held = open(lock.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0) << lock << ": " << std::strerror(errno);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    ChildResult r = Host(folder);
    close(held);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("another capture is using " + folder), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(Names(folder), (std::vector<std::string>{".pagelark-lock", "PageInput.html"}));
    EXPECT_EQ(ReadFileBytes(folder + "/PageInput.html"), "the other run's page");
}

// Another user who may read the working folder takes every lock they can
// (the folder's own flock) and tries to open the capture's lock file: no
// capture of the user stops for that. The lock file stays after the run,
// empty and the user's alone; one that the user opened to others (by hand)
// is the user's alone again before it is locked.
TEST_F(WorkFolderRun, AnotherUsersLockStopsNoCapture) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(chmod(install_.Folder().c_str(), 0711), 0);
    const std::string folder = install_.WorkFolder();
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string lock = CaptureLockOf(folder);
    WriteFileBytes(lock, "");
    ASSERT_EQ(chmod(lock.c_str(), 0644), 0);
    ASSERT_EQ(Host(folder).exitCode, 0);
    struct stat st {};
    ASSERT_EQ(lstat(lock.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_size, 0);
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t theirs = fork();
    ASSERT_GE(theirs, 0);
    if (theirs == 0) {
        close(ready[0]);
        close(done[1]);
        if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) _exit(3);
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) _exit(4);
        // The lock's file is closed to them.
        if (open(lock.c_str(), O_RDONLY) >= 0 || errno != EACCES) _exit(6);
        if (write(ready[1], "x", 1) != 1) _exit(5);
        char c;
        (void)read(done[0], &c, 1);  // held until the capture ended
        _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1) << "the other user could not take the folder's flock";
    const ChildResult r = Host(folder);
    close(done[1]);
    int status = 0;
    ASSERT_EQ(waitpid(theirs, &status, 0), theirs);
    close(ready[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("another capture is using"), std::string::npos) << r.err;
    EXPECT_EQ(ParsePageLines(r.out).size(), 2u) << r.out;
    EXPECT_EQ(Names(folder),
              (std::vector<std::string>{".pagelark-lock", "PLNAVFILES", "PageInput.html"}));
}

// A lock file that is no file of the user's own (a link, another user's
// file, a pipe, a folder, a second name of another file) is said as the
// refusal it is, never as another capture, and nothing of the capture is
// made; what a link or second name leads to stays as it was.
TEST_F(WorkFolderRun, ALockFileNotTheUsersOwnIsRefusedUntouched) {
    struct Case {
        const char* name;
        const char* reason;
        bool needsRoot;
        void (*shape)(const std::string& lock, const std::string& kept);
    };
    const Case cases[] = {
        {"a link", "it is a link", false,
         [](const std::string& lock, const std::string& kept) {
             ASSERT_EQ(symlink(kept.c_str(), lock.c_str()), 0);
         }},
        {"another user's file", "it belongs to another user", true,
         [](const std::string& lock, const std::string&) {
             WriteFileBytes(lock, "");
             ASSERT_EQ(chown(lock.c_str(), kOtherUser, kOtherUser), 0);
         }},
        {"a pipe", "not a regular file", false,
         [](const std::string& lock, const std::string&) {
             ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
         }},
        {"a folder", "not a regular file", false,
         [](const std::string& lock, const std::string&) {
             ASSERT_EQ(mkdir(lock.c_str(), 0700), 0);
         }},
        {"a second name", "it has another name", false,
         [](const std::string& lock, const std::string& kept) {
             ASSERT_EQ(link(kept.c_str(), lock.c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && geteuid() != 0) continue;
        SCOPED_TRACE(c.name);
        Install install(kFakeEngine);
        ASSERT_TRUE(install.ok());
        const std::string kept = install.Join("kept");
        WriteFileBytes(kept, "kept\n");
        const std::string folder = install.WorkFolder();
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        c.shape(CaptureLockOf(folder), kept);
        if (HasFatalFailure()) return;
        auto env = ChildEnv(install);
        env["PAGELARK_FAKE_PAGES"] = "2";
        const ChildResult r =
            RunChild(install.Join("pagelark-host"),
                     {"--url", SampleFileUrl("numbered", "page1.html"), "--out", folder}, env);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("pagelark-host: cannot lock the working folder " + folder + ": " +
                             CaptureLockOf(folder) + " is refused: " + c.reason + "\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("another capture is using"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(Names(folder), std::vector<std::string>{".pagelark-lock"});
        EXPECT_EQ(ReadFileBytes(kept), "kept\n");
    }
}

// A lock file that cannot be made (no inode left on the file system, a
// read-only folder; in a mount namespace of its own) is said as a failure
// with the system's reason, not as a refusal, and the capture makes nothing.
TEST_F(WorkFolderRun, ALockFileThatCannotBeMadeIsSaidAsAFailure) {
    if (!Exists("/usr/bin/unshare") || geteuid() != 0) GTEST_SKIP() << "needs root and unshare";
    struct Case {
        const char* name;
        const char* mount;  // {W}: the working folder
        const char* reason;
    };
    const Case cases[] = {
        {"no inode left", "mount -t tmpfs -o nr_inodes=1,mode=0700 tmpfs {W}",
         "No space left on device"},
        {"read-only", "mount -t tmpfs -o ro,mode=0700 tmpfs {W}", "Read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = install_.Join(std::string("mnt-") + c.name[0]);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        std::string mount = c.mount;
        mount.replace(mount.find("{W}"), 3, "\"" + folder + "\"");
        auto env = ChildEnv(install_);
        env["PAGELARK_FAKE_PAGES"] = "2";
        const ChildResult r =
            RunChild("/usr/bin/unshare",
                     {"--mount", "--propagation", "private", "/bin/sh", "-c",
                      mount + " || exit 90\n\"$@\"; rc=$?; ls -A \"" + folder + "\" >&2; exit $rc",
                      "sh", install_.Join("pagelark-host"), "--url",
                      SampleFileUrl("numbered", "page1.html"), "--out", folder},
                     env);
        ASSERT_FALSE(r.timedOut);
        if (r.exitCode == 90) GTEST_SKIP() << "no mount namespace here: " << r.err;
        EXPECT_EQ(r.exitCode, 1) << r.err;
        // The folder's listing follows the run's lines: empty.
        EXPECT_TRUE(r.err.ends_with("pagelark-host: cannot lock the working folder " + folder +
                                    ": " + CaptureLockOf(folder) + " cannot be made: " + c.reason +
                                    "\n"))
            << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// The environment names no folder the lock depends on: a runtime folder
// that is gone, another user's (a su that kept it), one that is no folder,
// none at all and no HOME either (cron) stop no capture, and nothing is
// made in any of them.
TEST_F(WorkFolderRun, NoEnvironmentStopsACapture) {
    const std::string gone = install_.Join("gone");
    const std::string file = install_.Join("a-file");
    WriteFileBytes(file, "");
    const std::string theirs = install_.Join("theirs");
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
    }
    const std::string roots = install_.Join("roots");
    ASSERT_EQ(mkdir(roots.c_str(), 0700), 0);
    const std::map<std::string, std::string> shapes[] = {
        {{"XDG_RUNTIME_DIR", gone}},
        {{"XDG_RUNTIME_DIR", theirs}},
        {{"XDG_RUNTIME_DIR", file}},
        {{"XDG_RUNTIME_DIR", "run/user"}},
        {{"XDG_RUNTIME_DIR", ""}, {"HOME", ""}},
    };
    int run = 0;
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.begin()->second);
        const std::string folder = install_.Join("work" + std::to_string(++run));
        auto env = ChildEnv(install_);
        env["PAGELARK_FAKE_PAGES"] = "2";
        for (const auto& [name, value] : shape) env[name] = value;
        const ChildResult r =
            RunChild(install_.Join("pagelark-host"),
                     {"--url", SampleFileUrl("numbered", "page1.html"), "--out", folder}, env);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ParsePageLines(r.out).size(), 2u) << r.out;
    }
    EXPECT_FALSE(Exists(gone));
    EXPECT_TRUE(Names(theirs).empty());
    // A user other than root whose runtime folder is root's, as a su
    // leaves it.
    if (geteuid() != 0 || !Exists("/usr/bin/setpriv")) return;
    const std::string folder = install_.Join("home") + "/work";
    const ChildResult r = RunHostAsNonRoot(
        install_, {"--url", SampleFileUrl("numbered", "page1.html"), "--out", folder}, {}, 120000,
        {{"XDG_RUNTIME_DIR", roots}, {"PAGELARK_FAKE_PAGES", "2"}});
    ASSERT_TRUE(r.started);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ParsePageLines(r.out).size(), 2u) << r.out;
    EXPECT_TRUE(Names(roots).empty());
}

// Captures started while the first waits for its page, at once and each in
// another environment (a login's runtime folder, another value of it, a
// cron job's without it or HOME, a runtime folder that is gone): every one
// finds the first's lock, is refused and touches nothing, and the first
// goes on and keeps its pages, under either environment.
TEST_F(WorkFolderRun, TwoRunsOnOneFolderLeaveTheFirstWhole) {
    const std::string login = install_.Join("run-login");
    const std::string other = install_.Join("run-other");
    for (const std::string& run : {login, other}) ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    using Env = std::map<std::string, std::string>;
    const Env cron = {{"XDG_RUNTIME_DIR", ""}, {"HOME", ""}};
    const Env environments[] = {
        {{"XDG_RUNTIME_DIR", login}},
        {{"XDG_RUNTIME_DIR", other}},
        cron,
        {{"XDG_RUNTIME_DIR", install_.Join("gone")}},
    };
    for (const Env& first : {cron, environments[0]}) {
        SCOPED_TRACE(first.begin()->second);
        pagelark::testkit::HttpServer server;
        const std::string folder = install_.Join("work-" + std::to_string(first.size()));
        auto envOf = [&](const Env& shape) {
            auto env = ChildEnv(install_);
            env["PAGELARK_FAKE_PAGES"] = "2";
            for (const auto& [name, value] : shape) env[name] = value;
            return env;
        };
        // Eleven at once, the environments in turn. Each has a store and
        // desktop of its own: their waits for each other's store lock would
        // run on the virtual clock.
        std::vector<ChildResult> others(11);
        server.Route("/page1.html", [&](const HttpRequest&) {
            // The first run holds the folder while it waits for this answer.
            std::vector<std::thread> threads;
            for (size_t i = 0; i < others.size(); ++i)
                threads.emplace_back([&, i] {
                    Env env = envOf(environments[i % std::size(environments)]);
                    env["PAGELARK_REGISTRY"] = install_.Join("registry-" + std::to_string(i));
                    env["PAGELARK_DESKTOP"] = "off";
                    others[i] = RunChild(
                        install_.Join("pagelark-host"),
                        {"--url", SampleFileUrl("numbered", "page1.html"), "--out", folder}, env);
                });
            for (std::thread& t : threads) t.join();
            return HttpResponse::Ok(ListingPage("First", "page2.html"));
        });
        ChildResult firstRun =
            RunChild(install_.Join("pagelark-host"),
                     {"--url", server.Url("/page1.html"), "--out", folder}, envOf(first));
        ASSERT_FALSE(firstRun.timedOut);
        for (const ChildResult& second : others) {
            ASSERT_TRUE(second.started);
            EXPECT_EQ(second.exitCode, 1) << second.err;
            EXPECT_NE(second.err.find("another capture is using " + folder), std::string::npos)
                << second.err;
            EXPECT_TRUE(second.out.empty());
        }
        EXPECT_EQ(firstRun.exitCode, 0) << firstRun.err;
        EXPECT_EQ(ParsePageLines(firstRun.out).size(), 2u) << firstRun.out;
        EXPECT_EQ(SourceUrlOf(ReadFileBytes(folder + "/PageInput.html")),
                  server.Url("/page1.html"));
    }
    EXPECT_TRUE(Names(login).empty());
    EXPECT_TRUE(Names(other).empty());
}

// The engine's paths hold 259 bytes: the log, and the page files up to the
// last number the run can reach (MAXPAGES counts the host's first page;
// without any bound five digits are allowed for).
TEST_F(WorkFolderRun, AFolderTooLongForTheEnginesPathsIsRefusedFirst) {
    // "/PLNAVFILES/Tempfile" + N + ".html" adds 25 bytes and N's digits.
    struct Case {
        size_t length;
        int maxPages;  // navigate.ini
        std::vector<std::string> extra;
        bool refused;
        const char* longest;  // the path in the folder that the refusal names
    };
    const Case cases[] = {
        {232, 100, {}, false, ""},
        {233, 100, {}, true, "PLNAVFILES/Tempfile99.html would take 260"},
        {233, 100, {"--pages", "9"}, false, ""},
        {234, 100, {"--pages", "9"}, true, "PLNAVFILES/Tempfile9.html would take 260"},
        {233, 10, {}, false, ""},
        {234, 1, {}, true, "PLNAVFILES/Tempfile1.html would take 260"},
        {229, 0, {}, false, ""},
        {230, 0, {}, true, "PLNAVFILES/Tempfile99999.html would take 260"},
        {246, 100, {"--test"}, false, ""},
        {247, 100, {"--test"}, true, "Larkcore.log would take 260"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " " + std::to_string(c.maxPages));
        install_.WriteSetting("navigate.ini", NavigateIni(1, c.maxPages));
        // Folders of up to 50 bytes, below a base that is made shorter.
        std::string folder = install_.Join("f" + std::to_string(c.length));
        while (folder.size() + 52 < c.length) folder += "/" + std::string(50, 'd');
        ASSERT_LT(folder.size(), c.length);
        folder += "/" + std::string(c.length - folder.size() - 1, 'e');
        ASSERT_EQ(folder.size(), c.length);
        std::vector<std::string> extra = c.extra;
        ChildResult r = Host(folder, extra);
        ASSERT_FALSE(r.timedOut);
        if (c.refused) {
            EXPECT_EQ(r.exitCode, 1);
            // The folder is named once, the path in it after "its".
            EXPECT_NE(r.err.find("pagelark-host: the working folder " + folder +
                                 " is too long: the engine's paths hold at most 259 bytes, and "
                                 "its " +
                                 c.longest + "\n"),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(r.err.find(folder), r.err.rfind(folder)) << r.err;
            EXPECT_FALSE(Exists(install_.Join("f" + std::to_string(c.length))));
        } else {
            EXPECT_EQ(r.exitCode, c.extra.empty() || c.extra[0] != "--test" ? 0 : 1) << r.err;
            EXPECT_TRUE(Exists(folder + "/PageInput.html")) << r.err;
        }
        // The program's own folder never receives the pages.
        EXPECT_FALSE(Exists(install_.Join("PLNAVFILES")));
    }
}

}  // namespace

namespace {

// Whether the system's group database gives the group no member but the
// user and makes it no other user's primary group, the user's being it.
bool GroupOfTheUserAlone(gid_t group, uid_t user) {
    const struct group* entry = getgrgid(group);
    if (entry == nullptr) return false;
    for (char** member = entry->gr_mem; member && *member; ++member) {
        const struct passwd* who = getpwnam(*member);
        if (who == nullptr || who->pw_uid != user) return false;
    }
    bool theirs = false, users = false;
    setpwent();
    while (const struct passwd* who = getpwent()) {
        if (who->pw_gid != group) continue;
        (who->pw_uid == user ? users : theirs) = true;
    }
    endpwent();
    return users && !theirs;
}

// On a system that gives each user a group of their own (and a umask of
// 002), the user's folders are group-writable: a working folder and a
// folder on its way whose group is the user's alone are the user's, and the
// capture runs; the same folders of a group with other users in it stay
// refused. As root with root's group, and as another user with theirs.
TEST_F(WorkFolderRun, AGroupWritableFolderOfTheUsersOwnGroupIsTheUsers) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give folders to groups";
    struct Case {
        const char* name;
        uid_t user;
        gid_t group;
    };
    const Case cases[] = {
        {"root, root's group", 0, 0},
        {"root, another user's group", 0, kOtherUser},
        {"another user, their group", kOtherUser, kOtherUser},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.user != 0 && !Exists("/usr/bin/setpriv")) continue;
        const bool theUsers = GroupOfTheUserAlone(c.group, c.user);
        const std::string way = install_.Join("way" + std::to_string(++n));
        const std::string folder = way + "/work";
        for (const std::string& made : {way, folder}) {
            ASSERT_EQ(mkdir(made.c_str(), 0700), 0);
            ASSERT_EQ(chown(made.c_str(), c.user, c.group), 0);
            ASSERT_EQ(chmod(made.c_str(), 0770), 0);
        }
        ASSERT_EQ(chmod(install_.Folder().c_str(), 0755), 0);
        ChildResult r;
        if (c.user == 0) {
            r = Host(folder);
        } else {
            auto env = ChildEnv(install_);
            env["PAGELARK_FAKE_PAGES"] = "2";
            env["PAGELARK_DESKTOP"] = "off";
            const std::string home = way + "-home";
            ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
            ASSERT_EQ(chown(home.c_str(), c.user, c.group), 0);
            env["PAGELARK_REGISTRY"] = home + "/registry.txt";
            r = RunChild("/usr/bin/setpriv",
                         {"--reuid=" + std::to_string(c.user), "--regid=" + std::to_string(c.group),
                          "--clear-groups", install_.Join("pagelark-host"), "--url",
                          SampleFileUrl("numbered", "page1.html"), "--out", folder},
                         env);
        }
        ASSERT_FALSE(r.timedOut);
        if (theUsers) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(ParsePageLines(r.out).size(), 2u) << r.out;
        } else {
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_NE(r.err.find("the working folder " + folder +
                                 " is refused: others may write to " + way),
                      std::string::npos)
                << r.err;
            EXPECT_TRUE(Names(folder).empty());
        }
        EXPECT_EQ(ModeOf(folder), 0770);
    }
}

}  // namespace
