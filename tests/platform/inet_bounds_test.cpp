// The bounds of the Internet classes beyond each connection and receive: a
// body is taken up to 64 MB and no further, and a handle given the layer's
// exchange time-out bounds all its requests together, from the first
// request's start, on the wall clock and on the layer's clock alike. What
// ended a request is told to the capture's step record.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "inet/http_transfer.h"
#include "inet/inet.h"
#include "platform/inet_test_util.h"
#include "platform/robustness_trickle_server.h"
#include "testkit/http_server.h"
#include "testkit/testkit.h"
#include "win32/clock.h"
#include "win32/step_record.h"

namespace {

using inet_test::ThrownCode;
using pagelark::robustness::TrickleServer;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;

// One GET on the session, its body read in 1 MB reads until the end or an
// error: the error's code, how many bytes were handed out before it, and
// the first of them.
struct Fetched {
    DWORD error = 0;
    size_t size = 0;
    std::string body;  // up to 1 KB
};

Fetched Get(CInternetSession& session, INTERNET_PORT port, const char* object) {
    Fetched out;
    std::unique_ptr<CHttpConnection> connection(session.GetHttpConnection("127.0.0.1", port));
    std::unique_ptr<CHttpFile> file(connection->OpenRequest("GET", object));
    out.error = ThrownCode([&] {
        file->SendRequest();
        std::string buffer(1 << 20, '\0');
        while (UINT n = file->Read(buffer.data(), static_cast<UINT>(buffer.size()))) {
            if (out.size < 1024)
                out.body.append(buffer.data(), std::min<size_t>(n, 1024 - out.size));
            out.size += n;
        }
    });
    return out;
}

std::string NotedCause() {
    const auto failure = pagelark::step::StepFailure();
    return failure ? failure->cause : "";
}

TEST(InetBounds, ABodyIsTakenUpTo64MB) {
    const size_t cap = pagelark::inet::kMaxBodyBytes;
    ASSERT_EQ(cap, size_t{64} << 20);
    struct Case {
        const char* what;
        size_t bytes;
        bool chunked;  // no length told beforehand
        DWORD error;
        const char* cause;
    } cases[] = {
        {"exactly 64 MB", cap, false, 0, ""},
        {"one byte more", cap + 1, false, ERROR_NOT_ENOUGH_MEMORY, "the page is larger than 64 MB"},
        {"more, chunked", cap + (4 << 20), true, ERROR_NOT_ENOUGH_MEMORY,
         "the page is larger than 64 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpServer server;
        HttpResponse answer = HttpResponse::Ok(std::string(c.bytes, 'b'));
        answer.chunked = c.chunked;
        answer.chunkSize = 1 << 20;
        server.Route("/body", std::move(answer));
        pagelark::step::Clear();
        CInternetSession session;
        const Fetched f = Get(session, server.Port(), "/body");
        EXPECT_EQ(f.error, c.error);
        EXPECT_LE(f.size, cap);
        if (c.error == 0) {
            EXPECT_EQ(f.size, cap);
        }
        EXPECT_EQ(NotedCause(), c.cause);
    }
    pagelark::step::Clear();
}

TEST(InetBounds, AnExchangeTimeOutEndsATrickleThatEachReceiveLets) {
    // A byte every 50 ms: no receive waits long, and the whole body would
    // take a second. 180 s become 360 ms for both bounds.
    pagelark::inet::ScopedTimeoutScale fast(0.002);
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 20\r\n\r\n";
    const std::string body(20, 't');
    struct Case {
        bool bounded;
        DWORD error;
        const char* cause;
    } cases[] = {
        {true, ERROR_INTERNET_TIMEOUT, "no complete answer in 180 s"},
        {false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bounded);
        pagelark::step::Clear();
        TrickleServer server(head, body, 50);
        CInternetSession session;
        session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 180000);
        if (c.bounded) session.SetOption(pagelark::inet::kOptionExchangeTimeout, 180000);
        const Fetched f = Get(session, server.Port(), "/slow");
        EXPECT_EQ(f.error, c.error);
        EXPECT_EQ(f.body == body, !c.bounded);
        EXPECT_EQ(NotedCause(), c.cause);
    }
    pagelark::step::Clear();
}

TEST(InetBounds, TheExchangeTimeOutCountsFromTheFirstRequestOnTheLayersClock) {
    pagelark::testkit::VirtualClock clock;
    HttpServer server;
    server.Route("/a", HttpResponse::Ok("a"));
    server.Route("/b", HttpResponse::Ok("b"));
    CInternetSession session;
    ASSERT_TRUE(session.SetOption(pagelark::inet::kOptionExchangeTimeout, 1000));
    // Made before any request, the connection shares the session's bound.
    std::unique_ptr<CHttpConnection> early(session.GetHttpConnection("127.0.0.1", server.Port()));
    DWORD value = 0;
    ASSERT_TRUE(early->QueryOption(pagelark::inet::kOptionExchangeTimeout, value));
    EXPECT_EQ(value, 1000u);

    // Time before the first request does not count.
    pagelark::clock::Advance(5000);
    EXPECT_EQ(Get(session, server.Port(), "/a").body, "a");
    // Time spent between requests, as in a credentials dialog, does.
    pagelark::clock::Advance(999);
    EXPECT_EQ(Get(session, server.Port(), "/a").error, 0u);
    pagelark::clock::Advance(1);
    pagelark::step::Clear();
    std::unique_ptr<CHttpFile> late(early->OpenRequest("GET", "/b"));
    EXPECT_EQ(ThrownCode([&] { late->SendRequest(); }), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
    EXPECT_EQ(server.CountRequests("/b"), 0);
    EXPECT_EQ(NotedCause(), "no complete answer in 1 s");

    // Another session has a bound of its own; one without it has none.
    CInternetSession fresh;
    fresh.SetOption(pagelark::inet::kOptionExchangeTimeout, 1000);
    EXPECT_EQ(Get(fresh, server.Port(), "/b").body, "b");
    CInternetSession unbounded;
    EXPECT_FALSE(unbounded.QueryOption(pagelark::inet::kOptionExchangeTimeout, value));
    EXPECT_EQ(Get(unbounded, server.Port(), "/b").body, "b");
    pagelark::clock::Advance(3600000);
    EXPECT_EQ(Get(unbounded, server.Port(), "/b").body, "b");
    pagelark::step::Clear();
}

}  // namespace
