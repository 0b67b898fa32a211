// Modules: program and library file names, loading by path and by bare
// name, exports by name and by ordinal.
#include "win32/module.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
