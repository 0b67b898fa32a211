// The code pagelark-host runs from its folder: Larkcore.dll, the qorvik.dll
// it loads, and the libraries the loader takes from the program folder are
// held to the rule of a settings file. A refused one is not run: the host
// says why and ends with 1 before anything is written (the engine and
// qorvik.dll are judged before the run begins). The programs find
// their libraries in their own folder alone.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/host_test_support.h"

namespace {

using namespace host_test;

std::string Real(const std::string& path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

// What a case does to a fresh installation; {D} in the reason is the
// installation's folder, {O} a folder beside the programs that others may
// write to.
struct ModuleCase {
    const char* name;
    const char* reason;  // "pagelark-host: {D}/<refused> is refused: <reason>"
    const char* refused;
    bool needsRoot;
    bool realEngine;  // the case needs the engine that loads qorvik.dll
    void (*shape)(const Install& install);
    bool groupShared = false;  // the case needs a group others are in
};

void MoveIntoOpenFolder(const Install& install, const std::string& name) {
    const std::string open = install.Join("open");
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    ASSERT_EQ(::rename(install.Join(name).c_str(), (open + "/" + name).c_str()), 0);
    ASSERT_EQ(::symlink((open + "/" + name).c_str(), install.Join(name).c_str()), 0);
}

const ModuleCase kModuleCases[] = {
    {"the engine through a link into a folder others may write to", "others may write to {O}",
     "Larkcore.dll", false, false, [](const Install& i) { MoveIntoOpenFolder(i, "Larkcore.dll"); }},
    {"the engine is a file others may write to", "others may write to {D}/Larkcore.dll",
     "Larkcore.dll", false, false,
     [](const Install& i) { ASSERT_EQ(::chmod(i.Join("Larkcore.dll").c_str(), 0666), 0); }},
    {"the engine is another user's file", "it belongs to another user", "Larkcore.dll", true, false,
     [](const Install& i) {
         ASSERT_EQ(::chown(i.Join("Larkcore.dll").c_str(), kOtherUser, kOtherUser), 0);
     }},
    {"qorvik.dll is another user's file", "it belongs to another user", "qorvik.dll", true, true,
     [](const Install& i) {
         ASSERT_EQ(::chown(i.Join("qorvik.dll").c_str(), kOtherUser, kOtherUser), 0);
     }},
    {"qorvik.dll through a link into a folder others may write to", "others may write to {O}",
     "qorvik.dll", false, true, [](const Install& i) { MoveIntoOpenFolder(i, "qorvik.dll"); }},
    {"the program folder is open to everybody", "others may write to {D}",
     "libpagelark_platform.so", false, false,
     [](const Install& i) { ASSERT_EQ(::chmod(i.Folder().c_str(), 0777), 0); }},
    {"the program folder is open to its group", "others may write to {D}",
     "libpagelark_platform.so", false, false,
     [](const Install& i) { ASSERT_EQ(::chmod(i.Folder().c_str(), 0770), 0); }, true},
};

TEST(HostModules, ARefusedModuleIsNotRunAndTheHostEndsWithItsReason) {
    for (const ModuleCase& c : kModuleCases) {
        if (c.needsRoot && geteuid() != 0) continue;
        if (c.realEngine && !HaveRealEngine()) continue;
        for (const bool test : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (test ? ", test navigation" : ", capture"));
            Install install(c.realEngine ? kRealEngine : kFakeEngine);
            ASSERT_TRUE(install.ok());
            c.shape(install);
            if (::testing::Test::HasFatalFailure()) return;
            // A group of the user's own gives nobody else a right.
            if (c.groupShared && !InASharedGroup(install.Folder())) continue;
            const std::string folder = Real(install.Folder());
            std::string line =
                std::string("pagelark-host: {D}/") + c.refused + " is refused: " + c.reason + "\n";
            for (size_t at; (at = line.find("{D}")) != std::string::npos;)
                line.replace(at, 3, folder);
            for (size_t at; (at = line.find("{O}")) != std::string::npos;)
                line.replace(at, 3, folder + "/open");
            std::vector<std::string> args = {"--url", SampleFileUrl("numbered", "page1.html"),
                                             "--out", install.WorkFolder()};
            if (test) args.push_back("--test");
            auto env = ChildEnv(install);
            env["PAGELARK_FAKE_PAGES"] = "2";
            const std::vector<std::string> installed = Names(install.Folder());
            const std::vector<std::string> desktop = Names(install.Join("desktop"));
            const ChildResult r = RunChild(install.Join("pagelark-host"), args, env);
            ASSERT_FALSE(r.timedOut);
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_NE(r.err.find(line), std::string::npos) << line << "---\n" << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
            // Nothing of a capture: no page, and the engine kept no log in
            // the working folder (a refused qorvik.dll included: it is judged
            // before the engine starts).
            EXPECT_FALSE(Exists(install.OutputFolder() + "/Tempfile1.html"));
            EXPECT_FALSE(Exists(install.WorkFolder() + "/Larkcore.log"));
            // Nothing at all was written: no working folder (nor its
            // PageInput.html or PLNAVFILES), no registry store of the host
            // window, nothing on the desktop.
            EXPECT_FALSE(Exists(install.WorkFolder()));
            EXPECT_EQ(Names(install.Folder()), installed);
            EXPECT_EQ(Names(install.Join("desktop")), desktop);
        }
    }
}

// The loader looks for the libraries in folders below the program folder
// first (glibc-hwcaps/x86-64-v2 on a machine of that level): a library it
// takes from one of them is held to the rule as one beside the programs.
// It has run by then; the host ends before it writes anything.
TEST(HostModules, ALibraryFromAFolderBelowTheProgramFolderIsHeldToTheRule) {
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("sse4.2") || !__builtin_cpu_supports("popcnt"))
        GTEST_SKIP() << "the loader does not search glibc-hwcaps/x86-64-v2 here";
#else
    GTEST_SKIP() << "the case names the x86-64 folders of the loader";
#endif
    struct Case {
        const char* name;
        const char* reason;  // {L}: the folder of the library's levels
        bool needsRoot;
        void (*shape)(const std::string& levels, const std::string& level);
    };
    const Case cases[] = {
        {"another user's folder", "{L} on its way belongs to another user", true,
         [](const std::string& levels, const std::string& level) {
             ASSERT_EQ(::chown(levels.c_str(), kOtherUser, kOtherUser), 0);
             ASSERT_EQ(::chown(level.c_str(), kOtherUser, kOtherUser), 0);
         }},
        {"a folder of the user's others may write to", "others may write to {L}/x86-64-v2", false,
         [](const std::string&, const std::string& level) {
             ASSERT_EQ(::chmod(level.c_str(), 0777), 0);
         }},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && geteuid() != 0) continue;
        SCOPED_TRACE(c.name);
        Install install(kFakeEngine);
        ASSERT_TRUE(install.ok());
        const std::string levels = install.Join("glibc-hwcaps");
        const std::string level = levels + "/x86-64-v2";
        ASSERT_EQ(::mkdir(levels.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(level.c_str(), 0755), 0);
        std::filesystem::copy_file(install.Join("libpagelark_platform.so"),
                                   level + "/libpagelark_platform.so");
        c.shape(levels, level);
        if (::testing::Test::HasFatalFailure()) return;
        const std::string real = Real(levels);
        std::string line = "pagelark-host: " + real +
                           "/x86-64-v2/libpagelark_platform.so is refused: " + c.reason + "\n";
        for (size_t at; (at = line.find("{L}")) != std::string::npos;) line.replace(at, 3, real);
        auto env = ChildEnv(install);
        env["PAGELARK_FAKE_PAGES"] = "2";
        const std::vector<std::string> installed = Names(install.Folder());
        const ChildResult r = RunChild(
            install.Join("pagelark-host"),
            {"--url", SampleFileUrl("numbered", "page1.html"), "--out", install.WorkFolder()}, env);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "---\n" << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(Exists(install.WorkFolder()));
        EXPECT_EQ(Names(install.Folder()), installed);
    }
}

// The same installation with nothing changed runs: the rule refuses only
// what another user could change.
TEST(HostModules, AnInstallationOfTheUserOrRootRuns) {
    Install install(kFakeEngine);
    ASSERT_TRUE(install.ok());
    auto env = ChildEnv(install);
    env["PAGELARK_FAKE_PAGES"] = "2";
    const ChildResult r = RunChild(
        install.Join("pagelark-host"),
        {"--url", SampleFileUrl("numbered", "page1.html"), "--out", install.WorkFolder()}, env);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("is refused"), std::string::npos) << r.err;
}

// Every program and library built into the program folder looks for the
// libraries it needs in its own folder alone ($ORIGIN), never in the folder
// it was built in.
TEST(HostModules, TheProgramsSearchTheirOwnFolderAlone) {
    for (const char* name :
         {"pagelark-host", "PagelarkHelper", "PagelarkSettings", "pagelark-browser", "Larkcore.dll",
          "qorvik.dll", "libpagelark_platform.so"}) {
        SCOPED_TRACE(name);
        const std::string path = BinPath(name);
        if (!Exists(path)) continue;
        FILE* p = ::popen(("readelf -d '" + path + "' 2>/dev/null").c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        const int status = ::pclose(p);
        if (status != 0 || out.empty()) GTEST_SKIP() << "readelf is not there";
        for (const char* tag : {"(RUNPATH)", "(RPATH)"}) {
            for (size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at + 1)) {
                const size_t end = out.find('\n', at);
                const std::string entry = out.substr(at, end - at);
                EXPECT_NE(entry.find("[$ORIGIN]"), std::string::npos) << entry;
            }
        }
    }
}

}  // namespace
