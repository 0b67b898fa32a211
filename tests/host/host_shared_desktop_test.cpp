// Captures that share one desktop: each process sees the other's browser
// window and makes its own live copy of it, whose page load is none of its
// own capture's business. A copy made while a capture's next page fails
// must not turn that failure into the listing's end.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/host_test_support.h"

namespace {

using namespace host_test;
using pagelark::testkit::HttpRequest;
using pagelark::testkit::HttpResponse;

// A one-shot signal between the server's threads.
class Signal {
  public:
    void Set() {
        std::lock_guard<std::mutex> lock(mu_);
        set_ = true;
        cv_.notify_all();
    }
    bool WaitFor(std::chrono::milliseconds ms) {
        std::unique_lock<std::mutex> lock(mu_);
        return cv_.wait_for(lock, ms, [&] { return set_; });
    }

  private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool set_ = false;
};

TEST(SharedDesktop, AnotherCapturesWindowDoesNotHideAFailedNextPage) {
    if (!HaveRealEngine()) GTEST_SKIP() << "Larkcore.dll is not built";
    Install first(kRealEngine), second(kRealEngine);
    ASSERT_TRUE(first.ok() && second.ok());
    first.WriteSetting("navigate.ini", NavigateIni(1));
    second.WriteSetting("navigate.ini", NavigateIni(1));
    auto firstEnv = ChildEnv(first);
    auto secondEnv = ChildEnv(second);
    secondEnv["PAGELARK_DESKTOP"] = firstEnv["PAGELARK_DESKTOP"];

    // The first capture's next page fails, but only once the second capture
    // has its window on the desktop and waits for its own next page there.
    pagelark::testkit::HttpServer server;
    Signal secondWaits, firstDone;
    ChildResult secondResult;
    std::thread secondRun;
    server.Route("/a1.html", HttpResponse::Ok(ListingPage("Listing", "a2.html")));
    server.Route("/b1.html", HttpResponse::Ok(ListingPage("Listing", "b2.html")));
    server.Route("/a2.html", [&](const HttpRequest&) {
        secondRun = std::thread([&] {
            secondResult =
                RunChild(second.Join("pagelark-host"),
                         {"--url", server.Url("/b1.html"), "--out", second.WorkFolder()},
                         secondEnv, 120000);
        });
        EXPECT_TRUE(secondWaits.WaitFor(std::chrono::seconds(60)));
        return HttpResponse::Status(500);
    });
    server.Route("/b2.html", [&](const HttpRequest&) {
        secondWaits.Set();
        firstDone.WaitFor(std::chrono::seconds(60));
        return HttpResponse::Ok(ListingPage("Two", ""));
    });

    ChildResult r = RunChild(first.Join("pagelark-host"),
                             {"--url", server.Url("/a1.html"), "--out", first.WorkFolder()},
                             firstEnv, 120000);
    firstDone.Set();
    if (secondRun.joinable()) secondRun.join();
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("pagelark-host: the next page did not load: " + server.Url("/a2.html") +
                         ": HTTP 500\n"),
              std::string::npos)
        << r.err;
    // The second capture ends as its own listing does.
    ASSERT_FALSE(secondResult.timedOut);
    EXPECT_EQ(secondResult.exitCode, 0) << secondResult.err;
    EXPECT_EQ(ParsePageLines(secondResult.out).size(), 1u) << secondResult.err;
}

}  // namespace
