// The loopback test server, driven by a plain socket client; its kept
// connection threads, also under the leak check of the sanitizer builds.
#include "testkit/http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testkit/testkit.h"

namespace {

using pagelark::testkit::HttpRequest;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;

// Sends the bytes to the server and reads until it closes (bounded).
std::string Exchange(const HttpServer& server, const std::string& request, int waitMs = 3000) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(server.Port());
    // On failure it returns a marker that no test expects, so the failing check prints it.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return "<no connection>";
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string out;
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    // Each wait lasts up to waitMs. The loop ends on a timeout, on close or on error, so a server
    // that never answers yields an empty string after waitMs.
    while (::poll(&p, 1, waitMs) > 0) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

// "extra" must be whole header lines, each ending in CRLF; the last CRLF ends the head, and no
// body is sent.
std::string Get(const HttpServer& server, const std::string& target, const std::string& extra = "",
                int waitMs = 3000) {
    return Exchange(
        server,
        "GET " + target + " HTTP/1.1\r\nHost: " + server.HostPort() + "\r\n" + extra + "\r\n",
        waitMs);
}

// Everything up to the first CRLF, or the whole response if there is none.
std::string StatusLine(const std::string& response) {
    return response.substr(0, response.find("\r\n"));
}

// Everything after the first blank line, left raw, so a chunked body keeps its framing.
std::string Body(const std::string& response) {
    auto at = response.find("\r\n\r\n");
    return at == std::string::npos ? "" : response.substr(at + 4);
}

TEST(HttpServerTest, ListensOnLoopbackOnly) {
    HttpServer server;
    EXPECT_GT(server.Port(), 0);
    // A port above zero means a real port was bound, and URLs always name 127.0.0.1.
    EXPECT_EQ(server.Url("/a"), "http://127.0.0.1:" + std::to_string(server.Port()) + "/a");
}

TEST(HttpServerTest, ScriptedResponsesPerPath) {
    HttpServer server;
    server.Route("/page", HttpResponse::Ok("<html>hi</html>"));
    server.Route("/text", HttpResponse::Ok("plain", "text/plain"));
    server.Route("/moved", HttpResponse::Redirect(302, "/page"));
    server.Route("/bare", HttpResponse::RedirectWithoutLocation(301));
    server.Route("/boom", HttpResponse::Status(500, "bad"));
    server.Route("/empty", HttpResponse::Ok(""));
    struct Case {
        const char* target;
        const char* status;
        const char* header;  // must appear in the head
        const char* body;
    } cases[] = {
        {"/page", "HTTP/1.1 200 OK", "Content-Type: text/html\r\n", "<html>hi</html>"},
        {"/text", "HTTP/1.1 200 OK", "Content-Type: text/plain\r\n", "plain"},
        {"/moved", "HTTP/1.1 302 Found", "Location: /page\r\n", ""},
        {"/bare", "HTTP/1.1 301 Moved Permanently", "Content-Length: 0\r\n", ""},
        {"/boom", "HTTP/1.1 500 Internal Server Error", "Content-Length: 3\r\n", "bad"},
        {"/empty", "HTTP/1.1 200 OK", "Content-Length: 0\r\n", ""},
        {"/nowhere", "HTTP/1.1 404 Not Found", "Content-Length: 0\r\n", ""},
    };
    for (const auto& c : cases) {
        std::string r = Get(server, c.target);
        EXPECT_EQ(StatusLine(r), c.status) << c.target;
        // The expected header ends in CRLF, so this is a whole-line match, not a prefix match.
        EXPECT_NE(r.find(c.header), std::string::npos) << c.target << "\n" << r;
        EXPECT_EQ(Body(r), c.body) << c.target;
    }
    // A redirect made without a location sends no Location header at all.
    EXPECT_EQ(Get(server, "/bare").find("Location"), std::string::npos);
}

TEST(HttpServerTest, FullTargetRouteWinsOverPath) {
    HttpServer server;
    server.Route("/list", HttpResponse::Ok("any"));
    server.Route("/list?page=2", HttpResponse::Ok("second"));
    // A route for the full target, query included, is chosen over the route for its path. Another
    // query falls back to the path's route.
    EXPECT_EQ(Body(Get(server, "/list?page=2")), "second");
    EXPECT_EQ(Body(Get(server, "/list?page=3")), "any");
}

TEST(HttpServerTest, BasicCredentialsAreChecked) {
    HttpServer server;
    server.RouteBasicAuth("/private", "ann", "s3cret", "Members", HttpResponse::Ok("inside"));
    std::string denied = Get(server, "/private");
    // Without an Authorization header the answer is 401, with a challenge naming the realm.
    EXPECT_EQ(StatusLine(denied), "HTTP/1.1 401 Unauthorized");
    EXPECT_NE(denied.find("WWW-Authenticate: Basic realm=\"Members\"\r\n"), std::string::npos);
    std::string wrong =
        Get(server, "/private",
            "Authorization: Basic " + HttpServer::BasicCredentials("ann", "x") + "\r\n");
    EXPECT_EQ(StatusLine(wrong), "HTTP/1.1 401 Unauthorized");
    std::string ok =
        Get(server, "/private",
            "Authorization: Basic " + HttpServer::BasicCredentials("ann", "s3cret") + "\r\n");
    EXPECT_EQ(StatusLine(ok), "HTTP/1.1 200 OK");
    EXPECT_EQ(Body(ok), "inside");
    // Checks the encoding of a fixed user and password pair against a fixed expected string.
    EXPECT_EQ(HttpServer::BasicCredentials("Aladdin", "open sesame"),
              "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

TEST(HttpServerTest, ChunkedBodyIsFramed) {
    HttpServer server;
    HttpResponse r = HttpResponse::Ok(std::string(2500, 'x'));
    r.chunked = true;
    r.chunkSize = 1000;
    server.Route("/big", r);
    std::string got = Get(server, "/big");
    EXPECT_NE(got.find("Transfer-Encoding: chunked\r\n"), std::string::npos);
    // 2500 bytes in chunks of 1000 make chunks of 1000, 1000 and 500, whose sizes are written in
    // hex as 3e8, 3e8 and 1f4. A zero-size chunk and an empty trailer follow.
    std::string expected = "3e8\r\n" + std::string(1000, 'x') + "\r\n3e8\r\n" +
                           std::string(1000, 'x') + "\r\n1f4\r\n" + std::string(500, 'x') +
                           "\r\n0\r\n\r\n";
    EXPECT_EQ(Body(got), expected);
}

TEST(HttpServerTest, RecordsPostedForms) {
    HttpServer server;
    server.Route("/search", HttpResponse::Ok("found"));
    std::string body = "q=a+b&page=2";
    std::string r = Exchange(server,
                             "POST /search?x=1 HTTP/1.1\r\nHost: h\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\n"
                             "Content-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(Body(r), "found");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const HttpRequest& req = requests[0];
    EXPECT_EQ(req.method, "POST");
    // The target keeps the query, while the path drops it.
    EXPECT_EQ(req.target, "/search?x=1");
    EXPECT_EQ(req.path, "/search");
    // Header lookup ignores case: the header was sent as "Content-Type".
    EXPECT_EQ(req.Header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(req.body, body);
    // Requests are counted by path, without the query.
    EXPECT_EQ(server.CountRequests("/search"), 1);
    server.ClearRequests();
    EXPECT_TRUE(server.Requests().empty());
}

TEST(HttpServerTest, HandlerSeesTheRequest) {
    HttpServer server;
    // The handler runs for each request and builds its answer from what was sent.
    server.Route("/echo", [](const HttpRequest& req) {
        return HttpResponse::Ok(req.method + " " + req.Header("X-Probe"));
    });
    EXPECT_EQ(Body(Get(server, "/echo", "X-Probe: 42\r\n")), "GET 42");
}

TEST(HttpServerTest, ServesAFolderAndRefusesEscapes) {
    pagelark::testkit::TempDir dir;
    dir.Write("one.html", "<p>one</p>");
    dir.Write("two.txt", "two");
    HttpServer server;
    // Maps names under the prefix onto files in the folder, taking the content type from the
    // extension.
    server.ServeFolder("/site/", dir.path());
    std::string one = Get(server, "/site/one.html");
    EXPECT_EQ(Body(one), "<p>one</p>");
    EXPECT_NE(one.find("Content-Type: text/html\r\n"), std::string::npos);
    EXPECT_NE(Get(server, "/site/two.txt").find("Content-Type: text/plain\r\n"), std::string::npos);
    EXPECT_EQ(StatusLine(Get(server, "/site/missing.html")), "HTTP/1.1 404 Not Found");
    // A ".." that would climb out of the folder is answered like a missing file.
    EXPECT_EQ(StatusLine(Get(server, "/site/../etc/passwd")), "HTTP/1.1 404 Not Found");
    // A name beyond ASCII is asked for percent-encoded, in either case.
    dir.Write("caf\xc3\xa9.html", "<p>cafe</p>");
    // The name's bytes are percent-decoded, and hex digits are accepted in either case.
    EXPECT_EQ(Body(Get(server, "/site/caf%C3%A9.html")), "<p>cafe</p>");
    EXPECT_EQ(Body(Get(server, "/site/caf%c3%a9.html")), "<p>cafe</p>");
    // Percent-encoded dots are refused just like plain ones.
    EXPECT_EQ(StatusLine(Get(server, "/site/%2e%2e/etc/passwd")), "HTTP/1.1 404 Not Found");
    // An encoded zero byte after the name is refused.
    EXPECT_EQ(StatusLine(Get(server, "/site/one.html%00")), "HTTP/1.1 404 Not Found");
}

TEST(HttpServerTest, SilentRouteNeverAnswersAndServerStillStops) {
    // Held in a unique_ptr so the test chooses the point where the server is destroyed.
    auto server = std::make_unique<HttpServer>();
    server->Route("/quiet", HttpResponse::Silent());
    // Waits only 200 ms, and gets nothing back, even though the request was recorded.
    EXPECT_EQ(Exchange(*server, "GET /quiet HTTP/1.1\r\nHost: h\r\n\r\n", 200), "");
    EXPECT_EQ(server->CountRequests("/quiet"), 1);
    server.reset();  // returns although the connection was held open
}

TEST(HttpServerTest, DroppedConnectionSendsNothing) {
    HttpServer server;
    // A default response with dropConnection set closes without sending a byte.
    HttpResponse r;
    r.dropConnection = true;
    server.Route("/drop", r);
    EXPECT_EQ(Get(server, "/drop"), "");
}

TEST(HttpServerTest, DelayedResponseArrivesAfterTheDelay) {
    HttpServer server;
    HttpResponse r = HttpResponse::Ok("late");
    // 100 ms is well inside Get's 3000 ms wait, so the late answer still arrives.
    r.delayMs = 100;
    server.Route("/late", r);
    EXPECT_EQ(Body(Get(server, "/late")), "late");
}

TEST(HttpServerTest, ServesManyConnectionsOneAfterAnother) {
    HttpServer server;
    server.Route("/n", HttpResponse::Ok("n"));
    // 200 connections one after another, each closed before the next one opens.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(Body(Get(server, "/n")), "n") << i;
    EXPECT_EQ(server.CountRequests("/n"), 200);
}

// The system thread id from gettid, the id that the leak check note below is about.
long ThreadId() { return static_cast<long>(::syscall(SYS_gettid)); }

TEST(HttpServerTest, KeepsItsConnectionThreads) {
    HttpServer server;
    std::mutex mu;
    std::set<long> threads;
    server.Route("/who", [&](const HttpRequest&) {
        // The handler runs on the server's threads, so the set is guarded.
        std::lock_guard<std::mutex> lock(mu);
        threads.insert(ThreadId());
        return HttpResponse::Ok("me");
    });
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(Body(Get(server, "/who")), "me") << i;
        // Waits for the server to finish with one connection before opening the next.
        ASSERT_TRUE(server.WaitIdle(5000)) << i;
    }
    EXPECT_EQ(threads.size(), 1u) << "one connection at a time: one thread serves them all";
}

TEST(HttpServerTest, ConnectionsAtOnceEachGetAThread) {
    HttpServer server;
    std::mutex mu;
    std::condition_variable cv;
    int inside = 0;
    bool release = false;
    // Each handler waits until released, with a cap of 10 s. The clients wait up to 15 s, which is
    // longer than that cap.
    server.Route("/wait", [&](const HttpRequest&) {
        std::unique_lock<std::mutex> lock(mu);
        ++inside;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
        return HttpResponse::Ok("done");
    });
    std::vector<std::thread> clients;
    for (int i = 0; i < 3; ++i)
        clients.emplace_back([&] { EXPECT_EQ(Body(Get(server, "/wait", "", 15000)), "done"); });
    {
        std::unique_lock<std::mutex> lock(mu);
        // inside can only reach 3 if three connections are being handled at the same time.
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return inside == 3; }))
            << "three handlers at once";
        release = true;
        cv.notify_all();
    }
    for (std::thread& c : clients) c.join();
    EXPECT_TRUE(server.WaitIdle(5000));
}

// LeakSanitizer (present in the sanitizer builds) does not scan a live
// thread whose system thread id an ended thread of the process had before.
// A server that starts a thread per connection soon runs into that in a
// long run, and what the connection's thread holds is reported as leaked.
// Here the id is handed out again on purpose (the next id of the pid
// namespace is set to that of an ended thread), and the leak check runs
// while a connection is being served.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

TEST(HttpServerTest, LeakCheckSeesTheConnectionBeingServed) {
    // The weak symbol is null unless the sanitizer runtime provides it.
    if (!__lsan_do_recoverable_leak_check) GTEST_SKIP() << "not a sanitizer build";
    HttpServer server;
    long firstThread = 0;
    server.Route("/first", [&](const HttpRequest&) {
        firstThread = ThreadId();
        return HttpResponse::Ok("first");
    });
    ASSERT_EQ(Body(Get(server, "/first")), "first");
    ASSERT_TRUE(server.WaitIdle(5000));

    // A thread that has ended, and its id made the next to be handed out.
    long endedThread = 0;
    // Keeps the id of a thread that has ended.
    std::thread([&] { endedThread = ThreadId(); }).join();
    {
        std::ofstream next("/proc/sys/kernel/ns_last_pid");
        // Writes the ended thread's id minus one, so the next id handed out is the ended thread's.
        next << endedThread - 1;
        next.flush();
        // Writing the file needs privileges; without them the test skips rather than fails.
        if (!next) GTEST_SKIP() << "the next thread id cannot be chosen here";
    }
    // -1 stays if the handler never ran.
    int leaks = -1;
    long servedBy = 0;
    server.Route("/check", [&](const HttpRequest&) {
        servedBy = ThreadId();
        leaks = __lsan_do_recoverable_leak_check();
        return HttpResponse::Ok("checked");
    });
    ASSERT_EQ(Body(Get(server, "/check", "X-Padding: " + std::string(300, 'p') + "\r\n")),
              "checked");
    // The check ran on the thread kept from the first connection.
    EXPECT_EQ(servedBy, firstThread) << "served by the thread kept from the first connection";
    EXPECT_EQ(leaks, 0) << "the request held by the serving thread was taken for a leak";
}

TEST(HttpServerTest, MalformedRequestIsDropped) {
    HttpServer server;
    // Bytes with no request line get no answer and are not recorded.
    EXPECT_EQ(Exchange(server, "\r\n\r\n", 1000), "");
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
