// The log of a long run, byte for byte: a scripted run on the virtual clock
// with a small LOGSIZE (many roll-overs, idle closes, a close and reopen,
// a reopen that truncates, cut and multi-line messages) against golden
// files of the main file, the ".1" file and the sizes after every call.
// On the virtual clock the time fields are fixed too, so they are compared.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <string>

#include "logging.h"
#include "testkit/registry_scope.h"
#include "testkit/testkit.h"
#include "win32/windows.h"

namespace {

using pagelark::testkit::FixturePath;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::RegistryScope;
using pagelark::testkit::TempDir;
using pagelark::testkit::VirtualClock;

const char kKey[] = "SOFTWARE\\Kestrava\\VT-App\\Larkcore";
// 2010-01-31 23:59:58 UTC: the run crosses a day and a month.
constexpr time_t kEpoch = 1264982398;

void SetValue(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

int WriteAt(const char* level, const char* format, ...) __attribute__((format(printf, 2, 3)));
int WriteAt(const char* level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int r = LogWriteLine(level, format, args);
    va_end(args);
    return r;
}

// One call of the run: the entry it makes depends on the call's number only.
int Call(int i, const std::string& path) {
    const std::string wide(90 + i % 7 * 40, static_cast<char>('a' + i % 26));
    switch (i % 17) {
        case 0:
            return LogMode0("--- step %d ---", i);
        case 1:
            return LogError("item %d of %s\nsecond line\r\nthird", i, "list");
        case 2:
            return LogMode1("mode one %d", i);
        case 3:
            return LogMode2("not enabled %d", i);  // idle close when within the hour
        case 4:
            return LogMode0("%s", wide.c_str());
        case 5:
            return LogMode3("mode three %d\n", i);
        case 6:
            return LogModeN(3, "numbered %d", i);
        case 7:
            return LogModeN(5, "beyond the mask %d", i);  // idle close after the hour
        case 8:
            return LogMode0("%s", "");
        case 9:
            return LogMode4("not enabled either %d", i);
        case 10:
            return WriteAt("LEVEL\nTWO", "own level %d", i);
        case 11:
            return LogMode0("cut at the nul: %s%c%s", "before", 0, "after");
        case 12:
            return LogWarningBox("Caption", "careful %d\n", i);
        case 13:
            if (i == 47) {
                LogClose();
                return LogOpen(path.c_str(), "Kestrava", "VT-App", "a");
            }
            if (i == 98) return LogOpen(path.c_str(), "Kestrava", "VT-App", "w");
            return LogMode0("%d\n\n%d", i, i * i);
        case 14:
            if (i % 3 == 0) return LogMode0("%s", std::string(6000, 'L').c_str());
            return LogMode0("short %d", i);
        default:
            return LogMode0("entry %d: %s", i, std::string(i % 5 * 9, '.').c_str());
    }
}

// Milliseconds the clock moves on after call i: mostly within the second,
// now and then a minute, twice more than an hour.
DWORD Pause(int i) {
    if (i == 57 || i == 142) return 3700 * 1000;
    if (i % 11 == 0) return 61 * 1000;
    return static_cast<DWORD>(i % 4 * 450);
}

class LoggingGolden : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        pagelark::logging::ResetForTests();
    }
    void TearDown() override {
        LogClose();
        pagelark::logging::ResetForTests();
    }

    RegistryScope registry_;
    TempDir dir_;
};

TEST_F(LoggingGolden, LongRunWithRollOversMatchesTheGoldenFiles) {
    VirtualClock clock(kEpoch);
    const DWORD limit = 1500;
    SetValue("LOGSIZE", REG_DWORD, &limit, sizeof limit);
    SetValue("DEBUGMODE", REG_SZ, "5", 2);  // MODE1 and MODE3
    // A log and a roll-over file left by an earlier run.
    dir_.Write("Larkcore.log", std::string(700, '=') + "\r\n");
    dir_.Write("Larkcore.log.1", "an older generation\r\n");
    const std::string path = dir_.Join("Larkcore.log");
    ASSERT_EQ(LogOpen(path.c_str(), "Kestrava", "VT-App", "a"), 1);
    ASSERT_EQ(LogGetMaxSize(), 1500);

    std::string calls;
    for (int i = 0; i < 200; ++i) {
        const int result = Call(i, path);
        calls += std::to_string(i) + " " + std::to_string(result) + " " +
                 std::to_string(dir_.Read("Larkcore.log").size()) + " " +
                 std::to_string(dir_.Read("Larkcore.log.1").size()) + "\n";
        Sleep(Pause(i));
    }
    LogClose();

    EXPECT_EQ(calls, ReadFileBytes(FixturePath("foundation/log-golden/calls.txt")));
    EXPECT_EQ(dir_.Read("Larkcore.log"),
              ReadFileBytes(FixturePath("foundation/log-golden/Larkcore.log")));
    EXPECT_EQ(dir_.Read("Larkcore.log.1"),
              ReadFileBytes(FixturePath("foundation/log-golden/Larkcore.log.1")));
}

}  // namespace
