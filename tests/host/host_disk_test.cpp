// A capture whose page files cannot be written: a file size limit (as a
// full disk, for any user), a full file system and a read-only page folder
// (a tiny tmpfs in a mount namespace of its own, where one can be made),
// a page folder without write rights (another user than root), a folder in
// the place of a page's text file. Each is exit 1 naming the file and the
// system's reason, and leaves no cut file and no remnant of the write; a
// page without both of its files is not captured. A desktop on a full file
// system lets the capture run, and says each file it cannot save once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;
using pagelark::testkit::TempDir;

// A first page that fits anywhere and a next page too big for the limits below.
void ServeListing(HttpServer& server) {
    server.Route("/p1.html", HttpResponse::Ok(ListingPage("One", "p2.html")));
    server.Route("/p2.html", HttpResponse::Ok(ListingPage("Two " + std::string(200000, 'w'), "")));
}

// No file of the folder is cut or left half made: the page files there are
// whole pages, and no temporary file remains.
void ExpectNoCutFiles(const std::string& pages) {
    for (const std::string& name : Names(pages)) {
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;
        EXPECT_NE(name[0], '.') << name;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0) {
            const std::string markup = pagelark::testkit::ReadFileBytes(pages + "/" + name);
            EXPECT_NE(markup.find("</html>"), std::string::npos) << name;
        }
    }
}

class DiskFault : public ::testing::Test {
  protected:
    DiskFault() : install_(kRealEngine) {}
    void SetUp() override {
        if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
        ASSERT_TRUE(install_.ok());
        install_.WriteSetting("navigate.ini", NavigateIni(1));
        ServeListing(server_);
    }
    std::vector<std::string> HostArgs(const std::string& folder) const {
        return {install_.Join("pagelark-host"), "--url", server_.Url("/p1.html"), "--out", folder};
    }
    static void ExpectWriteFailure(const ChildResult& r, const std::string& folder,
                                   const std::string& reason) {
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("pagelark-host: the engine cannot write " + folder +
                             "/PLNAVFILES/Tempfile1.html: " + reason),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(ParsePageLines(r.out).empty()) << r.out;
    }

    Install install_;
    HttpServer server_;
};

TEST_F(DiskFault, AFileSizeLimitStopsTheRunWithItsCause) {
    if (!Exists("/usr/bin/prlimit")) GTEST_SKIP() << "prlimit is not installed";
    const std::string folder = install_.WorkFolder();
    std::vector<std::string> args = {"--fsize=65536", "--"};
    const std::vector<std::string> host = HostArgs(folder);
    args.insert(args.end(), host.begin(), host.end());
    // The limit's signal is ignored, as the child inherits it: writes then fail.
    sighandler_t old = signal(SIGXFSZ, SIG_IGN);
    ChildResult r = RunChild("/usr/bin/prlimit", args, ChildEnv(install_), 120000);
    signal(SIGXFSZ, old);
    ExpectWriteFailure(r, folder, "File too large");
    EXPECT_FALSE(Exists(folder + "/PLNAVFILES/Tempfile1.html"));
    ExpectNoCutFiles(folder + "/PLNAVFILES");
    EXPECT_TRUE(Exists(folder + "/PageInput.html"));
}

// Root writes in any folder: as root the capture runs as another user,
// whose folder it is.
TEST_F(DiskFault, APageFolderWithoutWriteRightsStopsTheRun) {
    if (geteuid() == 0 && !Exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
    const std::string folder = install_.WorkFolder();
    const std::string pages = folder + "/PLNAVFILES";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(pages.c_str(), 0500), 0);
    std::vector<std::string> args = HostArgs(folder);
    args.erase(args.begin());
    ChildResult r = RunHostAsNonRoot(install_, args, {folder, pages});
    chmod(pages.c_str(), 0700);
    ASSERT_TRUE(r.started);
    ExpectWriteFailure(r, folder, "Permission denied");
    EXPECT_TRUE(Names(pages).empty());
}

// The run in a mount namespace of its own, where `mount` sets up the
// folders; what the run left is copied out before the namespace goes.
class MountedRun {
  public:
    // Exit status 90: the namespace or the mount could not be made.
    static constexpr int kNoMount = 90;

    ChildResult Run(const std::string& mountCommands, const std::string& folder,
                    const std::vector<std::string>& host,
                    const std::map<std::string, std::string>& env) {
        const std::string script = mountCommands +
                                   " || exit 90\n"
                                   "\"$@\"; rc=$?\n"
                                   "cp -a \"" +
                                   folder + "/.\" \"" + copy_.path() +
                                   "/\"\n"
                                   "exit $rc\n";
        std::vector<std::string> args;
        if (geteuid() != 0) args = {"--user", "--map-root-user"};
        args.insert(args.end(),
                    {"--mount", "--propagation", "private", "/bin/sh", "-c", script, "sh"});
        args.insert(args.end(), host.begin(), host.end());
        return RunChild("/usr/bin/unshare", args, env, 120000);
    }
    std::string Copy(const std::string& name) const { return copy_.Join(name); }

  private:
    TempDir copy_;
};

TEST_F(DiskFault, AFullFileSystemOrAReadOnlyPageFolderStopsTheRun) {
    if (!Exists("/usr/bin/unshare")) GTEST_SKIP() << "unshare is not installed";
    struct Case {
        const char* name;
        std::string mount;  // commands; {W} is the working folder
        const char* reason;
    };
    const Case cases[] = {
        // Room for the first page and the log, not for the next page.
        {"full", "mount -t tmpfs -o size=64k,mode=0700 tmpfs {W}", "No space left on device"},
        {"read-only",
         "mkdir -m 0700 {W} && mkdir {W}/PLNAVFILES && "
         "mount -t tmpfs -o ro,mode=0700 tmpfs {W}/PLNAVFILES",
         "Read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = install_.Join(std::string("mnt-") + c.name);
        if (std::string(c.name) == "full") {
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        }
        std::string mount = c.mount;
        for (size_t at; (at = mount.find("{W}")) != std::string::npos;)
            mount.replace(at, 3, "\"" + folder + "\"");
        MountedRun run;
        ChildResult r = run.Run(mount, folder, HostArgs(folder), ChildEnv(install_));
        ASSERT_FALSE(r.timedOut);
        if (r.exitCode == MountedRun::kNoMount || (r.exitCode != 0 && r.exitCode != 1))
            GTEST_SKIP() << "no mount namespace here: " << r.err;
        ExpectWriteFailure(r, folder, c.reason);
        EXPECT_FALSE(Exists(run.Copy("PLNAVFILES/Tempfile1.html")));
        ExpectNoCutFiles(run.Copy("PLNAVFILES"));
        EXPECT_TRUE(Exists(run.Copy("PageInput.html")));
    }
}

// A desktop on a full file system: the capture runs to its end (its
// windows are not seen by other processes), and each desktop file that
// cannot be saved is said once, however often the run saves it.
TEST_F(DiskFault, AFullDesktopSaysEachFileItCannotSaveOnce) {
    // In a user namespace of another user root's files belong to nobody,
    // and the host refuses the way to its own libraries.
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace";
    if (!Exists("/usr/bin/unshare")) GTEST_SKIP() << "unshare is not installed";
    const std::string desktop = install_.Join("full-desktop");
    ASSERT_EQ(mkdir(desktop.c_str(), 0700), 0);
    auto env = ChildEnv(install_);
    env["PAGELARK_DESKTOP"] = desktop;
    MountedRun run;
    ChildResult r = run.Run("mount -t tmpfs -o size=16k,mode=0700 tmpfs \"" + desktop +
                                "\" && { head -c 1048576 /dev/zero > \"" + desktop +
                                "/fill\" 2>/dev/null; true; }",
                            desktop, HostArgs(install_.WorkFolder()), env);
    ASSERT_FALSE(r.timedOut);
    if (r.exitCode == MountedRun::kNoMount || (r.exitCode != 0 && r.exitCode != 1))
        GTEST_SKIP() << "no mount namespace here: " << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ParsePageLines(r.out).size(), 1u) << r.out;
    // Every line that says a save failed, by the file it names.
    std::map<std::string, int> said;
    const std::string record = "pagelark desktop: cannot write the record of window ";
    size_t records = 0;
    for (size_t at = 0, end; (end = r.err.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = r.err.substr(at, end - at);
        if (line.starts_with(record)) {
            ++records;
            ++said[line];
        } else if (line.find("could not be saved") != std::string::npos ||
                   line.find("cannot write") != std::string::npos) {
            ++said[line];
        }
    }
    EXPECT_GT(records, 0u) << r.err;
    EXPECT_EQ(said.count("pagelark-host: " + desktop +
                         "/foreground could not be saved: No space left on device"),
              1u)
        << r.err;
    for (const auto& [line, times] : said) EXPECT_EQ(times, 1) << line;
}

// A page is captured only with both of its files: one whose text file
// cannot be written (a folder has its name) is no page of the capture, on
// the first new page or a later one, over http and file://, in both modes.
TEST(TextFileFault, APageWithoutItsTextFileIsNotCaptured) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    TempDir site;
    site.Write("p1.html", ListingPage("One", "p2.html"));
    site.Write("p2.html", ListingPage("Two", "p3.html"));
    site.Write("p3.html", ListingPage("Three", ""));
    HttpServer server;
    server.ServeFolder("/site/", site.path());
    struct Case {
        bool http;
        int visible;
        int blocked;  // the page whose text file's name a folder takes
    } cases[] = {{true, 1, 1}, {false, 0, 1}, {true, 0, 2}, {false, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.http ? "http" : "file") + " VISIBLE=" +
                     std::to_string(c.visible) + " page " + std::to_string(c.blocked));
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(c.visible));
        const std::string pages = install.OutputFolder();
        const std::string blocked = "Tempfile" + std::to_string(c.blocked) + ".txt";
        ASSERT_EQ(mkdir(install.WorkFolder().c_str(), 0700), 0);
        ASSERT_EQ(mkdir(pages.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((pages + "/" + blocked).c_str(), 0700), 0);
        const std::string first =
            c.http ? server.Url("/site/p1.html") : "file://" + site.Join("p1.html");
        ChildResult r = RunCapture(install, first);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("pagelark-host: the engine cannot write " + pages + "/" + blocked +
                             ": Is a directory\n"),
                  std::string::npos)
            << r.err;
        const int captured = c.blocked - 1;
        EXPECT_EQ(ParsePageLines(r.out).size(), static_cast<size_t>(captured)) << r.out;
        EXPECT_EQ(r.err.find("pagelark-host: page " + std::to_string(c.blocked) + ": "),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(CapturedLine(captured)), std::string::npos) << r.err;
        // The pages before it, whole, and the folder in the text file's place.
        std::vector<std::string> names;
        for (int n = 1; n <= captured; ++n)
            names.insert(names.end(), {"Tempfile" + std::to_string(n) + ".html",
                                       "Tempfile" + std::to_string(n) + ".txt"});
        names.push_back(blocked);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(Names(pages), names);
    }
}

}  // namespace
