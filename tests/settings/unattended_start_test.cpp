// The options program started as a process with nobody at the screen
// (PAGELARK_UI=none, or no terminal): it ends at once as after Cancel and
// leaves the settings files as they were; a start while another options
// window is open says so and ends with 1; an instance whose process has
// ended (killed, reaped or not yet) does not count. Each program runs from
// a folder of its own with its own desktop; every wait is bounded.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "helper/process_support.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;
using helper_test::BinFolder;
using helper_test::ChildEnvironment;
using helper_test::ChildProcess;

constexpr int kBoundMs = 15000;  // the program itself needs well under a second
constexpr char kNavigate[] = "[SETTINGS]\r\nVISIBLE=0\r\nMAXPAGES=7\r\nHOLDTIME=3\r\n";
constexpr char kCustom[] = "example.org = more\xB6link\r\r\n";

// PagelarkSettings in a folder of its own, so the settings files beside the
// program are the test's.
class OptionsFolder {
  public:
    OptionsFolder() {
        std::error_code error;
        fs::copy_file(fs::path(BinFolder()) / "PagelarkSettings", dir_.Join("PagelarkSettings"),
                      error);
        if (error) ok_ = false;
    }
    bool ok() const { return ok_; }
    std::string Program() const { return dir_.Join("PagelarkSettings"); }
    std::string Join(const std::string& name) const { return dir_.Join(name); }
    void Write(const std::string& name, const std::string& bytes) const { dir_.Write(name, bytes); }

  private:
    pagelark::testkit::TempDir dir_;
    bool ok_ = true;
};

bool Exists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// What tells a file apart from a rewritten one; all zero when missing.
struct FileStamp {
    ino_t inode = 0;
    long long modifiedNs = 0;
    bool operator==(const FileStamp& o) const {
        return inode == o.inode && modifiedNs == o.modifiedNs;
    }
};
FileStamp Stamp(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    return {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

// The state letter of a process in /proc ('Z' for a zombie), '?' when gone.
char ProcessState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return '?';
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// Polls, at most ms of real time, until the process is a zombie.
bool BecomesZombie(pid_t pid, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (ProcessState(pid) == 'Z') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The number of window records on a desktop folder.
int WindowRecords(const std::string& desktop) {
    int n = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(desktop, error))
        if (entry.path().filename().string().rfind("w-", 0) == 0) ++n;
    return n;
}

TEST(OptionsUnattended, NobodyAtTheScreenEndsAtOnceAndSavesNothing) {
    if (!Exists(BinFolder() + "/PagelarkSettings")) GTEST_SKIP() << "PagelarkSettings is not built";
    struct Case {
        const char* name;
        const char* ui;  // "" leaves PAGELARK_UI without effect: no terminal decides
        bool filesThere;
    } cases[] = {
        {"PAGELARK_UI=none, settings files there", "none", true},
        {"PAGELARK_UI=none, no settings files", "none", false},
        {"no terminal, settings files there", "", true},
        {"no terminal, no settings files", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsFolder folder;
        ASSERT_TRUE(folder.ok());
        if (c.filesThere) {
            folder.Write("navigate.ini", kNavigate);
            folder.Write("customnavigate.ini", kCustom);
        }
        const FileStamp navigateBefore = Stamp(folder.Join("navigate.ini"));
        const FileStamp customBefore = Stamp(folder.Join("customnavigate.ini"));
        ChildEnvironment env;
        env.vars()["PAGELARK_UI"] = c.ui;
        ChildProcess options({folder.Program()}, env);
        ASSERT_TRUE(options.started());
        const int code = options.Wait(kBoundMs);
        ASSERT_FALSE(options.timedOut()) << "waited for a person who is not there";
        EXPECT_EQ(code, 0) << options.Errors();
        EXPECT_NE(options.Errors().find("nobody at the screen to answer \"Pagelark Options\""),
                  std::string::npos)
            << options.Errors();
        // Not rewritten either: a rewrite of the same bytes would go through
        // a new file renamed over the old one.
        EXPECT_EQ(Stamp(folder.Join("navigate.ini")), navigateBefore);
        EXPECT_EQ(Stamp(folder.Join("customnavigate.ini")), customBefore);
        if (c.filesThere) {
            EXPECT_EQ(pagelark::testkit::ReadFileBytes(folder.Join("navigate.ini")), kNavigate);
            EXPECT_EQ(pagelark::testkit::ReadFileBytes(folder.Join("customnavigate.ini")), kCustom);
        }
        EXPECT_EQ(WindowRecords(env.desktop()), 0) << "no window was ever published";
    }
}

// Another program's window with the options dialog's title on the desktop.
class OptionsWindowElsewhere : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string owner = BinFolder() + "/engine_titled_window_owner";
        if (!Exists(BinFolder() + "/PagelarkSettings") || !Exists(owner))
            GTEST_SKIP() << "PagelarkSettings or the window owner is not built";
        ASSERT_TRUE(folder_.ok());
        folder_.Write("navigate.ini", kNavigate);
        owner_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{owner, "Pagelark Options", "60"}, env_);
        ASSERT_TRUE(owner_->WaitForOutput("ready", kBoundMs)) << owner_->Errors();
        ASSERT_EQ(WindowRecords(env_.desktop()), 1);
    }
    // A start of the options program on the same desktop: its exit code.
    int Start(std::string* errors) {
        ChildProcess options({folder_.Program()}, env_);
        const int code = options.Wait(kBoundMs);
        EXPECT_FALSE(options.timedOut());
        *errors = options.Errors();
        return code;
    }

    OptionsFolder folder_;
    ChildEnvironment env_;
    std::unique_ptr<ChildProcess> owner_;
};

TEST_F(OptionsWindowElsewhere, ALiveInstanceEndsTheStartWithAWord) {
    std::string errors;
    EXPECT_EQ(Start(&errors), 1);
    EXPECT_NE(errors.find("PagelarkSettings: the options are already open"), std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("nobody at the screen"), std::string::npos)
        << "ended before any dialog: " << errors;
    EXPECT_EQ(pagelark::testkit::ReadFileBytes(folder_.Join("navigate.ini")), kNavigate);
}

TEST_F(OptionsWindowElsewhere, AnInstanceWhoseProcessEndedDoesNotCount) {
    struct Case {
        const char* name;
        bool reaped;
    } cases[] = {{"killed and reaped", true}, {"killed, not yet reaped (a zombie)", false}};
    // One owner per case: the fixture's, then a fresh one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!owner_) {
            owner_ = std::make_unique<ChildProcess>(
                std::vector<std::string>{BinFolder() + "/engine_titled_window_owner",
                                         "Pagelark Options", "60"},
                env_);
            ASSERT_TRUE(owner_->WaitForOutput("ready", kBoundMs));
        }
        const pid_t pid = owner_->pid();
        owner_->Signal(SIGKILL);
        if (c.reaped) {
            owner_->Wait(kBoundMs);
        } else {
            ASSERT_TRUE(BecomesZombie(pid, kBoundMs));
        }
        EXPECT_EQ(WindowRecords(env_.desktop()), 1) << "a killed process leaves its record";
        std::string errors;
        EXPECT_EQ(Start(&errors), 0) << errors;
        EXPECT_EQ(errors.find("already open"), std::string::npos) << errors;
        EXPECT_NE(errors.find("nobody at the screen"), std::string::npos) << errors;
        owner_.reset();  // reaps a zombie
    }
}

}  // namespace
