// Profile files that the programs did not write: empty, binary, huge,
// unreadable, and a read-only program folder. Reads give the defaults (or
// the values a huge file does hold), writes that cannot be made report
// FALSE and leave the old file whole, with no temporary file beside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/robustness_support.h"
#include "testkit/testkit.h"
#include "win32/profile.h"

namespace {

using pagelark::robustness::ListFolder;
using pagelark::robustness::ReadOnlyFolder;
using pagelark::robustness::UnreadableFile;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::TempDir;

std::string BinaryBytes(size_t size) {
    std::string bytes(size, '\0');
    unsigned state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return bytes;
}

std::string Read(const std::string& file, const char* section, const char* key,
                 const char* fallback = "dflt") {
    char buffer[64];
    GetPrivateProfileStringA(section, key, fallback, buffer, sizeof buffer, file.c_str());
    return buffer;
}

// Every unusable file gives the defaults of every read.
TEST(RobustnessProfile, UnusableFilesGiveDefaults) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"binary", BinaryBytes(64 * 1024)},
        {"nul bytes only", std::string(4096, '\0')},
        {"section header without end", "[SETTINGS"},
        {"lines without equals", "[SETTINGS]\r\nVISIBLE\r\nMAXPAGES\r\n"},
        {"a line of 1 MB", std::string(1 << 20, 'x')},
        {"cut in a key", "[SETTINGS]\r\nMAXPA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir.Join("navigate.ini");
        dir.Write("navigate.ini", c.bytes);
        EXPECT_EQ(Read(file, "SETTINGS", "MAXPAGES"), "dflt");
        EXPECT_EQ(GetPrivateProfileIntA("SETTINGS", "HOLDTIME", 10, file.c_str()), 10u);
        char names[16] = {'x', 'x'};
        DWORD n = GetPrivateProfileSectionNamesA(names, sizeof names, file.c_str());
        EXPECT_LE(n, sizeof names - 1);
    }
}

TEST(RobustnessProfile, HugeFileIsReadToItsEnd) {
    TempDir dir;
    const std::string file = dir.Join("navigate.ini");
    std::string text = "[Filler]\r\n";
    while (text.size() < (8u << 20))
        text += "Key" + std::to_string(text.size()) + "=some value\r\n";
    text += "[SETTINGS]\r\nMAXPAGES=42\r\n";
    dir.Write("navigate.ini", text);
    EXPECT_EQ(GetPrivateProfileIntA("SETTINGS", "MAXPAGES", 10, file.c_str()), 42u);

    // A write into the huge file keeps every other line.
    ASSERT_TRUE(WritePrivateProfileStringA("SETTINGS", "VISIBLE", "1", file.c_str()));
    EXPECT_EQ(Read(file, "SETTINGS", "VISIBLE"), "1");
    EXPECT_EQ(Read(file, "SETTINGS", "MAXPAGES"), "42");
    EXPECT_EQ(Read(file, "Filler", "Key10"), "some value");
    EXPECT_GT(ReadFileBytes(file).size(), text.size());
}

TEST(RobustnessProfile, UnreadableFileGivesDefaults) {
    TempDir dir;
    const std::string file = dir.Join("navigate.ini");
    dir.Write("navigate.ini", "[SETTINGS]\r\nMAXPAGES=42\r\n");
    {
        UnreadableFile unreadable(dir.path(), file);
        EXPECT_EQ(Read(file, "SETTINGS", "MAXPAGES"), "dflt");
        EXPECT_EQ(GetPrivateProfileIntA("SETTINGS", "MAXPAGES", 10, file.c_str()), 10u);
    }
    EXPECT_EQ(Read(file, "SETTINGS", "MAXPAGES"), "42");
}

// A program folder the user may not write to: every write that would change
// a file fails, the old file stays as it was and nothing is left beside it.
TEST(RobustnessProfile, ReadOnlyFolderKeepsTheOldFileWhole) {
    TempDir dir;
    const std::string file = dir.Join("QVDPagelark.ini");
    const std::string old = "[QVDCLICK]\r\nXTRAKEY=more\r\nSLEEP=5\r\n";
    dir.Write("QVDPagelark.ini", old);
    const std::string fresh = dir.Join("Pl.ini");
    {
        ReadOnlyFolder readOnly(dir.path());
        EXPECT_FALSE(WritePrivateProfileStringA("QVDCLICK", "XTRAKEY", "", file.c_str()));
        EXPECT_FALSE(WritePrivateProfileStringA("QVDCLICK", "SLEEP", "0", file.c_str()));
        EXPECT_FALSE(WritePrivateProfileSectionA("QVDCLICK", "A=1\0", file.c_str()));
        EXPECT_FALSE(WritePrivateProfileStringA("Current Navigator", "k", "v", fresh.c_str()));
        // Reading still works.
        EXPECT_EQ(Read(file, "QVDCLICK", "SLEEP"), "5");
    }
    EXPECT_EQ(ReadFileBytes(file), old);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"QVDPagelark.ini"});
}

TEST(RobustnessProfile, MissingFolderFailsTheWrite) {
    TempDir dir;
    const std::string file = dir.Join("no such folder/navigate.ini");
    EXPECT_FALSE(WritePrivateProfileStringA("SETTINGS", "VISIBLE", "1", file.c_str()));
    EXPECT_EQ(Read(file, "SETTINGS", "VISIBLE"), "dflt");
    EXPECT_TRUE(ListFolder(dir.path()).empty());
}

}  // namespace
