// CFile and CStdioFile: modes, exceptions, text-mode line ends.
#include "afx/file.h"

#include <gtest/gtest.h>

#include <string>

#include "testkit/testkit.h"

namespace {

using pagelark::testkit::TempDir;

// A failed Open given an exception object fills its cause, OS error and file name and returns
// false; given none it only returns false; the opening constructor instead throws a CFileException
// pointer that the catcher releases with Delete.
TEST(CFile, OpenFailureFillsTheExceptionAndReturnsFalse) {
    TempDir dir;
    CFile f;
    CFileException error;
    EXPECT_FALSE(f.Open(dir.Join("missing").c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_lOsError, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(error.m_strFileName, CString(dir.Join("missing").c_str()));
    char text[256];
    EXPECT_TRUE(error.GetErrorMessage(text, sizeof text));
    EXPECT_NE(std::string(text).find("missing"), std::string::npos);
    // Creating in a folder that does not exist reports badPath, not fileNotFound, so a missing
    // folder can be told from a missing file.
    EXPECT_FALSE(
        f.Open(dir.Join("no/such/file").c_str(), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::badPath);
    EXPECT_FALSE(f.Open(dir.Join("missing").c_str(), CFile::modeRead));  // no object is fine

    try {
        CFile thrown(dir.Join("missing").c_str(), CFile::modeRead);
        ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        e->Delete();
    }
}

TEST(CFile, ReadWriteSeekLengthAndTruncation) {
    TempDir dir;
    std::string path = dir.Join("f.bin");
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite);
        f.Write("hello\nworld", 11);
        EXPECT_EQ(f.GetLength(), 11u);
        EXPECT_EQ(f.GetFilePath(), CString(path.c_str()));
        EXPECT_EQ(f.GetFileName(), CString("f.bin"));
    }
    EXPECT_EQ(dir.Read("f.bin"), "hello\nworld");  // binary: bytes unchanged

    // modeCreate with modeNoTruncate opens the existing file without emptying it, so the 11 bytes
    // written above remain.
    CFile f(path.c_str(), CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate);
    EXPECT_EQ(f.GetLength(), 11u);
    // Seek returns the new offset: from the end, 11 - 5 = 6, the start of "world".
    EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "world");
    // At the end of the file Read returns 0 rather than throwing.
    EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
    f.SeekToBegin();
    f.Write("J", 1);
    f.SeekToEnd();
    f.Write("!", 1);
    f.Close();
    // "J" overwrote the first byte in place, and "!" went after the old end.
    EXPECT_EQ(dir.Read("f.bin"), "Jello\nworld!");

    CFile w(path.c_str(), CFile::modeCreate | CFile::modeWrite);  // empties it
    EXPECT_EQ(w.GetLength(), 0u);
    try {
        w.Read(buf, 1);
        ADD_FAILURE() << "read on a write-only file";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::accessDenied);
        e->Delete();
    }
    try {
        // A target before offset 0 throws badSeek.
        w.Seek(-10, CFile::begin);
        ADD_FAILURE() << "seek before the start";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::badSeek);
        e->Delete();
    }
}

// Text mode turns each LF into CR LF on write, so a string already ending in CR LF gains a second
// CR. Reading turns CR LF back into LF.
TEST(CStdioFile, TextModeWritesCrLfAndReadsItBack) {
    TempDir dir;
    std::string path = dir.Join("t.ini");
    {
        CStdioFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        f.WriteString("a = 1\r\n");
        f.WriteString("b = 2\n");
        f.WriteString("last");
    }
    EXPECT_EQ(dir.Read("t.ini"), "a = 1\r\r\nb = 2\r\nlast");

    CStdioFile f(path.c_str(), CFile::modeRead | CFile::typeText);
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, CString("a = 1\r"));  // CR CR LF reads as CR LF
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, CString("b = 2"));
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, CString("last"));
    EXPECT_FALSE(f.ReadString(line));

    f.SeekToBegin();
    char buf[5];
    ASSERT_NE(f.ReadString(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "a = ");
    ASSERT_NE(f.ReadString(buf, sizeof buf), nullptr);
    // With a 5-byte buffer, the first call takes four characters. The second stops after the line
    // end: "1", the kept CR, and the LF that CR LF became.
    EXPECT_STREQ(buf, "1\r\n");
    EXPECT_EQ(f.GetPosition(), 8u);  // the raw bytes "a = 1\r\r\n"
}

// Binary mode writes LF unchanged, and after SeekToEnd the new text follows the old bytes.
TEST(CStdioFile, BinaryModeKeepsBytesAndAppendsAtTheEnd) {
    TempDir dir;
    dir.Write("b.txt", "x\r\n");
    std::string path = dir.Join("b.txt");
    {
        CStdioFile f(path.c_str(), CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate |
                                       CFile::typeBinary);
        f.SeekToEnd();
        f.WriteString("y\n");
    }
    EXPECT_EQ(dir.Read("b.txt"), "x\r\ny\n");
    CStdioFile f(path.c_str(), CFile::modeRead | CFile::typeBinary);
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    // Without translation only LF ends a line, so the CR stays in the string read.
    EXPECT_EQ(line, CString("x\r"));
}

}  // namespace
