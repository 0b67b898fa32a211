// The input page file of a run's first step when the host hands over
// something other than a saved page: empty, binary, 50 MB, without its
// "SourceURL:" line, with an address line of 10,000 bytes or with control
// bytes in it, or a path that cannot be read. Each step ends with 0 and the
// log line of where it stopped, writes nothing and leaves the result buffer
// alone; what was read is kept as the page (up to its first zero byte).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser_navigator.h"
#include "logging.h"
#include "nav_manager.h"
#include "nav_manager_support.h"
#include "navigation_context.h"
#include "seq_identifier_factory.h"
#include "url_functions.h"

namespace {

using pagelark::mgrtest::Folders;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::WriteFileBytes;

std::string Repeat(const std::string& piece, size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i) text += piece;
    return text;
}

std::string Binary(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>((seed >> 16) | 1);  // no zero byte
    }
    return bytes;
}

class RobustnessInputPage : public ::testing::Test {
  protected:
    void SetUp() override {
        pagelark::logging::ResetForTests();
        ResetSourceUrl();
        ResetNavigationContext();
        ResetIdentifierFactory();
        CBrowserNavigator::SetVisibleMode(1);
        OleInitialize(nullptr);
        ASSERT_EQ(LogOpen(LogPath().c_str(), "Kestrava", "VT-App", "w"), 1);
    }
    void TearDown() override {
        pagelark::logging::ResetForTests();
        ResetSourceUrl();
        ResetNavigationContext();
        ResetIdentifierFactory();
        CBrowserNavigator::SetVisibleMode(1);
        OleUninitialize();
    }
    std::string LogPath() const { return logDir_.Join("Larkcore.log"); }
    std::string TakeLog() {
        LogClose();
        std::string text = ReadFileBytes(LogPath());
        WriteFileBytes(LogPath(), "");
        LogOpen(LogPath().c_str(), "Kestrava", "VT-App", "a");
        return text;
    }

    pagelark::testkit::VirtualClock clock_;
    pagelark::testkit::TempDir logDir_;
};

TEST_F(RobustnessInputPage, EveryInputEndsTheStepWithItsLogLine) {
    struct Case {
        std::string name;
        std::string path;   // the input file's path
        std::string bytes;  // what the file holds (unless the path is made otherwise)
        const char* log;    // the line of the step's end
        std::string url;    // the run's address taken from the page
        size_t markup;      // bytes of the page kept
    };
    Folders folders;
    folders.WriteNavigateIni("");
    const std::string listing =
        "<html><body><table>" +
        Repeat("<tr><td>Member &amp; more text</td><td>12, Main St.</td></tr>\r\n", 800000) +
        "</table></body></html>";
    const std::string header = "Version:0.9\r\nStartHTML:0000000105\r\n";
    const std::string longUrl = "http://host/list?q=" + std::string(10000, 'a');
    const std::string controlUrl = "http://host/li\x01st\x1b[2J\x7f?p=1";
    const std::string page = "<html><body><p>Members</p></body></html>";
    const std::string cut =
        std::string("SourceURL:http://host/a\r\n<html>\0<a href=p2>Next</a>", 50);
    auto in = [&](const std::string& name) { return folders.input().Join(name); };
    std::vector<Case> cases = {
        {"empty", in("empty.input"), "", "input len 0", "", 0},
        {"binary", in("binary.input"), Binary(1 << 20, 7), "Nav faild", "", 1u << 20},
        {"binary cut at its first zero byte", in("cut.input"), cut, "Nav faild", "http://host/a",
         31},
        {"50 MB", in("huge.input"), header + "SourceURL:http://host/members\r\n" + listing,
         "Nav faild", "http://host/members", 0},
        {"without SourceURL", in("plain.input"), header + page, "Nav faild", "", 0},
        {"SourceURL of 10000 bytes", in("long.input"),
         header + "SourceURL:" + longUrl + "\r\n" + page, "Nav faild", longUrl, 0},
        {"SourceURL with control bytes", in("control.input"),
         header + "SourceURL:" + controlUrl + "\r\n" + page, "Nav faild", controlUrl, 0},
        {"a folder", in("folder.input"), "", "in p da faild", "", 0},
    };
    for (Case& c : cases) {
        if (c.name == "a folder") {
            ASSERT_EQ(mkdir(c.path.c_str(), 0700), 0);
        } else {
            WriteFileBytes(c.path, c.bytes);
        }
        if (c.markup == 0) c.markup = c.bytes.size();
    }
    if (geteuid() != 0) {  // root reads any file
        const std::string locked = in("locked.input");
        WriteFileBytes(locked, header + page);
        chmod(locked.c_str(), 0);
        cases.push_back({"no read permission", locked, "", "in p da faild", "", 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNavManager mgr;
        ASSERT_EQ(mgr.Init(), 1);
        TakeLog();
        char result[MAX_PATH] = "untouched";
        EXPECT_EQ(mgr.Nv2NxtPg(c.path.c_str(), nullptr, result), 0);
        EXPECT_STREQ(result, "untouched");
        const std::string log = TakeLog();
        EXPECT_NE(log.find(c.log), std::string::npos) << log.substr(0, 2000);
        EXPECT_NE(log.find(" --Succ StopLarkcoreThrd-- "), std::string::npos);
        EXPECT_EQ(mgr.GetPageCount(), 0);
        EXPECT_TRUE(mgr.GetPageUrl() == CString(std::string_view(c.url)));
        EXPECT_EQ(static_cast<size_t>(mgr.GetPageMarkup().GetLength()), c.markup);
        EXPECT_FALSE(folders.OutputExists("Tempfile1.html"));
    }
}

// The same inputs by cookie (no watchdog, no browser behind the cookie).
TEST_F(RobustnessInputPage, TheEntryByCookieEndsAlike) {
    Folders folders;
    folders.WriteNavigateIni("");
    struct Case {
        const char* name;
        std::string bytes;
        const char* log;
    };
    const Case cases[] = {
        {"empty", "", "input len 0"},
        {"binary", Binary(1 << 16, 9), "Nav faild"},
        {"SourceURL with control bytes", "SourceURL:http://h/\x02\x03\r\n<html></html>",
         "Nav faild"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folders.input().Join("cookie.input");
        WriteFileBytes(path, c.bytes);
        CNavManager mgr;
        ASSERT_EQ(mgr.Init(), 1);
        TakeLog();
        char result[MAX_PATH] = "untouched";
        EXPECT_EQ(mgr.Nv2NxtPgByCookie(path.c_str(), 0, result), 0);
        EXPECT_STREQ(result, "untouched");
        const std::string log = TakeLog();
        EXPECT_NE(log.find(c.log), std::string::npos) << log.substr(0, 2000);
        EXPECT_FALSE(folders.OutputExists("Tempfile1.html"));
    }
}

}  // namespace
