// The page hold time read from navigate.ini: defaults, bounds and re-reads.
#include "hold_time.h"

#include <gtest/gtest.h>

#include <string>

#include "testkit/testkit.h"

namespace {

// Each case writes navigate.ini (or none) and expects ReadHoldTimeMs to turn HOLDTIME seconds into
// milliseconds: 5 gives 5000, and section and key match without case.
TEST(HoldTime, ValuesTable) {
    struct Case {
        const char* file;  // null: no file
        DWORD ms;
    };
    // A missing file, key or section, a zero, negative or non-numeric value all give 0; anything
    // above 1000 seconds, even 4294968 whose milliseconds overflow a DWORD, clamps to 1000000.
    const Case cases[] = {
        {nullptr, 0},
        {"[SETTINGS]\r\nVISIBLE=1\r\n", 0},
        {"[SETTINGS]\r\nHOLDTIME=0\r\n", 0},
        {"[SETTINGS]\r\nHOLDTIME=-5\r\n", 0},
        {"[SETTINGS]\r\nHOLDTIME=5\r\n", 5000},
        {"[settings]\r\nholdtime=7\r\n", 7000},
        {"[SETTINGS]\r\nHOLDTIME=1000\r\n", 1000000},
        // Above what the options program allows: held at its limit.
        {"[SETTINGS]\r\nHOLDTIME=1001\r\n", 1000000},
        {"[SETTINGS]\r\nHOLDTIME=4294968\r\n", 1000000},
        {"[SETTINGS]\r\nHOLDTIME=99999999999\r\n", 1000000},
        {"[SETTINGS]\r\nHOLDTIME=abc\r\n", 0},
        {"[OTHER]\r\nHOLDTIME=5\r\n", 0},
    };
    for (const Case& c : cases) {
        // A fresh directory per case keeps one case's file from being read by the next.
        pagelark::testkit::TempDir dir;
        if (c.file) dir.Write("navigate.ini", c.file);
        EXPECT_EQ(ReadHoldTimeMs(dir.Join("navigate.ini").c_str()), c.ms)
            << (c.file ? c.file : "(no file)");
    }
}

TEST(HoldTime, TheFileIsReadAgainAtEveryCall) {
    pagelark::testkit::TempDir dir;
    const std::string path = dir.Join("navigate.ini");
    // Rewriting the file between calls shows the value is never cached.
    dir.Write("navigate.ini", "[SETTINGS]\r\nHOLDTIME=2\r\n");
    EXPECT_EQ(ReadHoldTimeMs(path.c_str()), 2000u);
    dir.Write("navigate.ini", "[SETTINGS]\r\nHOLDTIME=3\r\n");
    EXPECT_EQ(ReadHoldTimeMs(path.c_str()), 3000u);
}

}  // namespace
