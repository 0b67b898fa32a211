// Capture requests from an installation that its user may not write: a
// plain user of root's 0755 installation (another user by a dropped uid),
// a program folder on a read-only file system and a registry store on a
// full one (each in a mount namespace of its own). pagelark-host and
// PagelarkHelper run as processes, the host in its test navigation while
// the helper asks. Where appdat.ini and the store hold what the host would
// save, nothing is saved and the request reaches the host; where they do
// not, the host's window stays, both programs say why the request cannot
// reach it and what to do, and the run ends as it would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "helper_test_support.h"
#include "process_support.h"

namespace {

namespace fs = std::filesystem;
using helper_test::BinFolder;
using helper_test::ChildEnvironment;
using helper_test::ChildProcess;
using helper_test::FakeEngineFolder;
using helper_test::ProgramFolderCopy;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::TempDir;
using pagelark::testkit::WriteFileBytes;

constexpr uid_t kPlainUser = 65534;
constexpr int kBoundMs = 60000;
constexpr char kHostKey[] = "SOFTWARE\\Pellucor\\Record Capture";
constexpr char kOtherKey[] = "[PAGELARK]\r\nActualInfo=SOFTWARE\\Other\r\n";

std::string Page() { return "file://" + pagelark::testkit::FixturePath("helper/listing.html"); }

// An installation of the host and the helper, as root's build leaves
// build/bin: root's folder of mode 0755 (when the test is not root, a
// folder of mode 0555 of the user's own, which they may not write either).
class Installation {
  public:
    Installation() : programs_(FakeEngineFolder("all")) {
        ok_ = fs::exists(BinFolder() + "/pagelark-host") &&
              fs::copy_file(BinFolder() + "/pagelark-host", programs_.Path("pagelark-host"));
    }
    bool ok() const { return ok_; }
    std::string Folder() const { return programs_.Folder(); }
    std::string Path(const std::string& name) const { return programs_.Path(name); }
    std::string AppDat() const { return programs_.Path("appdat.ini"); }
    // Closes the folder to the user's writes.
    void Share() const { ::chmod(programs_.Folder().c_str(), ::geteuid() == 0 ? 0755 : 0555); }
    ~Installation() { ::chmod(programs_.Folder().c_str(), 0700); }

  private:
    ProgramFolderCopy programs_;
    bool ok_ = false;
};

// The host as the installation's owner runs it once: appdat.ini names the
// host's key, as the shipped one does.
void RunHostAsOwner(const Installation& install) {
    ChildEnvironment owner;
    ChildProcess host(
        {install.Path("pagelark-host"), "--url", Page(), "--test", "--out", owner.Join("work")},
        owner);
    EXPECT_EQ(host.Wait(kBoundMs), 0) << host.Errors();
}

// The plain user's own folders: a home with its registry store, desktop and
// working folder, reached through a folder of root's that others may read.
class PlainUser {
  public:
    PlainUser() {
        ::chmod(dir_.path().c_str(), 0755);
        const std::string home = Home();
        ok_ = ::mkdir(home.c_str(), 0700) == 0 && ::mkdir(Desktop().c_str(), 0700) == 0 &&
              (::geteuid() != 0 || (::chown(home.c_str(), kPlainUser, kPlainUser) == 0 &&
                                    ::chown(Desktop().c_str(), kPlainUser, kPlainUser) == 0));
        env_.vars()["HOME"] = home;
        env_.vars()["PAGELARK_REGISTRY"] = Registry();
        env_.vars()["PAGELARK_DESKTOP"] = Desktop();
        env_.vars()["PAGELARK_WORKDIR"] = "";
        // The host stays in its test navigation while the helper asks.
        env_.vars()["PAGELARK_FAKE_ENGINE_DELAY_MS"] = "3000";
        env_.vars()["PAGELARK_FAKE_ENGINE_TRACE"] = "";
    }
    bool ok() const { return ok_; }
    std::string Home() const { return dir_.Join("home"); }
    std::string Registry() const { return Home() + "/registry"; }
    std::string Desktop() const { return Home() + "/desktop"; }
    ChildEnvironment& env() { return env_; }
    // argv as this user runs it: through setpriv when the test is root.
    static std::vector<std::string> As(std::vector<std::string> argv) {
        if (::geteuid() != 0) return argv;
        argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(kPlainUser),
                                   "--regid=" + std::to_string(kPlainUser), "--clear-groups"});
        return argv;
    }

  private:
    TempDir dir_;
    ChildEnvironment env_;
    bool ok_ = false;
};

struct Asked {
    std::string host;    // the host's standard error
    std::string helper;  // the helper's
    int hostCode = -1;
};

// The host in its test navigation as the plain user, and the helper's
// request meanwhile.
Asked AskTheRunningHost(const Installation& install, PlainUser& user) {
    Asked asked;
    ChildProcess host(PlainUser::As({install.Path("pagelark-host"), "--url", Page(), "--test",
                                     "--out", user.Home() + "/work"}),
                      user.env());
    EXPECT_TRUE(host.WaitForErrors("test navigation from", kBoundMs)) << host.Errors();
    ChildProcess helper(PlainUser::As({install.Path("PagelarkHelper"), "CaptureBtnClickRequest"}),
                        user.env());
    EXPECT_EQ(helper.Wait(kBoundMs), 0);
    asked.helper = helper.Errors();
    asked.hostCode = host.Wait(kBoundMs);
    EXPECT_FALSE(host.timedOut());
    asked.host = host.Errors();
    return asked;
}

struct FileStamp {
    std::string bytes;
    timespec mtime{};
};

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) stamp.mtime = st.st_mtim;
    stamp.bytes = ReadFileBytes(path);
    return stamp;
}

constexpr char kReached[] = "pagelark-host: capture request (message 2055) 1\n";

TEST(SharedInstallation, APlainUserOfRootsInstallationHasItsCaptureRequestsTaken) {
    if (::geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv";
    struct Case {
        const char* name;
        const char* appdat;  // nullptr: as the owner's run of the host left it; "": none
    };
    const Case cases[] = {
        {"appdat.ini names the host's key", nullptr},
        {"appdat.ini names another key", kOtherKey},
        {"no appdat.ini", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation install;
        ASSERT_TRUE(install.ok());
        if (c.appdat == nullptr) {
            RunHostAsOwner(install);
        } else if (*c.appdat != 0) {
            WriteFileBytes(install.AppDat(), c.appdat);
        }
        install.Share();
        PlainUser user;
        ASSERT_TRUE(user.ok());
        const FileStamp before = StampOf(install.AppDat());

        const Asked asked = AskTheRunningHost(install, user);
        EXPECT_EQ(asked.hostCode, 0) << asked.host;
        const FileStamp after = StampOf(install.AppDat());
        EXPECT_EQ(after.bytes, before.bytes);
        EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
        EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);
        if (c.appdat == nullptr) {
            EXPECT_EQ(asked.helper, "");
            EXPECT_NE(asked.host.find(kReached), std::string::npos) << asked.host;
            EXPECT_EQ(asked.host.find("could not be saved"), std::string::npos) << asked.host;
            EXPECT_EQ(asked.host.find("will not reach"), std::string::npos) << asked.host;
            continue;
        }
        EXPECT_EQ(asked.host.find(kReached), std::string::npos) << asked.host;
        EXPECT_EQ(
            asked.host.find("pagelark-host: ActualInfo could not be saved in " + install.AppDat() +
                            ": Permission denied\n"
                            "pagelark-host: capture requests will not reach this host: " +
                            install.AppDat() + " does not name its registry key (" + kHostKey +
                            "); let a user who may write in " + install.Folder() +
                            " start pagelark-host from there once, or use a copy of the "
                            "programs of your own\n"),
            0u)
            << asked.host;
        const std::string nowhere = "; the capture request went nowhere; ";
        const std::string helperSays =
            *c.appdat != 0 ? "the registry store " + user.Registry() +
                                 " holds no key SOFTWARE\\Other (the ActualInfo of " +
                                 install.AppDat() + "): no host has published its window there" +
                                 nowhere + "start pagelark-host from " + install.Folder() +
                                 " as this user, with this registry store, then ask again\n"
                           : install.AppDat() + " names no registry key of a host (no ActualInfo)" +
                                 nowhere + "let a user who may write in " + install.Folder() +
                                 " start pagelark-host from there once, then ask again\n";
        EXPECT_EQ(asked.helper, "PagelarkHelper: " + helperSays);
    }
}

// The run in a mount namespace of its own, where `mounts` sets up the
// folders: the host's lines go to standard output, and the
// helper asks, its lines on standard error, once the host's test
// navigation has begun.
Asked AskInAMountNamespace(const Installation& install, ChildEnvironment& env,
                           const std::string& mounts, const std::string& work, bool& mounted) {
    const std::string script = mounts +
                               " || exit 90\n"
                               "\"$1\" --url \"$3\" --test --out \"$4\" 2>&1 |\n"
                               "while IFS= read -r line; do\n"
                               "  printf '%s\\n' \"$line\"\n"
                               "  case $line in *'test navigation from'*)\n"
                               "    \"$2\" CaptureBtnClickRequest;; esac\n"
                               "done\n";
    std::vector<std::string> argv{"/usr/bin/unshare"};
    argv.insert(argv.end(),
                {"--mount", "--propagation", "private", "/bin/sh", "-c", script, "sh",
                 install.Path("pagelark-host"), install.Path("PagelarkHelper"), Page(), work});
    ChildProcess run(argv, env);
    Asked asked;
    const int code = run.Wait(kBoundMs + 30000);
    EXPECT_FALSE(run.timedOut());
    mounted = code != 90;
    asked.hostCode = code;
    asked.host = run.Output();
    asked.helper = run.Errors();
    return asked;
}

TEST(SharedInstallation, AReadOnlyProgramFolderOrAFullStoreStillTakesWhatItHolds) {
    // In a user namespace of another user root's files belong to nobody,
    // and the programs refuse the way to themselves.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace";
    if (!fs::exists("/usr/bin/unshare")) GTEST_SKIP() << "no unshare";
    struct Case {
        const char* name;
        bool readOnlyFolder;  // else the registry store's folder is a full tmpfs
        bool holds;           // appdat.ini, or the store, holds what the host publishes
    };
    const Case cases[] = {
        {"read-only program folder whose appdat.ini names the host", true, true},
        {"read-only program folder without appdat.ini", true, false},
        {"full store that names the host's window", false, true},
        {"full store without the host's key", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation install;
        ASSERT_TRUE(install.ok());
        ChildEnvironment env;
        env.vars()["PAGELARK_FAKE_ENGINE_DELAY_MS"] = "3000";
        env.vars()["PAGELARK_FAKE_ENGINE_TRACE"] = "";
        TempDir storeFolder;
        const std::string store = storeFolder.Join("registry");
        env.vars()["PAGELARK_REGISTRY"] = store;
        // appdat.ini as the owner's run of the host leaves it, and a store
        // that names the host's window, to copy into the full one.
        if (!c.readOnlyFolder || c.holds) RunHostAsOwner(install);
        TempDir seedFolder;
        const std::string seed = seedFolder.Join("registry");
        if (!c.readOnlyFolder && c.holds) {
            ChildEnvironment seeding;
            seeding.vars()["PAGELARK_REGISTRY"] = seed;
            ChildProcess host({install.Path("pagelark-host"), "--url", Page(), "--test", "--out",
                               seeding.Join("work")},
                              seeding);
            EXPECT_EQ(host.Wait(kBoundMs), 0) << host.Errors();
        }
        const std::string folder = install.Folder().substr(0, install.Folder().size() - 1);
        const std::string full = storeFolder.path();
        const std::string mounts =
            c.readOnlyFolder
                ? "mount --bind '" + folder + "' '" + folder + "' && mount -o remount,bind,ro '" +
                      folder + "' '" + folder + "'"
                : "mount -t tmpfs -o size=16k,mode=0700 tmpfs '" + full + "' && " +
                      (c.holds ? "cp '" + seed + "' '" + store + "' && " : std::string()) +
                      "{ head -c 1048576 /dev/zero > '" + full + "/fill' 2>/dev/null; true; }";
        bool mounted = false;
        const Asked asked = AskInAMountNamespace(install, env, mounts, env.Join("work"), mounted);
        if (!mounted) GTEST_SKIP() << "no mount namespace here: " << asked.helper;
        EXPECT_EQ(asked.hostCode, 0) << asked.host << asked.helper;
        if (c.holds) {
            EXPECT_EQ(asked.helper, "");
            EXPECT_NE(asked.host.find(kReached), std::string::npos) << asked.host;
            EXPECT_EQ(asked.host.find("could not be saved"), std::string::npos) << asked.host;
            EXPECT_EQ(asked.host.find("will not reach"), std::string::npos) << asked.host;
            continue;
        }
        EXPECT_EQ(asked.host.find(kReached), std::string::npos) << asked.host;
        const std::string nowhere = "; the capture request went nowhere; ";
        if (c.readOnlyFolder) {
            EXPECT_EQ(asked.host.find("pagelark-host: ActualInfo could not be saved in " +
                                      install.AppDat() +
                                      ": Read-only file system\n"
                                      "pagelark-host: capture requests will not reach this "
                                      "host: " +
                                      install.AppDat() + " does not name its registry key ("),
                      0u)
                << asked.host;
            EXPECT_EQ(asked.helper, "PagelarkHelper: " + install.AppDat() +
                                        " names no registry key of a host (no ActualInfo)" +
                                        nowhere + "let a user who may write in " +
                                        install.Folder() +
                                        " start pagelark-host from there once, then ask again\n");
        } else {
            EXPECT_EQ(asked.host.find("pagelark-host: the registry store " + store +
                                      " could not be saved: No space left on device\n"
                                      "pagelark-host: capture requests will not reach this "
                                      "host: the registry store " +
                                      store +
                                      " does not name its window (PellucorCaptureFrame); start "
                                      "pagelark-host again once the store can be saved\n"),
                      0u)
                << asked.host;
            EXPECT_EQ(asked.helper, "PagelarkHelper: the registry store " + store +
                                        " holds no key " + kHostKey + " (the ActualInfo of " +
                                        install.AppDat() +
                                        "): no host has published its window there" + nowhere +
                                        "start pagelark-host from " + install.Folder() +
                                        " as this user, with this registry store, then ask "
                                        "again\n");
        }
    }
}

}  // namespace
