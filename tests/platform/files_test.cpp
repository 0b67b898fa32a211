// File system calls: folders, attributes, moves, copies, finds, the last
// error and the path helpers.
#include "win32/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "testkit/testkit.h"

namespace {

using pagelark::testkit::TempDir;

// Walks one folder through its life, checking the last error after each refused call.
TEST(Files, FoldersAndAttributes) {
    TempDir dir;
    std::string sub = dir.Join("sub");
    // ASSERT rather than EXPECT, since every later step needs the folder to exist.
    ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // "a" does not exist, so the missing parent gives PATH_NOT_FOUND, and no intermediate folder
    // is made.
    EXPECT_FALSE(CreateDirectoryA(dir.Join("a/b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // A bit test, because other attribute flags may also be set on the folder.
    EXPECT_TRUE(GetFileAttributesA(sub.c_str()) & FILE_ATTRIBUTE_DIRECTORY);

    dir.Write("sub/f.txt", "x");
    DWORD attrs = GetFileAttributesA(dir.Join("sub/f.txt").c_str());
    EXPECT_NE(attrs, INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(attrs & FILE_ATTRIBUTE_DIRECTORY);
    // The name is missing but its folder exists, so the error is FILE_NOT_FOUND; compare the
    // missing parent above, which gives PATH_NOT_FOUND.
    EXPECT_EQ(GetFileAttributesA(dir.Join("missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Fails because "sub" still holds f.txt.
    EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(DeleteFileA(sub.c_str()));  // a folder is not a file
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(DeleteFileA(dir.Join("sub/f.txt").c_str()));
    EXPECT_FALSE(DeleteFileA(dir.Join("sub/f.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The folder is empty now, so it can be removed.
    EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));
}

TEST(Files, MoveAndCopyRespectExistingTargets) {
    TempDir dir;
    dir.Write("a", "one");
    dir.Write("b", "two");
    std::string a = dir.Join("a"), b = dir.Join("b"), c = dir.Join("c");
    // MoveFileA never overwrites, and the target's contents stay as they were.
    EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(dir.Read("b"), "two");
    // With the replace flag, the target takes the source's contents and the source name is gone.
    EXPECT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(dir.Read("b"), "one");
    EXPECT_EQ(GetFileAttributesA(a.c_str()), INVALID_FILE_ATTRIBUTES);
    // Moves the file back, so "a" holds "one" again and "b" no longer exists; the next move
    // therefore has no source.
    EXPECT_TRUE(MoveFileA(b.c_str(), a.c_str()));
    EXPECT_FALSE(MoveFileA(b.c_str(), c.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // TRUE means fail if the target exists; "c" is absent, so the copy succeeds.
    EXPECT_TRUE(CopyFileA(a.c_str(), c.c_str(), TRUE));
    EXPECT_EQ(dir.Read("c"), "one");
    dir.Write("a", "three");
    EXPECT_FALSE(CopyFileA(a.c_str(), c.c_str(), TRUE));
    // A refused copy reports ERROR_FILE_EXISTS, where a refused move reports ERROR_ALREADY_EXISTS.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_TRUE(CopyFileA(a.c_str(), c.c_str(), FALSE));
    EXPECT_EQ(dir.Read("c"), "three");
}

// Collects every name that matches the pattern, sorted so that comparisons do not depend on
// listing order. When nothing can be opened it returns an empty vector and leaves FindFirstFileA's
// error for the caller to read.
std::vector<std::string> Find(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(data.cFileName);
    } while (FindNextFileA(h, &data));
    // The loop ends when FindNextFileA fails; this checks that it failed because the listing ran
    // out.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Files, FindMatchesStarAndQuestionMark) {
    TempDir dir;
    for (const char* n : {"Tempfile1.html", "Tempfile12.html", "notes.txt", "README"})
        dir.Write(n, "x");
    // Gives the listing a folder entry next to the files.
    CreateDirectoryA(dir.Join("folder").c_str(), nullptr);
    using V = std::vector<std::string>;
    // "*.*" also matches names without a dot, plus the "." and ".." entries. Sorting is bytewise,
    // so "README" and "Tempfile…" come before the lowercase names.
    EXPECT_EQ(Find(dir.Join("*.*")),
              (V{".", "..", "README", "Tempfile1.html", "Tempfile12.html", "folder", "notes.txt"}));
    // "?" stands for exactly one character, so "Tempfile12.html" is left out.
    EXPECT_EQ(Find(dir.Join("Tempfile?.html")), (V{"Tempfile1.html"}));
    // Matching ignores letter case, in both the name and the extension.
    EXPECT_EQ(Find(dir.Join("tempfile*.HTML")), (V{"Tempfile1.html", "Tempfile12.html"}));
    EXPECT_EQ(Find(dir.Join("*.txt")), (V{"notes.txt"}));
    EXPECT_TRUE(Find(dir.Join("*.doc")).empty());
    // The folder exists but nothing matches, which gives FILE_NOT_FOUND.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(Find(dir.Join("nowhere/*")).empty());
    // Here the folder itself is missing, which gives PATH_NOT_FOUND.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    WIN32_FIND_DATAA data;
    // A pattern without wildcards finds the one file and fills in its data; the size is 1 because
    // the file holds "x".
    HANDLE h = FindFirstFileA(dir.Join("notes.txt").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 1u);
    EXPECT_FALSE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);
}

TEST(Files, LastErrorIsPerThread) {
    SetLastError(1234);
    DWORD other = 0;
    // The new thread starts with its own last error of 0. It is joined before "other" is read.
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST(Files, PathHelpers) {
    using pagelark::files::BaseName;
    using pagelark::files::DirName;
    using pagelark::files::JoinPath;
    // JoinPath puts exactly one separator between the parts, whether the first ends with one, the
    // second starts with one, or neither.
    EXPECT_EQ(JoinPath("/a/b", "c"), "/a/b/c");
    EXPECT_EQ(JoinPath("/a/b/", "c"), "/a/b/c");
    EXPECT_EQ(JoinPath("/a/b/", "/c"), "/a/b/c");
    // An empty base gives the second part unchanged.
    EXPECT_EQ(JoinPath("", "c"), "c");
    EXPECT_EQ(DirName("/a/b/c.ini"), "/a/b");
    EXPECT_EQ(BaseName("/a/b/c.ini"), "c.ini");
    // A bare name has an empty folder part.
    EXPECT_EQ(DirName("c.ini"), "");
    EXPECT_EQ(BaseName("c.ini"), "c.ini");
    char buf[MAX_PATH];
    // The length returned leaves out the terminating zero.
    DWORD n = GetTempPathA(sizeof buf, buf);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(buf[n - 1], PATH_SEP);
    // When the buffer is too small, the return is the size needed including the terminator: n + 1.
    EXPECT_EQ(GetTempPathA(1, buf), n + 1);
}

}  // namespace
