// PagelarkHelper as a process where another user could turn its writes,
// and where a settings name holds no regular file: a registry store in
// another user's folder is refused and the helper goes on as with an empty
// registry, writing nothing to it; a save of appdat.ini through another
// user's link in a sticky shared folder writes nothing; another user's file
// at the end of the way to appdat.ini or the store, or their lock beside
// the store, is neither read nor replaced, and said; a pipe at appdat.ini
// or at the registry store is read as missing, said once, and the helper
// ends. Each run is bounded in time, so a wait fails the case.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "helper_test_support.h"
#include "process_support.h"

namespace {

namespace fs = std::filesystem;
using helper_test::ChildEnvironment;
using helper_test::ChildProcess;
using helper_test::FakeEngineFolder;
using helper_test::ProgramFolderCopy;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::TempDir;
using pagelark::testkit::WriteFileBytes;

constexpr uid_t kOtherUser = 65534;
constexpr int kBoundMs = 60000;
constexpr char kRootOnly[] = "root's own text\n";
constexpr char kAppDat[] =
    "[PAGELARK]\r\nActualInfo=SOFTWARE\\Host\r\n[SETTINGS]\r\nAutoNavigate=1\r\n";

struct HelperRun {
    int code = -1;
    std::string errors;
};

HelperRun RunHelper(const ProgramFolderCopy& folder, ChildEnvironment& env,
                    const std::string& mode) {
    ChildProcess helper({folder.Path("PagelarkHelper"), mode}, env);
    EXPECT_TRUE(helper.started());
    HelperRun run;
    run.code = helper.Wait(kBoundMs);
    EXPECT_FALSE(helper.timedOut()) << "PagelarkHelper did not end";
    run.errors = helper.Errors();
    return run;
}

// Runs work as the other user in a child: true when it returned true.
bool AsOtherUser(bool (*work)(const std::string&), const std::string& arg) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(3);
        ::_exit(work(arg) ? 0 : 4);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string RealPath(const std::string& path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? real : path;
}

// Every name below a folder with its text, to see that nothing changed.
std::vector<std::string> Everything(const std::string& folder) {
    std::vector<std::string> all;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::end(it);
         it.increment(ec)) {
        const std::string path = it->path().string();
        all.push_back(path + (it->is_symlink() ? " -> " + fs::read_symlink(it->path()).string()
                                               : ":" + ReadFileBytes(path)));
    }
    std::sort(all.begin(), all.end());
    return all;
}

// A folder of the other user with their link at the store's name, which
// leads to a file only root may write.
class TheirFolder {
  public:
    TheirFolder() {
        ::chmod(dir_.path().c_str(), 0755);
        dir_.Write("root-only", kRootOnly);
        ::chmod(dir_.Join("root-only").c_str(), 0600);
        ::mkdir(dir_.Join("theirs").c_str(), 0755);
        ::chown(dir_.Join("theirs").c_str(), kOtherUser, kOtherUser);
        ok_ = AsOtherUser(
            [](const std::string& base) {
                return ::symlink((base + "/root-only").c_str(),
                                 (base + "/theirs/registry").c_str()) == 0;
            },
            dir_.path());
    }
    bool ok() const { return ok_; }
    std::string Store() const { return dir_.Join("theirs/registry"); }
    std::string Folder() const { return dir_.path(); }
    std::string RootOnly() const { return ReadFileBytes(dir_.Join("root-only")); }

  private:
    TempDir dir_;
    bool ok_ = false;
};

TEST(HelperStores, ARegistryStoreInAnotherUsersFolderIsNeverWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TheirFolder theirs;
    ASSERT_TRUE(theirs.ok());
    ProgramFolderCopy folder(FakeEngineFolder("full"));
    ChildEnvironment env;
    env.vars()["PAGELARK_REGISTRY"] = theirs.Store();
    WriteFileBytes(folder.Path("appdat.ini"), kAppDat);
    const std::vector<std::string> before = Everything(theirs.Folder());
    const std::string refused = "PagelarkHelper: the registry store " + theirs.Store() +
                                " is refused: " + RealPath(theirs.Folder()) +
                                "/theirs on its way belongs to another user\n";

    // The switch changes appdat.ini alone.
    HelperRun run = RunHelper(folder, env, "PagelarkEnableDisable");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(ReadFileBytes(folder.Path("appdat.ini")),
              "[PAGELARK]\r\nActualInfo=SOFTWARE\\Host\r\n[SETTINGS]\r\nAutoNavigate=0\r\n");
    // A capture request reads an empty registry, and says why.
    run = RunHelper(folder, env, "CaptureBtnClickRequest");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.errors,
              refused + "PagelarkHelper: the host's window is not known: the registry store " +
                  theirs.Store() +
                  " is refused (see above); the capture request went nowhere; mend the store, "
                  "or choose another for both programs (PAGELARK_REGISTRY)\n");
    EXPECT_EQ(theirs.RootOnly(), kRootOnly);
    EXPECT_EQ(Everything(theirs.Folder()), before);
}

TEST(HelperStores, ASaveThroughAnotherUsersLinkInASharedFolderWritesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempDir shared;
    ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);  // as /tmp
    shared.Write("root-only", kRootOnly);
    ASSERT_EQ(::chmod(shared.Join("root-only").c_str(), 0600), 0);
    // The other user's link at the name that root's appdat.ini leads to.
    ASSERT_TRUE(AsOtherUser(
        [](const std::string& base) {
            return ::symlink((base + "/root-only").c_str(), (base + "/appdat.ini").c_str()) == 0;
        },
        shared.path()));
    ProgramFolderCopy folder(FakeEngineFolder("full"));
    ASSERT_EQ(::symlink(shared.Join("appdat.ini").c_str(), folder.Path("appdat.ini").c_str()), 0);
    ChildEnvironment env;
    const std::vector<std::string> before = Everything(shared.path());
    const std::vector<std::string> files = folder.Files();

    const HelperRun run = RunHelper(folder, env, "PagelarkEnableDisable");
    EXPECT_NE(run.code, -1);
    EXPECT_EQ(ReadFileBytes(shared.Join("root-only")), kRootOnly);
    EXPECT_EQ(Everything(shared.path()), before);
    EXPECT_EQ(folder.Files(), files);
    EXPECT_EQ(fs::read_symlink(folder.Path("appdat.ini")), shared.Join("appdat.ini"));
}

// The owner, mode bits and text of a file, to see that nobody took it.
std::string Stat(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " +
           std::to_string(st.st_mode & 07777) + " " + ReadFileBytes(path);
}

// Another user's file at the end of the way to appdat.ini or to the
// registry store, or a way through their 0777 folder: the switch reads it
// as missing and refuses the save, the capture request reads an empty
// registry, each said with the file or folder at fault; their file stays
// theirs, with its mode and its text.
TEST(HelperStores, AnotherUsersFileAtTheEndOfTheWayIsNeitherReadNorReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    struct Case {
        const char* name;
        bool store;        // the registry store, else appdat.ini
        bool link;         // root's link at the name, else their file at it
        bool theirFolder;  // their 0777 folder, else root's sticky one
        const char* why;   // {T}: their file, {F}: the folder
    };
    const Case cases[] = {
        {"appdat.ini: root's link to their file", false, true, false,
         "it leads to {T}, which belongs to another user"},
        {"appdat.ini: root's link into their 0777 folder", false, true, true,
         "{F} on its way belongs to another user"},
        {"the store: their file in a sticky folder", true, false, false,
         "it belongs to another user"},
        {"the store: root's link to their file", true, true, false,
         "it leads to {T}, which belongs to another user"},
        {"the store: their lock beside root's store in a sticky folder", true, false, false,
         "its lock {T} belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir outside;
        const std::string folder = outside.Join("shared");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.theirFolder ? 0777 : 01777), 0);
        if (c.theirFolder) {
            ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
        }
        const bool theirLock = std::string(c.why).starts_with("its lock");
        const std::string theirs = folder + (theirLock ? "/registry.lock"
                                             : c.store ? "/registry"
                                                       : "/appdat.ini");
        if (theirLock) WriteFileBytes(folder + "/registry", "; Pagelark registry store\n");
        WriteFileBytes(theirs, c.store ? "; Pagelark registry store\n" : kAppDat);
        ASSERT_EQ(::chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
        ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
        ProgramFolderCopy program(FakeEngineFolder("full"));
        ChildEnvironment env;
        const std::string name = c.store ? env.registry() : program.Path("appdat.ini");
        if (c.store) WriteFileBytes(program.Path("appdat.ini"), kAppDat);
        const std::string store = c.link ? name : theirLock ? folder + "/registry" : theirs;
        if (c.link) {
            ASSERT_EQ(::symlink(theirs.c_str(), name.c_str()), 0);
        }
        if (c.store) env.vars()["PAGELARK_REGISTRY"] = store;
        std::string why = c.why;
        if (const size_t at = why.find("{T}"); at != std::string::npos)
            why.replace(at, 3, theirLock ? theirs : RealPath(theirs));
        if (const size_t at = why.find("{F}"); at != std::string::npos)
            why.replace(at, 3, RealPath(folder));
        const std::string before = Stat(theirs);

        const HelperRun run =
            RunHelper(program, env, c.store ? "CaptureBtnClickRequest" : "PagelarkEnableDisable");
        EXPECT_EQ(run.code, 0);
        if (c.store) {
            EXPECT_EQ(run.errors,
                      "PagelarkHelper: the registry store " + store + " is refused: " + why +
                          "\nPagelarkHelper: the host's window is not known: the registry store " +
                          store +
                          " is refused (see above); the capture request went nowhere; mend the "
                          "store, or choose another for both programs (PAGELARK_REGISTRY)\n");
        } else {
            EXPECT_EQ(run.errors, "PagelarkHelper: " + name + " is refused: " + why +
                                      "; it is read as missing\nPagelarkHelper: AutoNavigate "
                                      "could not be saved in " +
                                      name + ": " + why + "\n");
        }
        EXPECT_EQ(Stat(theirs), before) << "neither replaced nor given back";
        struct stat st {};
        EXPECT_EQ(::lstat(store.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.link);
    }
}

TEST(HelperStores, APipeAtAppDatOrAtTheStoreIsReadAsMissing) {
    struct Case {
        const char* name;
        const char* mode;
        bool storeIsPipe;
    };
    const Case cases[] = {
        {"appdat.ini", "PagelarkEnableDisable", false},
        {"appdat.ini", "CaptureBtnClickRequest", false},
        {"the registry store", "CaptureBtnClickRequest", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.mode);
        ProgramFolderCopy folder(FakeEngineFolder("full"));
        ChildEnvironment env;
        const std::string pipe = c.storeIsPipe ? env.registry() : folder.Path("appdat.ini");
        if (c.storeIsPipe) WriteFileBytes(folder.Path("appdat.ini"), kAppDat);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        const HelperRun run = RunHelper(folder, env, c.mode);
        EXPECT_EQ(run.code, 0);
        const std::string line = pipe + " is not a regular file; it is read as missing\n";
        const size_t at = run.errors.find(line);
        EXPECT_NE(at, std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find(line, at + 1), std::string::npos) << "said once";
        struct stat st {};
        ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "a save never replaces it";
    }
}

}  // namespace
