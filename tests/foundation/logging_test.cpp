// The log: entry bytes on the virtual clock, file name rules, registry
// values, levels, roll-over and the failure paths.
#include "logging.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "testkit/registry_scope.h"
#include "testkit/testkit.h"
#include "win32/file_gate.h"
#include "win32/windows.h"

namespace {

using pagelark::testkit::RegistryScope;
using pagelark::testkit::TempDir;
using pagelark::testkit::VirtualClock;

// Registry key that the logger derives from company "Kestrava", product "VT-App" and the log file
// "Larkcore.log". The helpers below read and write values under it directly, so the tests can
// check what LogOpen reads and writes there.
const char kKey[] = "SOFTWARE\\Kestrava\\VT-App\\Larkcore";
// 2010-01-06 01:02:03 UTC.
constexpr time_t kEpoch = 1262304000 + 5 * 86400 + 3723;

// Every test starts from the same state: zone fixed to UTC so entry times follow the virtual clock
// exactly, and the logger's settings reset both before and after.
class Logging : public ::testing::Test {
  protected:
    void SetUp() override {
        // With TZ set to UTC and tzset applied, kEpoch prints as "Jan 06 01:02:03" whatever the
        // host zone is; the expected entry bytes depend on this.
        setenv("TZ", "UTC", 1);
        tzset();
        ResetSettings();
    }
    // The log is closed before the settings are reset, so a test that stops early leaves no open
    // stream for the next one.
    void TearDown() override {
        LogClose();
        ResetSettings();
    }
    static void ResetSettings() { pagelark::logging::ResetForTests(); }
    // The stored size is strlen+1, so the terminating NUL is part of the REG_SZ value. ASSERT_EQ
    // inside a void helper only leaves the helper, not the test.
    static void SetString(const char* name, const char* value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>(strlen(value) + 1));
        RegCloseKey(key);
    }
    static void SetDword(const char* name, DWORD value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        // The size of 4 is the width of a DWORD.
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
        RegCloseKey(key);
    }
    // Returns distinct markers for an absent key and an absent value, so tests can tell them
    // apart. Reading at most 63 bytes into a zeroed 64-byte buffer keeps buf terminated even when
    // the value fills it.
    static std::string GetString(const char* name) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "<no key>";
        char buf[64] = {};
        DWORD size = sizeof buf - 1;
        LSTATUS rc =
            RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? std::string(buf) : "<missing>";
    }

    RegistryScope registry_;
    TempDir dir_;
};

// Entry layout traced here: level, " - ", "Mon DD HH:MM:SS", two spaces, "# ", the message, then
// "\r\n\r\n". Sleep(61000) moves the clock from 01:02:03 to 01:03:04.
TEST_F(Logging, EntryBytesOnTheVirtualClock) {
    VirtualClock clock(kEpoch);
    std::string path = dir_.Join("Larkcore.log");
    ASSERT_EQ(LogOpen(path.c_str(), "Kestrava", "VT-App", "a"), 1);
    EXPECT_EQ(LogIsOpen(), 1);
    EXPECT_EQ(LogMode0("--- Init Instance ---"), 1);
    Sleep(61000);
    EXPECT_EQ(LogMode0("page %d of %s\r\n", 2, "list"), 1);
    EXPECT_EQ(LogError("%s", "broken"), 1);
    LogClose();
    EXPECT_EQ(LogIsOpen(), 0);
    // Each "\n" in a message becomes "\r\n", so "list\r\n" turns into "list\r\r\n" before the
    // closing "\r\n\r\n".
    EXPECT_EQ(dir_.Read("Larkcore.log"),
              "MODE0 - Jan 06 01:02:03  # --- Init Instance ---\r\n\r\n"
              "MODE0 - Jan 06 01:03:04  # page 2 of list\r\r\n\r\n\r\n"
              "ERROR - Jan 06 01:03:04  # broken\r\n\r\n");
    // A new key gets the current flags; no LOGSIZE means 500000.
    EXPECT_EQ(GetString("DEBUGMODE"), "0");
    // LogGetMaxSize is checked after LogClose, so the size read at open outlives the close.
    EXPECT_EQ(LogGetMaxSize(), 500000);
}

// Names whose last three letters are "log" in any case are kept as given ("catalog" included); any
// other name gets ".log" appended. Only the modes "a" and "w" open the log.
TEST_F(Logging, FileNameAndModeRules) {
    struct Case {
        const char* name;
        const char* mode;
        int result;
        const char* file;  // the file that exists afterwards, or nullptr
    };
    const Case cases[] = {
        {"a.LOG", "w", 1, "a.LOG"},
        {"b.Log", "a", 1, "b.Log"},
        {"catalog", "a", 1, "catalog"},
        {"x.txt", "a", 1, "x.txt.log"},
        {"Larkcore", "w", 1, "Larkcore.log"},
        {"upper", "A", 0, nullptr},
        {"plus", "a+", 0, nullptr},
        {"read", "r", 0, nullptr},
        {"empty", "", 0, nullptr},
    };
    for (const Case& c : cases) {
        std::string path = dir_.Join(c.name);
        EXPECT_EQ(LogOpen(path.c_str(), "Kestrava", "VT-App", c.mode), c.result) << c.name;
        EXPECT_EQ(LogIsOpen(), c.result) << c.name;
        // An entry is written first because a log closed with no entries is deleted, and then the
        // expected file would not be found.
        if (c.file) {
            LogMode0("x");
            EXPECT_FALSE(dir_.Read(c.file).empty()) << c.name;
        }
        LogClose();
    }
    // A null path, or a path in a folder that does not exist, fails and leaves the log closed.
    // Writes then return 0.
    EXPECT_EQ(LogOpen(nullptr, "Kestrava", "VT-App", "a"), 0);
    EXPECT_EQ(LogOpen(dir_.Join("no/such/dir.log").c_str(), "Kestrava", "VT-App", "a"), 0);
    EXPECT_EQ(LogIsOpen(), 0);
    EXPECT_EQ(LogMode0("closed"), 0);
    EXPECT_EQ(LogError("closed"), 0);
}

// The key is SOFTWARE\company\product\base. Base is the file name without its folder and without
// ".log" suffixes, and it is not appended when it equals the product name.
TEST_F(Logging, RegistryKeyText) {
    struct Case {
        const char* path;
        const char* want;
    };
    const Case cases[] = {
        {"/opt/bin/Larkcore.log", "SOFTWARE\\Kestrava\\VT-App\\Larkcore"},
        {"Larkcore.log.log", "SOFTWARE\\Kestrava\\VT-App\\Larkcore"},
        {"/x/VT-App.log", "SOFTWARE\\Kestrava\\VT-App"},  // already there
        {"/x/catalog", "SOFTWARE\\Kestrava\\VT-App\\catalog"},
    };
    for (const Case& c : cases) {
        char out[1024];
        EXPECT_EQ(LogBuildRegistryKey("Kestrava", "VT-App", c.path, out, sizeof out), 1);
        EXPECT_STREQ(out, c.want) << c.path;
    }
    // With 12 bytes the text is cut to 11 characters plus the terminator. The return value is not
    // checked here.
    char small[12];
    LogBuildRegistryKey("Kestrava", "VT-App", "/x/Larkcore.log", small, sizeof small);
    EXPECT_STREQ(small, "SOFTWARE\\Ke");
}

// Out-of-range registry values make LogOpen return 0 while the log is still opened. The rejected
// values leave the earlier flags (0) and the earlier LogSetMaxSize(7777) in place.
TEST_F(Logging, DebugModeAndLogSizeFromTheRegistry) {
    std::string path = dir_.Join("Larkcore.log");
    SetString("DEBUGMODE", "16");  // above the mask of 15: ignored
    SetDword("LOGSIZE", 1023);     // below 1024: ignored
    LogSetMaxSize(7777);
    EXPECT_EQ(LogOpen(path.c_str(), "Kestrava", "VT-App", "a"), 0);
    EXPECT_EQ(LogIsOpen(), 1);  // the log is in use all the same
    EXPECT_EQ(LogGetDebugMode(), 0);
    EXPECT_EQ(LogGetMaxSize(), 7777);
    LogClose();

    SetString("DEBUGMODE", "15");
    SetDword("LOGSIZE", 1024);
    EXPECT_EQ(LogOpen(path.c_str(), "Kestrava", "VT-App", "a"), 1);
    EXPECT_EQ(LogGetDebugMode(), 15);
    EXPECT_EQ(LogGetMaxSize(), 1024);
    LogClose();

    // Digits beyond an int saturate and are then out of range.
    SetString("DEBUGMODE", "9999999999999");
    // The saturated value is rejected like "16", so the 15 read by the previous open is kept.
    EXPECT_EQ(LogOpen(path.c_str(), "Kestrava", "VT-App", "a"), 0);
    EXPECT_EQ(LogGetDebugMode(), 15);
    LogClose();
    // A value longer than 20 bytes cannot be read: it is written anew.
    SetString("DEBUGMODE", "00000000000000000001");
    EXPECT_EQ(LogOpen(path.c_str(), "Kestrava", "VT-App", "a"), 1);
    // The unreadable value has been replaced by the current flags, 15.
    EXPECT_EQ(GetString("DEBUGMODE"), "15");
    LogClose();

    // The key without LOGSIZE sets 500000 whatever was chosen before; a
    // missing DEBUGMODE is written with the current flags.
    HKEY key = nullptr;
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key);
    RegDeleteValueA(key, "LOGSIZE");
    RegDeleteValueA(key, "DEBUGMODE");
    RegCloseKey(key);
    // This 2048 does not survive: the key exists without LOGSIZE, so the open sets 500000.
    LogSetMaxSize(2048);
    EXPECT_EQ(LogOpen(path.c_str(), "Kestrava", "VT-App", "a"), 1);
    EXPECT_EQ(LogGetMaxSize(), 500000);
    EXPECT_EQ(GetString("DEBUGMODE"), "15");
    LogClose();
    LogSetDebugMode(0);
}

// When the key cannot be opened, LogOpen returns 0 but the log still opens and takes entries. The
// size chosen before the open is kept, and LogSetDebugMode reports failure because it cannot store
// the flags.
TEST_F(Logging, DeniedKeyKeepsTheSettingsAndStillLogs) {
    pagelark::registry::DenyAccess(std::string("HKEY_LOCAL_MACHINE\\") + kKey);
    LogSetMaxSize(4096);
    std::string path = dir_.Join("Larkcore.log");
    EXPECT_EQ(LogOpen(path.c_str(), "Kestrava", "VT-App", "a"), 0);
    EXPECT_EQ(LogGetMaxSize(), 4096);
    EXPECT_EQ(LogMode0("still logging"), 1);
    EXPECT_EQ(LogSetDebugMode(1), 0);  // the key cannot be written
    LogClose();
    EXPECT_NE(dir_.Read("Larkcore.log").find("still logging"), std::string::npos);
}

// Opening while a log is already open returns 1, moves later entries to the new file and closes
// the first stream. No key is created for the new company, so the registry step is skipped.
TEST_F(Logging, SecondOpenSkipsTheRegistryAndClosesTheFirstStream) {
    std::string first = dir_.Join("first.log"), second = dir_.Join("second.log");
    ASSERT_EQ(LogOpen(first.c_str(), "Kestrava", "VT-App", "a"), 1);
    LogMode0("one");
    EXPECT_EQ(LogOpen(second.c_str(), "Other", "Product", "w"), 1);
    LogMode0("two");
    LogClose();
    EXPECT_EQ(dir_.Read("first.log").find("two"), std::string::npos);
    EXPECT_NE(dir_.Read("second.log").find("two"), std::string::npos);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
}

// LogModeN(n) is enabled when bit n-1 of the flags is set and lies inside the mask. With flags 5
// (bits 0 and 2), MODE1 and MODE3 are on and MODE2 and MODE4 are off.
TEST_F(Logging, LevelsFollowTheFlagsAndTheMask) {
    VirtualClock clock(kEpoch);
    std::string path = dir_.Join("Larkcore.log");
    ASSERT_EQ(LogOpen(path.c_str(), "Kestrava", "VT-App", "w"), 1);
    // The flags are 0 after the reset, so MODE1 is off until LogSetDebugMode.
    EXPECT_EQ(LogMode1("m1"), 0);
    EXPECT_EQ(LogSetDebugMode(16), 0);  // above the mask
    EXPECT_EQ(LogSetDebugMode(5), 1);
    EXPECT_EQ(GetString("DEBUGMODE"), "5");
    EXPECT_EQ(LogMode1("m1"), 1);
    EXPECT_EQ(LogMode2("m2"), 0);
    EXPECT_EQ(LogMode3("m3"), 1);
    EXPECT_EQ(LogMode4("m4"), 0);
    EXPECT_EQ(LogModeN(3, "n%d", 3), 1);
    EXPECT_EQ(LogModeN(5, "n5"), 0);  // bit 16 is beyond the mask of 15
    // Levels outside an int's bits are never enabled.
    for (int n : {0, -1, 32, 40, 10000}) EXPECT_EQ(LogModeN(n, "x"), 0) << n;

    // A bit count of 4 gives the mask 15. Setting the count it already has returns 0. Count 5
    // widens the mask to 31, so flags 16 and level 5 become valid. Count 40 is clamped to 31.
    EXPECT_EQ(LogGetModeBitCount(), 4);
    EXPECT_EQ(LogSetModeBitCount(4), 0);
    EXPECT_EQ(LogGetModeBitCount(), 4);
    EXPECT_EQ(LogSetModeBitCount(5), 1);
    EXPECT_EQ(LogGetModeBitCount(), 5);
    EXPECT_EQ(LogSetDebugMode(16), 1);
    EXPECT_EQ(LogModeN(5, "n5"), 1);
    EXPECT_EQ(LogSetModeBitCount(40), 1);
    EXPECT_EQ(LogGetModeBitCount(), 31);
    LogClose();
    std::string text = dir_.Read("Larkcore.log");
    // The n3 line proves LogModeN(3) uses the "MODE3" label; the clock was never advanced, so its
    // time is still kEpoch.
    for (const char* want : {"MODE1 - ", "MODE3 - ", "MODE3 - Jan 06 01:02:03  # n3", "MODE5 - "})
        EXPECT_NE(text.find(want), std::string::npos) << want;
    EXPECT_EQ(text.find("MODE2"), std::string::npos);
    EXPECT_EQ(text.find("MODE4"), std::string::npos);
    EXPECT_EQ(LogSetDebugMode(1), 0);  // the words were freed at close
}

// A 6000-character message is cut to its first 5119 characters. The entry is still written, with
// its "\r\n\r\n" ending, and the call returns 1.
TEST_F(Logging, LongMessageIsCutNotDropped) {
    std::string path = dir_.Join("Larkcore.log");
    ASSERT_EQ(LogOpen(path.c_str(), "Kestrava", "VT-App", "w"), 1);
    std::string longText(6000, 'x');
    EXPECT_EQ(LogMode0("%s", longText.c_str()), 1);
    LogClose();
    std::string text = dir_.Read("Larkcore.log");
    size_t start = text.find("# ") + 2;
    EXPECT_EQ(text.substr(start), std::string(5119, 'x') + "\r\n\r\n");
}

// After the idle close, each entry tries to reopen the file. While a folder holds the path, both
// entries return 0 and are lost. Once the folder is gone, the next entry reopens the file and is
// written.
TEST_F(Logging, FailedReopenDropsTheEntryAndTriesAgain) {
    VirtualClock clock(kEpoch);
    std::string path = dir_.Join("Larkcore.log");
    ASSERT_EQ(LogOpen(path.c_str(), "Kestrava", "VT-App", "w"), 1);
    EXPECT_EQ(LogMode0("first"), 1);
    EXPECT_EQ(LogMode1("idle"), 0);  // not enabled, within the hour: idle close
    // The file can no longer be opened: a folder stands in its place.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
    EXPECT_EQ(LogMode0("dropped"), 0);
    EXPECT_EQ(LogMode0("dropped again"), 0);
    ASSERT_TRUE(RemoveDirectoryA(path.c_str()));
    EXPECT_EQ(LogMode0("back"), 1);
    LogClose();
    std::string text = dir_.Read("Larkcore.log");
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    EXPECT_NE(text.find("# back"), std::string::npos);
}

// Closing a log that got no entries deletes the file and returns 0. A second LogClose on an
// already closed log also returns 0.
TEST_F(Logging, EmptyLogIsDeletedAtClose) {
    std::string empty = dir_.Join("empty.log"), used = dir_.Join("used.log");
    ASSERT_EQ(LogOpen(empty.c_str(), "Kestrava", "VT-App", "w"), 1);
    EXPECT_EQ(LogClose(), 0);
    EXPECT_EQ(GetFileAttributesA(empty.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(LogOpen(used.c_str(), "Kestrava", "VT-App", "w"), 1);
    LogMode0("entry");
    LogClose();
    EXPECT_NE(GetFileAttributesA(used.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(LogClose(), 0);
}

// With no log open LogWarningBox returns 0. Once open, it writes an entry with the level padded to
// "WARN " and returns 1.
TEST_F(Logging, WarningBoxLogsAndShowsTheText) {
    EXPECT_EQ(LogWarningBox("Caption", "closed %d", 1), 0);
    std::string path = dir_.Join("Larkcore.log");
    ASSERT_EQ(LogOpen(path.c_str(), "Kestrava", "VT-App", "w"), 1);
    EXPECT_EQ(LogWarningBox("Caption", "careful %d", 7), 1);
    LogClose();
    EXPECT_NE(dir_.Read("Larkcore.log").find("WARN  - "), std::string::npos);
    EXPECT_NE(dir_.Read("Larkcore.log").find("# careful 7\r\n"), std::string::npos);
}

// The existing 400000 bytes count as 5000 entries of 80 bytes. At entry 1251 the count reaches
// 6251, and 6251 x 80 passes 500000, so that entry and every later one check the real size.
TEST_F(Logging, RollOverOnTheEstimateAndTheRealSize) {
    std::string path = dir_.Join("Larkcore.log");
    // 80 x 5000 bytes already: the counter starts at 5000.
    dir_.Write("Larkcore.log", std::string(80 * 5000, '.'));
    dir_.Write("Larkcore.log.1", "old generation");
    ASSERT_EQ(LogOpen(path.c_str(), "Kestrava", "VT-App", "a"), 1);
    ASSERT_EQ(LogGetMaxSize(), 500000);
    // The estimate passes the limit at the 1251st entry (6251 x 80 > 500000);
    // from then on every entry asks for the real size, which passes the limit
    // only later. Entries are 43 bytes.
    const std::string msg(12, 'm');
    // The 43 bytes are "MODE0 - " (8), the 15-character time, "  # " (4), the 12 m's and
    // "\r\n\r\n" (4). The time field has a fixed width, so no virtual clock is needed.
    const int entry = 43;
    int expected = 1;
    while (80 * 5000 + (expected - 1) * entry <= 500000) ++expected;
    int rolledAt = 0;
    for (int i = 1; i <= 3000 && !rolledAt; ++i) {
        ASSERT_EQ(LogMode0("%s", msg.c_str()), 1);
        if (dir_.Read("Larkcore.log.1") != "old generation") rolledAt = i;
    }
    EXPECT_EQ(rolledAt, expected);
    std::string rolled = dir_.Read("Larkcore.log.1");
    EXPECT_EQ(rolled.substr(0, 10), "..........");
    // The roll-over banner is 42 bytes long and is the last thing written to the old file before
    // it becomes ".1".
    EXPECT_EQ(rolled.substr(rolled.size() - 42), "******** Log is being rolled over ******\r\n");
    std::string fresh = dir_.Read("Larkcore.log");
    const std::string banner = "********* Log continues from roll over ******\r\n\r\n";
    EXPECT_EQ(fresh.substr(0, banner.size()), banner);
    EXPECT_EQ(fresh.find("MODE0"), banner.size());
    EXPECT_EQ(fresh.size(), banner.size() + entry);
    EXPECT_EQ(LogRollOver(), 1);  // a small file: no roll-over
    LogClose();
}

// 1300 entries of 32 bytes bring the file to 441600 bytes, still under the limit. Because the
// estimate passed 6250 at entry 1251, every later entry looks at the file now at the path.
TEST_F(Logging, EntriesPastTheEstimateFollowTheFileAtThePath) {
    std::string path = dir_.Join("Larkcore.log");
    // 5000 estimated entries already; past 6250 every entry checks the real
    // size, which stays below the limit here.
    dir_.Write("Larkcore.log", std::string(80 * 5000, '.'));
    ASSERT_EQ(LogOpen(path.c_str(), "Kestrava", "VT-App", "a"), 1);
    for (int i = 0; i < 1300; ++i) ASSERT_EQ(LogMode0("%s", "entry"), 1);
    const size_t full = dir_.Read("Larkcore.log").size();
    // Moved away: the next entry starts a new file at the path.
    std::string moved = dir_.Join("moved.log");
    ASSERT_EQ(std::rename(path.c_str(), moved.c_str()), 0);
    ASSERT_EQ(LogMode0("%s", "after the move"), 1);
    // Nothing more reached the moved file, so its size is unchanged.
    EXPECT_EQ(dir_.Read("moved.log").size(), full);
    std::string fresh = dir_.Read("Larkcore.log");
    EXPECT_EQ(fresh.find("MODE0"), 0u) << fresh.substr(0, 80);
    EXPECT_NE(fresh.find("# after the move\r\n\r\n"), std::string::npos);
    // Cut short in place: entries are appended at the new end, not at the
    // old offset.
    ASSERT_EQ(LogMode0("%s", "second"), 1);
    // The file is replaced by a single "x"; the next entry must land right after it.
    dir_.Write("Larkcore.log", "x");
    ASSERT_EQ(LogMode0("%s", "third"), 1);
    fresh = dir_.Read("Larkcore.log");
    EXPECT_EQ(fresh.substr(0, 2), "xM") << fresh.substr(0, 80);
    LogClose();
}

// 2000 bytes count as 25 estimated entries, and 25 x 80 exceeds the limit of 1024, so the first
// entry already checks the size and tries to roll over.
TEST_F(Logging, RollOverThatCannotRenameKeepsTheLog) {
    std::string path = dir_.Join("Larkcore.log");
    const std::string earlier(2000, '.');
    dir_.Write("Larkcore.log", earlier);
    // A folder with something in it holds the roll-over name: the log
    // cannot become the roll-over file.
    const std::string rollName = path + ".1";
    ASSERT_TRUE(CreateDirectoryA(rollName.c_str(), nullptr));
    dir_.Write("Larkcore.log.1/kept", "kept");
    LogSetMaxSize(1024);
    // Null company and product still open the log and return 1.
    ASSERT_EQ(LogOpen(path.c_str(), nullptr, nullptr, "a"), 1);
    // 25 estimated entries: the first entry checks the size, which is past
    // the limit.
    ASSERT_EQ(LogMode0("%s", "first"), 1);
    ASSERT_EQ(LogMode0("%s", "second"), 1);
    std::string text = dir_.Read("Larkcore.log");
    EXPECT_EQ(text.substr(0, earlier.size()), earlier);
    // The failed rename leaves the entries appended to the same file, one after another.
    EXPECT_NE(text.find("# first\r\n\r\nMODE0"), std::string::npos);
    EXPECT_NE(text.find("# second\r\n\r\n"), std::string::npos);
    EXPECT_EQ(dir_.Read("Larkcore.log.1/kept"), "kept");
    // Once the name is free the next entry rolls over as usual.
    ASSERT_EQ(std::remove((rollName + "/kept").c_str()), 0);
    ASSERT_TRUE(RemoveDirectoryA(rollName.c_str()));
    ASSERT_EQ(LogMode0("%s", "third"), 1);
    const std::string rolled = dir_.Read("Larkcore.log.1");
    // The rolled file is exactly the earlier text plus one banner, so the failed attempts wrote no
    // banner of their own.
    EXPECT_EQ(rolled.substr(0, text.size()), text);
    EXPECT_EQ(rolled.substr(text.size()), "******** Log is being rolled over ******\r\n");
    EXPECT_EQ(dir_.Read("Larkcore.log")
                  .find("********* Log continues from roll over ******\r\n\r\n"
                        "MODE0"),
              0u);
    LogClose();
}

// What is at the log's name and is not a plain file of the program's own is
// never written to nor waited on: the log stays closed, and the refusal is
// said once with the program's name, however often the log is opened.
TEST_F(Logging, ALogThatIsNoPlainFileOfItsOwnIsRefusedAndSaidOnce) {
    // A single regular file "other" is the target of the link cases. It must come through
    // unchanged, neither truncated by the "w" open nor appended to.
    const std::string other = dir_.Join("other");
    dir_.Write("other", "kept\n");
    struct Case {
        const char* name;
        bool needsRoot;
        const char* says;
    };
    const Case cases[] = {
        {"link.log", false, "it is a link"},
        {"pipe.log", false, "not a regular file"},
        {"second.log", false, "it has another name"},
        {"device.log", true, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device case is skipped unless running as root, since only root can create the device
        // node.
        if (c.needsRoot && geteuid() != 0) continue;
        const std::string path = dir_.Join(c.name);
        const std::string name = c.name;
        if (name == "link.log") {
            ASSERT_EQ(symlink(other.c_str(), path.c_str()), 0);
        } else if (name == "pipe.log") {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        } else if (name == "second.log") {
            ASSERT_EQ(link(other.c_str(), path.c_str()), 0);
        } else {
            // Creates a character device node at the log's name.
            ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        }
        // Stderr is captured across both opens and the write, so the exact single-line match shows
        // the refusal is reported only once.
        testing::internal::CaptureStderr();
        EXPECT_EQ(LogOpen(path.c_str(), nullptr, nullptr, "a"), 0);
        EXPECT_EQ(LogOpen(path.c_str(), nullptr, nullptr, "w"), 0);
        EXPECT_EQ(LogMode0("nothing"), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, pagelark::files::ProgramName() + ": the log " + path +
                           " is refused: " + c.says + "; nothing is written to it\n");
        EXPECT_EQ(dir_.Read("other"), "kept\n");
    }
}

}  // namespace
