// CFileClass: program folder, data folder, whole-file reads and writes,
// appended lines, folder emptying and the scrambled string lists.
#include "file_class.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {

using pagelark::testkit::TempDir;

// Every expected path below is this folder plus one slash, so a folder result must end in exactly
// one slash before a name is joined on.
const std::string kBin = std::string(PAGELARK_BIN) + "/";

TEST(FileClass, ProgramFolderAndNamesInIt) {
    // GetModuleFolder keeps its trailing slash, GetModulePath joins the name straight after it,
    // and GetTestDirPath puts the name under its TestDirectoryV subfolder.
    EXPECT_EQ(std::string(CFileClass::GetModuleFolder()), kBin);
    EXPECT_EQ(std::string(CFileClass::GetModulePath("navigate.ini")), kBin + "navigate.ini");
    EXPECT_EQ(std::string(CFileClass::GetTestDirPath("a.html")), kBin + "TestDirectoryV/a.html");
}

// A trailing slash in PAGELARK_WORKDIR is not doubled: both "/srv/work" and "/srv/work/" give
// "/srv/work/PLNAVFILES". With the variable unset, the program folder is used instead.
TEST(FileClass, DataFolderFromTheWorkingFolderOnceThenCached) {
    struct Case {
        const char* workdir;  // nullptr: not set
        std::string want;
    };
    const Case cases[] = {
        {"/srv/work", "/srv/work/PLNAVFILES"},
        {"/srv/work/", "/srv/work/PLNAVFILES"},
        {nullptr, kBin + "PLNAVFILES"},
    };
    for (const Case& c : cases) {
        // The folder is cached in g_strDataFolder, so it is emptied here to make GetDataPath read
        // the environment again for each case.
        g_strDataFolder.Empty();
        if (c.workdir) {
            setenv("PAGELARK_WORKDIR", c.workdir, 1);
        } else {
            unsetenv("PAGELARK_WORKDIR");
        }
        EXPECT_EQ(std::string(CFileClass::GetDataPath("PLNAVFILES")), c.want) << c.want;
    }
    // Filled once: the library is not asked again.
    setenv("PAGELARK_WORKDIR", "/elsewhere", 1);
    // The last case left the program folder in the cache, so "/elsewhere" is ignored and "x" lands
    // under kBin.
    EXPECT_EQ(std::string(CFileClass::GetDataPath("x")), kBin + "x");
    unsetenv("PAGELARK_WORKDIR");
    // Emptied so that later tests do not inherit a cached folder.
    g_strDataFolder.Empty();
}

TEST(FileClass, ReadWholeFile) {
    TempDir dir;
    // The NUL sits at byte 6, and the text read stops there, giving "before".
    dir.Write("nul.bin", std::string("before\0after", 12));
    dir.Write("empty", "");
    // Starting from a non-empty text shows that a successful read replaces it and that every
    // failing read below leaves it alone.
    CString out = "unchanged";
    EXPECT_EQ(CFileClass::ReadWholeFile(dir.Join("nul.bin").c_str(), out), 1);
    EXPECT_EQ(out, CString("before"));
    EXPECT_EQ(CFileClass::ReadWholeFile(dir.Join("empty").c_str(), out), 1);
    EXPECT_EQ(out, CString(""));
    out = "unchanged";
    EXPECT_EQ(CFileClass::ReadWholeFile(dir.Join("missing").c_str(), out), -1);
    EXPECT_EQ(CFileClass::ReadWholeFile("", out), -1);
    // A missing file, an empty path and a folder all give -1.
    EXPECT_EQ(CFileClass::ReadWholeFile(dir.path().c_str(), out), -1);  // a folder
    EXPECT_EQ(out, CString("unchanged"));
}

// Markers match case-sensitively. A start marker that is not found means the text is read from its
// beginning, and an end marker that is not found means it is read to its end. Start after end
// gives an empty text but still returns 1; only a file that cannot be read gives -1.
TEST(FileClass, ReadFileBetweenMarkers) {
    TempDir dir;
    dir.Write("page", "head<BODY>middle</BODY>tail");
    std::string path = dir.Join("page");
    struct Case {
        const char* start;
        const char* end;
        const char* want;
    };
    const Case cases[] = {
        {"<BODY>", "</BODY>", "middle"},
        {"<none>", "<gone>", "head<BODY>middle</BODY>tail"},
        {"<BODY>", "<gone>", "middle</BODY>tail"},
        {"<none>", "</BODY>", "head<BODY>middle"},
        {"tail", "head", ""},                                  // start after end
        {"<body>", "</body>", "head<BODY>middle</BODY>tail"},  // case-sensitive
    };
    for (const Case& c : cases) {
        CString out;
        EXPECT_EQ(CFileClass::ReadFileBetween(path.c_str(), c.start, c.end, out), 1) << c.start;
        EXPECT_EQ(out, CString(c.want)) << c.start << " " << c.end;
    }
    CString out;
    EXPECT_EQ(CFileClass::ReadFileBetween(dir.Join("none").c_str(), "a", "b", out), -1);
}

// Bytes go out unchanged: the CR LF and the lone LF both survive, and a shorter text shrinks the
// file.
TEST(FileClass, WriteWholeFileWritesBytesUnchanged) {
    TempDir dir;
    std::string path = dir.Join("out.html");
    EXPECT_EQ(CFileClass::WriteWholeFile(path.c_str(), "SourceURL:x\r\n<html>\n</html>"), 1);
    EXPECT_EQ(dir.Read("out.html"), "SourceURL:x\r\n<html>\n</html>");
    EXPECT_EQ(CFileClass::WriteWholeFile(path.c_str(), "short"), 1);
    EXPECT_EQ(dir.Read("out.html"), "short");
    // An empty text is refused with -1, and the file keeps "short" rather than being emptied.
    EXPECT_EQ(CFileClass::WriteWholeFile(path.c_str(), ""), -1);
    EXPECT_EQ(dir.Read("out.html"), "short");
    EXPECT_EQ(CFileClass::WriteWholeFile("", "x"), -1);
    // A folder that is not there gives 0, not the -1 of refused input, so the two kinds of failure
    // can be told apart.
    EXPECT_EQ(CFileClass::WriteWholeFile(dir.Join("no/such/f").c_str(), "x"), 0);
    EXPECT_NE(CFileClass::FileExists(path.c_str()), 0);
    EXPECT_EQ(CFileClass::FileExists(dir.Join("none").c_str()), 0);
    EXPECT_EQ(CFileClass::FileExists(""), 0);
}

// AppendLine never creates a missing file. Each line gets "\r\r\n", and a lone LF inside the line
// becomes CR LF. So "two\nlines" is written as "two\r\nlines\r\r\n". An empty line is refused.
TEST(FileClass, AppendLineEndsInCrCrLfAndNeverCreates) {
    TempDir dir;
    std::string path = dir.Join("trace.txt");
    EXPECT_EQ(CFileClass::AppendLine(path.c_str(), "first"), -1);
    EXPECT_EQ(CFileClass::FileExists(path.c_str()), 0);
    dir.Write("trace.txt", "old\r\n");
    EXPECT_EQ(CFileClass::AppendLine(path.c_str(), "first"), 1);
    EXPECT_EQ(CFileClass::AppendLine(path.c_str(), "two\nlines"), 1);
    EXPECT_EQ(CFileClass::AppendLine(path.c_str(), ""), -1);
    EXPECT_EQ(dir.Read("trace.txt"), "old\r\nfirst\r\r\ntwo\r\nlines\r\r\n");
}

// With no target set the append fails. CreateTargetFile joins the name onto g_strDataFolder and
// stores the result in g_strLogFile. Unlike AppendLine, an empty line is accepted here and written
// as "\r\r\n".
TEST(FileClass, TargetFile) {
    TempDir dir;
    g_strLogFile.Empty();
    EXPECT_EQ(CFileClass::AppendLineToTarget("nothing"), -1);
    // Set directly with its slash, so the target becomes dir + "/target.txt".
    g_strDataFolder = (dir.path() + "/").c_str();
    EXPECT_EQ(CFileClass::CreateTargetFile(""), -1);
    EXPECT_EQ(CFileClass::CreateTargetFile("target.txt"), 1);
    EXPECT_EQ(std::string(g_strLogFile), dir.Join("target.txt"));
    EXPECT_EQ(CFileClass::AppendLineToTarget("a"), 1);
    EXPECT_EQ(CFileClass::AppendLineToTarget(""), 1);
    EXPECT_EQ(dir.Read("target.txt"), "a\r\r\n\r\r\n");
    // SetTargetFile only changes the name; the file is not made, and appending needs an existing
    // file, so the next call gives -1.
    CFileClass::SetTargetFile("other.txt");
    EXPECT_EQ(CFileClass::AppendLineToTarget("x"), -1);  // not created
    g_strLogFile.Empty();
    g_strDataFolder.Empty();
}

// A missing folder is created. Files are removed, dot-files included, while subfolders and their
// contents stay. A doubled trailing slash is accepted.
TEST(FileClass, ClearFolder) {
    TempDir dir;
    std::string folder = dir.Join("PLNAVFILES");
    CFileClass::ClearFolder((folder + "/").c_str());  // missing: created
    EXPECT_TRUE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    dir.Write("PLNAVFILES/Tempfile1.html", "x");
    dir.Write("PLNAVFILES/.hidden", "x");
    CreateDirectoryA((folder + "/sub").c_str(), nullptr);
    dir.Write("PLNAVFILES/sub/kept", "x");
    CFileClass::ClearFolder((folder + "//").c_str());
    EXPECT_EQ(CFileClass::FileExists((folder + "/Tempfile1.html").c_str()), 0);
    EXPECT_EQ(CFileClass::FileExists((folder + "/.hidden").c_str()), 0);
    EXPECT_NE(CFileClass::FileExists((folder + "/sub/kept").c_str()), 0);
    // An empty path or the root folder is refused outright.
    CFileClass::ClearFolder("");
    CFileClass::ClearFolder("/");
    CFileClass::ClearFolder("///");
    CFileClass::ClearFolder(nullptr);
    // /tmp still existing shows that none of the refused calls removed it.
    EXPECT_NE(CFileClass::FileExists("/tmp"), 0);
}

// Scrambles records the way the resource writer does, with the key running
// on from record to record and the NUL scrambled too.
std::vector<BYTE> Scramble(const std::vector<std::string>& records, WORD countWord) {
    // The count word goes first, low byte first: 0x8003 becomes 0x03, 0x80. Each record follows as
    // the two bytes 0x34, 0x12 and its scrambled text.
    std::vector<BYTE> out = {BYTE(countWord), BYTE(countWord >> 8)};
    size_t k = 0;
    for (const std::string& r : records) {
        out.push_back(0x34);
        out.push_back(0x12);
        // i runs up to r.size() inclusive, so the closing NUL is scrambled and uses a key
        // position.
        for (size_t i = 0; i <= r.size(); ++i) {
            out.push_back(BYTE(BYTE(i < r.size() ? r[i] : 0) ^ CFileClass::kDbDataKey[k]));
            // k is never reset. "next" and its NUL use key positions 0 to 4, and "weiter page"
            // starts at position 5.
            k = (k + 1) % 11;
        }
    }
    return out;
}

TEST(FileClass, DecodesScrambledStringLists) {
    // Three records come back even though the high bit of the count word is set. Each record is
    // followed by CR LF.
    std::vector<BYTE> data = Scramble({"next", "weiter page", "suivant"}, 0x8003);
    CString out;
    EXPECT_EQ(CFileClass::DecodeDbData(data.data(), data.size(), out), 1);
    EXPECT_EQ(out, CString("next\r\nweiter page\r\nsuivant\r\n"));
    // The count stops early; the end of the data stops a count that is too large.
    out.Empty();
    // A count of 1 stops after "a" although "b" follows.
    CFileClass::DecodeDbData(Scramble({"a", "b"}, 1).data(), Scramble({"a", "b"}, 1).size(), out);
    EXPECT_EQ(out, CString("a\r\n"));
    out.Empty();
    // A count of 9 over one record: the end of the data stops the decoding.
    std::vector<BYTE> few = Scramble({"a"}, 9);
    CFileClass::DecodeDbData(few.data(), few.size(), out);
    EXPECT_EQ(out, CString("a\r\n"));
    // No module of the system carries such a resource.
    out = "unchanged";
    // When the resource is not found the result is 0 and out keeps its text.
    EXPECT_EQ(CFileClass::LoadDbDataResource(101, out), 0);
    EXPECT_EQ(out, CString("unchanged"));
}

}  // namespace
