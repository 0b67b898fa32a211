// The Internet classes over libcurl, against the loopback test server.
#include "inet/inet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/inet_test_util.h"
#include "testkit/http_server.h"
#include "testkit/testkit.h"
#include "win32/files.h"
#include "win32/step_record.h"

namespace {

using inet_test::ThrownCode;
using pagelark::testkit::HttpRequest;
using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;

// Opens one request on the server; the test owns what it returns.
struct Exchange {
    // Members are destroyed in reverse order of declaration, so the request goes first, then the
    // connection, then the session that both were made from.
    std::unique_ptr<CInternetSession> session;
    std::unique_ptr<CHttpConnection> connection;
    std::unique_ptr<CHttpFile> file;

    // Only builds the request on a loopback connection to the server's port; nothing is sent until
    // the test calls SendRequest. By default redirects are not followed.
    Exchange(const HttpServer& server, const char* object, const char* verb = "GET",
             DWORD flags = INTERNET_FLAG_NO_AUTO_REDIRECT, const char* agent = "TestAgent/1.0") {
        session = std::make_unique<CInternetSession>(agent);
        // GetHttpConnection and OpenRequest hand back raw pointers; reset gives the unique_ptr
        // members ownership of them.
        connection.reset(session->GetHttpConnection("127.0.0.1", server.Port()));
        file.reset(connection->OpenRequest(verb, object, nullptr, 1, nullptr, nullptr, flags));
    }
};

// Reads in pieces of at most chunk bytes until Read returns 0, keeping only the n bytes each call
// reports. For example, a 2500-byte body read with 1024-byte pieces gives reads of 1024, 1024 and
// 452, then a read of 0 that ends the loop.
std::string ReadAll(CHttpFile& file, UINT chunk = 1024) {
    std::string out;
    // The buffer is exactly chunk bytes long, so Read can never be asked to write past it.
    std::string buf(chunk, '\0');
    while (UINT n = file.Read(buf.data(), chunk)) out.append(buf.data(), n);
    return out;
}

// One plain GET that checks the status code, single headers, the raw header block and the body
// from the same response.
TEST(InetTest, GetReturnsStatusHeadersAndBody) {
    HttpServer server;
    HttpResponse r = HttpResponse::Ok("<html><body>Hello</body></html>");
    r.headers.emplace_back("X-Extra", "yes");
    server.Route("/page.html", r);
    Exchange x(server, "/page.html");
    ASSERT_TRUE(x.file->SendRequest());
    DWORD status = 0;
    ASSERT_TRUE(x.file->QueryInfoStatusCode(status));
    EXPECT_EQ(status, 200u);
    CString text;
    ASSERT_TRUE(x.file->QueryInfo(HTTP_QUERY_CONTENT_TYPE, text));
    EXPECT_STREQ(text, "text/html");
    ASSERT_TRUE(x.file->QueryInfo(HTTP_QUERY_STATUS_TEXT, text));
    EXPECT_STREQ(text, "OK");
    ASSERT_TRUE(x.file->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, text));
    // The raw block must begin with the status line, have X-Extra somewhere after it (Find greater
    // than 0), and end with the blank line that closes the headers.
    EXPECT_EQ(text.Find("HTTP/1.1 200 OK\r\n"), 0);
    EXPECT_GT(text.Find("\r\nX-Extra: yes\r\n"), 0);
    EXPECT_EQ(text.Right(4), "\r\n\r\n");
    EXPECT_EQ(ReadAll(*x.file), "<html><body>Hello</body></html>");
    // Once the body is used up, further reads return 0 rather than failing. GetBuffer(8) gives the
    // read room to write, and ReleaseBuffer(0) then sets the CString back to a length of zero.
    EXPECT_EQ(x.file->Read(text.GetBuffer(8), 8), 0u);  // stays at the end
    text.ReleaseBuffer(0);
}

TEST(InetTest, ServerSeesAgentAcceptRefererAndAddedHeaders) {
    HttpServer server;
    server.Route("/h", HttpResponse::Ok("x"));
    CInternetSession session("AgentSession/2.0");
    std::unique_ptr<CHttpConnection> c(session.GetHttpConnection("127.0.0.1", server.Port()));
    LPCTSTR accept[] = {"text/*", "image/gif", nullptr};
    std::unique_ptr<CHttpFile> f(
        c->OpenRequest("GET", "/h?q=1", "http://ref.example/list", 1, accept));
    EXPECT_TRUE(f->AddRequestHeaders("X-One: 1\r\nX-Two: 2\r\n"));
    // Without flags a header name that is already present is refused and GetLastError says why;
    // X-One keeps "1", as the custom query below confirms.
    EXPECT_FALSE(f->AddRequestHeaders("X-One: changed\r\n"));  // add-if-new keeps the value
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_ALREADY_EXISTS));
    // REPLACE overwrites "2" with "22", and COALESCE_WITH_COMMA then appends, which gives the "22,
    // 23" the server sees.
    EXPECT_TRUE(f->AddRequestHeaders("X-Two: 22\r\n", HTTP_ADDREQ_FLAG_REPLACE));
    EXPECT_TRUE(f->AddRequestHeaders("X-Two: 23\r\n", HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA));
    // A lone CR inside a header line is refused as a whole, so neither X-Bad nor Injected reaches
    // the server.
    EXPECT_FALSE(f->AddRequestHeaders("X-Bad: a\rInjected: 1\r\n"));
    EXPECT_FALSE(f->AddRequestHeaders("no colon here\r\n"));
    // The buffer holds the header name going in and the value coming out; the lowercase "x-one"
    // still finds X-One.
    char name[32] = "x-one";
    DWORD length = sizeof name;
    // The REQUEST_HEADERS flag reads the headers queued to be sent, not a response, which does not
    // exist yet.
    ASSERT_TRUE(f->QueryInfo(HTTP_QUERY_FLAG_REQUEST_HEADERS | HTTP_QUERY_CUSTOM, name, &length));
    EXPECT_STREQ(name, "1");
    ASSERT_TRUE(f->SendRequest());
    auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    const HttpRequest& q = reqs[0];
    EXPECT_EQ(q.method, "GET");
    EXPECT_EQ(q.target, "/h?q=1");
    EXPECT_EQ(q.Header("User-Agent"), "AgentSession/2.0");
    EXPECT_EQ(q.Header("Accept"), "text/*, image/gif");
    EXPECT_EQ(q.Header("Referer"), "http://ref.example/list");
    EXPECT_EQ(q.Header("X-One"), "1");
    EXPECT_EQ(q.Header("X-Two"), "22, 23");
    EXPECT_FALSE(q.HasHeader("Injected"));
    EXPECT_FALSE(q.HasHeader("X-Bad"));
    // A GET with no body must go out with neither Content-Type nor Expect.
    EXPECT_FALSE(q.HasHeader("Content-Type"));
    EXPECT_FALSE(q.HasHeader("Expect"));
}

TEST(InetTest, RequestUserAgentHeaderWinsOverSessionAgent) {
    HttpServer server;
    server.Route("/a", HttpResponse::Ok("x"));
    Exchange x(server, "/a");
    ASSERT_TRUE(x.file->AddRequestHeaders("User-Agent: FromHeader\r\n"));
    // The result is not checked; only the User-Agent the server records matters here.
    x.file->SendRequest();
    EXPECT_EQ(server.Requests().at(0).Header("User-Agent"), "FromHeader");
}

TEST(InetTest, RedirectsAreLeftToTheCaller) {
    HttpServer server;
    server.Route("/old", HttpResponse::Redirect(302, "/new"));
    server.Route("/new", HttpResponse::Ok("new"));
    // With either flag the 302 comes back to the caller as it is, with its Location readable.
    for (DWORD flags : {static_cast<DWORD>(INTERNET_FLAG_NO_AUTO_REDIRECT),
                        static_cast<DWORD>(INTERNET_FLAG_EXISTING_CONNECT)}) {
        Exchange x(server, "/old", "GET", flags);
        x.file->SendRequest();
        DWORD status = 0;
        x.file->QueryInfoStatusCode(status);
        EXPECT_EQ(status, 302u) << flags;
        CString location;
        EXPECT_TRUE(x.file->QueryInfo(HTTP_QUERY_LOCATION, location));
        EXPECT_STREQ(location, "/new");
    }
    // No request for /new proves neither exchange followed the redirect itself.
    EXPECT_EQ(server.CountRequests("/new"), 0);
}

// What the capture's step record learns of an answer: a redirect is one of
// the five that send a client on; any other 3xx is its own status.
TEST(InetTest, TheStepRecordLearnsEachAnswerAsWhatItIs) {
    HttpServer server;
    server.Route("/new", HttpResponse::Ok("new"));
    // Each case gives the status to answer with, whether to add a Location header, and the cause
    // the step record must hold, where an empty string means that no failure is recorded.
    const struct {
        int status;
        bool location;
        const char* noted;  // "{new}" stands for the Location
    } cases[] = {
        {200, false, ""},
        {301, true, "HTTP 301 to {new}: the redirects did not end"},
        {302, false, "HTTP 302 without a Location"},
        {307, true, "HTTP 307 to {new}: the redirects did not end"},
        {308, true, "HTTP 308 to {new}: the redirects did not end"},
        {300, true, "HTTP 300"},
        {300, false, "HTTP 300"},
        {304, true, "HTTP 304"},
        {305, true, "HTTP 305"},
        {306, true, "HTTP 306"},
        {399, true, "HTTP 399"},
        {404, false, "HTTP 404"},
    };
    for (const auto& c : cases) {
        // Paths differ per case so routes do not collide: status 300 with a Location uses "/a300l"
        // and without one "/a300".
        const std::string path = "/a" + std::to_string(c.status) + (c.location ? "l" : "");
        SCOPED_TRACE(path);
        HttpResponse answer = HttpResponse::Status(c.status, "answer");
        if (c.location) answer.headers.emplace_back("Location", "/new");
        server.Route(path, answer);
        // Clearing before each exchange keeps a failure noted by the previous case from being read
        // as this one's.
        pagelark::step::Clear();
        Exchange x(server, path.c_str(), "GET", INTERNET_FLAG_NO_AUTO_REDIRECT);
        x.file->SendRequest();
        std::string noted = c.noted;
        // Replaces the five characters of "{new}" with "/new", so "HTTP 301 to {new}: the
        // redirects did not end" becomes "HTTP 301 to /new: the redirects did not end".
        if (const size_t at = noted.find("{new}"); at != std::string::npos)
            noted.replace(at, 5, "/new");
        const auto failure = pagelark::step::StepFailure();
        // With no failure recorded the compared value is "", which matches the 200 case.
        EXPECT_EQ(failure ? failure->cause : "", noted);
        if (failure) {
            // The failure's target is the full URL of the request, not just its path.
            EXPECT_EQ(failure->target, server.Url(path));
        }
    }
    // Leaves the step record empty, so the 404 failure of the last case does not stay behind for
    // later tests.
    pagelark::step::Clear();
    EXPECT_EQ(server.CountRequests("/new"), 0);
}

TEST(InetTest, PostSendsBodyAndContentType) {
    HttpServer server;
    server.Route("/form", HttpResponse::Ok("posted"));
    Exchange x(server, "/form", "POST");
    std::string body = "name=a+b&page=3";
    CString headers = "Content-Type: application/x-www-form-urlencoded\r\n";
    // The extra headers go in a CString and the body as a pointer and a length; the server must
    // receive both unchanged.
    ASSERT_TRUE(x.file->SendRequest(headers, body.data(), static_cast<DWORD>(body.size())));
    EXPECT_EQ(ReadAll(*x.file), "posted");
    auto q = server.Requests().at(0);
    EXPECT_EQ(q.method, "POST");
    EXPECT_EQ(q.body, body);
    EXPECT_EQ(q.Header("Content-Type"), "application/x-www-form-urlencoded");
    // Content-Length is worked out from the body: "name=a+b&page=3" is 15 bytes, so the header
    // must read "15".
    EXPECT_EQ(q.Header("Content-Length"), std::to_string(body.size()));
}

TEST(InetTest, LargePostBodyArrivesWhole) {
    HttpServer server;
    // The handler answers with the size of the body it got, so the response itself confirms how
    // many bytes the server counted.
    server.Route("/upload", [](const HttpRequest& q) {
        return HttpResponse::Ok(std::to_string(q.body.size()));
    });
    Exchange x(server, "/upload", "POST");
    std::string body(2 * 1024 * 1024, 'p');
    // This overload takes the headers as a pointer and a length; nullptr with 0 sends no extra
    // headers.
    ASSERT_TRUE(x.file->SendRequest(nullptr, 0, body.data(), static_cast<DWORD>(body.size())));
    EXPECT_EQ(ReadAll(*x.file), std::to_string(body.size()));
    EXPECT_EQ(server.Requests().at(0).body, body);
}

TEST(InetTest, OpenRequestByVerbNumber) {
    HttpServer server;
    server.Route("/v", [](const HttpRequest& q) { return HttpResponse::Ok(q.method); });
    CInternetSession session;
    std::unique_ptr<CHttpConnection> c(session.GetHttpConnection("127.0.0.1", server.Port()));
    // The verb is given as HTTP_VERB_GET, and GetVerb must still report the text "GET".
    std::unique_ptr<CHttpFile> f(c->OpenRequest(HTTP_VERB_GET, "/v"));
    f->SendRequest();
    EXPECT_EQ(ReadAll(*f), "GET");
    EXPECT_STREQ(f->GetVerb(), "GET");
    // The file URL is built from the connection's host and port and the object.
    EXPECT_EQ(f->GetFileURL(), server.Url("/v").c_str());
}

TEST(InetTest, ReadFillsTheBufferUnlessAtTheEnd) {
    HttpServer server;
    std::string body;
    // Letters cycle a to z, so a misplaced or repeated piece would change the text.
    for (int i = 0; i < 5000; ++i) body += static_cast<char>('a' + i % 26);
    HttpResponse r = HttpResponse::Ok(body);
    r.chunked = true;
    r.chunkSize = 700;  // chunks that do not line up with the reads
    server.Route("/c", r);
    Exchange x(server, "/c");
    x.file->SendRequest();
    char buf[1024];
    std::string got;
    std::vector<UINT> sizes;
    // Each read must fill the whole 1023 bytes across the 700-byte chunk borders: 4 reads make
    // 4092 bytes, and a fifth takes the last 908.
    while (UINT n = x.file->Read(buf, 1023)) {
        sizes.push_back(n);
        got.append(buf, n);
    }
    EXPECT_EQ(got, body);
    ASSERT_EQ(sizes.size(), 5u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(sizes[i], 1023u) << i;
    EXPECT_EQ(sizes[4], 5000u - 4 * 1023);
}

TEST(InetTest, LargeChunkedBodyIsReadWhole) {
    HttpServer server;
    // The size is 3 MiB plus 17: with 64 KiB chunks that is 48 full chunks and one chunk of 17
    // bytes.
    std::string body(3 * 1024 * 1024 + 17, 'z');
    // Every 4096th byte becomes a digit, so a dropped or doubled stretch would move a marker.
    for (size_t i = 0; i < body.size(); i += 4096) body[i] = static_cast<char>('0' + i % 10);
    HttpResponse r = HttpResponse::Ok(body);
    r.chunked = true;
    r.chunkSize = 64 * 1024;
    server.Route("/big", r);
    Exchange x(server, "/big");
    x.file->SendRequest();
    // Reads of 1023 bytes never line up with 64 KiB chunks, so every chunk border falls in the
    // middle of a read.
    EXPECT_EQ(ReadAll(*x.file, 1023), body);
}

TEST(InetTest, ReadStringSplitsLines) {
    HttpServer server;
    // Lines end in CRLF or in LF alone; the last line has no ending and is still returned, and the
    // read after it returns false.
    server.Route("/l", HttpResponse::Ok("one\r\ntwo\nthree"));
    Exchange x(server, "/l");
    x.file->SendRequest();
    CString line;
    ASSERT_TRUE(x.file->ReadString(line));
    EXPECT_STREQ(line, "one");
    ASSERT_TRUE(x.file->ReadString(line));
    EXPECT_STREQ(line, "two");
    ASSERT_TRUE(x.file->ReadString(line));
    EXPECT_STREQ(line, "three");
    EXPECT_FALSE(x.file->ReadString(line));
}

TEST(InetTest, QueryInfoBuffersNumbersAndRepeatedHeaders) {
    HttpServer server;
    HttpResponse r = HttpResponse::Ok("12345");
    r.headers.emplace_back("Set-Cookie", "a=1");
    r.headers.emplace_back("Set-Cookie", "b=2");
    server.Route("/q", r);
    Exchange x(server, "/q");
    x.file->SendRequest();
    char small[4];
    DWORD length = sizeof small;
    // A 4-byte buffer is too small, so the call fails and sets length to the size that is needed,
    // NUL included.
    EXPECT_FALSE(x.file->QueryInfo(HTTP_QUERY_CONTENT_TYPE, small, &length));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(length, 10u);  // "text/html" and its NUL
    DWORD number = 0;
    // The DWORD overload turns the Content-Length text into the number 5.
    EXPECT_TRUE(x.file->QueryInfo(HTTP_QUERY_CONTENT_LENGTH, number));
    EXPECT_EQ(number, 5u);
    // The index moves on after each match, so repeated Set-Cookie headers come back one per call,
    // and the third call finds none.
    DWORD index = 0;
    CString cookie;
    ASSERT_TRUE(x.file->QueryInfo(HTTP_QUERY_SET_COOKIE, cookie, &index));
    EXPECT_STREQ(cookie, "a=1");
    ASSERT_TRUE(x.file->QueryInfo(HTTP_QUERY_SET_COOKIE, cookie, &index));
    EXPECT_STREQ(cookie, "b=2");
    EXPECT_FALSE(x.file->QueryInfo(HTTP_QUERY_SET_COOKIE, cookie, &index));
    // For HTTP_QUERY_CUSTOM the buffer holds the header name on entry.
    char custom[64] = "X-Missing";
    length = sizeof custom;
    EXPECT_FALSE(x.file->QueryInfo(HTTP_QUERY_CUSTOM, custom, &length));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND));
    strcpy(custom, "content-length");
    length = sizeof custom;
    ASSERT_TRUE(x.file->QueryInfo(HTTP_QUERY_CUSTOM, custom, &length));
    EXPECT_STREQ(custom, "5");
    // On success length counts only the value, 1 byte without its NUL, while the failed call above
    // reported 10 with the NUL.
    EXPECT_EQ(length, 1u);
}

// Before SendRequest there is no response: the status query fails, and Read throws instead of
// returning 0.
TEST(InetTest, QueryBeforeSendFails) {
    HttpServer server;
    Exchange x(server, "/none");
    DWORD status = 0;
    EXPECT_FALSE(x.file->QueryInfoStatusCode(status));
    char buf[8];
    EXPECT_EQ(ThrownCode([&] { x.file->Read(buf, sizeof buf); }),
              static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
}

TEST(InetTest, NetworkFailuresBecomeWinInetCodes) {
    pagelark::inet::ScopedTimeoutScale fast(0.001);  // 180 s becomes 180 ms
    HttpServer server;
    server.Route("/quiet", HttpResponse::Silent());
    HttpResponse drop;
    drop.dropConnection = true;
    server.Route("/drop", drop);
    HttpResponse garbage;
    garbage.raw = "this is not http\r\n\r\n";
    server.Route("/garbage", garbage);
    // A port that nothing listens on: take one from a server that is gone.
    INTERNET_PORT closedPort;
    {
        HttpServer gone;
        closedPort = gone.Port();
    }
    struct Case {
        const char* what;
        INTERNET_PORT port;
        const char* object;
        DWORD code;
    } cases[] = {
        {"silent server", server.Port(), "/quiet", ERROR_INTERNET_TIMEOUT},
        {"dropped connection", server.Port(), "/drop", ERROR_INTERNET_CONNECTION_ABORTED},
        {"not http", server.Port(), "/garbage", ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"nobody listens", closedPort, "/", ERROR_INTERNET_CANNOT_CONNECT},
    };
    for (const auto& c : cases) {
        CInternetSession session;
        // Under the 0.001 scale, 180000 ms becomes 180 ms, so the silent server times out quickly.
        session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, 180000);
        session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 180000);
        std::unique_ptr<CHttpConnection> conn(session.GetHttpConnection("127.0.0.1", c.port));
        std::unique_ptr<CHttpFile> f(conn->OpenRequest("GET", c.object));
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ThrownCode([&] { f->SendRequest(); }), c.code) << c.what;
        // The 30 s limit shows that the scaled timeouts were the ones applied.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.what;
    }
}

// Bytes that came before the failure fill a read that asks for no more than
// them; a read that would need more fails, so a cut body never passes for
// a short, whole one.
TEST(InetTest, BrokenBodyFailsTheReadThatReachesTheCut) {
    HttpServer server;
    HttpResponse cut;  // promises 100 bytes, sends 9 and closes
    // The body "only part" is 9 bytes against a promised Content-Length of 100.
    cut.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part";
    server.Route("/cut", cut);
    HttpResponse stall = cut;  // sends 9 and then nothing more
    stall.stallAfterSending = true;
    server.Route("/stall", stall);
    struct Case {
        const char* object;
        DWORD code;
    } cases[] = {{"/cut", ERROR_INTERNET_CONNECTION_ABORTED}, {"/stall", ERROR_INTERNET_TIMEOUT}};
    for (const auto& c : cases) {
        CInternetSession session;
        // A 150 ms receive timeout, with no scale in effect, ends the stalled case quickly.
        session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 150);
        std::unique_ptr<CHttpConnection> conn(
            session.GetHttpConnection("127.0.0.1", server.Port()));
        std::unique_ptr<CHttpFile> f(conn->OpenRequest("GET", c.object));
        f->SendRequest();
        char buf[200];
        // Asking for 4 bytes needs only bytes that already arrived, so this read succeeds.
        UINT n = f->Read(buf, 4);
        EXPECT_EQ(std::string(buf, n), "only") << c.object;
        // Asking for 200 bytes needs more than the 5 that are left, so the read throws; the second
        // throw shows that the failure stays and does not turn into an end-of-body 0.
        EXPECT_EQ(ThrownCode([&] { f->Read(buf, sizeof buf); }), c.code) << c.object;
        EXPECT_EQ(ThrownCode([&] { f->Read(buf, sizeof buf); }), c.code) << c.object;
    }
}

TEST(InetTest, ControlBytesAndBadServerNamesAreRefused) {
    HttpServer server;
    CInternetSession session;
    std::unique_ptr<CHttpConnection> c(session.GetHttpConnection("127.0.0.1", server.Port()));
    // CR LF, a lone LF, a tab and the DEL byte must each be refused before anything is sent.
    const char* objects[] = {"/a\r\nX-Injected: 1", "/a\nb", "/tab\there", "/nul\x7f"};
    for (const char* object : objects) {
        EXPECT_EQ(ThrownCode([&] { delete c->OpenRequest("GET", object); }),
                  static_cast<DWORD>(ERROR_INTERNET_INVALID_URL))
            << object;
    }
    // A CR LF in the referer is refused as well.
    EXPECT_EQ(ThrownCode([&] { delete c->OpenRequest("GET", "/ok", "http://r/\r\nX: 1"); }),
              static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
    // A verb with a space gets its own code, INVALID_OPERATION, and not INVALID_URL.
    EXPECT_EQ(ThrownCode([&] { delete c->OpenRequest("GE T", "/ok"); }),
              static_cast<DWORD>(ERROR_INTERNET_INVALID_OPERATION));
    // An empty name, a path, user info, a space, CR LF and a colon are each refused before the
    // port is used.
    const char* servers[] = {"", "host/path", "user@host", "ho st", "host\r\n", "a:b"};
    for (const char* name : servers) {
        EXPECT_EQ(ThrownCode([&] { delete session.GetHttpConnection(name, INTERNET_PORT{80}); }),
                  static_cast<DWORD>(ERROR_INTERNET_INVALID_URL))
            << name;
    }
    // None of the refused requests reached the server.
    EXPECT_TRUE(server.Requests().empty());
}

// The path's characters beyond ASCII go in UTF-8, as a browser sends them;
// the query's bytes as they are, the page's own.
TEST(InetTest, SpacesAndHighBytesInTheObjectAreEncoded) {
    HttpServer server;
    Exchange x(server, "/a b/\xE9t\xE9.html?x=1 2&y=\xE9");
    x.file->SendRequest();
    // The byte 0xE9 in the path becomes %C3%A9, while in the query it stays as %E9; spaces become
    // %20 in both.
    EXPECT_EQ(server.Requests().at(0).target, "/a%20b/%C3%A9t%C3%A9.html?x=1%202&y=%E9");
}

TEST(InetTest, ClosedObjectsRefuseWork) {
    HttpServer server;
    CInternetSession session;
    // After Close, the session refuses to make new connections.
    session.Close();
    EXPECT_EQ(ThrownCode([&] { delete session.GetHttpConnection("127.0.0.1", server.Port()); }),
              static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
    Exchange x(server, "/p");
    x.file->Close();
    EXPECT_EQ(ThrownCode([&] { x.file->SendRequest(); }),
              static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
    // A closed file converts to a null handle.
    EXPECT_EQ(static_cast<HINTERNET>(*x.file), nullptr);
}

TEST(InetTest, OptionsAreCopiedToWhatIsMadeAfterwards) {
    CInternetSession session;
    DWORD value = 0;
    EXPECT_TRUE(session.QueryOption(INTERNET_OPTION_RECEIVE_TIMEOUT, value));
    EXPECT_EQ(value, pagelark::inet::kDefaultReceiveTimeoutMs);
    EXPECT_TRUE(session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, 180000));
    EXPECT_TRUE(session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 170000));
    // An option number the session does not know is refused.
    EXPECT_FALSE(session.SetOption(9999, 1));
    // This connection only serves to read back the options it copied when it was created.
    std::unique_ptr<CHttpConnection> c(session.GetHttpConnection("127.0.0.1", INTERNET_PORT{1}));
    // A change made after the connection exists must not reach it, so the connection still reports
    // 170000.
    session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 5);  // later: not copied
    ASSERT_TRUE(c->QueryOption(INTERNET_OPTION_CONNECT_TIMEOUT, value));
    EXPECT_EQ(value, 180000u);
    ASSERT_TRUE(c->QueryOption(INTERNET_OPTION_RECEIVE_TIMEOUT, value));
    EXPECT_EQ(value, 170000u);
    // The request takes the connection's 170000, not the 5 set on the session later.
    std::unique_ptr<CHttpFile> f(c->OpenRequest("GET", "/"));
    ASSERT_TRUE(f->QueryOption(INTERNET_OPTION_RECEIVE_TIMEOUT, value));
    EXPECT_EQ(value, 170000u);
}

TEST(InetTest, ExceptionCarriesCodeAndMessage) {
    CInternetException e(ERROR_INTERNET_TIMEOUT);
    char text[64];
    ASSERT_TRUE(e.GetErrorMessage(text, sizeof text));
    EXPECT_STREQ(text, "The operation timed out");
    char tiny[5];
    ASSERT_TRUE(e.GetErrorMessage(tiny, sizeof tiny));
    // With 5 bytes of room the message is cut to 4 characters and a NUL, and the call still
    // succeeds.
    EXPECT_STREQ(tiny, "The ");
    CInternetException unknown(4242);
    // An unknown code fails and leaves an empty string in the buffer.
    EXPECT_FALSE(unknown.GetErrorMessage(text, sizeof text));
    EXPECT_STREQ(text, "");
}

// Credentials dialog.
class CredentialsTest : public ::testing::Test {
  protected:
    // Resets the global prompt so that no lambda holding references to a finished test's locals
    // stays installed.
    void TearDown() override { pagelark::inet::SetCredentialsPrompt(nullptr); }
};

TEST_F(CredentialsTest, AnsweredPromptRetriesWithCredentials) {
    HttpServer server;
    server.RouteBasicAuth("/private", "ann", "pw", "Members Area", HttpResponse::Ok("inside"));
    pagelark::inet::CredentialsQuestion asked;
    // The prompt records what it was asked in asked and always answers with ann/pw.
    pagelark::inet::SetCredentialsPrompt([&](const pagelark::inet::CredentialsQuestion& q) {
        asked = q;
        return std::optional<pagelark::inet::Credentials>({"ann", "pw"});
    });
    Exchange x(server, "/private");
    x.file->SendRequest();
    DWORD status = 0;
    x.file->QueryInfoStatusCode(status);
    ASSERT_EQ(status, 401u);
    // The dialog answers FORCE_RETRY: the caller has to send the request again itself, as the next
    // SendRequest does.
    DWORD answer = InternetErrorDlg(
        nullptr, *x.file, ERROR_INTERNET_INCORRECT_PASSWORD,
        FLAGS_ERROR_UI_FLAGS_GENERATE_DATA | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS, nullptr);
    EXPECT_EQ(answer, static_cast<DWORD>(ERROR_INTERNET_FORCE_RETRY));
    EXPECT_EQ(asked.server, "127.0.0.1");
    EXPECT_EQ(asked.realm, "Members Area");
    EXPECT_EQ(asked.status, 401);
    x.file->SendRequest();
    x.file->QueryInfoStatusCode(status);
    EXPECT_EQ(status, 200u);
    EXPECT_EQ(ReadAll(*x.file), "inside");
    // Two requests: the one answered 401 and the retry that carried the credentials.
    EXPECT_EQ(server.CountRequests("/private"), 2);
}

TEST_F(CredentialsTest, CancelledOrUnanswerablePromptIsCancel) {
    HttpServer server;
    server.RouteBasicAuth("/private", "ann", "pw", "R", HttpResponse::Ok("inside"));
    server.Route("/open", HttpResponse::Ok("open"));
    const DWORD flags = FLAGS_ERROR_UI_FLAGS_GENERATE_DATA | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS;
    {
        // A prompt that returns no credentials counts as cancel.
        pagelark::inet::SetCredentialsPrompt(
            [](const pagelark::inet::CredentialsQuestion&) { return std::nullopt; });
        Exchange x(server, "/private");
        x.file->SendRequest();
        EXPECT_EQ(
            InternetErrorDlg(nullptr, *x.file, ERROR_INTERNET_INCORRECT_PASSWORD, flags, nullptr),
            static_cast<DWORD>(ERROR_CANCELLED));
    }
    {
        // Nobody at a terminal: the safe answer.
        pagelark::inet::SetCredentialsPrompt(nullptr);
        // With no prompt set and PAGELARK_UI set to "none", PersonCanAnswer is false and the
        // dialog cancels; unsetenv follows, and it runs even when an EXPECT fails.
        setenv("PAGELARK_UI", "none", 1);
        EXPECT_FALSE(pagelark::inet::PersonCanAnswer());
        Exchange x(server, "/private");
        x.file->SendRequest();
        EXPECT_EQ(
            InternetErrorDlg(nullptr, *x.file, ERROR_INTERNET_INCORRECT_PASSWORD, flags, nullptr),
            static_cast<DWORD>(ERROR_CANCELLED));
        unsetenv("PAGELARK_UI");
    }
    {
        // No challenge to answer, and a handle that is no request.
        int calls = 0;
        pagelark::inet::SetCredentialsPrompt([&](const pagelark::inet::CredentialsQuestion&) {
            ++calls;
            return std::optional<pagelark::inet::Credentials>({"u", "p"});
        });
        // /open answers 200, so there is no challenge to answer and the dialog cancels without
        // asking.
        Exchange x(server, "/open");
        x.file->SendRequest();
        EXPECT_EQ(
            InternetErrorDlg(nullptr, *x.file, ERROR_INTERNET_INCORRECT_PASSWORD, flags, nullptr),
            static_cast<DWORD>(ERROR_CANCELLED));
        int notARequest = 0;
        // A pointer to an int is not a request handle, so the dialog reports ERROR_INVALID_HANDLE.
        EXPECT_EQ(InternetErrorDlg(nullptr, &notARequest, ERROR_INTERNET_INCORRECT_PASSWORD, flags,
                                   nullptr),
                  static_cast<DWORD>(ERROR_INVALID_HANDLE));
        // In neither case above was the prompt called.
        EXPECT_EQ(calls, 0);
    }
}

TEST(InetClockTest, VirtualClockStandsStillWhileARequestIsInFlight) {
    pagelark::testkit::VirtualClock vc;
    HttpServer server;
    // t0 is the virtual time before the request; the server must see the same value.
    ULONGLONG t0 = pagelark::clock::NowMs();
    std::atomic<ULONGLONG> seenAt{0};
    // The server answers after 100 ms of real time and notes the virtual
    // time: by then the test thread has long been waiting on a 1 s deadline,
    // which would have run out at once unless the request held the clock.
    server.Route("/late", [&](const HttpRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        seenAt = pagelark::clock::NowMs();
        return HttpResponse::Ok("late");
    });
    std::atomic<bool> done{false};
    std::string body;
    std::thread worker([&] {  // a thread outside the clock doing real I/O
        Exchange x(server, "/late");
        x.file->SendRequest();
        body = ReadAll(*x.file);
        done = true;
        // Notify makes WaitUntil check done again after the worker sets it.
        pagelark::clock::Notify();
    });
    // Waiting until the server has the request makes WaitUntil start while the request is still in
    // flight.
    while (server.CountRequests("/late") == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The 1000 ms deadline is virtual, so it holds only while the clock stands still.
    pagelark::clock::WaitUntil([&] { return done.load(); }, 1000);
    worker.join();
    EXPECT_EQ(body, "late");
    // The virtual time the server saw equals t0, which means no time passed on the clock during
    // the request.
    EXPECT_EQ(seenAt.load(), t0);
}

}  // namespace
