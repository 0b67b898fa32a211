// The desktop of pagelark-host as a process: a desktop folder whose way
// another user could change is refused before anything is made in it, its
// windows stay in the process, the host says that capture requests will
// not reach it, and the capture goes on as it would; and
// that user's swap of the desktop folder mid-run, with links planted at
// the names the host would write next, reaches no file of the user's.
#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpRequest;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::ReadFileBytes;

std::string Refusal(const std::string& desktop, const std::string& reason) {
    return "pagelark desktop: the folder " + desktop + " is refused (" + reason +
           "); windows stay in this process\n";
}

// What a capture wrote: standard output and every file of the working folder.
std::string Written(const ChildResult& r, const std::string& work) {
    std::string all = r.out;
    for (const std::string& name : Names(work + "/PLNAVFILES"))
        all += "\n" + name + "\n" + ReadFileBytes(work + "/PLNAVFILES/" + name);
    return all + "\nPageInput.html\n" + ReadFileBytes(work + "/PageInput.html");
}

// A desktop in another user's folder is refused, and the capture writes the
// same bytes as one on a desktop of its own, in both browser modes.
TEST(DesktopWay, ADesktopInAnotherUsersFolderIsRefusedAndTheCaptureGoesOn) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    pagelark::testkit::HttpServer server;
    server.Route("/p1.html", HttpResponse::Ok(ListingPage("One", "p2.html")));
    server.Route("/p2.html", HttpResponse::Ok(ListingPage("Two", "p3.html")));
    server.Route("/p3.html", HttpResponse::Ok(ListingPage("Three", "")));
    for (int visible : {1, 0}) {
        SCOPED_TRACE(visible ? "visible" : "invisible");
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(visible));
        const std::string theirs = install.Join("theirs");
        ASSERT_EQ(mkdir(theirs.c_str(), 0755), 0);
        ASSERT_EQ(chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
        const std::vector<std::string> args = {"--url", server.Url("/p1.html"), "--out",
                                               install.WorkFolder()};

        // On the installation's own desktop.
        ChildResult own = RunChild(install.Join("pagelark-host"), args, ChildEnv(install), 120000);
        ASSERT_FALSE(own.timedOut);
        EXPECT_EQ(own.exitCode, 0) << own.err;
        EXPECT_EQ(own.err.find("pagelark desktop:"), std::string::npos) << own.err;
        const std::string ownWritten = Written(own, install.WorkFolder());

        // On a desktop in the other user's folder.
        auto env = ChildEnv(install);
        env["PAGELARK_DESKTOP"] = theirs + "/desk";
        ChildResult r = RunChild(install.Join("pagelark-host"), args, env, 120000);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(
            r.err.find(Refusal(theirs + "/desk", theirs + " on its way belongs to another user") +
                       "pagelark-host: capture requests will not reach this host: its window is "
                       "on no desktop (see above); start pagelark-host again with a desktop "
                       "folder of this user's (PAGELARK_DESKTOP)\n"),
            std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("pagelark-host: the listing ended: page 2 ("), std::string::npos)
            << r.err;
        EXPECT_EQ(ParsePageLines(r.out).size(), 2u) << r.out;
        EXPECT_EQ(Written(r, install.WorkFolder()), ownWritten);
        EXPECT_TRUE(Names(theirs).empty());
    }
}

// The process of a running program and its threads, found by its file.
std::vector<std::string> ThreadsOf(const std::string& program, int* pid) {
    char real[PATH_MAX];
    if (!realpath(program.c_str(), real)) return {};
    std::vector<std::string> threads;
    DIR* proc = opendir("/proc");
    if (!proc) return {};
    while (dirent* e = readdir(proc)) {
        const std::string id = e->d_name;
        if (id.find_first_not_of("0123456789") != std::string::npos) continue;
        char exe[PATH_MAX];
        const ssize_t n = readlink(("/proc/" + id + "/exe").c_str(), exe, sizeof exe - 1);
        if (n <= 0 || std::string(exe, static_cast<size_t>(n)) != real) continue;
        *pid = std::stoi(id);
        threads = Names("/proc/" + id + "/task");
        break;
    }
    closedir(proc);
    return threads;
}

// The names the host writes in its desktop folder, and the temporary names
// it once wrote them under (the process, its thread, a window's handle).
std::vector<std::string> NamesTheHostWrites(int pid, const std::vector<std::string>& threads) {
    std::vector<std::string> names = {"foreground", "clipboard", "clipboard.lock",
                                      "clipboard-formats"};
    std::vector<std::string> bases = {"foreground", "clipboard"};
    for (unsigned k = 0; k < 64; ++k) {
        char record[32];
        std::snprintf(record, sizeof record, "w-%016llx",
                      (static_cast<unsigned long long>(pid) << 32) | (0x10010u + 4 * k));
        names.push_back(record);
        bases.push_back(record);
    }
    for (const std::string& base : bases)
        for (const std::string& thread : threads)
            names.push_back(base + ".tmp" + std::to_string(pid) + "-" + thread);
    return names;
}

// While the host waits for page 2, the other user renames the desktop
// folder away, makes a folder open to all in its place and plants links at
// the names the host writes next, to a file only root may write. On a
// desktop in the other user's folder that way was refused before anything
// was made; on one in a shared sticky folder (as /tmp) the rename cannot
// happen. Either way the file is untouched and the capture ends as it
// would, in both browser modes.
TEST(DesktopSwap, TheDesktopRenamedAwayMidRunReachesNoFileOutside) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    for (int visible : {1, 0}) {
        for (bool sticky : {false, true}) {
            SCOPED_TRACE(std::string(visible ? "visible" : "invisible") +
                         (sticky ? ", sticky folder" : ", their folder"));
            Install install(kRealEngine);
            ASSERT_TRUE(install.ok());
            install.WriteSetting("navigate.ini", NavigateIni(visible));
            ASSERT_EQ(chmod(install.Folder().c_str(), 0711), 0);
            const std::string rootOnly = install.Join("root-only");
            const std::string kept = "root only\n";
            install.WriteSetting("root-only", kept);
            ASSERT_EQ(chmod(rootOnly.c_str(), 0600), 0);
            // The folder that holds the desktop: the other user's, or shared.
            const std::string holder = install.Join("holder");
            ASSERT_EQ(mkdir(holder.c_str(), 0755), 0);
            if (sticky) {
                ASSERT_EQ(chmod(holder.c_str(), 01777), 0);
            } else {
                ASSERT_EQ(chown(holder.c_str(), kOtherUser, kOtherUser), 0);
            }
            // The desktop folder as an earlier run left it: ours, closed to others.
            const std::string desk = holder + "/desk", moved = holder + "/moved";
            ASSERT_EQ(mkdir(desk.c_str(), 0700), 0);

            std::mutex mu;
            bool tried = false, swapped = false;
            pagelark::testkit::HttpServer server;
            server.Route("/p1.html", HttpResponse::Ok(ListingPage("One", "p2.html")));
            server.Route("/p2.html", [&](const HttpRequest&) {
                int pid = 0;
                const std::vector<std::string> threads =
                    ThreadsOf(install.Join("pagelark-host"), &pid);
                const std::vector<std::string> names = NamesTheHostWrites(pid, threads);
                const bool renamed = AsOtherUser([&] {
                    if (rename(desk.c_str(), moved.c_str()) != 0 ||
                        mkdir(desk.c_str(), 0777) != 0 || chmod(desk.c_str(), 0777) != 0)
                        return false;
                    for (const std::string& name : names)
                        if (symlink(rootOnly.c_str(), (desk + "/" + name).c_str()) != 0)
                            return false;
                    return true;
                });
                std::lock_guard<std::mutex> lock(mu);
                tried = pid != 0 && !threads.empty();
                swapped = renamed;
                return HttpResponse::Ok(ListingPage("Two", "p3.html"));
            });
            server.Route("/p3.html", HttpResponse::Ok(ListingPage("Three", "")));
            auto env = ChildEnv(install);
            env["PAGELARK_DESKTOP"] = desk;
            ChildResult r = RunChild(
                install.Join("pagelark-host"),
                {"--url", server.Url("/p1.html"), "--out", install.WorkFolder()}, env, 120000);
            ASSERT_FALSE(r.timedOut);
            std::lock_guard<std::mutex> lock(mu);
            EXPECT_TRUE(tried);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(ParsePageLines(r.out).size(), 2u) << r.out << r.err;
            EXPECT_EQ(ReadFileBytes(rootOnly), kept);
            struct stat st {};
            ASSERT_EQ(stat(rootOnly.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            if (sticky) {
                EXPECT_FALSE(swapped) << "nobody renames what is ours in a sticky folder";
                EXPECT_EQ(r.err.find("pagelark desktop:"), std::string::npos) << r.err;
                EXPECT_FALSE(Exists(moved));
                EXPECT_EQ(ModeOf(desk), 0700);
            } else {
                EXPECT_TRUE(swapped);
                EXPECT_NE(r.err.find(Refusal(desk, holder + " on its way belongs to another user")),
                          std::string::npos)
                    << r.err;
                // Nothing was made in the desktop folder before or after the swap.
                EXPECT_TRUE(Names(moved).empty());
                for (const std::string& name : Names(desk))
                    EXPECT_TRUE(IsLink(desk + "/" + name)) << name;
            }
        }
    }
}

}  // namespace
