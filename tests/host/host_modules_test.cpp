// The code pagelark-host runs from its folder: Larkcore.dll and the
// qorvik.dll it loads are held to the rule of a settings file. A refused
// one is not run: the host says why and ends with 1 before anything is
// written (the engine and qorvik.dll are judged before the run begins). No
// other library comes from the program folder: the programs carry their own
// code and have no run path, so a library another user leaves there, or in
// a folder below it, is never loaded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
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
    {"the program folder is open to everybody", "others may write to {D}", "Larkcore.dll", false,
     false, [](const Install& i) { ASSERT_EQ(::chmod(i.Folder().c_str(), 0777), 0); }},
    {"the program folder is open to its group", "others may write to {D}", "Larkcore.dll", false,
     false, [](const Install& i) { ASSERT_EQ(::chmod(i.Folder().c_str(), 0770), 0); }, true},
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

// The folders below a folder of the loader's search path that it searches
// first on this machine: glibc-hwcaps/x86-64-v2 to v4, and every
// combination of tls, haswell, avx512_1 and x86_64 ("" is the folder
// itself).
std::vector<std::string> LoaderSubfolders() {
    std::vector<std::string> folders = {"", "glibc-hwcaps/x86-64-v2", "glibc-hwcaps/x86-64-v3",
                                        "glibc-hwcaps/x86-64-v4"};
    const char* const levels[] = {"tls", "haswell", "avx512_1", "x86_64"};
    for (unsigned mask = 1; mask < 16; ++mask) {
        std::string folder;
        for (unsigned bit = 0; bit < 4; ++bit) {
            if (!(mask & (1u << bit))) continue;
            if (!folder.empty()) folder += "/";
            folder += levels[bit];
        }
        folders.push_back(folder);
    }
    return folders;
}

// The names of the libraries this test program loaded: those the programs
// need as well (the layer's, the C++ and C libraries, the sanitizers').
std::set<std::string> LoadedLibraryNames() {
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const char* name = info->dlpi_name;
            if (name && *name) {
                const char* slash = std::strrchr(name, '/');
                static_cast<std::set<std::string>*>(data)->insert(slash ? slash + 1 : name);
            }
            return 0;
        },
        &names);
    return names;
}

// The planted library under each of `names` in `folder` (made where it is
// missing, with the folders on its way below `base`).
bool Plant(const std::string& base, const std::string& folder, const std::set<std::string>& names,
           const std::string& bytes) {
    std::string at = base;
    for (size_t from = 0; from < folder.size();) {
        const size_t to = std::min(folder.find('/', from), folder.size());
        at += "/" + folder.substr(from, to - from);
        if (::mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) return false;
        from = to + 1;
    }
    for (const std::string& name : names) {
        const int fd = ::open((at + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0755);
        if (fd < 0) return false;
        const bool whole =
            ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::close(fd);
        if (!whole) return false;
    }
    return true;
}

// Programs run from a folder that everybody may write to but that is
// sticky (/tmp, /var/tmp, a shared drop folder): nobody can replace root's
// files there, and the gate takes the folder. Another user adds libraries
// under the names of those the programs need, there and in each folder
// below it that the loader would search first on this machine. None of
// them is loaded: no constructor of theirs runs, and the programs run as
// they do anywhere.
TEST(HostModules, ALibraryPlantedInAStickyProgramFolderOrBelowItNeverRuns) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the planted library and the loader's folders are x86-64's";
#endif
    if (geteuid() != 0) GTEST_SKIP() << "another user plants the libraries: root only";
    if (!HaveRealEngine()) GTEST_SKIP() << "the engine is not built";
    Install install(kRealEngine);
    ASSERT_TRUE(install.ok());
    for (const char* program : {"PagelarkHelper", "PagelarkSettings", "pagelark-browser"})
        std::filesystem::copy_file(BinPath(program), install.Join(program));
    ASSERT_EQ(::chmod(install.Folder().c_str(), 01777), 0);
    const std::set<std::string> names = LoadedLibraryNames();
    for (const char* name : {"libc.so.6", "libstdc++.so.6", "libcurl.so.4", "libgumbo.so.3"})
        ASSERT_EQ(names.count(name), 1u) << name;
    const std::string bytes = pagelark::testkit::ReadFileBytes(PAGELARK_PLANTED_LIBRARY);
    ASSERT_FALSE(bytes.empty());
    const std::string folder = install.Folder();
    ASSERT_TRUE(AsOtherUser([&] {
        for (const std::string& below : LoaderSubfolders()) {
            if (!Plant(folder, below, names, bytes)) return false;
        }
        return true;
    }));

    pagelark::testkit::TempDir marks;
    const std::string marker = marks.Join("ran");
    auto env = ChildEnv(install);
    env["PAGELARK_PLANTED_MARKER"] = marker;
    struct Run {
        std::vector<std::string> command;
        std::string says;  // on standard error
    };
    const Run runs[] = {
        {{"pagelark-host", "--url", SampleFileUrl("numbered", "page1.html"), "--out",
          install.WorkFolder()},
         CapturedLine(3)},
        {{"pagelark-host", "--url", SampleFileUrl("numbered", "page1.html"), "--out",
          install.WorkFolder(), "--test"},
         ""},
        {{"PagelarkHelper"}, "PagelarkHelper: no browser window is in front"},
        {{"PagelarkSettings"}, "closed as with Cancel"},
        {{"pagelark-browser", "--help"}, ""},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.command.back());
        const ChildResult r = RunChild(install.Join(run.command[0]),
                                       {run.command.begin() + 1, run.command.end()}, env);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find(run.says), std::string::npos) << run.says << "---\n" << r.err;
        EXPECT_EQ(r.err.find("is refused"), std::string::npos) << r.err;
        EXPECT_FALSE(Exists(marker)) << "a planted library ran";
    }
}

// The loader takes a library from the program folder only where the
// environment tells it to (LD_LIBRARY_PATH). One from a folder there that
// another user could change has run by then; the program ends with its
// reason before it writes anything.
TEST(HostModules, ALibraryTheEnvironmentTakesFromTheProgramFolderIsHeldToTheRule) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the planted library is x86-64's";
#endif
    struct Case {
        const char* name;
        const char* reason;  // {L}: the folder of the library
        bool needsRoot;
        void (*shape)(const std::string& folder, const std::string& library);
    };
    const Case cases[] = {
        {"another user's folder", "{L} on its way belongs to another user", true,
         [](const std::string& folder, const std::string& library) {
             ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
             ASSERT_EQ(::chown(library.c_str(), kOtherUser, kOtherUser), 0);
         }},
        {"a folder of the user's others may write to", "others may write to {L}", false,
         [](const std::string& folder, const std::string&) {
             ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
         }},
    };
    const std::string bytes = pagelark::testkit::ReadFileBytes(PAGELARK_PLANTED_LIBRARY);
    ASSERT_FALSE(bytes.empty());
    for (const Case& c : cases) {
        if (c.needsRoot && geteuid() != 0) continue;
        SCOPED_TRACE(c.name);
        Install install(kFakeEngine);
        ASSERT_TRUE(install.ok());
        ASSERT_TRUE(Plant(install.Folder(), "lib", {"libcurl.so.4"}, bytes));
        const std::string folder = install.Join("lib");
        c.shape(folder, folder + "/libcurl.so.4");
        if (::testing::Test::HasFatalFailure()) return;
        const std::string real = Real(folder);
        std::string line =
            "pagelark-host: " + real + "/libcurl.so.4 is refused: " + c.reason + "\n";
        for (size_t at; (at = line.find("{L}")) != std::string::npos;) line.replace(at, 3, real);
        pagelark::testkit::TempDir marks;
        auto env = ChildEnv(install);
        env["PAGELARK_FAKE_PAGES"] = "2";
        env["LD_LIBRARY_PATH"] = folder;
        env["PAGELARK_PLANTED_MARKER"] = marks.Join("ran");
        const std::vector<std::string> installed = Names(install.Folder());
        const ChildResult r = RunChild(
            install.Join("pagelark-host"),
            {"--url", SampleFileUrl("numbered", "page1.html"), "--out", install.WorkFolder()}, env);
        ASSERT_FALSE(r.timedOut);
        // It ran as the loader took it, before the program could judge it.
        EXPECT_TRUE(Exists(marks.Join("ran")));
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

// No program or module in the program folder has a run path (RUNPATH or
// RPATH): the loader looks for the libraries they need in the system's
// folders alone. None of them needs a library of the program folder.
TEST(HostModules, NoProgramOrModuleHasARunPath) {
    namespace fs = std::filesystem;
    std::vector<std::string> objects;
    std::set<std::string> names;
    std::error_code ec;
    // Other tests make and remove folders of their own here meanwhile.
    for (fs::recursive_directory_iterator it(PAGELARK_BIN, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        const std::string path = it->path().string();
        static const char kElf[4] = {0x7f, 'E', 'L', 'F'};
        char magic[4] = {};
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const bool elf = ::read(fd, magic, sizeof magic) == 4 && std::memcmp(magic, kElf, 4) == 0;
        ::close(fd);
        if (!elf) continue;
        objects.push_back(path);
        names.insert(it->path().filename().string());
    }
    for (const char* name : {"pagelark-host", "PagelarkHelper", "PagelarkSettings",
                             "pagelark-browser", "Larkcore.dll", "qorvik.dll", "tests_host"})
        EXPECT_EQ(names.count(name), 1u) << name;
    for (const std::string& path : objects) {
        SCOPED_TRACE(path);
        FILE* p = ::popen(("readelf -d -W '" + path + "' 2>&1").c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        const int status = ::pclose(p);
        if (status != 0 && !Exists(path)) continue;  // another test's copy, gone meanwhile
        ASSERT_EQ(status, 0) << "readelf (binutils) is needed: " << out;
        EXPECT_NE(out.find("Dynamic section"), std::string::npos) << out;
        EXPECT_EQ(out.find("(RUNPATH)"), std::string::npos) << out;
        EXPECT_EQ(out.find("(RPATH)"), std::string::npos) << out;
        for (size_t at = out.find("(NEEDED)"); at != std::string::npos;
             at = out.find("(NEEDED)", at + 1)) {
            const size_t from = out.find('[', at), to = out.find(']', at);
            ASSERT_NE(to, std::string::npos);
            const std::string needed = out.substr(from + 1, to - from - 1);
            EXPECT_EQ(names.count(needed), 0u) << needed << " is one of the program folder's";
        }
    }
}

}  // namespace
