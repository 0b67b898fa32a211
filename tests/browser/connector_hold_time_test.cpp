// The hold time of navigate.ini before each page read. navigate.ini lives
// in the program's folder, which other test programs share, so the test
// runs a second copy of this program from a folder of its own that holds
// the settings file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "connector_test_support.h"
#include "navigation_context.h"

namespace {

namespace fs = std::filesystem;
using connector_test::ConnectorEnv;
using connector_test::FixtureUrl;

const char kChildFlag[] = "PAGELARK_HOLD_TIME_CHILD";

// In the copy: two page reads, each after the hold time of the file.
TEST(ConnectorHoldTime, ReadsInTheProgramFolderOfItsCopy) {
    const char* expected = std::getenv(kChildFlag);
    if (!expected) GTEST_SKIP() << "runs only in the copy started by HoldTimeBeforeEveryRead";
    ConnectorEnv env;
    GetNavigationContext()->SetReattach(0);
    IWebBrowser2* tab = nullptr;
    pagelark::ie::OpenBrowserWindow(FixtureUrl("plain.html"), &tab);
    CHttpConnector_IeOpen connector;
    connector.m_spBrowser.Attach(tab);
    for (int read = 0; read < 2; ++read) {
        CString markup, text;
        const ULONGLONG start = pagelark::clock::NowMs();
        EXPECT_EQ(connector.DownloadPageContents(nullptr, markup, text), 1);
        EXPECT_EQ(pagelark::clock::NowMs() - start, std::stoull(expected)) << "read " << read;
    }
}

int RunCopy(const std::string& iniText, const std::string& expectedMs) {
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    const fs::path folder = bin / ("hold-time-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directory(folder);
    // A link, not a copy: the folder is beside the program, on its file system.
    std::error_code error;
    fs::create_hard_link(bin / "tests_browser", folder / "tests_browser", error);
    if (error) fs::copy_file(bin / "tests_browser", folder / "tests_browser");
    if (!iniText.empty())
        pagelark::testkit::WriteFileBytes((folder / "navigate.ini").string(), iniText);

    const pid_t child = fork();
    if (child == 0) {
        setenv(kChildFlag, expectedMs.c_str(), 1);
        const std::string program = (folder / "tests_browser").string();
        execl(program.c_str(), program.c_str(),
              "--gtest_filter=ConnectorHoldTime.ReadsInTheProgramFolderOfItsCopy", nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    fs::remove_all(folder);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ConnectorHoldTime, HoldTimeBeforeEveryRead) {
    if (std::getenv(kChildFlag)) GTEST_SKIP();
    struct Case {
        const char* ini;
        const char* ms;
    };
    const Case cases[] = {
        {"", "0"},
        {"[SETTINGS]\r\nHOLDTIME=5\r\n", "5000"},
        {"[SETTINGS]\r\nHOLDTIME=-3\r\n", "0"},
        {"[SETTINGS]\r\nHOLDTIME=2000\r\n", "1000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(RunCopy(c.ini, c.ms), 0) << c.ini;
}

}  // namespace
