// The Internet classes against a server that trickles one byte a second:
// a receive time-out shorter than the gap ends the request with the
// time-out error (12002) wherever the gap falls, head or body; one longer
// than the gap lets the slow answer arrive whole. And the loopback server of
// the tests and fuzz targets over many requests.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "inet/inet.h"
#include "platform/robustness_trickle_server.h"
#include "testkit/http_server.h"

namespace {

using pagelark::robustness::TrickleServer;
using Steady = std::chrono::steady_clock;

constexpr const char* kHead =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2\r\n\r\n";

struct Exchange {
    DWORD error = 0;  // 0: no Internet exception
    std::string body;
    double seconds = 0;
};

Exchange Get(const TrickleServer& server, DWORD receiveMs) {
    Exchange result;
    const auto start = Steady::now();
    CInternetSession session("robustness");
    session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, 2000);
    session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, receiveMs);
    std::unique_ptr<CHttpConnection> connection;
    std::unique_ptr<CHttpFile> file;
    try {
        connection.reset(session.GetHttpConnection("127.0.0.1", server.Port()));
        file.reset(connection->OpenRequest("GET", "/slow"));
        file->SendRequest();
        char buffer[64];
        UINT n = 0;
        while ((n = file->Read(buffer, sizeof buffer)) > 0) result.body.append(buffer, n);
    } catch (CInternetException* e) {
        result.error = e->m_dwError;
        e->Delete();
    }
    if (file) file->Close();
    if (connection) connection->Close();
    session.Close();
    result.seconds = std::chrono::duration<double>(Steady::now() - start).count();
    return result;
}

TEST(RobustnessInet, TrickledHeadTimesOut) {
    TrickleServer server("", kHead);
    Exchange e = Get(server, 300);
    EXPECT_EQ(e.error, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
    EXPECT_TRUE(e.body.empty());
    EXPECT_LT(e.seconds, 3.0);
    EXPECT_LE(server.Sent(), 2);
}

TEST(RobustnessInet, TrickledBodyTimesOut) {
    TrickleServer server(kHead, "ok");
    Exchange e = Get(server, 300);
    EXPECT_EQ(e.error, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
    EXPECT_LT(e.seconds, 3.0);
}

TEST(RobustnessInet, TrickledBodyArrivesWithALongerTimeOut) {
    TrickleServer server(kHead, "ok");
    Exchange e = Get(server, 2500);
    EXPECT_EQ(e.error, 0u);
    EXPECT_EQ(e.body, "ok");
    EXPECT_LT(e.seconds, 5.0);
}

}  // namespace

namespace {

int ThreadCount() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++n;
    }
    return n;
}

std::string Fetch(const pagelark::testkit::HttpServer& server, const char* path) {
    CInternetSession session("robustness");
    std::unique_ptr<CHttpConnection> connection(
        session.GetHttpConnection("127.0.0.1", server.Port()));
    std::unique_ptr<CHttpFile> file(connection->OpenRequest("GET", path));
    file->SendRequest();
    std::string body;
    char buffer[64];
    UINT n = 0;
    while ((n = file->Read(buffer, sizeof buffer)) > 0) body.append(buffer, n);
    file->Close();
    connection->Close();
    session.Close();
    return body;
}

}  // namespace

// A long-lived loopback server (a fuzz run sends it a hundred thousand
// requests) joins its connection threads as they end: after many requests
// it holds about as many threads as connections are still open. Each
// request waits until the server has done with the one before, so that a
// busy machine, where the next connection can come before the last worker
// is free again, does not count as connections open at once.
TEST(RobustnessInet, LoopbackServerKeepsNoThreadPerFinishedConnection) {
    pagelark::testkit::HttpServer server;
    server.Route("/n", pagelark::testkit::HttpResponse::Ok("n"));
    ASSERT_EQ(Fetch(server, "/n"), "n");
    ASSERT_TRUE(server.WaitIdle(10000));
    const int before = ThreadCount();
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(Fetch(server, "/n"), "n") << i;
        ASSERT_TRUE(server.WaitIdle(10000)) << i;
    }
    EXPECT_LE(ThreadCount(), before + 4);
    EXPECT_EQ(server.CountRequests("/n"), 301);
    server.ClearRequests();
    EXPECT_TRUE(server.Requests().empty());
}
