// CINIArrayManager: the rule file read back, the lenient reader, the written
// form with CR CR LF lines, lookups and merging.
#include "ini_array_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "win32/file_gate.h"

namespace {

using pagelark::testkit::FixturePath;
using pagelark::testkit::TempDir;

// Copies into a std::vector so that whole arrays compare in one assertion and print on failure.
std::vector<std::string> Items(const CStringArray& a) {
    std::vector<std::string> out;
    for (const CString& s : a) out.emplace_back(s.GetString());
    return out;
}

using V = std::vector<std::string>;

// Keys keep file order, and values keep their 0xB6 marks.
TEST(INIArrayManager, RuleFileFixtureReadsBack) {
    CINIArrayManager rules;
    ASSERT_EQ(rules.LoadFile(FixturePath("foundation/customnavigate.ini").c_str()), 1);
    EXPECT_EQ(Items(*rules.GetKeys()),
              (V{"www.listings.example", "members.example.org/dir", "search.example.net"}));
    EXPECT_EQ(Items(*rules.GetValues())[0],
              "next,more\xb6"
              "anchor , weiter\xb6"
              "button");

    CStringArray tokens;
    CString type = "untouched";
    // The key is found as a substring of the address. Only the part before the first 0xB6 is split
    // on "," into tokens. Everything after that 0xB6 goes into type, including any further 0xB6.
    EXPECT_EQ(rules.LookupValueList("http://www.listings.example/p?page=2", tokens, ",", type), 1);
    EXPECT_EQ(Items(tokens), (V{"next", "more"}));
    EXPECT_EQ(type, CString("anchor , weiter\xb6"
                            "button"));  // after the first 0xB6
    EXPECT_EQ(rules.LookupValueList("http://members.example.org/dir/a", tokens, ",", type), 1);
    EXPECT_EQ(Items(tokens), (V{"\xbb"}));
    EXPECT_EQ(type, CString("image"));
    type = "untouched";
    // No matching key: 0 is returned, tokens is emptied, and type is left as it was.
    EXPECT_EQ(rules.LookupValueList("http://other.example/", tokens, ",", type), 0);
    EXPECT_TRUE(tokens.IsEmpty());
    EXPECT_EQ(type, CString("untouched"));
}

// SaveFile writes to the path of the last file loaded, and Clear keeps that path. Rebuilding the
// rules through AddOrMerge and saving reproduces the fixture byte for byte. An emptied manager
// saves an empty file and still returns 1, while a manager that never loaded a file has no path
// and gives -1.
TEST(INIArrayManager, SavedFileHasCrCrLfLinesAndLoadsAgain) {
    TempDir dir;
    std::string fixture =
        pagelark::testkit::ReadFileBytes(FixturePath("foundation/customnavigate.ini"));
    CINIArrayManager rules;
    ASSERT_EQ(rules.LoadFile(FixturePath("foundation/customnavigate.ini").c_str()), 1);
    // Save to a copy: load a file of that name first so the path points there.
    dir.Write("customnavigate.ini", "x=y\n");
    CINIArrayManager copy;
    ASSERT_EQ(copy.LoadFile(dir.Join("customnavigate.ini").c_str()), 1);
    copy.Clear();
    for (INT_PTR i = 0; i < rules.GetKeys()->GetSize(); ++i) {
        CString key = rules.GetKeys()->GetAt(i), value = rules.GetValues()->GetAt(i);
        copy.AddOrMerge(key, value);
    }
    ASSERT_EQ(copy.SaveFile(), 1);
    EXPECT_EQ(dir.Read("customnavigate.ini"), fixture);

    copy.Clear();
    EXPECT_EQ(copy.SaveFile(), 1);
    EXPECT_EQ(dir.Read("customnavigate.ini"), "");

    CINIArrayManager unsaved;  // no path yet
    EXPECT_EQ(unsaved.SaveFile(), -1);
}

TEST(INIArrayManager, LenientReader) {
    CINIArrayManager rules;
    ASSERT_EQ(rules.LoadFile(FixturePath("foundation/lenient.ini").c_str()), 1);
    EXPECT_EQ(Items(*rules.GetKeys()), (V{"a", "b", "c"}));
    // Trailing blanks in a value are kept ("2  ").
    EXPECT_EQ(Items(*rules.GetValues()), (V{"1", "2  ", "3"}));

    // Loading again appends; the first copy still wins a lookup.
    ASSERT_EQ(rules.LoadFile(FixturePath("foundation/lenient.ini").c_str()), 1);
    // A second load appends rather than replaces, so there are 6 keys, and a lookup takes the
    // first "b".
    EXPECT_EQ(rules.GetKeys()->GetSize(), 6);
    CString before, after;
    EXPECT_EQ(rules.LookupValue("xbx", before, after), 1);
    EXPECT_EQ(before, CString("2  "));

    TempDir dir;
    dir.Write("bom.ini", "\xef\xbb\xbfkey=value\n");
    dir.Write("nothing.ini", ";;;\n[section]\nno equals here\n");
    dir.Write("empty.ini", "");
    CINIArrayManager bom;
    ASSERT_EQ(bom.LoadFile(dir.Join("bom.ini").c_str()), 1);
    EXPECT_EQ(Items(*bom.GetKeys()), (V{"key"}));
    CINIArrayManager none;
    // Section, comment and bare lines still let the load succeed, but they give no pairs. An empty
    // file, a missing file, "" and nullptr all give -1.
    EXPECT_EQ(none.LoadFile(dir.Join("nothing.ini").c_str()), 1);  // lines kept, no pairs
    EXPECT_TRUE(none.GetKeys()->IsEmpty());
    EXPECT_EQ(none.LoadFile(dir.Join("empty.ini").c_str()), -1);
    EXPECT_EQ(none.LoadFile(dir.Join("missing.ini").c_str()), -1);
    EXPECT_EQ(none.LoadFile(""), -1);
    EXPECT_EQ(none.LoadFile(nullptr), -1);
}

// The rule file is read as every settings file is: in UTF-16 with its mark
// (either order), or with a UTF-8 mark, its rules are the ones the 8-bit
// file holds; a character that the system's text lacks reads as "?".
TEST(INIArrayManager, RuleFileInUtf16OrWithAUtf8MarkReadsAsItsText) {
    // Builds UTF-16 bytes: the mark FF FE for little-endian or FE FF for big-endian, then each
    // unit with its low byte first or last to match.
    auto utf16 = [](std::u16string_view text, bool little) {
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (const char16_t c : text) {
            const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
            bytes += little ? low : high;
            bytes += little ? high : low;
        }
        return bytes;
    };
    // The 8-bit form uses CR CR LF lines, as a save writes them, with 0xB6 and 0xE9 as single
    // bytes.
    const std::string eight =
        "www.listings.example = next,more\xb6"
        "anchor\r\r\nsearch.example.net = caf\xe9\xb6"
        "button\r\r\n";
    // U+00B6 and U+00E9 must read back as the single bytes 0xB6 and 0xE9 of the 8-bit case.
    const std::u16string wide =
        u"www.listings.example = next,more\u00B6anchor\r\nsearch.example.net = "
        u"caf\u00E9\u00B6button\r\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"8-bit", eight},
        {"utf-16 le", utf16(wide, true)},
        {"utf-16 be", utf16(wide, false)},
        {"utf-8 mark",
         "\xEF\xBB\xBFwww.listings.example = next,more\xC2\xB6"
         "anchor\nsearch.example.net = caf\xC3\xA9\xC2\xB6"
         "button\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("customnavigate.ini", c.bytes);
        CINIArrayManager rules;
        ASSERT_EQ(rules.LoadFile(dir.Join("customnavigate.ini").c_str()), 1);
        EXPECT_EQ(Items(*rules.GetKeys()), (V{"www.listings.example", "search.example.net"}));
        CStringArray tokens;
        CString type;
        EXPECT_EQ(rules.LookupValueList("http://www.listings.example/p", tokens, ",", type), 1);
        EXPECT_EQ(Items(tokens), (V{"next", "more"}));
        EXPECT_EQ(type, CString("anchor"));
        EXPECT_EQ(rules.LookupValueList("http://search.example.net/", tokens, ",", type), 1);
        EXPECT_EQ(Items(tokens), (V{"caf\xe9"}));
        EXPECT_EQ(type, CString("button"));
    }
    // Beyond the system's text: "?", as navigate.ini reads it.
    TempDir dir;
    // U+4E09 has no byte in the system's 8-bit text, so it reads as "?", while the 0xB6 after it
    // still splits off "anchor".
    dir.Write("customnavigate.ini", utf16(u"x.example = \u4E09\u00B6anchor\r\n", true));
    CINIArrayManager rules;
    ASSERT_EQ(rules.LoadFile(dir.Join("customnavigate.ini").c_str()), 1);
    EXPECT_EQ(Items(*rules.GetValues()), (V{"?\xb6"
                                            "anchor"}));
}

// A save reads back as the rules it saved, also when the text begins as a
// byte order mark does: a first key that begins with those bytes (as a
// mark in the middle of a file reads), in any shape of file.
TEST(INIArrayManager, ASaveReadsBackWhenItsTextBeginsAsAMark) {
    // The first line holds no rule, so these keys begin the saved file right where a loader looks
    // for a mark. Each key begins with the bytes of a UTF-8, UTF-16 LE or UTF-16 BE mark, or with
    // two UTF-8 marks. The save must write them so that a load keeps them as text.
    const char* const firstKeys[] = {
        "\xEF\xBB\xBF"
        "bom.example",
        "\xFF\xFE"
        "x.example",
        "\xFE\xFF"
        "y.example",
        "\xEF\xBB\xBF\xEF\xBB\xBF"
        "z"};
    for (const char* first : firstKeys) {
        SCOPED_TRACE(first);
        TempDir dir;
        // The first line has no rule; the second begins with the bytes.
        dir.Write("customnavigate.ini", std::string("no rule here\r\n") + first +
                                            " = next\xb6"
                                            "anchor\r\nw.example = caf\xe9\r\n");
        CINIArrayManager rules;
        ASSERT_EQ(rules.LoadFile(dir.Join("customnavigate.ini").c_str()), 1);
        ASSERT_EQ(Items(*rules.GetKeys()), (V{first, "w.example"}));
        // The second save overwrites the file the first one wrote, and it must read back the same
        // as well.
        for (int save = 0; save < 2; ++save) {
            ASSERT_EQ(rules.SaveFile(), 1);
            CINIArrayManager again;
            ASSERT_EQ(again.LoadFile(dir.Join("customnavigate.ini").c_str()), 1);
            EXPECT_EQ(Items(*again.GetKeys()), Items(*rules.GetKeys())) << save;
            EXPECT_EQ(Items(*again.GetValues()), Items(*rules.GetValues())) << save;
        }
    }
    // A text that does not begin so is written as it always was.
    TempDir dir;
    dir.Write("customnavigate.ini", "w.example = caf\xe9\r\n");
    CINIArrayManager rules;
    ASSERT_EQ(rules.LoadFile(dir.Join("customnavigate.ini").c_str()), 1);
    ASSERT_EQ(rules.SaveFile(), 1);
    // A first key without mark bytes gets nothing added; only the line ends become CR CR LF.
    EXPECT_EQ(pagelark::testkit::ReadFileBytes(dir.Join("customnavigate.ini")),
              "w.example = caf\xe9\r\r\n");
}

TEST(INIArrayManager, SeparatorCharacters) {
    CINIArrayManager m;
    // Characters that occur in addresses, and every byte from 0x80 up, are not separators. Blanks,
    // "=", ";", "," and the remaining punctuation are.
    for (unsigned char c : std::string("#'()-./:@[]\\_azAZ09\x80\xb6\xff"))
        EXPECT_EQ(m.IsSeparatorChar(c), 0) << int(c);
    for (unsigned char c : std::string(" \t\r\n=;,!\"$%&*+<>?^`{|}~"))
        EXPECT_EQ(m.IsSeparatorChar(c), 1) << int(c);
    // IsBlankLine does not follow IsSeparatorChar: dashes and high bytes alone still leave a line
    // blank, while the letter "x" does not.
    EXPECT_EQ(m.IsBlankLine("--- ;; ---"), 1);
    EXPECT_EQ(m.IsBlankLine("\xe9\xe8"), 1);
    EXPECT_EQ(m.IsBlankLine("  x "), 0);
}

TEST(INIArrayManager, LookupsBySubstringInListOrder) {
    TempDir dir;
    dir.Write("r.ini",
              "abc = first\nab = second\xb6"
              "button\nplain = no mark\n");
    CINIArrayManager rules;
    ASSERT_EQ(rules.LoadFile(dir.Join("r.ini").c_str()), 1);
    // The first key in list order that occurs inside the text wins. "xabcx" contains both "abc"
    // and "ab" and gives 0; "xabx" only contains "ab" and gives 1.
    EXPECT_EQ(rules.FindKeyIndex("xabcx"), 0);
    EXPECT_EQ(rules.FindKeyIndex("xabx"), 1);
    EXPECT_EQ(rules.FindKeyIndex("xyz"), -1);
    CString before = "b", after = "untouched";
    // With no 0xB6 in the value, all of it goes to before and after is left untouched.
    EXPECT_EQ(rules.LookupValue("plain", before, after), 1);
    EXPECT_EQ(before, CString("no mark"));
    EXPECT_EQ(after, CString("untouched"));
    EXPECT_EQ(rules.GetValue("xabx", before, after), 1);
    EXPECT_EQ(before, CString("second"));
    EXPECT_EQ(after, CString("button"));
    before = "kept";
    EXPECT_EQ(rules.GetValue("none", before, after), 0);
    EXPECT_EQ(before, CString(""));  // GetValue empties it first

    CINIArrayManager empty;
    EXPECT_EQ(empty.FindKeyIndex("anything"), -1);
}

// TokenizeValue trims each token and keeps a blank-only one as "", yet it drops the empty gaps
// between adjacent delimiters. SplitCommaList replaces out's earlier contents, and an empty list
// gives one empty item.
TEST(INIArrayManager, TokensAndCommaLists) {
    CINIArrayManager m;
    CStringArray out;
    m.TokenizeValue("next, ,more", out, ",");
    EXPECT_EQ(Items(out), (V{"next", "", "more"}));
    out.RemoveAll();
    m.TokenizeValue(",,a,,b,,", out, ",");
    EXPECT_EQ(Items(out), (V{"a", "b"}));
    m.SplitCommaList(" a , b ,c", out);
    EXPECT_EQ(Items(out), (V{"a", "b", "c"}));
    m.SplitCommaList("", out);
    EXPECT_EQ(Items(out), (V{""}));

    struct Case {
        const char* current;
        const char* addition;
        const char* want;
    };
    // The addition is compared with the trimmed items already in the list. An empty addition is
    // ignored, and a new one is joined with " , ": "a" plus " a" gives "a ,  a".
    const Case cases[] = {
        {"a , b", "b", "a , b"}, {"a , b", "c", "a , b , c"}, {"a", "a", "a"},
        {"a", "", "a"},          {"a", " a", "a ,  a"},  // the addition is not trimmed
    };
    for (const Case& c : cases) {
        CString current = c.current;
        m.AppendIfNew(current, c.addition);
        EXPECT_EQ(current, CString(c.want)) << c.current << " + " << c.addition;
    }
}

// AddOrMerge lower-cases key and value in place. It merges only when the keys are equal:
// "shop.example.com" contains "example.com" yet stays separate. A new value is joined with " , ",
// a value already present is skipped, and an empty key adds nothing.
TEST(INIArrayManager, AddOrMergeMergesOnlyTheSameWebsite) {
    CINIArrayManager m;
    CString k1 = "Example.COM", v1 = "Next\xb6"
                                     "Anchor";
    m.AddOrMerge(k1, v1);
    EXPECT_EQ(k1, CString("example.com"));  // lower-cased in place
    EXPECT_EQ(v1, CString("next\xb6"
                          "anchor"));
    // A longer website that contains the first one keeps its own rule.
    CString k2 = "shop.example.com", v2 = "more\xb6"
                                          "button";
    m.AddOrMerge(k2, v2);
    CString k3 = "EXAMPLE.com", v3 = "weiter\xb6"
                                     "image";
    m.AddOrMerge(k3, v3);
    CString k4 = "example.com", v4 = "next\xb6"
                                     "anchor";
    m.AddOrMerge(k4, v4);  // already there
    CString k5 = "", v5 = "x";
    m.AddOrMerge(k5, v5);
    EXPECT_EQ(Items(*m.GetKeys()), (V{"example.com", "shop.example.com"}));
    EXPECT_EQ(Items(*m.GetValues()), (V{"next\xb6"
                                        "anchor , weiter\xb6"
                                        "image",
                                        "more\xb6"
                                        "button"}));

    // An index past the end changes nothing here. SetValueAt reports out of range as -1, but
    // RemoveAt reports it as 0.
    m.MergeValue("ignored", 5);
    EXPECT_EQ(m.SetValueAt(1, "v"), 1);
    EXPECT_EQ(m.SetValueAt(2, "v"), -1);
    EXPECT_EQ(m.RemoveAt(2), 0);
    EXPECT_EQ(m.RemoveAt(0), 1);
    CStringArray *keys = nullptr, *values = nullptr;
    // GetArrays hands out the live arrays, so the Clear below empties what these pointers see.
    m.GetArrays(&keys, &values);
    EXPECT_EQ(Items(*keys), (V{"shop.example.com"}));
    EXPECT_EQ(Items(*values), (V{"v"}));
    m.Clear();
    EXPECT_TRUE(keys->IsEmpty());
    EXPECT_TRUE(values->IsEmpty());
}

}  // namespace

namespace {

// A rule file's name that holds a folder or a device loads nothing, and
// says so; a file reached through a folder that others may write to is
// read as missing, said, and a save of it is refused and leaves it as it
// was.
TEST(INIArrayManager, NoRegularFileLoadsNothingAndAnOpenWayIsNotSaved) {
    // A folder and a device both load as missing, with the exact notice on stderr. A save of
    // either is refused: the reason is "Is a directory" for the folder and "not a regular file"
    // for the device.
    pagelark::testkit::TempDir dir;
    ASSERT_EQ(::mkdir(dir.Join("folder.ini").c_str(), 0700), 0);
    // /dev/zero is reached through a link, so a load that followed it without checking would read
    // zeros without end.
    ASSERT_EQ(::symlink("/dev/zero", dir.Join("device.ini").c_str()), 0);
    for (const char* name : {"folder.ini", "device.ini"}) {
        SCOPED_TRACE(name);
        CINIArrayManager rules;
        testing::internal::CaptureStderr();
        EXPECT_EQ(rules.LoadFile(dir.Join(name).c_str()), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  pagelark::files::ProgramName() + ": " + dir.Join(name) +
                      " is not a regular file; it is read as missing\n");
        EXPECT_EQ(rules.SaveFile(), -1) << "nor is it replaced";
        EXPECT_EQ(rules.SaveFailure(),
                  std::string(name) == "folder.ini" ? "Is a directory" : "not a regular file");
    }
    ASSERT_EQ(::mkdir(dir.Join("open").c_str(), 0700), 0);
    // chmod sets 0777 explicitly, because the umask does not apply to it the way it could to
    // mkdir.
    ASSERT_EQ(::chmod(dir.Join("open").c_str(), 0777), 0);
    const std::string text = "site = a , b\r\n";
    pagelark::testkit::WriteFileBytes(dir.Join("open/customnavigate.ini"), text);
    // The link sits in a private folder, but its target lies in the open one. The notice names the
    // open folder, the target's folder, not the link's.
    ASSERT_EQ(::symlink(dir.Join("open/customnavigate.ini").c_str(),
                        dir.Join("customnavigate.ini").c_str()),
              0);
    CINIArrayManager rules;
    testing::internal::CaptureStderr();
    EXPECT_EQ(rules.LoadFile(dir.Join("customnavigate.ini").c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              pagelark::files::ProgramName() + ": " + dir.Join("customnavigate.ini") +
                  " is refused: others may write to " + dir.Join("open") +
                  "; it is read as missing\n");
    EXPECT_EQ(rules.SaveFile(), -1);
    // The refused save leaves the target's bytes exactly as written.
    EXPECT_EQ(pagelark::testkit::ReadFileBytes(dir.Join("open/customnavigate.ini")), text);
}

}  // namespace
