// The rule file customnavigate.ini as the user or another program may leave
// it: empty, binary, huge, unreadable, in a read-only program folder, on a
// full disk. Loading gives 1 or -1 and keeps the lists in step; a save that
// cannot be made gives -1 and leaves the old file as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ini_array_manager.h"
#include "platform/kept_settings_file.h"
#include "platform/robustness_support.h"
#include "testkit/testkit.h"

namespace {

using pagelark::kept_settings::Kept;
using pagelark::kept_settings::KeptSettingsFile;
using pagelark::robustness::FileSizeLimit;
using pagelark::robustness::ListFolder;
using pagelark::robustness::ReadOnlyFolder;
using pagelark::robustness::UnreadableFile;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::TempDir;

std::string BinaryBytes(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return bytes;
}

int Rules(CINIArrayManager& m) { return static_cast<int>(m.GetKeys()->GetSize()); }

TEST(RobustnessRules, UnusableFilesLoadNothing) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"a NUL first", std::string("\0site = next\xB6"
                                    "anchor\r\n",
                                    22)},
        {"punctuation only", ";;;\r\n===\r\n[]\r\n"},
        {"blank lines", "\r\n\r\n\n\r   \t\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("customnavigate.ini", c.bytes);
        CINIArrayManager rules;
        EXPECT_EQ(rules.LoadFile(dir.Join("customnavigate.ini").c_str()), -1);
        EXPECT_EQ(Rules(rules), 0);
        CStringArray tokens;
        CString type;
        EXPECT_EQ(rules.LookupValueList("http://site/list", tokens, ",", type), 0);
    }
}

// Binary garbage: whatever loads keeps keys and values in step, lookups
// work on it, and it saves and loads back unchanged.
TEST(RobustnessRules, BinaryFilesKeepTheListsInStep) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        TempDir dir;
        const std::string file = dir.Join("customnavigate.ini");
        dir.Write("customnavigate.ini", BinaryBytes(256 * 1024, seed));
        CINIArrayManager rules;
        const int loaded = rules.LoadFile(file.c_str());
        EXPECT_TRUE(loaded == 1 || loaded == -1);
        EXPECT_EQ(rules.GetKeys()->GetSize(), rules.GetValues()->GetSize());
        CStringArray tokens;
        CString type;
        rules.LookupValueList("http://www.site.test/list", tokens, ",", type);
        if (Rules(rules) == 0) continue;
        ASSERT_EQ(rules.SaveFile(), 1);
        CINIArrayManager again;
        ASSERT_EQ(again.LoadFile(file.c_str()), 1);
        ASSERT_EQ(Rules(again), Rules(rules));
        for (int i = 0; i < Rules(rules); ++i) {
            EXPECT_EQ(again.GetKeys()->GetAt(i), rules.GetKeys()->GetAt(i));
            EXPECT_EQ(again.GetValues()->GetAt(i), rules.GetValues()->GetAt(i));
        }
    }
}

TEST(RobustnessRules, HugeFileLoadsEveryRule) {
    TempDir dir;
    const std::string file = dir.Join("customnavigate.ini");
    std::string text;
    int lines = 0;
    while (text.size() < (16u << 20)) {
        text += "site" + std::to_string(lines++) +
                ".test = next,more\xB6"
                "anchor\r\r\n";
    }
    text +=
        "last.test = older\xB6"
        "button";  // no line end at the end of the file
    dir.Write("customnavigate.ini", text);
    CINIArrayManager rules;
    ASSERT_EQ(rules.LoadFile(file.c_str()), 1);
    EXPECT_EQ(Rules(rules), lines + 1);
    CStringArray tokens;
    CString type;
    EXPECT_EQ(rules.LookupValueList("http://last.test/list", tokens, ",", type), 1);
    EXPECT_EQ(type, CString("button"));
}

TEST(RobustnessRules, UnreadableFileLoadsNothing) {
    TempDir dir;
    const std::string file = dir.Join("customnavigate.ini");
    dir.Write("customnavigate.ini",
              "site.test = next\xB6"
              "anchor\r\r\n");
    CINIArrayManager rules;
    {
        UnreadableFile unreadable(dir.path(), file);
        EXPECT_EQ(rules.LoadFile(file.c_str()), -1);
    }
    EXPECT_EQ(Rules(rules), 0);
    // A folder in place of the file reads as nothing as well.
    CINIArrayManager folder;
    EXPECT_EQ(folder.LoadFile(dir.path().c_str()), -1);
}

TEST(RobustnessRules, ReadOnlyFolderKeepsTheOldFile) {
    TempDir dir;
    const std::string file = dir.Join("customnavigate.ini");
    const std::string old =
        "site.test = next\xB6"
        "anchor\r\r\n";
    dir.Write("customnavigate.ini", old);
    CINIArrayManager rules;
    ASSERT_EQ(rules.LoadFile(file.c_str()), 1);
    CString key = "other.test";
    CString value =
        "more\xB6"
        "button";
    rules.AddOrMerge(key, value);
    {
        ReadOnlyFolder readOnly(dir.path());
        EXPECT_EQ(rules.SaveFile(), -1);
    }
    EXPECT_EQ(ReadFileBytes(file), old);
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"customnavigate.ini"});
}

// A disk that is full: the write fails and says so.
TEST(RobustnessRules, FullDiskFailsTheSave) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    CINIArrayManager rules;
    EXPECT_EQ(rules.LoadFile("/dev/full"), -1);  // reads as empty; the path is kept
    for (int i = 0; i < 2000; ++i) {
        CString key;
        key.Format("site%d.test", i);
        CString value =
            "next\xB6"
            "anchor";
        rules.AddOrMerge(key, value);
    }
    EXPECT_EQ(rules.SaveFile(), -1);
}

// A private rule file, or a link to one, is saved whole: the text that the
// save writes, the file's rights and its link as they were; a save that the
// disk cannot hold leaves the old rules.
TEST(RobustnessRules, ASaveKeepsTheFilesRightsAndLinkAndAFullDiskTheOldRules) {
    const std::string old =
        "site.test = next\xB6"
        "anchor\r\r\n";
    for (const Kept kind : pagelark::kept_settings::kEveryKind) {
        SCOPED_TRACE(pagelark::kept_settings::Describe(kind));
        TempDir dir;
        const std::string file = dir.Join("customnavigate.ini");
        KeptSettingsFile kept(file, kind, old);
        CINIArrayManager rules;
        ASSERT_EQ(rules.LoadFile(file.c_str()), 1);
        for (int i = 0; i < 200; ++i) {
            CString key;
            key.Format("site%d.example", i);
            CString value =
                "more\xB6"
                "button";
            rules.AddOrMerge(key, value);
        }
        {
            FileSizeLimit limit(1000);
            EXPECT_EQ(rules.SaveFile(), -1);
        }
        EXPECT_EQ(kept.Text(), old);
        kept.ExpectKept();
        // Two rules are left: the old one and the first new one.
        while (rules.GetKeys()->GetSize() > 2) rules.RemoveAt(2);
        EXPECT_EQ(rules.SaveFile(), 1);
        EXPECT_EQ(kept.Text(), old +
                                   "site0.example = more\xB6"
                                   "button\r\r\n");
        kept.ExpectKept();
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"customnavigate.ini"});
    }
}

}  // namespace
