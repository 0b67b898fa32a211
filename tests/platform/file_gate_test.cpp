// The gate's one rule, for every way of opening: a file is read, appended
// to, locked and replaced only where nobody but the user and root can
// change the way to it and the file itself; nothing waits; pages are
// anybody's but must be regular files; files in a held folder are reached
// through its descriptor.
#include "win32/file_gate.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/robustness_support.h"
#include "testkit/testkit.h"
#include "win32/clock.h"

namespace {

using namespace pagelark::files;
using pagelark::robustness::ListFolder;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::TempDir;
using pagelark::testkit::WriteFileBytes;

constexpr uid_t kOther = 65534;

std::string RealPath(const std::string& path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? real : path;
}

bool Root() { return ::geteuid() == 0; }

// A base of the test's own with folders of each kind, each holding a file
// "f" of the user's; as root also another user's file and folder.
class FileGateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base_ = RealPath(dir_.path());
        ASSERT_EQ(::chmod(base_.c_str(), 0755), 0);
        for (const auto& [name, mode] :
             {std::pair<const char*, mode_t>{"mine", 0755}, {"sticky", 01777}, {"open", 0777}}) {
            ASSERT_EQ(::mkdir(At(name).c_str(), 0700), 0);
            ASSERT_EQ(::chmod(At(name).c_str(), mode), 0);
            WriteFileBytes(At(std::string(name) + "/f"), "text");
        }
        ASSERT_EQ(::symlink("f", At("mine/mylink").c_str()), 0);
        ASSERT_EQ(::mkfifo(At("mine/fifo").c_str(), 0600), 0);
        ASSERT_EQ(::symlink("/dev/zero", At("mine/device").c_str()), 0);
        if (!Root()) return;
        // Another user's file in the shared sticky folder, a link of theirs
        // there to the user's file, and a folder of theirs.
        WriteFileBytes(At("sticky/theirs"), "theirs");
        ASSERT_EQ(::chown(At("sticky/theirs").c_str(), kOther, kOther), 0);
        ASSERT_EQ(::chmod(At("sticky/theirs").c_str(), 0666), 0);
        ASSERT_EQ(::symlink(At("mine/f").c_str(), At("sticky/theirlink").c_str()), 0);
        ASSERT_EQ(::lchown(At("sticky/theirlink").c_str(), kOther, kOther), 0);
        ASSERT_EQ(::mkdir(At("their").c_str(), 0755), 0);
        WriteFileBytes(At("their/f"), "text");
        ASSERT_EQ(::chown(At("their").c_str(), kOther, kOther), 0);
        ASSERT_EQ(::symlink(At("their/f").c_str(), At("mine/intotheirs").c_str()), 0);
    }

    std::string At(const std::string& name) const { return base_ + "/" + name; }

    TempDir dir_;
    std::string base_;
};

struct ReadCase {
    const char* name;
    bool needsRoot;
    GateFault settings;  // as a settings file
    GateFault own;       // as a file of the program's own
    GateFault page;      // as a page
};

const ReadCase kReads[] = {
    {"mine/f", false, GateFault::kNone, GateFault::kNone, GateFault::kNone},
    {"sticky/f", false, GateFault::kNone, GateFault::kNone, GateFault::kNone},
    {"open/f", false, GateFault::kForeignWay, GateFault::kForeignWay, GateFault::kNone},
    {"mine/mylink", false, GateFault::kNone, GateFault::kLink, GateFault::kNone},
    {"mine/missing", false, GateFault::kMissing, GateFault::kMissing, GateFault::kMissing},
    {"nofolder/f", false, GateFault::kMissing, GateFault::kMissing, GateFault::kMissing},
    {"mine/fifo", false, GateFault::kNotRegular, GateFault::kNotRegular, GateFault::kNotRegular},
    {"mine/device", false, GateFault::kNotRegular, GateFault::kLink, GateFault::kNotRegular},
    {"mine", false, GateFault::kNotRegular, GateFault::kNotRegular, GateFault::kNotRegular},
    {"sticky/theirs", true, GateFault::kForeignFile, GateFault::kForeignFile, GateFault::kNone},
    {"sticky/theirlink", true, GateFault::kForeignWay, GateFault::kLink, GateFault::kNone},
    {"their/f", true, GateFault::kForeignWay, GateFault::kForeignWay, GateFault::kNone},
    {"mine/intotheirs", true, GateFault::kForeignWay, GateFault::kLink, GateFault::kNone},
};

TEST_F(FileGateTest, EachKindIsReadOnlyWhereItsRuleHolds) {
    for (const ReadCase& c : kReads) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !Root()) continue;
        for (const auto& [kind, expected] : {std::pair{FileKind::kSettings, c.settings},
                                             {FileKind::kOwn, c.own},
                                             {FileKind::kPage, c.page}}) {
            SCOPED_TRACE(static_cast<int>(kind));
            std::string bytes = "left over";
            const GateResult r = ReadWholeFile(At(c.name), kind, bytes);
            EXPECT_EQ(r.fault, expected) << r.Reason();
            if (expected == GateFault::kNone) {
                EXPECT_FALSE(bytes.empty());
            } else {
                EXPECT_TRUE(bytes.empty());
            }
        }
    }
}

TEST_F(FileGateTest, ARefusedReadNamesWhatIsAtFault) {
    if (!Root()) GTEST_SKIP() << "needs root to own files for another user";
    struct Case {
        const char* name;
        std::string reason;
    } cases[] = {
        {"sticky/theirs", "it belongs to another user"},
        {"open/f", "others may write to " + At("open")},
        {"sticky/theirlink", At("sticky/theirlink") + " on its way is a link of another user"},
        {"mine/intotheirs", At("their") + " on its way belongs to another user"},
    };
    for (const Case& c : cases) {
        std::string bytes;
        EXPECT_EQ(ReadWholeFile(At(c.name), FileKind::kSettings, bytes).Reason(), c.reason)
            << c.name;
    }
}

TEST_F(FileGateTest, ALargerFileThanAskedForIsNotRead) {
    WriteFileBytes(At("mine/big"), std::string(1000, 'x'));
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(At("mine/big"), FileKind::kPage, bytes, 999).error, EFBIG);
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(ReadWholeFile(At("mine/big"), FileKind::kPage, bytes, 1000).ok());
    EXPECT_EQ(bytes.size(), 1000u);
}

TEST_F(FileGateTest, AppendingMakesANewFileAndRefusesWhatIsNotTheProgramsOwn) {
    GateResult r;
    // 1. Made new with the mode less the umask, then appended to.
    const mode_t mask = ::umask(022);
    {
        ScopedFd fd = OpenToAppend(At("mine/log"), 0666, Existing::kKeep, r);
        ASSERT_TRUE(fd) << r.Reason();
        ASSERT_EQ(::write(fd.Get(), "a", 1), 1);
    }
    {
        ScopedFd fd = OpenToAppend(At("mine/log"), 0666, Existing::kKeep, r);
        ASSERT_TRUE(fd);
        ASSERT_EQ(::write(fd.Get(), "b", 1), 1);
    }
    ::umask(mask);
    EXPECT_EQ(ReadFileBytes(At("mine/log")), "ab");
    struct stat st {};
    ASSERT_EQ(::stat(At("mine/log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    {
        ScopedFd fd = OpenToAppend(At("mine/log"), 0666, Existing::kEmpty, r);
        ASSERT_TRUE(fd);
    }
    EXPECT_EQ(ReadFileBytes(At("mine/log")), "");
    // 2. Refused, and nothing is changed: a link, a second name, a pipe
    //    (at once, without a reader), a way others may change.
    ASSERT_EQ(::link(At("mine/f").c_str(), At("mine/second").c_str()), 0);
    struct Case {
        const char* name;
        GateFault fault;
    } cases[] = {{"mine/mylink", GateFault::kLink},
                 {"mine/second", GateFault::kSecondName},
                 {"mine/fifo", GateFault::kNotRegular},
                 {"open/new", GateFault::kForeignWay}};
    for (const Case& c : cases) {
        const std::vector<std::string> before = ListFolder(base_ + "/mine");
        ScopedFd fd = OpenToAppend(At(c.name), 0666, Existing::kEmpty, r);
        EXPECT_FALSE(fd) << c.name;
        EXPECT_EQ(r.fault, c.fault) << c.name;
        EXPECT_EQ(ListFolder(base_ + "/mine"), before) << c.name;
    }
    EXPECT_EQ(ReadFileBytes(At("mine/f")), "text");
    struct stat none {};
    EXPECT_NE(::lstat(At("open/new").c_str(), &none), 0);
    // 3. A folder at the name is not a regular file, and says it is a folder.
    EXPECT_FALSE(OpenToAppend(At("mine"), 0666, Existing::kKeep, r));
    EXPECT_EQ(r.fault, GateFault::kNotRegular);
    EXPECT_EQ(r.error, EISDIR);
}

TEST_F(FileGateTest, WritingFromTheStartMakesAFileOnlyWhenAskedAndRefusesAsAppendingDoes) {
    GateResult r;
    // 1. A missing file is made only with Making::kMake, with the mode less
    //    the umask; it is written from its start, not at its end.
    {
        ScopedFd fd = OpenToWrite(At("mine/w"), false, Making::kNever, Existing::kKeep, 0666, r);
        EXPECT_FALSE(fd);
        EXPECT_EQ(r.fault, GateFault::kMissing);
    }
    struct stat none {};
    EXPECT_NE(::lstat(At("mine/w").c_str(), &none), 0);
    const mode_t mask = ::umask(022);
    {
        ScopedFd fd = OpenToWrite(At("mine/w"), false, Making::kMake, Existing::kKeep, 0666, r);
        ASSERT_TRUE(fd) << r.Reason();
        ASSERT_EQ(::write(fd.Get(), "abc", 3), 3);
    }
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(At("mine/w").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    {
        ScopedFd fd = OpenToWrite(At("mine/w"), true, Making::kNever, Existing::kKeep, 0666, r);
        ASSERT_TRUE(fd) << r.Reason();
        ASSERT_EQ(::write(fd.Get(), "X", 1), 1);
        char c = 0;
        ASSERT_EQ(::read(fd.Get(), &c, 1), 1);  // opened to read as well
        EXPECT_EQ(c, 'b');
    }
    EXPECT_EQ(ReadFileBytes(At("mine/w")), "Xbc");
    {
        ScopedFd fd = OpenToWrite(At("mine/w"), false, Making::kMake, Existing::kEmpty, 0666, r);
        ASSERT_TRUE(fd);
    }
    EXPECT_EQ(ReadFileBytes(At("mine/w")), "");
    // 2. Refused as an append is, nothing changed and nothing waited for.
    ASSERT_EQ(::link(At("mine/f").c_str(), At("mine/second").c_str()), 0);
    struct Case {
        const char* name;
        GateFault fault;
    } cases[] = {{"mine/mylink", GateFault::kLink},
                 {"mine/second", GateFault::kSecondName},
                 {"mine/fifo", GateFault::kNotRegular},
                 {"mine", GateFault::kNotRegular},
                 {"open/f", GateFault::kForeignWay}};
    for (const Case& c : cases) {
        ScopedFd fd = OpenToWrite(At(c.name), false, Making::kMake, Existing::kEmpty, 0666, r);
        EXPECT_FALSE(fd) << c.name;
        EXPECT_EQ(r.fault, c.fault) << c.name;
    }
    EXPECT_EQ(ReadFileBytes(At("mine/f")), "text");
    EXPECT_EQ(ReadFileBytes(At("open/f")), "text");
}

TEST_F(FileGateTest, ALockHeldByAnotherIsWaitedForOnlyWithinItsBound) {
    pagelark::clock::UseVirtual();
    GateResult r;
    ScopedFd first = TakeLockFile(At("mine/lock"), 0, r);
    ASSERT_TRUE(first) << r.Reason();
    // Another open file description of the same lock, as another process has.
    ScopedFd second(::open(At("mine/lock").c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(second);
    const ULONGLONG start = pagelark::clock::NowMs();
    EXPECT_EQ(LockWithin(second.Get(), 3000).fault, GateFault::kBusy);
    EXPECT_GE(pagelark::clock::NowMs() - start, 3000u);
    EXPECT_LT(pagelark::clock::NowMs() - start, 3100u);
    first.Reset();
    EXPECT_TRUE(LockWithin(second.Get(), 3000).ok());
    pagelark::clock::UseReal();
    // A lock at a link or at a pipe is no lock.
    EXPECT_FALSE(TakeLockFile(At("mine/mylink"), 0, r));
    EXPECT_EQ(r.fault, GateFault::kLink);
    EXPECT_FALSE(TakeLockFile(At("mine/fifo"), 0, r));
    EXPECT_EQ(r.fault, GateFault::kNotRegular);
}

// A lock is a file of the program's own: a second name of a file (a hard
// link) is no lock, and the file is neither opened nor locked.
TEST_F(FileGateTest, ASecondNameOfAFileIsNoLock) {
    ASSERT_EQ(::link(At("mine/f").c_str(), At("mine/second").c_str()), 0);
    GateResult r;
    EXPECT_FALSE(TakeLockFile(At("mine/second"), 0, r));
    EXPECT_EQ(r.fault, GateFault::kSecondName);
    EXPECT_EQ(r.Reason(), "it has another name");
    ScopedFd fd(::open(At("mine/f").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    EXPECT_EQ(::flock(fd.Get(), LOCK_EX | LOCK_NB), 0) << "nobody holds it";
    EXPECT_EQ(ReadFileBytes(At("mine/f")), "text");
}

// The new file beside a name cannot be foreseen: names taken beforehand, as
// the new files of this process were once named, stop no save, settings
// file or file of the program's own, and stay as they were.
TEST_F(FileGateTest, ASaveTakesANameNobodyCouldForesee) {
    std::vector<std::string> planted;
    for (const char* name : {"own.txt", "settings.ini"}) {
        for (int n = 0; n < 300; ++n) {
            const std::string temp = std::string(".") + name + "." + std::to_string(::getpid()) +
                                     "-" + std::to_string(n) + ".part";
            WriteFileBytes(At("sticky/" + temp), "planted");
            if (Root()) {
                ASSERT_EQ(::chown(At("sticky/" + temp).c_str(), kOther, kOther), 0);
            }
            planted.push_back(temp);
        }
    }
    EXPECT_EQ(ReplaceFileWhole(At("sticky/own.txt"), "own").error, 0);
    EXPECT_EQ(ReplaceSettingsFile(At("sticky/settings.ini"), "settings").error, 0);
    EXPECT_EQ(ReadFileBytes(At("sticky/own.txt")), "own");
    EXPECT_EQ(ReadFileBytes(At("sticky/settings.ini")), "settings");
    std::vector<std::string> names = ListFolder(At("sticky"));
    for (const std::string& temp : planted) {
        EXPECT_EQ(ReadFileBytes(At("sticky/" + temp)), "planted");
        names.erase(std::remove(names.begin(), names.end(), temp), names.end());
    }
    std::vector<std::string> expected = {"f", "own.txt", "settings.ini"};
    if (Root()) expected = {"f", "own.txt", "settings.ini", "theirlink", "theirs"};
    EXPECT_EQ(names, expected) << "no new file is left";
}

TEST_F(FileGateTest, AForeignLockIsNoLock) {
    if (!Root()) GTEST_SKIP() << "needs root to own files for another user";
    GateResult r;
    EXPECT_FALSE(TakeLockFile(At("sticky/theirs"), 0, r));
    EXPECT_EQ(r.fault, GateFault::kForeignFile);
}

TEST_F(FileGateTest, AWholeFileReplacesALinkAndNeverLeavesItsFolder) {
    // 1. A link at the name is replaced, its target untouched.
    ASSERT_TRUE(ReplaceFileWhole(At("mine/mylink"), "new").error == 0);
    struct stat st {};
    ASSERT_EQ(::lstat(At("mine/mylink").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFileBytes(At("mine/f")), "text");
    // 2. A way that others may change is refused before anything is made.
    const auto r = ReplaceFileWhole(At("open/g"), "new");
    EXPECT_EQ(r.error, EACCES);
    EXPECT_FALSE(r.created);
    EXPECT_EQ(r.Reason(), "others may write to " + At("open"));
    EXPECT_EQ(ListFolder(At("open")), std::vector<std::string>{"f"});
}

TEST_F(FileGateTest, AHeldFolderIsUsedByItsDescriptor) {
    const std::string pages = At("mine/pages");
    ASSERT_EQ(::mkdir(pages.c_str(), 0700), 0);
    ScopedFd held(::open(pages.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(held);
    pagelark::files::HoldFolder(pages, held.Get());
    // 1. Written, read, appended to and removed through the descriptor,
    //    whatever the path's spelling.
    ASSERT_EQ(ReplaceFileWhole(pages + "/a.html", "one").error, 0);
    ASSERT_EQ(ReplaceFileWhole(base_ + "//mine/./pages/b.html", "two").error, 0);
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(pages + "/a.html", FileKind::kOwn, bytes).ok());
    EXPECT_EQ(bytes, "one");
    EXPECT_TRUE(RemoveFile(pages + "/b.html").ok());
    EXPECT_EQ(ListFolder(pages), std::vector<std::string>{"a.html"});
    // 2. Swapped mid-run for a folder of someone's choosing: nothing goes
    //    there, and the run is told that its folder moved.
    ASSERT_EQ(::rename(pages.c_str(), At("mine/away").c_str()), 0);
    ASSERT_EQ(::mkdir(At("mine/elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(At("mine/elsewhere").c_str(), pages.c_str()), 0);
    const auto r = ReplaceFileWhole(pages + "/c.html", "three");
    EXPECT_EQ(r.gate.fault, GateFault::kFolderMoved);
    EXPECT_EQ(r.Reason(), pages + " is no longer the folder the run checked");
    EXPECT_TRUE(ListFolder(At("mine/elsewhere")).empty());
    EXPECT_EQ(ListFolder(At("mine/away")), std::vector<std::string>{"a.html"});
    pagelark::files::LetGoOfFolder(pages);
    // 3. Let go of, the path is walked again.
    EXPECT_EQ(ReplaceFileWhole(pages + "/c.html", "three").error, 0);
    EXPECT_EQ(ListFolder(At("mine/elsewhere")), std::vector<std::string>{"c.html"});
}

// Once the held folder moved, every way of reaching a file named in it is
// refused as such, and nothing is made in the folder now at its name.
TEST_F(FileGateTest, EveryWayIntoAHeldFolderThatMovedIsRefused) {
    const std::string pages = At("mine/pages");
    ASSERT_EQ(::mkdir(pages.c_str(), 0700), 0);
    WriteFileBytes(pages + "/old.html", "old");
    ScopedFd held(::open(pages.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(held);
    GateResult r;
    EXPECT_FALSE(OpenHeldFolder(pages, r));
    EXPECT_EQ(r.fault, GateFault::kMissing);  // not held yet
    pagelark::files::HoldFolder(pages, held.Get());
    {
        // Listed through a descriptor of its own.
        ScopedFd listed = OpenHeldFolder(pages + "/", r);
        ASSERT_TRUE(listed) << r.Reason();
        struct stat a {
        }, b{};
        ASSERT_EQ(::fstat(listed.Get(), &a), 0);
        ASSERT_EQ(::fstat(held.Get(), &b), 0);
        EXPECT_EQ(a.st_ino, b.st_ino);
        EXPECT_NE(listed.Get(), held.Get());
    }
    ASSERT_EQ(::rename(pages.c_str(), At("mine/away").c_str()), 0);
    ASSERT_EQ(::mkdir(At("mine/elsewhere").c_str(), 0700), 0);
    WriteFileBytes(At("mine/elsewhere/old.html"), "theirs");
    ASSERT_EQ(::symlink(At("mine/elsewhere").c_str(), pages.c_str()), 0);
    const std::string p = pages + "/old.html";
    const std::string q = pages + "/new.html";
    const std::vector<std::pair<const char*, std::function<GateFault()>>> ways = {
        {"read",
         [&] {
             std::string b;
             return ReadWholeFile(p, FileKind::kOwn, b).fault;
         }},
        {"append",
         [&] {
             GateResult r;
             (void)OpenToAppend(q, 0666, Existing::kKeep, r);
             return r.fault;
         }},
        {"write",
         [&] {
             GateResult r;
             (void)OpenToWrite(q, false, Making::kMake, Existing::kEmpty, 0666, r);
             return r.fault;
         }},
        {"lock",
         [&] {
             GateResult r;
             (void)TakeLockFile(q, 0, r);
             return r.fault;
         }},
        {"replace", [&] { return ReplaceFileWhole(q, "new").gate.fault; }},
        {"remove", [&] { return RemoveFile(p).fault; }},
        {"rename", [&] { return RenameFile(p, q, Replacing::kReplace).fault; }},
        {"folder", [&] { return MakeFolder(pages + "/sub", 0700).fault; }},
        {"list",
         [&] {
             GateResult r;
             (void)OpenHeldFolder(pages, r);
             return r.fault;
         }},
    };
    for (const auto& [name, way] : ways) EXPECT_EQ(way(), GateFault::kFolderMoved) << name;
    EXPECT_EQ(ListFolder(At("mine/elsewhere")), std::vector<std::string>{"old.html"});
    EXPECT_EQ(ReadFileBytes(At("mine/elsewhere/old.html")), "theirs");
    EXPECT_EQ(ListFolder(At("mine/away")), std::vector<std::string>{"old.html"});
    pagelark::files::LetGoOfFolder(pages);
}

TEST_F(FileGateTest, ASettingsSaveNeverGivesAFileAwayAndKeepsItsRights) {
    // The user's own private file keeps its bits; a link of the user's stays.
    ASSERT_EQ(::chmod(At("mine/f").c_str(), 0600), 0);
    ASSERT_EQ(ReplaceSettingsFile(At("mine/mylink"), "new").error, 0);
    struct stat st {};
    ASSERT_EQ(::lstat(At("mine/mylink").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(At("mine/f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(ReadFileBytes(At("mine/f")), "new");
    if (!Root()) return;
    // Another user's file in a shared folder is neither read nor replaced.
    const auto r = ReplaceSettingsFile(At("sticky/theirs"), "mine now");
    EXPECT_EQ(r.error, EACCES);
    EXPECT_EQ(r.Reason(), "it belongs to another user");
    ASSERT_EQ(::stat(At("sticky/theirs").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOther);
    EXPECT_EQ(ReadFileBytes(At("sticky/theirs")), "theirs");
}

// What a child process that runs fn in a session of its own exits with;
// -1 when it did not end by itself.
int InNewSession(const std::function<int()>& fn) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        ::_exit(fn());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(FileGateTerminal, TheTerminalIsOpenedOnlyWhenTheProcessHasOne) {
    // 1. A session without a terminal: none, at once.
    EXPECT_EQ(InNewSession([] {
                  GateResult r;
                  ScopedFd fd = OpenTerminal(r);
                  return !fd && r.fault == GateFault::kMissing ? 0 : 1;
              }),
              0);
    // 2. A session whose terminal is a pseudo-terminal: the person's side
    //    of it, which reads what is typed and shows what is written.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    ASSERT_EQ(::write(master, "typed\n", 6), 6);
    EXPECT_EQ(InNewSession([&] {
                  // Opened without O_NOCTTY, it becomes the session's terminal.
                  const int own = ::open(slave.c_str(), O_RDWR);
                  if (own < 0) return 2;
                  GateResult r;
                  ScopedFd fd = OpenTerminal(r);
                  if (!fd || !r.ok()) return 3;
                  if (::fcntl(fd.Get(), F_GETFL) & O_NONBLOCK) return 4;
                  char line[8] = {};
                  if (::read(fd.Get(), line, sizeof line) != 6) return 5;
                  if (std::string(line, 6) != "typed\n") return 6;
                  if (::write(fd.Get(), "shown", 5) != 5) return 7;
                  return 0;
              }),
              0);
    char shown[64] = {};
    // What the child wrote, after the echo of what was typed.
    std::string seen;
    for (int i = 0; i < 10 && seen.find("shown") == std::string::npos; ++i) {
        const ssize_t n = ::read(master, shown, sizeof shown);
        if (n <= 0) break;
        seen.append(shown, static_cast<size_t>(n));
    }
    EXPECT_NE(seen.find("shown"), std::string::npos) << seen;
    ::close(master);
}

// A local socket is made and reached only in a folder that passes, through
// that folder's descriptor: never in a folder others may write to or one of
// another user (nothing is made there), never through a link at its name.
TEST_F(FileGateTest, ASocketIsMadeAndReachedOnlyInAFolderThatPasses) {
    if (Root()) {
        ASSERT_EQ(::symlink(At("their").c_str(), At("totheirs").c_str()), 0);
    }
    struct Case {
        const char* folder;
        const char* reason;  // "" when the socket is made
        bool needsRoot;
    } cases[] = {
        {"mine", "", false},
        {"sticky", "", false},
        {"open", "others may write to {B}/open", false},
        {"their", "{B}/their on its way belongs to another user", true},
        {"totheirs", "{B}/their on its way belongs to another user", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        if (c.needsRoot && !Root()) continue;
        const std::string path = At(std::string(c.folder) + "/p.sock");
        std::string reason = c.reason;
        if (const size_t at = reason.find("{B}"); at != std::string::npos)
            reason.replace(at, 3, base_);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener, 0);
        const GateResult bound = BindSocket(listener, path);
        struct stat st {};
        if (reason.empty()) {
            ASSERT_TRUE(bound.ok()) << bound.Reason();
            ASSERT_EQ(::lstat(path.c_str(), &st), 0);
            EXPECT_TRUE(S_ISSOCK(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            ASSERT_EQ(::listen(listener, 1), 0);
            const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            EXPECT_TRUE(ConnectSocket(client, path).ok());
            ::close(client);
            // A link at the name leads nowhere.
            const std::string link = At(std::string(c.folder) + "/l.sock");
            ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
            const int other = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            EXPECT_EQ(ConnectSocket(other, link).fault, GateFault::kLink);
            ::close(other);
            // A second bind takes the name anew.
            const int again = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            EXPECT_TRUE(BindSocket(again, path).ok());
            ::close(again);
        } else {
            EXPECT_FALSE(bound.ok());
            EXPECT_EQ(bound.Reason(), reason);
            EXPECT_NE(::lstat(path.c_str(), &st), 0) << "made in a refused folder";
            const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            EXPECT_EQ(ConnectSocket(client, path).Reason(), reason);
            ::close(client);
        }
        ::close(listener);
    }
}

// A page is judged by what its name held once resolved, and opened through
// that: a link to a device or a pipe is refused at once, a regular file
// behind a link is read.
TEST_F(FileGateTest, APageIsOpenedOnlyAsTheRegularFileItsNameHeld) {
    for (const auto& [name, ok] : {std::pair<const char*, bool>{"mine/mylink", true},
                                   {"mine/device", false},
                                   {"mine/fifo", false},
                                   {"mine", false}}) {
        SCOPED_TRACE(name);
        GateResult r;
        ScopedFd fd = OpenToRead(At(name), FileKind::kPage, r);
        EXPECT_EQ(static_cast<bool>(fd), ok) << r.Reason();
        if (!ok) {
            EXPECT_EQ(r.fault, GateFault::kNotRegular);
        }
    }
}

}  // namespace

namespace {

// Saves of one file, each renaming a whole new file over its name, while
// another thread reads or opens it by each kind that looks before it opens.
int RefusalsOfAReaderMeetingSaves(const std::string& path, FileKind kind, bool settingsSave,
                                  const std::function<GateResult()>& read) {
    std::atomic<bool> done{false};
    std::thread saver([&] {
        for (int i = 0; i < 3000; ++i) {
            const std::string bytes(64, i % 2 ? 'a' : 'b');
            const ReplaceResult r = settingsSave ? ReplaceSettingsFile(path, bytes)
                                                 : ReplaceFileWhole(path, bytes, 0600);
            if (!r.written) ADD_FAILURE() << r.Reason();
        }
        done = true;
    });
    int refusals = 0;
    while (!done) {
        const GateResult r = read();
        if (!r.ok() && r.fault != GateFault::kMissing) {
            ++refusals;
            ADD_FAILURE() << static_cast<int>(kind) << ": " << r.Reason();
        }
    }
    saver.join();
    return refusals;
}

}  // namespace

TEST_F(FileGateTest, AReaderThatMeetsASaveGetsTheOldFileOrTheNewNeverARefusal) {
    const std::string path = At("mine/f");
    WriteFileBytes(path, std::string(64, 'b'));
    ::testing::internal::CaptureStderr();
    for (const FileKind kind : {FileKind::kOwn, FileKind::kSettings}) {
        SCOPED_TRACE(static_cast<int>(kind));
        int reads = 0;
        EXPECT_EQ(
            RefusalsOfAReaderMeetingSaves(
                path, kind, kind == FileKind::kSettings,
                [&] {
                    std::string bytes;
                    const GateResult r = ReadWholeFile(path, kind, bytes);
                    if (r.ok()) {
                        ++reads;
                        EXPECT_TRUE(bytes == std::string(64, 'a') || bytes == std::string(64, 'b'))
                            << bytes;
                    }
                    return r;
                }),
            0);
        EXPECT_GT(reads, 0);
    }
    // A file of the program's own opened to change (a log, a lock) likewise.
    EXPECT_EQ(RefusalsOfAReaderMeetingSaves(path, FileKind::kOwn, false,
                                            [&] {
                                                GateResult r;
                                                ScopedFd fd =
                                                    OpenToWrite(path, true, Making::kNever,
                                                                Existing::kKeep, 0600, r);
                                                return r;
                                            }),
              0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}
