// navigate.ini: the defaults with no file, the values as written.
#include "navigate_settings.h"

#include <gtest/gtest.h>

#include "testkit/testkit.h"
#include "win32/windows.h"

namespace {

using namespace navigate_settings;

// Reads one key of the settings section as an int through the profile API, which falls back to def
// when the file or the key is absent; the cast is needed because the API returns an unsigned
// value.
int Read(const std::string& file, const char* key, int def) {
    return static_cast<int>(GetPrivateProfileIntA(kSection, key, def, file.c_str()));
}

// The temporary folder holds no navigate.ini, so every read falls back to its default: visible is
// 1, the page limit 100 and the hold time 0.
TEST(NavigateSettings, DefaultsApplyWithNoFile) {
    pagelark::testkit::TempDir dir;
    std::string file = dir.Join(kFileName);
    EXPECT_EQ(Read(file, kVisible, kVisibleDefault), 1);
    EXPECT_EQ(Read(file, kMaxPages, kMaxPagesDefault), 100);
    EXPECT_EQ(Read(file, kHoldTime, kHoldTimeDefault), 0);
}

TEST(NavigateSettings, ValuesWrittenInOrderReadBack) {
    pagelark::testkit::TempDir dir;
    std::string file = dir.Join(kFileName);
    ASSERT_TRUE(WritePrivateProfileStringA(kSection, kVisible, "0", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA(kSection, kMaxPages, "25", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA(kSection, kHoldTime, "3", file.c_str()));
    // The write calls create the file with the section header first, put the keys in the order
    // they were written and end each line with CRLF; this exact text pins that layout.
    EXPECT_EQ(dir.Read(kFileName), "[SETTINGS]\r\nVISIBLE=0\r\nMAXPAGES=25\r\nHOLDTIME=3\r\n");
    EXPECT_EQ(Read(file, kVisible, kVisibleDefault), 0);
    EXPECT_EQ(Read(file, kMaxPages, kMaxPagesDefault), 25);
    EXPECT_EQ(Read(file, kHoldTime, kHoldTimeDefault), 3);
}

}  // namespace
