// The files of a capture are never written in place or through a link: a
// whole-file write that fails leaves the old file and no remnant and notes
// the system's reason for the host; a link at the name of a page file is
// replaced, the file it points at stays as it was; the log refuses a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "file_class.h"
#include "logging.h"
#include "platform/robustness_support.h"
#include "testkit/registry_scope.h"
#include "testkit/testkit.h"
#include "win32/step_record.h"

namespace {

using pagelark::robustness::FileSizeLimit;
using pagelark::robustness::ListFolder;
using pagelark::testkit::TempDir;

bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST(CaptureFiles, AWriteThatFailsLeavesTheOldFileAndNotesWhy) {
    TempDir dir;
    const std::string path = dir.Join("Tempfile1.html");
    dir.Write("Tempfile1.html", "the old page");
    pagelark::step::Clear();
    {
        FileSizeLimit limit(100);
        EXPECT_EQ(CFileClass::WriteWholeFile(path.c_str(), CString(std::string(5000, 'x').c_str())),
                  -1);
    }
    EXPECT_EQ(dir.Read("Tempfile1.html"), "the old page");
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"Tempfile1.html"});
    auto failure = pagelark::step::WriteFailure();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->target, path);
    EXPECT_EQ(failure->cause, "File too large");

    // A folder that is not there: the file cannot be made at all.
    pagelark::step::Clear();
    EXPECT_EQ(CFileClass::ReplaceWholeFile(dir.Join("gone/Tempfile2.txt").c_str(), "", 0), 0);
    failure = pagelark::step::StepFailure();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->cause, "No such file or directory");
    pagelark::step::Clear();
}

TEST(CaptureFiles, AnEmptyPageFileIsMadeLikeAnyOther) {
    TempDir dir;
    dir.Write("Tempfile1.txt", "old text");
    EXPECT_EQ(CFileClass::ReplaceWholeFile(dir.Join("Tempfile1.txt").c_str(), "", 0), 1);
    EXPECT_EQ(dir.Read("Tempfile1.txt"), "");
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"Tempfile1.txt"});
}

TEST(CaptureFiles, ALinkAtTheNameIsReplacedNotFollowed) {
    TempDir dir;
    dir.Write("precious", "keep me");
    const std::string page = dir.Join("Tempfile1.html");
    ASSERT_EQ(::symlink(dir.Join("precious").c_str(), page.c_str()), 0);
    EXPECT_EQ(CFileClass::WriteWholeFile(page.c_str(), "SourceURL:x\r\n<html></html>"), 1);
    EXPECT_EQ(dir.Read("precious"), "keep me");
    EXPECT_FALSE(IsLink(page));
    EXPECT_EQ(dir.Read("Tempfile1.html"), "SourceURL:x\r\n<html></html>");
}

TEST(CaptureFiles, TheLogNeverOpensThroughALinkASecondNameOrAPipe) {
    pagelark::testkit::RegistryScope registry;
    pagelark::logging::ResetForTests();
    TempDir dir;
    dir.Write("precious", "keep me");
    const std::string log = dir.Join("Larkcore.log");
    // A pipe without a reader would make an open for writing wait for ever.
    const std::pair<const char*, int (*)(const std::string&, const std::string&)> shapes[] = {
        {"a link", [](const std::string& to, const std::string& at) {
             return ::symlink(to.c_str(), at.c_str());
         }},
        {"a second name", [](const std::string& to, const std::string& at) {
             return ::link(to.c_str(), at.c_str());
         }},
        {"a pipe", [](const std::string&, const std::string& at) {
             return ::mkfifo(at.c_str(), 0600);
         }},
    };
    for (const auto& [what, make] : shapes) {
        SCOPED_TRACE(what);
        ASSERT_EQ(make(dir.Join("precious"), log), 0);
        for (const char* mode : {"a", "w"}) {
            EXPECT_EQ(LogOpen(log.c_str(), "Kestrava", "VT-App", mode), 0) << mode;
            LogMode0("nothing reaches the other file");
            LogClose();
        }
        EXPECT_EQ(dir.Read("precious"), "keep me");
        ASSERT_EQ(::unlink(log.c_str()), 0);
    }

    // A real log file is appended to as before.
    dir.Write("Larkcore.log", "old entry\r\n\r\n");
    ASSERT_EQ(LogOpen(log.c_str(), "Kestrava", "VT-App", "a"), 1);
    LogMode0("new entry");
    LogClose();
    const std::string text = dir.Read("Larkcore.log");
    EXPECT_EQ(text.rfind("old entry\r\n\r\nMODE0 - ", 0), 0u) << text;
    EXPECT_NE(text.find("# new entry\r\n\r\n"), std::string::npos) << text;
    pagelark::logging::ResetForTests();
}

}  // namespace
