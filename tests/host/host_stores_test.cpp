// pagelark-host where another user could turn the registry store, and where
// a settings name holds no regular file. A store in another user's folder
// or behind their link stops the run with exit 1 before anything is
// written; a pipe at any settings name or at the store is read as missing,
// said once, and the capture runs to its end in both browser modes.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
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

TEST(HostStores, APipeAtASettingsNameIsReadAsMissingAndTheCaptureRuns) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    const struct Case {
        const char* name;  // beside the programs
        int visible;
    } cases[] = {
        {"navigate.ini", 1}, {"customnavigate.ini", 0}, {"appdat.ini", 1}, {"QVDPagelark.ini", 0},
        {"Pl.ini", 1},       {"registry.txt", 0},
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
        EXPECT_EQ(ParsePageLines(r.out).size(), 1u) << r.out;
        struct stat st {};
        ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "a save never replaces it";
    }
}

}  // namespace
