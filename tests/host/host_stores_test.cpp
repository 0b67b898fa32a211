// pagelark-host where another user could turn the registry store or
// appdat.ini, and where a settings name holds no regular file. A store in
// another user's folder, behind their link, or their file or lock at its
// end stops the run with exit 1 before anything is written; a refused save
// of appdat.ini is said and the capture runs; a pipe at any settings name
// or at the store is read as missing, said once, and the capture runs to
// its end in both browser modes.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/host_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace host_test;

constexpr char kRootOnly[] = "root's own text\n";

std::string RealPath(const std::string& path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? real : path;
}

// Every name below a folder with its text or link, to see that nothing changed.
std::vector<std::string> Everything(const std::string& folder) {
    std::vector<std::string> all;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::end(it);
         it.increment(ec)) {
        const std::string path = it->path().string();
        all.push_back(path + (it->is_symlink() ? " -> " + fs::read_symlink(it->path()).string()
                                               : ":" + pagelark::testkit::ReadFileBytes(path)));
    }
    std::sort(all.begin(), all.end());
    return all;
}

TEST(HostStores, ARegistryStoreAnotherUserCouldTurnStopsTheRunBeforeAnythingIsWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const char* engine = HaveRealEngine() ? kRealEngine : kFakeEngine;
    struct Case {
        const char* name;
        const char* folder;  // the other user's folder, or a shared sticky one of root's
        bool sticky;
        const char* why;  // {F}: the folder's real path
    };
    const Case cases[] = {
        {"their folder, with their link at the store's name", "theirs", false,
         "{F} on its way belongs to another user"},
        {"their link at the store's name in a shared folder", "shared", true,
         "{F}/registry.txt on its way is a link of another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install install(engine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(1, 2));
        install.WriteSetting("root-only", kRootOnly);
        ASSERT_EQ(::chmod(install.Join("root-only").c_str(), 0600), 0);
        ASSERT_EQ(::chmod(install.Folder().c_str(), 0755), 0);
        const std::string folder = install.Join(c.folder);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        if (c.sticky) {
            ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
        } else {
            ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
        }
        const std::string store = folder + "/registry.txt", target = install.Join("root-only");
        ASSERT_TRUE(AsOtherUser([&] { return ::symlink(target.c_str(), store.c_str()) == 0; }));
        const std::vector<std::string> before = Everything(install.Folder());

        auto env = ChildEnv(install);
        env["PAGELARK_REGISTRY"] = store;
        const ChildResult r = RunChild(
            install.Join("pagelark-host"),
            {"--url", SampleFileUrl("numbered", "page1.html"), "--out", install.WorkFolder()}, env,
            60000);
        ASSERT_FALSE(r.timedOut);
        std::string why = c.why;
        why.replace(why.find("{F}"), 3, RealPath(folder));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err,
                  "pagelark-host: the registry store " + store + " is refused: " + why + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(pagelark::testkit::ReadFileBytes(target), kRootOnly);
        EXPECT_EQ(Everything(install.Folder()), before)
            << "no store, lock, appdat.ini, working folder or desktop record";
    }
}

// The owner, mode bits and text of a file, to see that nobody took it.
std::string Stat(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " +
           std::to_string(st.st_mode & 07777) + " " + pagelark::testkit::ReadFileBytes(path);
}

// A file of the other user that anybody may write, as they would leave one
// in a shared folder.
void TheirFile(const std::string& path, const std::string& text) {
    pagelark::testkit::WriteFileBytes(path, text);
    ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
}

// Another user's file at the end of the store's way, or their lock beside
// it, in root's shared sticky folder: the store is refused, neither read nor
// replaced, and the run stops before anything is written.
TEST(HostStores, AnotherUsersStoreOrLockStopsTheRunAndStaysTheirs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const char* engine = HaveRealEngine() ? kRealEngine : kFakeEngine;
    const std::string theirText =
        "; Pagelark registry store\n\n[HKEY_LOCAL_MACHINE\\Theirs]\n\"DEBUGMODE\"=sz:\"1\"\n";
    struct Case {
        const char* name;
        const char* store;   // in the installation; {S}: the shared folder
        const char* theirs;  // the other user's file in the shared folder
        const char* why;     // {T}: the other user's file, {S}: the store
    };
    const Case cases[] = {
        {"their file at the store's name", "{S}/registry.txt", "registry.txt",
         "it belongs to another user"},
        {"root's link to their file", "registry.txt", "registry.txt",
         "it leads to {T}, which belongs to another user"},
        {"their lock beside root's store", "{S}/registry.txt", "registry.txt.lock",
         "its lock {S}.lock belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install install(engine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(1, 2));
        const std::string shared = install.Join("shared");
        ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        const std::string theirs = shared + "/" + c.theirs;
        TheirFile(theirs, theirText);
        std::string store = c.store;
        if (store.starts_with("{S}")) {
            store.replace(0, 3, shared);
        } else {
            store = install.Join(store);
            ASSERT_EQ(::symlink(theirs.c_str(), store.c_str()), 0);
        }
        const std::string before = Stat(theirs);

        auto env = ChildEnv(install);
        env["PAGELARK_REGISTRY"] = store;
        const ChildResult r = RunChild(
            install.Join("pagelark-host"),
            {"--url", SampleFileUrl("numbered", "page1.html"), "--out", install.WorkFolder()}, env,
            60000);
        ASSERT_FALSE(r.timedOut) << "the run waited";
        std::string why = c.why;
        if (const size_t at = why.find("{T}"); at != std::string::npos)
            why.replace(at, 3, RealPath(shared) + "/" + c.theirs);
        if (const size_t at = why.find("{S}"); at != std::string::npos) why.replace(at, 3, store);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err,
                  "pagelark-host: the registry store " + store + " is refused: " + why + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Stat(theirs), before) << "neither replaced nor given back";
        EXPECT_EQ(Names(shared), std::vector<std::string>{c.theirs}) << "nothing made beside it";
        EXPECT_FALSE(Exists(install.Join("appdat.ini")));
        EXPECT_FALSE(Exists(install.WorkFolder()));
    }
}

// The host's save of appdat.ini through root's link that another user could
// turn, or to their file, is refused and said with the folder or link at
// fault; the capture runs, and their file stays as it was.
TEST(HostStores, ARefusedSaveOfAppDatIsSaidAndTheCaptureRuns) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    struct Case {
        const char* name;
        bool theirFolder;  // a 0777 folder of theirs, else root's sticky one with their file
        const char* why;   // {F}: the folder's real path, {T}: their file
    };
    const Case cases[] = {
        {"a link into another user's 0777 folder", true, "{F} on its way belongs to another user"},
        {"root's link to their file in a sticky folder", false,
         "it leads to {T}, which belongs to another user"},
    };
    const std::string theirText = "[PAGELARK]\r\nActualInfo=SOFTWARE\\Theirs\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(0, 100));
        const std::string folder = install.Join("elsewhere");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.theirFolder ? 0777 : 01777), 0);
        if (c.theirFolder) {
            ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
        }
        const std::string theirs = folder + "/appdat.ini";
        TheirFile(theirs, theirText);
        const std::string appdat = install.Join("appdat.ini");
        ASSERT_EQ(::symlink(theirs.c_str(), appdat.c_str()), 0);
        const std::string before = Stat(theirs);

        const ChildResult r = RunChild(install.Join("pagelark-host"),
                                       {"--url", SampleFileUrl("numbered", "page1.html"), "--out",
                                        install.WorkFolder(), "--pages", "1"},
                                       ChildEnv(install), 120000);
        ASSERT_FALSE(r.timedOut) << "the run waited";
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::string why = c.why;
        if (const size_t at = why.find("{F}"); at != std::string::npos)
            why.replace(at, 3, RealPath(folder));
        if (const size_t at = why.find("{T}"); at != std::string::npos)
            why.replace(at, 3, RealPath(folder) + "/appdat.ini");
        EXPECT_NE(r.err.find("pagelark-host: " + appdat + " is refused: " + why +
                             "; it is read as missing\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("pagelark-host: ActualInfo could not be saved in " + appdat + ": " +
                             why + "\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(ParsePageLines(r.out).size(), 1u) << r.out;
        EXPECT_EQ(Stat(theirs), before) << "neither replaced nor given back";
        EXPECT_EQ(Names(folder), std::vector<std::string>{"appdat.ini"});
        EXPECT_TRUE(IsLink(appdat));
    }
}

// navigate.ini reached through a way that another user could change, or
// their file at its end, is read as missing (its MAXPAGES=2 does not cut the
// capture), with one line that names the folder or file at fault.
TEST(HostStores, ASettingsFileAnotherUserCouldChangeIsReadAsMissing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    struct Case {
        const char* name;
        bool theirFolder;  // root's link into their 0777 folder, else to their file
        const char* why;   // {F}: the folder's real path, {T}: their file
    };
    const Case cases[] = {
        {"root's link into their 0777 folder", true, "{F} on its way belongs to another user"},
        {"root's link to their file in a sticky folder", false,
         "it leads to {T}, which belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        const std::string folder = install.Join("elsewhere");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.theirFolder ? 0777 : 01777), 0);
        if (c.theirFolder) {
            ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
        }
        const std::string theirs = folder + "/navigate.ini";
        TheirFile(theirs, NavigateIni(0, 2));
        const std::string ini = install.Join("navigate.ini");
        ASSERT_EQ(::symlink(theirs.c_str(), ini.c_str()), 0);
        const std::string before = Stat(theirs);

        const ChildResult r = RunCapture(install, SampleFileUrl("numbered", "page1.html"));
        ASSERT_FALSE(r.timedOut) << "the run waited";
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::string why = c.why;
        if (const size_t at = why.find("{F}"); at != std::string::npos)
            why.replace(at, 3, RealPath(folder));
        if (const size_t at = why.find("{T}"); at != std::string::npos)
            why.replace(at, 3, RealPath(theirs));
        const std::string line =
            "pagelark-host: " + ini + " is refused: " + why + "; it is read as missing\n";
        const size_t at = r.err.find(line);
        EXPECT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << "said once\n" << r.err;
        EXPECT_EQ(ParsePageLines(r.out).size(), 3u) << "MAXPAGES=2 was not taken\n" << r.out;
        EXPECT_EQ(Stat(theirs), before);
    }
}

TEST(HostStores, APipeAtASettingsNameIsReadAsMissingAndTheCaptureRuns) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    const struct Case {
        const char* name;  // beside the programs
        int visible;
        const char* save;  // how its failed save is said ({P}: the pipe); "": none is made
    } cases[] = {
        {"navigate.ini", 1, ""},
        {"customnavigate.ini", 0, ""},
        {"appdat.ini", 1, "ActualInfo could not be saved in {P}: not a regular file"},
        {"QVDPagelark.ini", 0, "{P} could not be saved: not a regular file"},
        {"Pl.ini", 1, ""},
        {"registry.txt", 0, "the registry store {P} could not be saved: not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", VISIBLE=" + std::to_string(c.visible));
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        if (std::string(c.name) != "navigate.ini")
            install.WriteSetting("navigate.ini", NavigateIni(c.visible, 100));
        const std::string pipe = install.Join(c.name);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        const ChildResult r = RunChild(install.Join("pagelark-host"),
                                       {"--url", SampleFileUrl("numbered", "page1.html"), "--out",
                                        install.WorkFolder(), "--pages", "1"},
                                       ChildEnv(install), 120000);
        ASSERT_FALSE(r.timedOut) << "the run waited";
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::string line = pipe + " is not a regular file; it is read as missing\n";
        const size_t at = r.err.find(line);
        EXPECT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << "said once\n" << r.err;
        // A save that the run makes is said once too, as no regular file.
        std::string save = c.save;
        if (const size_t p = save.find("{P}"); p != std::string::npos) save.replace(p, 3, pipe);
        if (!save.empty()) {
            const std::string saveLine = "pagelark-host: " + save + "\n";
            const size_t first = r.err.find(saveLine);
            EXPECT_NE(first, std::string::npos) << r.err;
            EXPECT_EQ(r.err.find(saveLine, first + 1), std::string::npos) << r.err;
        }
        EXPECT_EQ(r.err.find("Invalid argument"), std::string::npos) << r.err;
        EXPECT_EQ(ParsePageLines(r.out).size(), 1u) << r.out;
        struct stat st {};
        ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "a save never replaces it";
    }
}

}  // namespace

namespace {

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The other user's run of pagelark-host, as root through setpriv, with the
// environment given.
ChildResult RunAsOtherUser(const Install& install, std::map<std::string, std::string> env,
                           const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--reuid=" + std::to_string(kOtherUser),
                                    "--regid=" + std::to_string(kOtherUser), "--clear-groups",
                                    install.Join("pagelark-host")};
    all.insert(all.end(), args.begin(), args.end());
    env["PAGELARK_DESKTOP"] = "off";
    return RunChild("/usr/bin/setpriv", all, env, 120000);
}

// A store that cannot be saved is said once, with the store and the reason,
// whatever stands at its name; the capture runs (it needs no store), and
// what stands there stays. An ordinary user's save of root's store in
// root's sticky folder fails too, and a full file system (a tiny tmpfs in
// a mount namespace of its own).
TEST(HostStores, AStoreThatCannotBeSavedIsSaidOnceAndTheCaptureRuns) {
    const char* engine = HaveRealEngine() ? kRealEngine : kFakeEngine;
    struct Case {
        const char* shape;
        const char* reason;
    };
    const Case cases[] = {
        {"pipe", "not a regular file"},
        {"socket", "not a regular file"},
        {"device", "not a regular file"},
        {"folder", "Is a directory"},
        {"root's file in root's sticky folder", "Operation not permitted"},
        {"full", "No space left on device"},
    };
    const std::string text = "; Pagelark registry store\n\n[HKEY_LOCAL_MACHINE\\Kept]\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const std::string shape = c.shape;
        Install install(engine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(0, 100));
        const std::string shared = install.Join("shared");
        ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
        const std::string store = shared + "/registry.txt";
        auto env = ChildEnv(install);
        env["PAGELARK_REGISTRY"] = store;
        const std::vector<std::string> args = {"--url",   SampleFileUrl("numbered", "page1.html"),
                                               "--out",   install.WorkFolder(),
                                               "--pages", "1"};
        ChildResult r;
        if (shape == "pipe") {
            ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
        } else if (shape == "socket") {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(store.size(), sizeof address.sun_path);
            std::memcpy(address.sun_path, store.c_str(), store.size() + 1);
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        } else if (shape == "device") {
            ASSERT_EQ(::geteuid() == 0 ? ::mknod(store.c_str(), S_IFCHR | 0666, makedev(1, 3))
                                       : ::symlink("/dev/null", store.c_str()),
                      0);
        } else if (shape == "folder") {
            ASSERT_EQ(::mkdir(store.c_str(), 0700), 0);
        }
        if (shape == "root's file in root's sticky folder") {
            if (::geteuid() != 0) continue;  // an ordinary user cannot make one
            if (!Exists("/usr/bin/setpriv")) continue;
            pagelark::testkit::WriteFileBytes(store, text);
            ASSERT_EQ(::chmod(store.c_str(), 0644), 0);
            ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
            ASSERT_EQ(::chmod(install.Folder().c_str(), 0755), 0);
            ASSERT_EQ(::mkdir(install.WorkFolder().c_str(), 0700), 0);
            ASSERT_EQ(::chown(install.WorkFolder().c_str(), kOtherUser, kOtherUser), 0);
            r = RunAsOtherUser(install, env, args);
        } else if (shape == "full") {
            // Only root can mount one: in another user's namespace of their
            // own, root's folders show as a stranger's, and the way is refused.
            if (::geteuid() != 0 || !Exists("/usr/bin/unshare")) continue;
            const std::string script = "mount -t tmpfs -o size=16k,mode=0700 tmpfs \"" + shared +
                                       "\" || exit 90\n" +
                                       "printf '; Pagelark registry store\\n' > \"" + store +
                                       "\" || exit 90\n" + "dd if=/dev/zero of=\"" + shared +
                                       "/fill\" bs=1024 2>/dev/null\n" + "\"$@\"; rc=$?\ncat \"" +
                                       store + "\" > \"" + install.Join("after") + "\"\nexit $rc\n";
            std::vector<std::string> all;
            all.insert(all.end(), {"--mount", "--propagation", "private", "/bin/sh", "-c", script,
                                   "sh", install.Join("pagelark-host")});
            all.insert(all.end(), args.begin(), args.end());
            r = RunChild("/usr/bin/unshare", all, env, 120000);
            if (r.exitCode == 90) continue;  // no mount namespace here
        } else {
            r = RunChild(install.Join("pagelark-host"), args, env, 120000);
        }
        ASSERT_FALSE(r.timedOut) << "the run waited";
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Count(r.err, "pagelark-host: the registry store " + store +
                                   " could not be saved: " + c.reason + "\n"),
                  1u)
            << r.err;
        EXPECT_EQ(ParsePageLines(r.out).size(), 1u) << r.out;
        struct stat st {};
        if (shape == "full") {
            EXPECT_EQ(pagelark::testkit::ReadFileBytes(install.Join("after")),
                      "; Pagelark registry store\n");
        } else {
            ASSERT_EQ(::lstat(store.c_str(), &st), 0);
            EXPECT_FALSE(S_ISREG(st.st_mode) && shape != "root's file in root's sticky folder")
                << "never replaced by a file";
        }
        if (shape == "root's file in root's sticky folder") {
            EXPECT_EQ(st.st_uid, 0u);
            EXPECT_EQ(pagelark::testkit::ReadFileBytes(store), text);
        }
        for (const std::string& name : Names(shared))
            EXPECT_EQ(name.find(".part"), std::string::npos) << "no new file is left: " << name;
    }
}

// The store's lock is a file of the program's own: a pipe, a folder, the
// user's own link to a private file or a second name of it at the lock's
// name refuses the store, which stops the run before it captures; the file
// the lock's name leads to stays as it was, and the store is not written.
TEST(HostStores, ALockThatIsNoFileOfTheProgramsOwnRefusesTheStore) {
    const char* engine = HaveRealEngine() ? kRealEngine : kFakeEngine;
    struct Case {
        const char* shape;
        const char* why;  // after "its lock L"
    };
    const Case cases[] = {
        {"pipe", " is not a regular file"},
        {"folder", " is not a regular file"},
        {"link", " is a link"},
        {"second name", " has another name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const std::string shape = c.shape;
        Install install(engine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(1, 2));
        const std::string store = install.Join("registry.txt");
        const std::string lock = store + ".lock";
        const std::string secret = install.Join("secret");
        pagelark::testkit::WriteFileBytes(secret, "private\n");
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
        if (shape == "pipe") {
            ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
        } else if (shape == "folder") {
            ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0);
        } else if (shape == "link") {
            ASSERT_EQ(::symlink(secret.c_str(), lock.c_str()), 0);
        } else {
            ASSERT_EQ(::link(secret.c_str(), lock.c_str()), 0);
        }
        auto env = ChildEnv(install);
        env["PAGELARK_REGISTRY"] = store;
        const ChildResult r = RunChild(
            install.Join("pagelark-host"),
            {"--url", SampleFileUrl("numbered", "page1.html"), "--out", install.WorkFolder()}, env,
            60000);
        ASSERT_FALSE(r.timedOut) << "the run waited";
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "pagelark-host: the registry store " + store + " is refused: its lock " +
                             lock + c.why + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(Exists(store)) << "never written";
        EXPECT_EQ(pagelark::testkit::ReadFileBytes(secret), "private\n");
        EXPECT_EQ(ModeOf(secret), 0600);
        EXPECT_FALSE(Exists(install.WorkFolder()));
    }
}

// A store's lock that cannot be made (no inode left on the store's file
// system, in a mount namespace of its own) is a failure, said with the
// system's reason, not a refusal; the run stops before it captures.
TEST(HostStores, AStoreLockThatCannotBeMadeIsSaidAsAFailure) {
    if (geteuid() != 0 || !Exists("/usr/bin/unshare")) GTEST_SKIP() << "needs root and unshare";
    Install install(kFakeEngine);
    ASSERT_TRUE(install.ok());
    const std::string folder = install.Join("stores");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string store = folder + "/registry.txt";
    auto env = ChildEnv(install);
    env["PAGELARK_REGISTRY"] = store;
    const ChildResult r = RunChild(
        "/usr/bin/unshare",
        {"--mount", "--propagation", "private", "/bin/sh", "-c",
         "mount -t tmpfs -o nr_inodes=1,mode=0700 tmpfs '" + folder + "' || exit 90\nexec \"$@\"",
         "sh", install.Join("pagelark-host"), "--url", SampleFileUrl("numbered", "page1.html"),
         "--out", install.WorkFolder()},
        env, 60000);
    ASSERT_FALSE(r.timedOut);
    if (r.exitCode == 90) GTEST_SKIP() << "no mount namespace here: " << r.err;
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "pagelark-host: the registry store " + store + " cannot be used: its lock " +
                         store + ".lock cannot be made: No space left on device\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(Exists(install.WorkFolder()));
}

}  // namespace
