// PagelarkHelper as a process, with a pipe that nobody writes to at the
// name of a desktop file it reads: the foreground record, the record of the
// window it names, the clipboard. None is waited on: each is read as
// missing and said, and the helper ends by itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "helper_test_support.h"
#include "process_support.h"

namespace {

namespace fs = std::filesystem;
using helper_test::BinFolder;
using helper_test::ChildEnvironment;
using helper_test::ChildProcess;
using helper_test::FakeEngineFolder;
using helper_test::ProgramFolderCopy;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::WriteFileBytes;

constexpr int kQuickMs = 20000;  // a helper that returns at once, on a loaded machine

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string NotRegular(const std::string& program, const std::string& path) {
    return program + ": " + path + " is not a regular file; it is read as missing\n";
}

TEST(HelperGateShapes, APipeAtTheForegroundOrItsRecordIsNeverWaitedOn) {
    // A window of pid 1, which is alive, named as the one in front.
    const std::string handle = "0000000100000001";
    struct Case {
        const char* pipe;
        bool named;  // "foreground" names the window
    };
    for (const Case& c : {Case{"foreground", false}, Case{"w-0000000100000001", true}}) {
        SCOPED_TRACE(c.pipe);
        ProgramFolderCopy folder(FakeEngineFolder("full"));
        ChildEnvironment env;
        const std::string pipe = env.desktop() + "/" + c.pipe;
        if (c.named) WriteFileBytes(env.desktop() + "/foreground", handle + "\n");
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        ChildProcess helper({folder.Path("PagelarkHelper")}, env);
        ASSERT_TRUE(helper.started());
        EXPECT_EQ(helper.Wait(kQuickMs), 0);
        ASSERT_FALSE(helper.timedOut()) << "PagelarkHelper waited on the pipe";
        const std::string errors = helper.Errors();
        EXPECT_EQ(Count(errors, NotRegular("PagelarkHelper", pipe)), 1u) << errors;
        EXPECT_NE(errors.find("PagelarkHelper: no browser window is in front; the test "
                              "navigation did not run\n"),
                  std::string::npos)
            << errors;
    }
}

// A browser in front, and a pipe at the clipboard's name: the programs
// that open the clipboard (the browser that copies, the helper that takes
// the copy) say it and go on, and the copy reaches TestNext.html.
TEST(HelperGateShapes, APipeAtTheClipboardIsNeverWaitedOn) {
    if (!fs::exists(BinFolder() + "/pagelark-browser"))
        GTEST_SKIP() << "pagelark-browser is not built";
    ProgramFolderCopy folder(FakeEngineFolder("full"));
    ChildEnvironment env;
    const std::string page = std::string(PAGELARK_SAMPLES) + "/numbered/page1.html";
    ChildProcess browser({BinFolder() + "/pagelark-browser", "open", page}, env);
    ASSERT_TRUE(browser.WaitForOutput("\n", kQuickMs)) << browser.Errors();
    const std::string pipe = env.desktop() + "/clipboard";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ChildProcess helper({folder.Path("PagelarkHelper")}, env);
    ASSERT_TRUE(helper.started());
    EXPECT_EQ(helper.Wait(kQuickMs + 40000), 0);
    ASSERT_FALSE(helper.timedOut()) << "PagelarkHelper waited on the pipe";
    // Whichever of the two opened the clipboard first met the pipe.
    const size_t said = Count(helper.Errors(), NotRegular("PagelarkHelper", pipe)) +
                        Count(browser.Errors(), NotRegular("pagelark-browser", pipe));
    EXPECT_GE(said, 1u) << helper.Errors() << browser.Errors();
    EXPECT_FALSE(ReadFileBytes(folder.Path("TestNext.html")).empty()) << helper.Errors();
    struct stat st {};
    ASSERT_EQ(lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the copy took the pipe's place";
}

}  // namespace
