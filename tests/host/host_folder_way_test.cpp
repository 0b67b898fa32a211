// The way to the working folder of pagelark-host as a process: every folder
// on it, its links resolved, must be the user's or root's, and others may
// write to one only where its sticky bit is set (as on /tmp); a link on it
// must be the user's or root's. Otherwise the run is refused before
// anything is written, naming the folder or link on the way, for --out, a
// relative --out and PAGELARK_WORKDIR alike. A way that passed cannot be
// changed by another user while pages are captured.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpRequest;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::WriteFileBytes;

// Folders of each kind below {B} (the test's base folder): the user's own,
// open to everybody's writes with or without the sticky bit, another
// user's, and links to them.
class WorkFolderWay : public ::testing::Test {
  protected:
    WorkFolderWay() : install_(kFakeEngine), base_(install_.Join("way")) {}
    void SetUp() override {
        ASSERT_TRUE(install_.ok());
        ASSERT_EQ(mkdir(base_.c_str(), 0700), 0);
        for (const auto& [name, mode] : {std::pair<const char*, mode_t>{"mine", 0755},
                                         {"open", 0777},
                                         {"group", 0770},
                                         {"sticky", 01777},
                                         {"deep", 0700},
                                         {"deep/inner", 0700}}) {
            ASSERT_EQ(mkdir(At(name).c_str(), 0700), 0) << name;
            ASSERT_EQ(chmod(At(name).c_str(), mode), 0) << name;
        }
        ASSERT_EQ(symlink(At("mine").c_str(), At("tomine").c_str()), 0);
        ASSERT_EQ(symlink(At("deep/inner").c_str(), At("toinner").c_str()), 0);
        // The group's write bit is open to others in a group with others in it.
        groupShared_ = InASharedGroup(At("group"));
        if (geteuid() != 0) return;
        // Another user's folder, with a folder of ours inside it (as when
        // the user's jobs folder sits in a folder the other user owns), a
        // link of the other user, and a link of ours into their folder.
        ASSERT_EQ(mkdir(At("theirs").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(At("theirs/mine").c_str(), 0700), 0);
        ASSERT_EQ(chown(At("theirs").c_str(), kOtherUser, kOtherUser), 0);
        ASSERT_EQ(symlink(At("mine").c_str(), At("theirlink").c_str()), 0);
        ASSERT_EQ(lchown(At("theirlink").c_str(), kOtherUser, kOtherUser), 0);
        ASSERT_EQ(symlink(At("theirs/mine").c_str(), At("totheirs").c_str()), 0);
    }
    std::string At(const std::string& name) const { return base_ + "/" + name; }
    std::string Expand(std::string text) const {
        for (size_t at; (at = text.find("{B}")) != std::string::npos;) text.replace(at, 3, base_);
        return text;
    }
    // pagelark-host in `cwd` (the test's own folder when empty), with
    // PAGELARK_WORKDIR set to `workdir` when given.
    ChildResult Host(const std::vector<std::string>& extra, const std::string& cwd = "",
                     const std::string& workdir = "") {
        // The shell goes to the folder, then runs the host there.
        std::vector<std::string> args = {"-c", "cd \"$0\" && exec \"$@\"", cwd.empty() ? "." : cwd,
                                         install_.Join("pagelark-host")};
        args.push_back("--url");
        args.push_back(SampleFileUrl("numbered", "page1.html"));
        args.insert(args.end(), extra.begin(), extra.end());
        auto env = ChildEnv(install_);
        env["PAGELARK_FAKE_PAGES"] = "2";
        env["PAGELARK_WORKDIR"] = workdir;
        return RunChild("/bin/sh", args, env);
    }

    Install install_;
    std::string base_;
    bool groupShared_ = false;
};

TEST_F(WorkFolderWay, AWayOthersCanChangeIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* out;      // --out below {B}; "" takes PAGELARK_WORKDIR
        const char* workdir;  // PAGELARK_WORKDIR below {B}
        const char* cwd;      // where the host starts, below {B}
        const char* says;     // after "the working folder {F} is refused: "
        bool needsRoot;
    };
    const Case cases[] = {
        {"{B}/open/jobs", "", "", "others may write to {B}/open", false},
        {"{B}/group/jobs", "", "", "others may write to {B}/group", false},
        {"{B}/open/../mine/jobs", "", "", "others may write to {B}/open", false},
        {"{B}/theirs/jobs", "", "", "{B}/theirs on its way belongs to another user", true},
        {"{B}/theirs/mine/jobs", "", "", "{B}/theirs on its way belongs to another user", true},
        {"{B}/theirlink/jobs", "", "", "{B}/theirlink on its way is a link of another user", true},
        // The folder met on the way is named, not the link of ours that led there.
        {"{B}/totheirs/jobs", "", "", "{B}/theirs on its way belongs to another user", true},
        // The folder qorvik.dll reports, and a --out taken in the current folder.
        {"", "{B}/theirs/mine/jobs", "", "{B}/theirs on its way belongs to another user", true},
        {"", "{B}/open/jobs", "", "others may write to {B}/open", false},
        {"jobs", "", "{B}/theirs/mine", "{B}/theirs on its way belongs to another user", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.out) + c.workdir + " in " + c.cwd);
        if (c.needsRoot && geteuid() != 0) continue;
        if (std::string(c.out).starts_with("{B}/group/") && !groupShared_) continue;
        const std::string cwd = Expand(c.cwd);
        const std::string out = Expand(c.out), workdir = Expand(c.workdir);
        std::string folder = out.empty() ? workdir : out;
        if (folder[0] != '/') folder = cwd + "/" + folder;
        ChildResult r = out.empty() ? Host({}, cwd, workdir) : Host({"--out", out}, cwd);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("pagelark-host: the working folder " + folder +
                             " is refused: " + Expand(c.says) + "\n"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        // Nothing was made anywhere on the way.
        for (const char* never :
             {"open/jobs", "group/jobs", "mine/jobs", "theirs/jobs", "theirs/mine/jobs"})
            EXPECT_FALSE(Exists(At(never))) << never;
    }
}

TEST_F(WorkFolderWay, AWayOfTheUserAndRootIsTakenAsTheKernelResolvesIt) {
    struct Case {
        const char* out;
        const char* lands;  // where the pages land
    };
    const Case cases[] = {
        {"{B}/sticky/jobs", "{B}/sticky/jobs"},  // as /tmp/jobs
        {"{B}/tomine/jobs", "{B}/mine/jobs"},
        // ".." after a link goes up from the link's target.
        {"{B}/toinner/../jobs", "{B}/deep/jobs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        ChildResult r = Host({"--out", Expand(c.out)});
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::string lands = Expand(c.lands);
        EXPECT_EQ(ModeOf(lands), 0700);
        EXPECT_EQ(ModeOf(lands + "/PLNAVFILES"), 0700);
        EXPECT_TRUE(Exists(lands + "/PageInput.html"));
        EXPECT_TRUE(Exists(lands + "/PLNAVFILES/Tempfile2.html"));
        EXPECT_EQ(ParsePageLines(r.out).size(), 2u) << r.out;
    }
    EXPECT_FALSE(Exists(At("jobs")));
}

// The other user tries, while the host waits for page 2, to rename the
// working folder or a folder before it away (to put a folder of theirs in
// its place): the way passed the check, so neither rename can happen, and
// every page lands in the working folder, in both browser modes.
TEST(WorkFolderSwap, AFolderOnTheWayCannotBeRenamedAwayBetweenTwoPages) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    for (int visible : {1, 0}) {
        SCOPED_TRACE(visible ? "visible" : "invisible");
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(visible));
        ASSERT_EQ(chmod(install.Folder().c_str(), 0711), 0);
        const std::string shared = install.Join("shared");  // as /tmp is
        ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        const std::string folder = shared + "/jobs";
        // The other user's folder that the pages would go to after a swap.
        const std::string theirs = shared + "/theirs";
        ASSERT_TRUE(AsOtherUser([&] {
            return mkdir(theirs.c_str(), 0755) == 0 &&
                   mkdir((theirs + "/PLNAVFILES").c_str(), 0777) == 0;
        }));

        const std::string moved = shared + "/moved", sharedMoved = install.Join("moved");
        std::mutex mu;
        bool tried = false, swapped = true;
        pagelark::testkit::HttpServer server;
        server.Route("/p1.html", HttpResponse::Ok(ListingPage("One", "p2.html")));
        server.Route("/p2.html", [&](const HttpRequest&) {
            const bool renamed = AsOtherUser([&] {
                return rename(folder.c_str(), moved.c_str()) == 0 ||
                       rename(shared.c_str(), sharedMoved.c_str()) == 0;
            });
            std::lock_guard<std::mutex> lock(mu);
            tried = true;
            swapped = renamed;
            return HttpResponse::Ok(ListingPage("Two", "p3.html"));
        });
        server.Route("/p3.html", HttpResponse::Ok(ListingPage("Three", "")));
        ChildResult r =
            RunChild(install.Join("pagelark-host"),
                     {"--url", server.Url("/p1.html"), "--out", folder}, ChildEnv(install), 120000);
        ASSERT_FALSE(r.timedOut);
        std::lock_guard<std::mutex> lock(mu);
        EXPECT_TRUE(tried);
        EXPECT_FALSE(swapped);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::vector<PageLine> pages = ParsePageLines(r.out);
        ASSERT_EQ(pages.size(), 2u) << r.out << r.err;
        for (const PageLine& page : pages) {
            EXPECT_EQ(page.markupPath.rfind(folder + "/PLNAVFILES/Tempfile", 0), 0u)
                << page.markupPath;
            EXPECT_NE(ReadFileBytes(page.markupPath).find("</html>"), std::string::npos);
        }
        EXPECT_EQ(SourceUrlOf(ReadFileBytes(folder + "/PLNAVFILES/Tempfile2.html")),
                  server.Url("/p3.html"));
        EXPECT_TRUE(Names(theirs + "/PLNAVFILES").empty());
        EXPECT_FALSE(Exists(moved));
        EXPECT_FALSE(Exists(sharedMoved));
    }
}

}  // namespace
