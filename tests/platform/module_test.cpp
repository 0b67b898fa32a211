// Modules: program and library file names, loading by path and by bare
// name, exports by name and by ordinal.
#include "win32/module.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "group_facts_scope.h"
#include "testkit/testkit.h"
#include "win32/files.h"

namespace {

const std::string kBin = PAGELARK_BIN;
const std::string kOrdinal = kBin + "/OrdinalModule.dll";

std::string FileNameOf(HMODULE h) {
    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(h, buf, sizeof buf);
    return std::string(buf, n);
}

TEST(Module, ProgramFileNameAndShortBuffer) {
    std::string self = FileNameOf(nullptr);
    EXPECT_EQ(std::string(pagelark::files::BaseName(self)), "tests_platform");
    EXPECT_EQ(FileNameOf(GetModuleHandleA(nullptr)), self);
    EXPECT_EQ(pagelark::module::CurrentModule(), GetModuleHandleA(nullptr));
    char small[5];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), self.substr(0, 4));
}

TEST(Module, LoadByPathExportsByNameAndOrdinal) {
    HMODULE h = LoadLibraryA(kOrdinal.c_str());
    ASSERT_NE(h, nullptr) << pagelark::module::LastLoadError();
    EXPECT_EQ(FileNameOf(h), kOrdinal);
    EXPECT_EQ(GetModuleHandleA("ordinalmodule.DLL"), h);
    EXPECT_EQ(GetModuleHandleA(kOrdinal.c_str()), h);

    auto first = reinterpret_cast<int (*)()>(GetProcAddress(h, MAKEINTRESOURCE(1)));
    auto second = reinterpret_cast<int (*)()>(GetProcAddress(h, MAKEINTRESOURCE(7)));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first(), 101);
    EXPECT_EQ(second(), 202);
    EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(2)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(h, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // A function of a library the module uses is not the module's export.
    EXPECT_EQ(GetProcAddress(h, "GetModuleFileNameA"), nullptr);

    auto ownPath = reinterpret_cast<int (*)(char*, int)>(GetProcAddress(h, "OrdinalModuleOwnPath"));
    ASSERT_NE(ownPath, nullptr);
    char buf[MAX_PATH];
    buf[ownPath(buf, sizeof buf)] = '\0';
    EXPECT_EQ(std::string(buf), kOrdinal);  // the library's own name, not the program's

    EXPECT_TRUE(FreeLibrary(h));
}

TEST(Module, BareNameIsFoundBesideTheProgramOrTheCaller) {
    HMODULE h = LoadLibraryA("qorvik.dll");  // tests_platform lives in build/bin too
    ASSERT_NE(h, nullptr) << pagelark::module::LastLoadError();
    EXPECT_EQ(FileNameOf(h), kBin + "/qorvik.dll");
    EXPECT_NE(GetProcAddress(h, "QvGetWorkingDirectory"), nullptr);
    EXPECT_TRUE(FreeLibrary(h));

    EXPECT_EQ(LoadLibraryA("NoSuchLibrary.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(Module, FullPathIsNeverSearched) {
    pagelark::testkit::TempDir dir;
    EXPECT_EQ(LoadLibraryA(dir.Join("qorvik.dll").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&dir)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

std::string Real(const std::string& path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

// A module is held to the rule of a settings file: a refused one is not
// loaded (its code never runs), the failure is ERROR_ACCESS_DENIED and the
// loader's text names the module and the reason; one that passes loads by
// the name it was given, as often as asked, as one module.
TEST(Module, AModuleIsLoadedOnlyWhereNobodyElseCouldChangeIt) {
    pagelark::testkit::GroupFactsScope groups;  // every group has another member
    pagelark::testkit::TempDir dir;
    const std::string base = Real(dir.path());
    ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
    for (const auto& [name, mode] : {std::pair<const char*, mode_t>{"mine", 0700},
                                     {"open", 0777},
                                     {"group", 0770},
                                     {"sticky", 01777}}) {
        ASSERT_EQ(::mkdir((base + "/" + name).c_str(), 0700), 0);
        ASSERT_EQ(::chmod((base + "/" + name).c_str(), mode), 0);
        std::filesystem::copy_file(kOrdinal, base + "/" + name + "/OrdinalModule.dll");
    }
    std::filesystem::copy_file(kOrdinal, base + "/mine/Writable.dll");
    ASSERT_EQ(::chmod((base + "/mine/Writable.dll").c_str(), 0666), 0);
    ASSERT_EQ(
        ::symlink((base + "/open/OrdinalModule.dll").c_str(), (base + "/mine/ToOpen.dll").c_str()),
        0);
    struct Case {
        const char* module;
        const char* reason;  // "" when it loads
    } cases[] = {
        {"mine/OrdinalModule.dll", ""},
        {"sticky/OrdinalModule.dll", ""},
        {"open/OrdinalModule.dll", "others may write to {B}/open"},
        {"group/OrdinalModule.dll", "others may write to {B}/group"},
        {"mine/ToOpen.dll", "others may write to {B}/open"},
        {"mine/Writable.dll", "others may write to {B}/mine/Writable.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        const std::string path = base + "/" + c.module;
        std::string reason = c.reason;
        if (const size_t at = reason.find("{B}"); at != std::string::npos)
            reason.replace(at, 3, base);
        HMODULE h = LoadLibraryA(path.c_str());
        if (reason.empty()) {
            ASSERT_NE(h, nullptr) << pagelark::module::LastLoadError();
            EXPECT_EQ(FileNameOf(h), path);
            EXPECT_EQ(LoadLibraryA(path.c_str()), h);
            auto ownPath =
                reinterpret_cast<int (*)(char*, int)>(GetProcAddress(h, "OrdinalModuleOwnPath"));
            ASSERT_NE(ownPath, nullptr);
            char buf[MAX_PATH];
            buf[ownPath(buf, sizeof buf)] = '\0';
            EXPECT_EQ(std::string(buf), path);
            EXPECT_TRUE(FreeLibrary(h));
            EXPECT_TRUE(FreeLibrary(h));
        } else {
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
            EXPECT_EQ(std::string(pagelark::module::LastLoadError()),
                      path + " is refused: " + reason);
            EXPECT_FALSE(pagelark::module::FirstRefusedModule().empty());
        }
    }
    // A group of the user's own lets nobody else write: its folder and a
    // file it may write to load.
    groups.Set({{::geteuid()}, {::geteuid()}});
    std::filesystem::copy_file(kOrdinal, base + "/group/GroupWritable.dll");
    ASSERT_EQ(::chmod((base + "/group/GroupWritable.dll").c_str(), 0664), 0);
    for (const char* module : {"group/OrdinalModule.dll", "group/GroupWritable.dll"}) {
        SCOPED_TRACE(module);
        HMODULE h = LoadLibraryA((base + "/" + module).c_str());
        ASSERT_NE(h, nullptr) << pagelark::module::LastLoadError();
        EXPECT_TRUE(FreeLibrary(h));
    }
}

// The libraries the loader took from the test's own folder pass.
TEST(Module, TheLibrariesBesideTheProgramPass) {
    EXPECT_EQ(pagelark::module::ProgramLibrariesRefusal(), "");
}

}  // namespace
