// Profile files: lookups, defaults, name lists, cutting, writes and deletes.
#include "win32/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/kept_settings_file.h"
#include "platform/robustness_support.h"
#include "testkit/testkit.h"
#include "win32/file_gate.h"
#include "win32/files.h"

namespace {

using pagelark::testkit::TempDir;
using namespace std::string_literals;

const char kSample[] =
    "; settings\r\n"
    "[Settings]\r\n"
    "Visible = 1\r\n"
    "MaxPages=250\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "Big=99999999999999\r\n"
    "Negative=-42\r\n"
    "Trail=17 pages\r\n"
    "Word=abc\r\n"
    ";Commented=5\r\n"
    "\r\n"
    "[ other ]\n"
    "a=b\n";

TEST(Profile, ReadsValuesWithTheWindowsRules) {
    TempDir dir;
    dir.Write("a.ini", kSample);
    std::string file = dir.Join("a.ini");
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* want;
    };
    const Case cases[] = {
        {"Settings", "Visible", "d", "1"},
        {"SETTINGS", "visible", "d", "1"},
        {"Settings", "Quoted", "d", "  spaced  "},
        {"Settings", "Single", "d", "x"},
        {"Settings", "Half", "d", "\"open"},
        {"Settings", "Empty", "d", ""},
        {"Settings", "Missing", "fallback", "fallback"},
        {"Settings", "Missing", "trailing   ", "trailing"},
        {"Settings", "Missing", nullptr, ""},
        {"Settings", "Commented", "d", "d"},
        {"Nowhere", "Visible", "d", "d"},
        {"other", "A", "d", "b"},
    };
    for (const Case& c : cases) {
        char buf[64];
        DWORD n = GetPrivateProfileStringA(c.section, c.key, c.def, buf, sizeof buf, file.c_str());
        EXPECT_STREQ(buf, c.want) << c.section << "/" << c.key;
        EXPECT_EQ(n, std::strlen(c.want)) << c.section << "/" << c.key;
    }
    char buf[8];
    EXPECT_EQ(GetPrivateProfileStringA("x", "y", "d", buf, sizeof buf, dir.Join("none").c_str()),
              1u);
    EXPECT_STREQ(buf, "d");
}

TEST(Profile, CutsValuesAndListsAsWindowsDoes) {
    TempDir dir;
    dir.Write("a.ini", kSample);
    std::string file = dir.Join("a.ini");
    char buf[32];
    EXPECT_EQ(GetPrivateProfileStringA("Settings", "Word", "", buf, 3, file.c_str()), 2u);
    EXPECT_STREQ(buf, "ab");

    // A null key lists the section's keys, a null section the sections.
    DWORD n = GetPrivateProfileStringA("other", nullptr, "", buf, sizeof buf, file.c_str());
    EXPECT_EQ(std::string(buf, n + 1), std::string("a\0\0", 3));
    n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, file.c_str());
    EXPECT_EQ(std::string(buf, n + 1), std::string("Settings\0other\0\0", 16));
    n = GetPrivateProfileSectionNamesA(buf, sizeof buf, file.c_str());
    EXPECT_EQ(std::string(buf, n + 1), std::string("Settings\0other\0\0", 16));

    // Too small: the last name is cut and two NULs end the buffer.
    n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, 12, file.c_str());
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(std::string(buf, 12), std::string("Settings\0o\0\0", 12));
    n = GetPrivateProfileStringA("Settings", nullptr, "", buf, sizeof buf, file.c_str());
    EXPECT_EQ(n, 30u);
    EXPECT_EQ(std::string(buf, 32), std::string("Visible\0MaxPages\0Quoted\0Single\0\0", 32));
    // Every name fits with its NUL but the closing NUL does not: the last
    // name loses its last byte.
    n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, 15, file.c_str());
    EXPECT_EQ(n, 13u);
    EXPECT_EQ(std::string(buf, 15), std::string("Settings\0othe\0\0", 15));

    n = GetPrivateProfileSectionA("other", buf, sizeof buf, file.c_str());
    EXPECT_EQ(std::string(buf, n + 1), std::string("a=b\0\0", 5));
    n = GetPrivateProfileSectionA("Missing", buf, sizeof buf, file.c_str());
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buf[0], '\0');
}

TEST(Profile, IntReadsLeadingDigitsAndSaturates) {
    TempDir dir;
    dir.Write("a.ini", kSample);
    std::string file = dir.Join("a.ini");
    struct Case {
        const char* key;
        int def;
        int want;
    };
    const Case cases[] = {
        {"Visible", 7, 1}, {"MaxPages", 7, 250}, {"Trail", 7, 17},     {"Word", 7, 0},
        {"Missing", 7, 7}, {"Empty", 7, 7},      {"Negative", 7, -42}, {"Big", 7, 2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("settings", c.key, c.def, file.c_str())),
                  c.want)
            << c.key;
    }
}

TEST(Profile, WritesCreateReplaceAndDelete) {
    TempDir dir;
    std::string file = dir.Join("w.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("SETTINGS", "VISIBLE", "1", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("SETTINGS", "MAXPAGES", "100", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Other", "k", "v", file.c_str()));
    EXPECT_EQ(dir.Read("w.ini"), "[SETTINGS]\r\nVISIBLE=1\r\nMAXPAGES=100\r\n[Other]\r\nk=v\r\n");

    ASSERT_TRUE(WritePrivateProfileStringA("settings", "visible", "0", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("settings", "MaxPages", nullptr, file.c_str()));
    EXPECT_EQ(dir.Read("w.ini"), "[SETTINGS]\r\nvisible=0\r\n[Other]\r\nk=v\r\n");
    ASSERT_TRUE(WritePrivateProfileStringA("other", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(dir.Read("w.ini"), "[SETTINGS]\r\nvisible=0\r\n");
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", file.c_str()));
    EXPECT_EQ(GetPrivateProfileIntA("SETTINGS", "VISIBLE", 1, file.c_str()), 0u);
}

TEST(Profile, RewriteKeepsOtherLinesAndInsertsBeforeTrailingBlanks) {
    TempDir dir;
    dir.Write("k.ini", "; top\n[A]\nx=1\n\n[B]\ny=2\n");
    std::string file = dir.Join("k.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("a", "z", "3", file.c_str()));
    EXPECT_EQ(dir.Read("k.ini"), "; top\r\n[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n");
    ASSERT_TRUE(WritePrivateProfileSectionA("B", "p=1\0q=2\0", file.c_str()));
    EXPECT_EQ(dir.Read("k.ini"), "; top\r\n[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\np=1\r\nq=2\r\n");
    // No temporary file is left beside it.
    int files = 0;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(dir.Join("*").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
    } while (FindNextFileA(h, &data));
    FindClose(h);
    EXPECT_EQ(files, 1);
}

// A file in UTF-16 with its byte order mark is read as the text it holds,
// in the system's 8-bit text ("?" for a character Windows-1252 lacks); a
// UTF-8 mark is skipped; CR alone ends a line as CR LF and LF do.
std::string Utf16(std::u16string_view text, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t c : text) {
        const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
        bytes += little ? low : high;
        bytes += little ? high : low;
    }
    return bytes;
}

TEST(Profile, ReadsEachShapeOfFileAsTheTextItHolds) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* want;  // [SETTINGS] NAME, "" when not found
        int maxPages;      // [SETTINGS] MAXPAGES, 0 when not found
    };
    const Case cases[] = {
        {"utf-16 le", Utf16(u"[SETTINGS]\r\nNAME=Pr\u00E9\r\nMAXPAGES=3\r\n", true), "Pr\xE9", 3},
        {"utf-16 be", Utf16(u"[SETTINGS]\r\nNAME=Pr\u00E9\r\nMAXPAGES=3\r\n", false), "Pr\xE9", 3},
        {"utf-16 beyond windows-1252", Utf16(u"[SETTINGS]\nNAME=\u4E09\u20AC\nMAXPAGES=3", true),
         "?\x80", 3},
        {"utf-16 odd last byte", Utf16(u"[SETTINGS]\rNAME=a\rMAXPAGES=3", true) + "\x41", "a", 3},
        {"utf-8 mark", "\xEF\xBB\xBF[SETTINGS]\r\nNAME=caf\xC3\xA9\r\nMAXPAGES=3\r\n",
         "caf\xC3\xA9", 3},
        {"cr alone", "[SETTINGS]\rNAME=x\rMAXPAGES=3\r", "x", 3},
        {"every line end", "[SETTINGS]\rNAME=x\nMAXPAGES=3\r\n\r[B]\r", "x", 3},
        {"cr alone with a utf-8 mark", "\xEF\xBB\xBF[SETTINGS]\rMAXPAGES=3", "", 3},
        // No mark: the bytes as they stand.
        {"utf-16 without a mark", Utf16(u"[SETTINGS]\r\nMAXPAGES=3\r\n", true).substr(2), "", 0},
        {"a mark later on", "[SETTINGS]\r\n\xEF\xBB\xBFMAXPAGES=3\r\nNAME=\xFF\xFE\r\n", "\xFF\xFE",
         0},
        // Only the first mark counts: what follows a UTF-8 mark is 8-bit
        // text, even when it begins as UTF-16 does.
        {"utf-8 mark, then ff fe",
         "\xEF\xBB\xBF\xFF\xFE\0\0\r\n[SETTINGS]\r\nNAME=x\r\nMAXPAGES=3\r\n"s, "x", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("navigate.ini", c.bytes);
        const std::string file = dir.Join("navigate.ini");
        char buf[64];
        GetPrivateProfileStringA("SETTINGS", "NAME", "", buf, sizeof buf, file.c_str());
        EXPECT_STREQ(buf, c.want);
        EXPECT_EQ(GetPrivateProfileIntA("settings", "MaxPages", 0, file.c_str()),
                  static_cast<UINT>(c.maxPages));
        if (c.maxPages == 0) continue;
        const DWORD n = GetPrivateProfileSectionNamesA(buf, sizeof buf, file.c_str());
        EXPECT_EQ(std::string(buf, n).substr(0, 9), std::string("SETTINGS\0", 9));
    }
}

// A change reads the file as a lookup does, so what it writes reads back,
// and writes it as every change does: 8-bit text, CR LF after each line. A
// text that begins as a byte order mark does is written after a UTF-8
// mark, so that it reads back as the same text.
TEST(Profile, AChangeReadsTheFileAsALookupDoes) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string written;
    } cases[] = {
        {"cr alone", "[A]\rx=1\r", "[A]\r\nx=1\r\ny=2\r\n"},
        {"utf-8 mark", "\xEF\xBB\xBF[A]\r\nx=caf\xC3\xA9\r\n", "[A]\r\nx=caf\xC3\xA9\r\ny=2\r\n"},
        {"utf-16 le", Utf16(u"[A]\r\nx=\u00E9\r\n", true), "[A]\r\nx=\xE9\r\ny=2\r\n"},
        {"utf-16 be", Utf16(u"[A]\rx=\u4E09", false), "[A]\r\nx=?\r\ny=2\r\n"},
        {"utf-8 mark, then ff fe", "\xEF\xBB\xBF\xFF\xFE\0\0\r\n[A]\r\nx=1\r\n"s,
         "\xEF\xBB\xBF\xFF\xFE\0\0\r\n[A]\r\nx=1\r\ny=2\r\n"s},
        {"utf-8 mark, then fe ff", "\xEF\xBB\xBF\xFE\xFF\n[A]\nx=1\n",
         "\xEF\xBB\xBF\xFE\xFF\r\n[A]\r\nx=1\r\ny=2\r\n"},
        {"two utf-8 marks", "\xEF\xBB\xBF\xEF\xBB\xBF[A]\r\nx=1\r\n",
         "\xEF\xBB\xBF\xEF\xBB\xBF[A]\r\nx=1\r\n[A]\r\ny=2\r\n"},
        {"utf-16 text that begins as a mark", Utf16(u"\u00FF\u00FE[A]\r\nx=\u00E9\r\n", true),
         "\xEF\xBB\xBF\xFF\xFE[A]\r\nx=\xE9\r\n[A]\r\ny=2\r\n"},
        {"utf-16 text that begins as a utf-8 mark", Utf16(u"\u00EF\u00BB\u00BF[A]\rx=1", false),
         "\xEF\xBB\xBF\xEF\xBB\xBF[A]\r\nx=1\r\n[A]\r\ny=2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir.Join("navigate.ini");
        dir.Write("navigate.ini", c.bytes);
        char before[16];
        GetPrivateProfileStringA("A", "x", "", before, sizeof before, file.c_str());
        ASSERT_TRUE(WritePrivateProfileStringA("A", "y", "2", file.c_str()));
        EXPECT_EQ(dir.Read("navigate.ini"), c.written);
        char after[16];
        GetPrivateProfileStringA("A", "x", "", after, sizeof after, file.c_str());
        EXPECT_STREQ(after, before);
        EXPECT_EQ(GetPrivateProfileIntA("A", "y", 0, file.c_str()), 2u);
        // A file a change saved is saved again byte for byte as it was.
        ASSERT_TRUE(WritePrivateProfileStringA("A", "y", "2", file.c_str()));
        EXPECT_EQ(dir.Read("navigate.ini"), c.written);
    }
}

TEST(Profile, WriteIntoMissingFolderFails) {
    TempDir dir;
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", dir.Join("no/such/x.ini").c_str()));
    EXPECT_NE(GetLastError(), 0u);
}

}  // namespace

namespace {

using pagelark::kept_settings::Kept;
using pagelark::kept_settings::KeptSettingsFile;

// Like a change in place: the file keeps its rights and a link stays a
// link, the file it leads to holding the new text.
TEST(Profile, WritesKeepTheFilesRightsAndItsLink) {
    for (const Kept kind : pagelark::kept_settings::kEveryKind) {
        SCOPED_TRACE(pagelark::kept_settings::Describe(kind));
        TempDir dir;
        const std::string file = dir.Join("navigate.ini");
        KeptSettingsFile kept(file, kind, "[SETTINGS]\r\nVISIBLE=1\r\n");
        ASSERT_TRUE(WritePrivateProfileStringA("settings", "MAXPAGES", "7", file.c_str()));
        ASSERT_TRUE(WritePrivateProfileSectionA("Other", "a=b\0", file.c_str()));
        ASSERT_TRUE(WritePrivateProfileStringA("SETTINGS", "visible", "0", file.c_str()));
        kept.ExpectKept();
        EXPECT_EQ(kept.Text(), "[SETTINGS]\r\nvisible=0\r\nMAXPAGES=7\r\n[Other]\r\na=b\r\n");
        EXPECT_EQ(GetPrivateProfileIntA("SETTINGS", "MAXPAGES", 0, file.c_str()), 7u);
        EXPECT_EQ(pagelark::robustness::ListFolder(dir.path()),
                  std::vector<std::string>{"navigate.ini"});
    }
}

TEST(Profile, WriteThroughALoopOfLinksFailsAndChangesNothing) {
    TempDir dir;
    const std::string file = dir.Join("navigate.ini");
    ASSERT_EQ(::symlink("loop.ini", file.c_str()), 0);
    ASSERT_EQ(::symlink("navigate.ini", dir.Join("loop.ini").c_str()), 0);
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA("SETTINGS", "VISIBLE", "1", file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANT_RESOLVE_FILENAME));
    EXPECT_EQ(pagelark::kept_settings::LinkText(file), "loop.ini");
    EXPECT_EQ(pagelark::robustness::ListFolder(dir.path()),
              (std::vector<std::string>{"loop.ini", "navigate.ini"}));
}

}  // namespace

namespace {

// A write that fails is said once per file and reason, since some callers
// (the engine's resets of its own files) never read the result; a caller
// that says it itself takes the reason, and nothing is said for it. A pipe
// or a device at the name is "not a regular file".
TEST(Profile, AFailedWriteIsSaidOnceUnlessItsCallerSaysIt) {
    TempDir dir;
    const std::string open = dir.Join("open");
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    ASSERT_EQ(::mkfifo(dir.Join("pipe.ini").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", dir.Join("device.ini").c_str()), 0);
    struct Case {
        std::string file;
        std::string reason;
        bool callerSays;
    };
    const Case cases[] = {
        {dir.Join("pipe.ini"), "not a regular file", false},
        {dir.Join("device.ini"), "not a regular file", true},
        {open + "/QVDPagelark.ini", "others may write to " + open, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testing::internal::CaptureStderr();
        {
            std::optional<pagelark::profile::CallerSaysFailedWrites> says;
            if (c.callerSays) says.emplace();
            EXPECT_FALSE(WritePrivateProfileStringA("QVDCLICK", "XTRAKEY", "", c.file.c_str()));
            EXPECT_EQ(pagelark::profile::LastWriteReason(), c.reason);
            EXPECT_FALSE(WritePrivateProfileStringA("QVDCLICK", "SLEEP", "0", c.file.c_str()));
        }
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string line = pagelark::files::ProgramName() + ": " + c.file +
                                 " could not be saved: " + c.reason + "\n";
        const size_t at = errors.find(line);
        if (c.callerSays) {
            EXPECT_EQ(at, std::string::npos) << errors;
        } else {
            EXPECT_NE(at, std::string::npos) << errors;
            EXPECT_EQ(errors.find(line, at + 1), std::string::npos) << "said once\n" << errors;
        }
    }
    EXPECT_EQ(pagelark::testkit::ReadFileBytes(dir.Join("device.ini")), "");
    // A folder the user may only read, as root's program folder is to
    // others: the result and its reason tell it, and nothing is said.
    TempDir program;
    program.Write("QVDPagelark.ini", "[QVDCLICK]\r\nXTRAKEY=Next\r\n");
    testing::internal::CaptureStderr();
    {
        pagelark::robustness::ReadOnlyFolder readOnly(program.path());
        EXPECT_FALSE(WritePrivateProfileStringA("QVDCLICK", "XTRAKEY", "",
                                                program.Join("QVDPagelark.ini").c_str()));
        EXPECT_EQ(pagelark::profile::LastWriteReason(), "Permission denied");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
