// The working folder and its page folder are held by their descriptors for
// the whole run of pagelark-host as a process: when either is renamed away
// between two pages and a link to another folder (another user's, or one of
// the user's own elsewhere) is put at its name, no later page file goes
// there; the run stops at the first page it cannot write with the "cannot
// write" line, in both browser modes.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpRequest;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::ReadFileBytes;

struct SwapCase {
    const char* name;
    const char* swapped;  // below the install folder: "work" or "work/PLNAVFILES"
    bool theirs;          // the link leads to another user's folder, else to one of the user's
};

// A folder of the user's own elsewhere passes every check of its way: only
// the held descriptor tells it from the folder the run checked.
const SwapCase kSwaps[] = {
    {"the page folder, for another user's", "work/PLNAVFILES", true},
    {"the working folder, for another user's", "work", true},
    {"the page folder, for one of the user's", "work/PLNAVFILES", false},
    {"the working folder, for one of the user's", "work", false},
};

TEST(PageFolderSwap, AFolderSwappedForALinkStopsTheRunAndTheLinksFolderGetsNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to own a folder for another user";
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    for (const SwapCase& c : kSwaps) {
        for (int visible : {1, 0}) {
            SCOPED_TRACE(std::string(c.name) + (visible ? ", visible" : ", invisible"));
            Install install(kRealEngine);
            ASSERT_TRUE(install.ok());
            install.WriteSetting("navigate.ini", NavigateIni(visible));
            const std::string work = install.WorkFolder();
            const std::string pages = install.OutputFolder();
            // The other user's folder, open to all, or the user's own, with
            // a page folder inside, as the run would find it after the swap.
            const std::string theirs = install.Join("theirs");
            ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
            ASSERT_EQ(mkdir((theirs + "/PLNAVFILES").c_str(), 0700), 0);
            for (const std::string& f : {theirs, theirs + "/PLNAVFILES"}) {
                if (!c.theirs) continue;
                ASSERT_EQ(chown(f.c_str(), kOtherUser, kOtherUser), 0);
                ASSERT_EQ(chmod(f.c_str(), 0777), 0);
            }
            const std::string swapped = install.Join(c.swapped);
            const std::string away = swapped + ".away";
            const std::string target =
                std::string(c.swapped) == "work" ? theirs : theirs + "/PLNAVFILES";
            std::mutex mu;
            bool done = false;
            pagelark::testkit::HttpServer server;
            server.Route("/p1.html", HttpResponse::Ok(ListingPage("One", "p2.html")));
            server.Route("/p2.html", HttpResponse::Ok(ListingPage("Two", "p3.html")));
            // While the engine fetches the second new page, the folder goes.
            server.Route("/p3.html", [&](const HttpRequest&) {
                std::lock_guard<std::mutex> lock(mu);
                if (!done)
                    done = rename(swapped.c_str(), away.c_str()) == 0 &&
                           symlink(target.c_str(), swapped.c_str()) == 0;
                return HttpResponse::Ok(ListingPage("Three", "p4.html"));
            });
            server.Route("/p4.html", HttpResponse::Ok(ListingPage("Four", "")));
            const ChildResult r = RunCapture(install, server.Url("/p1.html"));
            ASSERT_FALSE(r.timedOut);
            std::lock_guard<std::mutex> lock(mu);
            ASSERT_TRUE(done);
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_NE(r.err.find("pagelark-host: the engine cannot write " + pages +
                                 "/Tempfile2.html: " + pages +
                                 " is no longer the folder the run checked\n"),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find(CapturedLine(1)), std::string::npos) << r.err;
            // Page 1 was written before the swap, in the folder the run
            // checked; nothing reached the other user's folders.
            const std::vector<PageLine> lines = ParsePageLines(r.out);
            ASSERT_EQ(lines.size(), 1u) << r.out;
            const std::string held = std::string(c.swapped) == "work" ? away + "/PLNAVFILES" : away;
            EXPECT_EQ(Names(held), (std::vector<std::string>{"Tempfile1.html", "Tempfile1.txt"}));
            EXPECT_EQ(SourceUrlOf(ReadFileBytes(held + "/Tempfile1.html")), server.Url("/p2.html"));
            EXPECT_EQ(Names(theirs), std::vector<std::string>{"PLNAVFILES"});
            EXPECT_TRUE(Names(theirs + "/PLNAVFILES").empty());
        }
    }
}

// Waits (at most timeoutMs of real time) for `name` to be renamed into the
// watched folder; false on time-out.
bool WaitForRenameInto(int watch, const std::string& name, int timeoutMs) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        const ssize_t n = read(watch, buffer, sizeof buffer);
        if (n <= 0) return false;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len > 0 && name == e->name) return true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
}

// The working folder swapped the moment the host has saved the first page
// in it, before the engine's first step: whether the engine's read of its
// input or its first page file meets the swap, the run stops at page 1.
TEST(PageFolderSwap, AWorkingFolderSwappedBeforeTheFirstStepStopsTheRunAtPageOne) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    for (int visible : {1, 0}) {
        SCOPED_TRACE(visible ? "visible" : "invisible");
        Install install(kRealEngine);
        ASSERT_TRUE(install.ok());
        install.WriteSetting("navigate.ini", NavigateIni(visible));
        const std::string work = install.WorkFolder();
        const std::string away = work + ".away";
        const std::string mine = install.Join("mine");
        ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((mine + "/PLNAVFILES").c_str(), 0700), 0);
        const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, work.c_str(), IN_MOVED_TO), 0);
        std::mutex mu;
        std::condition_variable cv;
        bool done = false, swapped = false;
        std::thread swapper([&] {
            const bool saved = WaitForRenameInto(watch, "PageInput.html", 60000);
            const bool ok = saved && rename(work.c_str(), away.c_str()) == 0 &&
                            symlink(mine.c_str(), work.c_str()) == 0;
            std::lock_guard<std::mutex> lock(mu);
            done = true;
            swapped = ok;
            cv.notify_all();
        });
        pagelark::testkit::HttpServer server;
        server.Route("/p1.html", HttpResponse::Ok(ListingPage("One", "p2.html")));
        // The first new page is answered only once the swap is done.
        server.Route("/p2.html", [&](const HttpRequest&) {
            std::unique_lock<std::mutex> lock(mu);
            cv.wait_for(lock, std::chrono::seconds(60), [&] { return done; });
            return HttpResponse::Ok(ListingPage("Two", ""));
        });
        const ChildResult r = RunCapture(install, server.Url("/p1.html"));
        swapper.join();
        close(watch);
        ASSERT_FALSE(r.timedOut);
        ASSERT_TRUE(swapped) << r.err;
        EXPECT_EQ(r.exitCode, 1) << r.err;
        const std::string pages = install.OutputFolder();
        EXPECT_NE(
            r.err.find("pagelark-host: the engine cannot write " + pages +
                       "/Tempfile1.html: " + pages + " is no longer the folder the run checked\n"),
            std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(CapturedLine(0)), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_TRUE(Names(mine + "/PLNAVFILES").empty());
        EXPECT_EQ(Names(mine), std::vector<std::string>{"PLNAVFILES"});
        EXPECT_TRUE(Names(away + "/PLNAVFILES").empty());
    }
}

}  // namespace
