// Where the programs keep their desktop and registry store when no setting
// names them, in environments a cron job, a su or an old tmux session
// leaves: no XDG_RUNTIME_DIR and no HOME, or another user's. Each run has a
// mount namespace of its own with a private /tmp, in which another user
// has made every name the programs once fell back to, and a password
// database whose home folder for the user is the test's. The programs use
// the home folder's .cache and .local/share, say so once, and never touch
// /tmp; a host and a helper in one environment meet on one desktop; without
// a home folder of the user's own the store is refused, never put in /tmp.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpRequest;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::WriteFileBytes;
using Env = std::map<std::string, std::string>;

// Exit status of the namespace's script when it could not be set up.
constexpr int kNoNamespace = 90;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The system's password database with the user's home folder replaced.
std::string PasswdWithHome(uid_t user, const std::string& home) {
    std::ifstream in("/etc/passwd");
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream f(line);
        std::string field;
        while (std::getline(f, field, ':')) fields.push_back(field);
        if (fields.size() >= 7 && fields[2] == std::to_string(user)) {
            fields[5] = home;
            line.clear();
            for (size_t i = 0; i < fields.size(); ++i) line += (i ? ":" : "") + fields[i];
        }
        out << line << "\n";
    }
    return out.str();
}

// A program run in a mount namespace of its own: /tmp a fresh tmpfs in
// which only `kept` (folders of the test under /tmp) shows as it is and
// another user has made the old fallback names first, /etc/passwd the
// given file; the names in /tmp after the run go to `listing`.
ChildResult RunInPrivateTmp(const std::vector<std::string>& kept, const std::string& passwd,
                            const std::string& listing, const std::vector<std::string>& program,
                            const Env& env) {
    std::string script =
        "exec 9</tmp\n"
        "mount -t tmpfs -o mode=1777 tmpfs /tmp || exit 90\n";
    for (const std::string& folder : kept)
        script += "mkdir -p " + Quoted(folder) + " && mount --no-canonicalize --bind " +
                  Quoted("/proc/self/fd/9/" + folder.substr(5)) + " " + Quoted(folder) +
                  " || exit 90\n";
    const std::string theirs = std::to_string(kOtherUser);
    script +=
        "exec 9<&-\n"
        "mount --bind " +
        Quoted(passwd) +
        " /etc/passwd || exit 90\n"
        "u=$(id -u)\n"
        "mkdir -m 0700 /tmp/pagelark-captures-$u /tmp/pagelark-desktop-$u && "
        "mkdir -p /tmp/.local/share/pagelark/registry && chown -R " +
        theirs + ":" + theirs +
        " /tmp/pagelark-captures-$u /tmp/pagelark-desktop-$u /tmp/.local || exit 90\n"
        "\"$@\"; rc=$?\n"
        "ls -A /tmp > " +
        Quoted(listing) +
        "\n"
        "exit $rc\n";
    std::vector<std::string> args = {"--mount", "--propagation", "private", "/bin/sh",
                                     "-c",      script,          "sh"};
    args.insert(args.end(), program.begin(), program.end());
    return RunChild("/usr/bin/unshare", args, env, 120000);
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class UserFolders : public ::testing::Test {
  protected:
    UserFolders() : install_(kFakeEngine) {}
    void SetUp() override {
        if (geteuid() != 0 || !Exists("/usr/bin/unshare"))
            GTEST_SKIP() << "needs root and unshare for a password database of its own";
        ASSERT_TRUE(install_.ok());
        // Top of the install under /tmp: what the namespace keeps.
        ASSERT_EQ(install_.Folder().rfind("/tmp/", 0), 0u) << install_.Folder();
    }
    // The run's environment: no setting of the desktop or store, and the
    // shape's variables over it (an empty value removes one).
    Env EnvOf(const Env& shape) const {
        Env env = ChildEnv(install_);
        env["PAGELARK_DESKTOP"] = "";
        env["PAGELARK_REGISTRY"] = "";
        env["XDG_DATA_HOME"] = "";
        env["PAGELARK_FAKE_PAGES"] = "2";
        for (const auto& [name, value] : shape) env[name] = value;
        return env;
    }
    std::string TopOfInstall() const {
        const std::string& f = install_.Folder();
        return f.substr(0, f.find('/', 5));
    }
    // /tmp after a run holds the kept folder and the other user's names.
    void ExpectTmpUntouched(const std::string& listing) {
        const std::string u = std::to_string(geteuid());
        std::vector<std::string> names = {".local", TopOfInstall().substr(5),
                                          "pagelark-captures-" + u, "pagelark-desktop-" + u};
        std::sort(names.begin(), names.end());
        std::istringstream in(ReadFileBytes(listing));
        std::vector<std::string> got;
        for (std::string line; std::getline(in, line);) got.push_back(line);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, names);
    }

    Install install_;
};

// Without the runtime folder and HOME (cron), or with another user's (a su
// that kept them): the host captures, its desktop and store are in the home
// folder of the password database, each said once; a helper started in the
// same environment reaches the host on that desktop.
TEST_F(UserFolders, WithoutAFolderOfTheEnvironmentTheHomeFolderHoldsDesktopAndStore) {
    // The helper asks only a host installed beside it.
    if (!Exists(BinPath("PagelarkHelper"))) GTEST_SKIP() << "PagelarkHelper is not built";
    const std::string helper = install_.Join("PagelarkHelper");
    WriteFileBytes(helper, ReadFileBytes(BinPath("PagelarkHelper")));
    ASSERT_EQ(chmod(helper.c_str(), 0755), 0);
    const std::string home = install_.Join("home");
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    const std::string passwd = install_.Join("passwd");
    WriteFileBytes(passwd, PasswdWithHome(geteuid(), home));
    const std::string theirs = install_.Join("theirs");
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
    const std::string desktop = home + "/.cache/pagelark/desktop";
    const std::string store = home + "/.local/share/pagelark/registry";
    struct Case {
        const char* name;
        Env shape;
        std::string desktopLine;  // after "PROGRAM: "
        std::string storeLine;
    };
    const Case cases[] = {
        {"cron",
         {{"XDG_RUNTIME_DIR", ""}, {"HOME", ""}},
         "XDG_RUNTIME_DIR is not set; the desktop is " + desktop,
         "HOME is not set; the registry store is " + store},
        {"su",
         {{"XDG_RUNTIME_DIR", theirs}, {"HOME", theirs}},
         "XDG_RUNTIME_DIR=" + theirs + " is refused: it belongs to another user; the desktop is " +
             desktop,
         "HOME=" + theirs + " is refused: it belongs to another user; the registry store is " +
             store},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Env env = EnvOf(c.shape);
        pagelark::testkit::HttpServer server;
        ChildResult helperRun;
        server.Route("/page1.html", [&](const HttpRequest&) {
            // The host's window is on its desktop while it waits for this.
            helperRun = RunInPrivateTmp({TopOfInstall()}, passwd, install_.Join("tmp-helper"),
                                        {helper, "CaptureBtnClickRequest"}, env);
            return HttpResponse::Ok(ListingPage("First", "page2.html"));
        });
        const std::string folder = install_.Join(std::string("work-") + c.name);
        const ChildResult r = RunInPrivateTmp(
            {TopOfInstall()}, passwd, install_.Join("tmp-host"),
            {install_.Join("pagelark-host"), "--url", server.Url("/page1.html"), "--out", folder},
            env);
        ASSERT_FALSE(r.timedOut);
        if (r.exitCode == kNoNamespace) GTEST_SKIP() << "no mount namespace here: " << r.err;
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ParsePageLines(r.out).size(), 2u) << r.out;
        EXPECT_EQ(Count(r.err, "pagelark-host: " + c.desktopLine + "\n"), 1u) << r.err;
        EXPECT_EQ(Count(r.err, "pagelark-host: " + c.storeLine + "\n"), 1u) << r.err;
        EXPECT_NE(r.err.find("pagelark-host: capture request (message 2055) 1\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(helperRun.exitCode, 0) << helperRun.err;
        EXPECT_EQ(Count(helperRun.err, "PagelarkHelper: " + c.desktopLine + "\n"), 1u)
            << helperRun.err;
        for (const std::string& made : {home + "/.cache", home + "/.cache/pagelark", desktop})
            EXPECT_EQ(ModeOf(made), 0700) << made;
        EXPECT_TRUE(Exists(store));
        EXPECT_TRUE(Names(theirs).empty());
        ExpectTmpUntouched(install_.Join("tmp-host"));
        ExpectTmpUntouched(install_.Join("tmp-helper"));
    }
}

// A home folder in the password database that is missing or another
// user's leaves no folder of the user's own: the store is refused and the
// run stops before anything is made, never falling back to /tmp.
TEST_F(UserFolders, WithoutAHomeFolderOfTheUsersOwnTheStoreIsRefused) {
    const std::string missing = install_.Join("nonexistent");
    const std::string theirs = install_.Join("theirs");
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
    struct Case {
        std::string home;
        std::string why;
    };
    const Case cases[] = {
        {missing, " cannot be used: No such file or directory"},
        {theirs, " is refused: it belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        const std::string passwd = install_.Join("passwd");
        WriteFileBytes(passwd, PasswdWithHome(geteuid(), c.home));
        const std::string folder = install_.WorkFolder();
        const ChildResult r =
            RunInPrivateTmp({TopOfInstall()}, passwd, install_.Join("tmp-host"),
                            {install_.Join("pagelark-host"), "--url",
                             SampleFileUrl("numbered", "page1.html"), "--out", folder},
                            EnvOf({{"XDG_RUNTIME_DIR", ""}, {"HOME", ""}}));
        ASSERT_FALSE(r.timedOut);
        if (r.exitCode == kNoNamespace) GTEST_SKIP() << "no mount namespace here: " << r.err;
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err,
                  "pagelark-host: the registry store has no folder of the user's own: HOME is not "
                  "set; the user's home folder " +
                      c.home + c.why + "\n");
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(Exists(folder));
        EXPECT_FALSE(Exists(missing));
        EXPECT_TRUE(Names(theirs).empty());
        ExpectTmpUntouched(install_.Join("tmp-host"));
    }
}

}  // namespace
