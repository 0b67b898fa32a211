// The flat WinInet calls on HINTERNET handles against the loopback test
// server, and InternetCrackUrlA's table of addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "inet/inet.h"
#include "testkit/http_server.h"
#include "win32/files.h"

namespace {

using pagelark::testkit::HttpResponse;
using pagelark::testkit::HttpServer;

constexpr DWORD kFetchFlags =
    INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT;

// Session, connection and request on the server; closes what is left open.
struct FlatExchange {
    HINTERNET session = nullptr, connection = nullptr, request = nullptr;

    FlatExchange(const HttpServer& server, const char* object, const char* verb = "GET") {
        session = InternetOpenA("FlatAgent/1.0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        connection = InternetConnectA(session, "127.0.0.1", server.Port(), nullptr, nullptr,
                                      INTERNET_SERVICE_HTTP, 0, 1);
        request =
            HttpOpenRequestA(connection, verb, object, nullptr, nullptr, nullptr, kFetchFlags, 1);
    }
    ~FlatExchange() {
        if (request) InternetCloseHandle(request);
        if (connection) InternetCloseHandle(connection);
        if (session) InternetCloseHandle(session);
    }
    BOOL Send() { return HttpSendRequestA(request, nullptr, 0, nullptr, 0); }
};

DWORD NumberStatus(HINTERNET request) {
    DWORD status = 0, length = sizeof status;
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length,
                        nullptr))
        return 0;
    return status;
}

// The text of a query level, sized by a first call with no buffer.
std::string QueryText(HINTERNET request, DWORD level, const char* custom = nullptr) {
    DWORD length = 0;
    std::string name = custom ? custom : "";
    std::string buf(name.size() + 1, '\0');
    std::memcpy(buf.data(), name.c_str(), name.size());
    length = custom ? static_cast<DWORD>(buf.size()) : 0;
    if (HttpQueryInfoA(request, level, custom ? buf.data() : nullptr, &length, nullptr))
        return buf.substr(0, length);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return "<error " + std::to_string(GetLastError()) + ">";
    buf.assign(length, '\0');
    std::memcpy(buf.data(), name.c_str(), std::min(name.size() + 1, buf.size()));
    DWORD needed = length;
    if (!HttpQueryInfoA(request, level, buf.data(), &length, nullptr)) return "<failed>";
    EXPECT_EQ(length + 1, needed);
    return buf.substr(0, length);
}

TEST(InetFlatTest, GetGivesStatusHeadersAndBodyReadInSmallPieces) {
    HttpServer server;
    std::string body;
    for (int i = 0; i < 300; ++i) body += "line " + std::to_string(i) + "\n";
    HttpResponse r = HttpResponse::Ok(body);
    r.headers.emplace_back("X-Extra", "yes");
    server.Route("/page", r);

    FlatExchange x(server, "/page");
    ASSERT_NE(x.request, nullptr);
    ASSERT_TRUE(HttpAddRequestHeadersA(x.request, "X-Test: 1\r\n", static_cast<DWORD>(-1),
                                       HTTP_ADDREQ_FLAG_ADD_IF_NEW));
    ASSERT_TRUE(x.Send()) << GetLastError();

    EXPECT_EQ(NumberStatus(x.request), 200u);
    EXPECT_EQ(QueryText(x.request, HTTP_QUERY_STATUS_CODE), "200");

    // Too small a buffer: the size needed, counting the NUL.
    DWORD length = 4;
    char tiny[4];
    EXPECT_FALSE(HttpQueryInfoA(x.request, HTTP_QUERY_RAW_HEADERS_CRLF, tiny, &length, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_GT(length, 20u);
    std::string raw = QueryText(x.request, HTTP_QUERY_RAW_HEADERS_CRLF);
    EXPECT_EQ(raw.rfind("HTTP/1.1 200", 0), 0u) << raw;
    EXPECT_NE(raw.find("\r\nX-Extra: yes\r\n"), std::string::npos) << raw;
    EXPECT_EQ(raw.substr(raw.size() - 4), "\r\n\r\n");
    EXPECT_EQ(raw.size() + 1, length);

    EXPECT_EQ(QueryText(x.request, HTTP_QUERY_CUSTOM, "X-Extra"), "yes");
    char name[] = "X-Missing";
    length = sizeof name;
    EXPECT_FALSE(HttpQueryInfoA(x.request, HTTP_QUERY_CUSTOM, name, &length, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND));
    DWORD number = 0;
    length = sizeof number;
    EXPECT_TRUE(HttpQueryInfoA(x.request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER,
                               &number, &length, nullptr));
    EXPECT_EQ(number, body.size());

    // Every read fills the buffer until the body ends; then 0 bytes.
    std::string got;
    char piece[7];
    DWORD read = 0;
    while (true) {
        ASSERT_TRUE(InternetReadFile(x.request, piece, sizeof piece, &read)) << GetLastError();
        if (read == 0) break;
        got.append(piece, read);
        if (got.size() < body.size()) {
            EXPECT_EQ(read, sizeof piece) << "at " << got.size();
        }
    }
    EXPECT_EQ(got, body);
    EXPECT_TRUE(InternetReadFile(x.request, piece, sizeof piece, &read));
    EXPECT_EQ(read, 0u);

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("User-Agent"), "FlatAgent/1.0");
    EXPECT_EQ(requests[0].Header("X-Test"), "1");
}

TEST(InetFlatTest, PostSendsBodyAndExtraHeaders) {
    HttpServer server;
    server.Route("/form", HttpResponse::Ok("done"));
    FlatExchange x(server, "/form", "POST");
    const char headers[] = "Content-Type: application/x-www-form-urlencoded\r\n";
    char form[] = "a=1&b=2";
    ASSERT_TRUE(HttpSendRequestA(x.request, headers, static_cast<DWORD>(-1), form,
                                 static_cast<DWORD>(std::strlen(form))))
        << GetLastError();
    EXPECT_EQ(NumberStatus(x.request), 200u);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "a=1&b=2");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(InetFlatTest, RedirectIsHandedToTheCaller) {
    HttpServer server;
    server.Route("/old", HttpResponse::Redirect(302, "/new"));
    server.Route("/new", HttpResponse::Ok("new page"));
    FlatExchange x(server, "/old");
    ASSERT_TRUE(x.Send()) << GetLastError();
    EXPECT_EQ(NumberStatus(x.request), 302u);
    EXPECT_NE(QueryText(x.request, HTTP_QUERY_RAW_HEADERS_CRLF).find("\r\nLocation: /new\r\n"),
              std::string::npos);
    EXPECT_EQ(QueryText(x.request, HTTP_QUERY_LOCATION), "/new");
    EXPECT_EQ(server.CountRequests("/new"), 0);
}

TEST(InetFlatTest, TimeOutsAreSetPerHandleAndCopiedByChildren) {
    pagelark::inet::ScopedTimeoutScale fast(0.001);  // 180 s becomes 180 ms
    HttpServer server;
    server.Route("/quiet", HttpResponse::Silent());
    HINTERNET session =
        InternetOpenA("FlatAgent/1.0", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    DWORD ms = 180000;
    ASSERT_TRUE(InternetSetOptionExA(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms, 0));
    ASSERT_TRUE(InternetSetOptionExA(session, INTERNET_OPTION_CONNECT_TIMEOUT, &ms, sizeof ms, 0));
    HINTERNET connection = InternetConnectA(session, "127.0.0.1", server.Port(), nullptr, nullptr,
                                            INTERNET_SERVICE_HTTP, 0, 1);
    ASSERT_NE(connection, nullptr);
    DWORD value = 0, length = sizeof value;
    ASSERT_TRUE(InternetQueryOptionA(connection, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, &length));
    EXPECT_EQ(value, 180000u);

    // Option errors.
    EXPECT_FALSE(InternetSetOptionExA(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &ms, 2, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_BAD_OPTION_LENGTH));
    EXPECT_FALSE(InternetSetOptionExA(session, 9999, &ms, sizeof ms, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_OPTION));
    length = 1;
    EXPECT_FALSE(InternetQueryOptionA(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, &length));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(length, sizeof(DWORD));

    HINTERNET request =
        HttpOpenRequestA(connection, "GET", "/quiet", nullptr, nullptr, nullptr, kFetchFlags, 1);
    ASSERT_NE(request, nullptr);
    EXPECT_FALSE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
    EXPECT_EQ(NumberStatus(request), 0u);

    // A body that stops halfway: the read that waits for the rest times out;
    // a short body never passes for a whole one.
    HttpResponse half;
    half.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc";
    half.stallAfterSending = true;
    server.Route("/half", half);
    HINTERNET cut =
        HttpOpenRequestA(connection, "GET", "/half", nullptr, nullptr, nullptr, kFetchFlags, 1);
    ASSERT_TRUE(HttpSendRequestA(cut, nullptr, 0, nullptr, 0)) << GetLastError();
    char buf[100];
    DWORD read = 0;
    EXPECT_FALSE(InternetReadFile(cut, buf, sizeof buf, &read));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(InternetCloseHandle(cut));
    EXPECT_TRUE(InternetCloseHandle(request));
    EXPECT_TRUE(InternetCloseHandle(connection));
    EXPECT_TRUE(InternetCloseHandle(session));
}

TEST(InetFlatTest, HandlesCloseInAnyOrderAndAClosedParentDisablesItsChildren) {
    HttpServer server;
    server.Route("/page", HttpResponse::Ok(std::string(5000, 'x')));
    enum class Order { ChildrenFirst, SessionFirst, ConnectionFirst };
    for (Order order : {Order::ChildrenFirst, Order::SessionFirst, Order::ConnectionFirst}) {
        SCOPED_TRACE(static_cast<int>(order));
        HINTERNET session =
            InternetOpenA("FlatAgent/1.0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        HINTERNET connection = InternetConnectA(session, "127.0.0.1", server.Port(), nullptr,
                                                nullptr, INTERNET_SERVICE_HTTP, 0, 1);
        HINTERNET request =
            HttpOpenRequestA(connection, "GET", "/page", nullptr, nullptr, nullptr, kFetchFlags, 1);
        ASSERT_NE(request, nullptr);
        ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
        char buf[100];
        DWORD read = 0;
        ASSERT_TRUE(InternetReadFile(request, buf, sizeof buf, &read));
        EXPECT_EQ(read, sizeof buf);
        switch (order) {
            case Order::ChildrenFirst:
                EXPECT_TRUE(InternetCloseHandle(request));
                EXPECT_TRUE(InternetCloseHandle(connection));
                EXPECT_TRUE(InternetCloseHandle(session));
                break;
            case Order::SessionFirst:
            case Order::ConnectionFirst:
                EXPECT_TRUE(
                    InternetCloseHandle(order == Order::SessionFirst ? session : connection));
                EXPECT_FALSE(InternetReadFile(request, buf, sizeof buf, &read));
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
                EXPECT_EQ(read, 0u);
                EXPECT_EQ(NumberStatus(request), 0u);
                EXPECT_EQ(InternetErrorDlg(nullptr, request, ERROR_INTERNET_INCORRECT_PASSWORD,
                                           FLAGS_ERROR_UI_FILTER_FOR_ERRORS, nullptr),
                          static_cast<DWORD>(ERROR_INVALID_HANDLE));
                if (order == Order::SessionFirst) {
                    EXPECT_EQ(HttpOpenRequestA(connection, "GET", "/page", nullptr, nullptr,
                                               nullptr, kFetchFlags, 1),
                              nullptr);
                    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
                    EXPECT_TRUE(InternetCloseHandle(connection));
                    EXPECT_TRUE(InternetCloseHandle(request));
                } else {
                    EXPECT_TRUE(InternetCloseHandle(request));
                    // The session still works.
                    HINTERNET again = InternetConnectA(session, "127.0.0.1", server.Port(), nullptr,
                                                       nullptr, INTERNET_SERVICE_HTTP, 0, 1);
                    EXPECT_NE(again, nullptr);
                    EXPECT_TRUE(InternetCloseHandle(again));
                    EXPECT_TRUE(InternetCloseHandle(session));
                }
                break;
        }
        // A handle closed once is gone.
        EXPECT_FALSE(InternetCloseHandle(request));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
}

TEST(InetFlatTest, BadHandlesAndBadArgumentsFailWithTheirCodes) {
    HttpServer server;
    server.Route("/page", HttpResponse::Ok("x"));
    FlatExchange x(server, "/page");
    INTERNET_PORT closedPort;
    {
        HttpServer gone;
        closedPort = gone.Port();
    }
    HINTERNET refused = InternetConnectA(x.session, "127.0.0.1", closedPort, nullptr, nullptr,
                                         INTERNET_SERVICE_HTTP, 0, 1);
    HINTERNET refusedRequest =
        HttpOpenRequestA(refused, "GET", "/", nullptr, nullptr, nullptr, kFetchFlags, 1);
    ASSERT_NE(refusedRequest, nullptr);
    char buf[8];
    DWORD read = 0, length = sizeof buf;
    // Each call must fail (FALSE or NULL) and leave its code.
    struct Case {
        const char* what;
        std::function<bool()> call;  // true when it succeeded
        DWORD code;
    };
    const Case cases[] = {
        {"read before send",
         [&] { return InternetReadFile(x.request, buf, sizeof buf, &read) != FALSE; },
         ERROR_INTERNET_INCORRECT_HANDLE_STATE},
        {"query before send",
         [&] {
             return HttpQueryInfoA(x.request, HTTP_QUERY_RAW_HEADERS_CRLF, buf, &length, nullptr) !=
                    FALSE;
         },
         ERROR_INTERNET_INCORRECT_HANDLE_STATE},
        {"request on a session",
         [&] {
             return HttpOpenRequestA(x.session, "GET", "/", nullptr, nullptr, nullptr, 0, 1) !=
                    nullptr;
         },
         ERROR_INTERNET_INCORRECT_HANDLE_TYPE},
        {"read on a connection",
         [&] { return InternetReadFile(x.connection, buf, sizeof buf, &read) != FALSE; },
         ERROR_INTERNET_INCORRECT_HANDLE_TYPE},
        {"unknown handle", [&] { return HttpSendRequestA(buf, nullptr, 0, nullptr, 0) != FALSE; },
         ERROR_INVALID_HANDLE},
        {"null handle", [&] { return InternetCloseHandle(nullptr) != FALSE; },
         ERROR_INVALID_HANDLE},
        {"bad access type", [&] { return InternetOpenA("a", 77, nullptr, nullptr, 0) != nullptr; },
         ERROR_INVALID_PARAMETER},
        {"ftp service",
         [&] {
             return InternetConnectA(x.session, "127.0.0.1", 21, nullptr, nullptr,
                                     INTERNET_SERVICE_FTP, 0, 1) != nullptr;
         },
         ERROR_INTERNET_PROTOCOL_NOT_FOUND},
        {"server with a blank",
         [&] {
             return InternetConnectA(x.session, "bad host", 80, nullptr, nullptr,
                                     INTERNET_SERVICE_HTTP, 0, 1) != nullptr;
         },
         ERROR_INTERNET_INVALID_URL},
        {"object with CR LF",
         [&] {
             return HttpOpenRequestA(x.connection, "GET", "/a\r\nX-Evil: 1", nullptr, nullptr,
                                     nullptr, 0, 1) != nullptr;
         },
         ERROR_INTERNET_INVALID_URL},
        {"referrer with LF",
         [&] {
             return HttpOpenRequestA(x.connection, "GET", "/a", nullptr, "http://x/\nX-Evil: 1",
                                     nullptr, 0, 1) != nullptr;
         },
         ERROR_INTERNET_INVALID_URL},
        {"header line with a control byte",
         [&] {
             return HttpAddRequestHeadersA(x.request,
                                           "X-Bad: a\x01"
                                           "b\r\n",
                                           static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD) != FALSE;
         },
         ERROR_INVALID_PARAMETER},
        {"read without a count pointer",
         [&] { return InternetReadFile(x.request, buf, sizeof buf, nullptr) != FALSE; },
         ERROR_INVALID_PARAMETER},
        {"refused connection",
         [&] { return HttpSendRequestA(refusedRequest, nullptr, 0, nullptr, 0) != FALSE; },
         ERROR_INTERNET_CANNOT_CONNECT},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(GetLastError(), c.code) << c.what;
    }
    // Nothing refused reached the server.
    EXPECT_EQ(server.Requests().size(), 0u);
    EXPECT_TRUE(InternetCloseHandle(refusedRequest));
    EXPECT_TRUE(InternetCloseHandle(refused));
}

TEST(InetFlatTest, CredentialsDialogTakesARequestHandleAndTheResendCarriesThem) {
    HttpServer server;
    server.RouteBasicAuth("/private", "ann", "pw", "Members Area", HttpResponse::Ok("inside"));
    pagelark::inet::SetCredentialsPrompt([](const pagelark::inet::CredentialsQuestion&) {
        return std::optional<pagelark::inet::Credentials>({"ann", "pw"});
    });
    FlatExchange x(server, "/private");
    ASSERT_TRUE(x.Send());
    EXPECT_EQ(NumberStatus(x.request), 401u);
    DWORD answer = InternetErrorDlg(
        nullptr, x.request, ERROR_INTERNET_INCORRECT_PASSWORD,
        FLAGS_ERROR_UI_FLAGS_GENERATE_DATA | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS, nullptr);
    pagelark::inet::SetCredentialsPrompt(nullptr);
    EXPECT_EQ(answer, static_cast<DWORD>(ERROR_INTERNET_FORCE_RETRY));
    ASSERT_TRUE(x.Send());
    EXPECT_EQ(NumberStatus(x.request), 200u);
    char buf[64];
    DWORD read = 0;
    ASSERT_TRUE(InternetReadFile(x.request, buf, sizeof buf, &read));
    EXPECT_EQ(std::string(buf, read), "inside");
    EXPECT_EQ(server.CountRequests("/private"), 2);
}

// What one component came out as: "-" when absent (NULL), else its text.
std::string Component(LPSTR pointer, DWORD length) {
    return pointer ? std::string(pointer, length) : "-";
}

TEST(InetFlatTest, CrackUrlSplitsAddressesIntoPointersAndLengths) {
    struct Case {
        const char* url;
        INTERNET_SCHEME scheme;
        const char* schemeText;
        const char* host;
        INTERNET_PORT port;
        const char* user;
        const char* password;
        const char* path;
        const char* extra;
    };
    const Case cases[] = {
        {"http://ann:pw@Host.Example:8080/dir/page.html?q=1#top", INTERNET_SCHEME_HTTP, "http",
         "Host.Example", 8080, "ann", "pw", "/dir/page.html", "?q=1#top"},
        {"HTTPS://secure.example/login", INTERNET_SCHEME_HTTPS, "HTTPS", "secure.example", 443, "-",
         "-", "/login", "-"},
        {"http://host", INTERNET_SCHEME_HTTP, "http", "host", 80, "-", "-", "", "-"},
        {"http://host?page=2", INTERNET_SCHEME_HTTP, "http", "host", 80, "-", "-", "", "?page=2"},
        {"http://host:/x", INTERNET_SCHEME_HTTP, "http", "host", 80, "-", "-", "/x", "-"},
        {"http://[::1]:8000/v6", INTERNET_SCHEME_HTTP, "http", "[::1]", 8000, "-", "-", "/v6", "-"},
        {"http://ann@host/", INTERNET_SCHEME_HTTP, "http", "host", 80, "ann", "-", "/", "-"},
        {"ftp://files.example/pub/", INTERNET_SCHEME_FTP, "ftp", "files.example", 21, "-", "-",
         "/pub/", "-"},
        {"gopher://g.example/1", INTERNET_SCHEME_GOPHER, "gopher", "g.example", 70, "-", "-", "/1",
         "-"},
        {"file:///tmp/page.html", INTERNET_SCHEME_FILE, "file", "", 0, "-", "-", "/tmp/page.html",
         "-"},
        {"mailto:ann@example.com", INTERNET_SCHEME_MAILTO, "mailto", "-", 0, "-", "-",
         "ann@example.com", "-"},
        {"about:blank", INTERNET_SCHEME_UNKNOWN, "about", "-", 0, "-", "-", "blank", "-"},
        {"telnet://host:2323", INTERNET_SCHEME_UNKNOWN, "telnet", "host", 2323, "-", "-", "", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        URL_COMPONENTSA uc{};
        uc.dwStructSize = sizeof uc;
        uc.dwSchemeLength = uc.dwHostNameLength = uc.dwUserNameLength = uc.dwPasswordLength =
            uc.dwUrlPathLength = uc.dwExtraInfoLength = 1;
        ASSERT_TRUE(InternetCrackUrlA(c.url, 0, 0, &uc)) << GetLastError();
        EXPECT_EQ(uc.nScheme, c.scheme);
        EXPECT_EQ(Component(uc.lpszScheme, uc.dwSchemeLength), c.schemeText);
        EXPECT_EQ(Component(uc.lpszHostName, uc.dwHostNameLength), c.host);
        EXPECT_EQ(uc.nPort, c.port);
        EXPECT_EQ(Component(uc.lpszUserName, uc.dwUserNameLength), c.user);
        EXPECT_EQ(Component(uc.lpszPassword, uc.dwPasswordLength), c.password);
        EXPECT_EQ(Component(uc.lpszUrlPath, uc.dwUrlPathLength), c.path);
        EXPECT_EQ(Component(uc.lpszExtraInfo, uc.dwExtraInfoLength), c.extra);
        // The pointers point into the address itself.
        if (uc.lpszHostName) {
            EXPECT_GE(uc.lpszHostName, c.url);
            EXPECT_LE(uc.lpszHostName + uc.dwHostNameLength, c.url + std::strlen(c.url));
        }
    }
}

TEST(InetFlatTest, CrackUrlRefusesWhatIsNoAddress) {
    struct Case {
        const char* url;
        DWORD code;
    } cases[] = {
        {"www.example.com/a", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {":nothing", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"ht tp://host/", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"/relative/link.html", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"http:/host/x", ERROR_INTERNET_INVALID_URL},
        {"http:host", ERROR_INTERNET_INVALID_URL},
        {"http:///path", ERROR_INTERNET_INVALID_URL},
        {"https://:443/", ERROR_INTERNET_INVALID_URL},
        {"http://host:99999/", ERROR_INTERNET_INVALID_URL},
        {"http://host:8a/", ERROR_INTERNET_INVALID_URL},
        {"http://host:0/", ERROR_INTERNET_INVALID_URL},
        {"http://ho st/", ERROR_INTERNET_INVALID_URL},
        {"http://[::1/", ERROR_INTERNET_INVALID_URL},
        {"http://[::1]x/", ERROR_INTERNET_INVALID_URL},
        {"http://host/a\r\nX-Evil: 1", ERROR_INTERNET_INVALID_URL},
        {"http://host/a\tb", ERROR_INTERNET_INVALID_URL},
        {"http://host/\x7f", ERROR_INTERNET_INVALID_URL},
    };
    for (const Case& c : cases) {
        URL_COMPONENTSA uc{};
        uc.dwStructSize = sizeof uc;
        uc.dwHostNameLength = uc.dwUrlPathLength = 1;
        SetLastError(0);
        EXPECT_FALSE(InternetCrackUrlA(c.url, 0, 0, &uc)) << c.url;
        EXPECT_EQ(GetLastError(), c.code) << c.url;
    }
}

TEST(InetFlatTest, CrackUrlCopiesIntoBuffersAndSaysWhatSizeIsNeeded) {
    const char* url = "http://user:p%40ss@example.com/a%20b/c.html?x=%41#f";
    char scheme[8], host[64], user[16], password[16], path[64];
    URL_COMPONENTSA uc{};
    uc.dwStructSize = sizeof uc;
    uc.lpszScheme = scheme;
    uc.dwSchemeLength = sizeof scheme;
    uc.lpszHostName = host;
    uc.dwHostNameLength = sizeof host;
    uc.lpszUserName = user;
    uc.dwUserNameLength = sizeof user;
    uc.lpszPassword = password;
    uc.dwPasswordLength = sizeof password;
    uc.lpszUrlPath = path;
    uc.dwUrlPathLength = sizeof path;
    // No extra-information buffer: query and fragment stay in the path.
    ASSERT_TRUE(InternetCrackUrlA(url, 0, 0, &uc)) << GetLastError();
    EXPECT_STREQ(scheme, "http");
    EXPECT_EQ(uc.dwSchemeLength, 4u);
    EXPECT_STREQ(host, "example.com");
    EXPECT_EQ(uc.dwHostNameLength, 11u);
    EXPECT_STREQ(user, "user");
    EXPECT_STREQ(password, "p%40ss");
    EXPECT_STREQ(path, "/a%20b/c.html?x=%41#f");
    EXPECT_EQ(uc.dwUrlPathLength, std::strlen(path));

    // Decoded on request.
    uc.dwPasswordLength = sizeof password;
    uc.dwUrlPathLength = sizeof path;
    uc.dwSchemeLength = sizeof scheme;
    uc.dwHostNameLength = sizeof host;
    uc.dwUserNameLength = sizeof user;
    ASSERT_TRUE(InternetCrackUrlA(url, 0, ICU_DECODE, &uc)) << GetLastError();
    EXPECT_STREQ(password, "p@ss");
    EXPECT_STREQ(path, "/a b/c.html?x=A#f");

    // A host buffer too small: ERROR_INSUFFICIENT_BUFFER, the size with the NUL.
    char small[5];
    URL_COMPONENTSA tight{};
    tight.dwStructSize = sizeof tight;
    tight.lpszHostName = small;
    tight.dwHostNameLength = sizeof small;
    EXPECT_FALSE(InternetCrackUrlA(url, 0, 0, &tight));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(tight.dwHostNameLength, 12u);

    // The length bounds the address; NUL-ended when 0.
    URL_COMPONENTSA cut{};
    cut.dwStructSize = sizeof cut;
    cut.dwHostNameLength = cut.dwUrlPathLength = 1;
    const char* two = "http://one.example/path http://other";
    ASSERT_TRUE(InternetCrackUrlA(two, 23, 0, &cut));
    EXPECT_EQ(Component(cut.lpszUrlPath, cut.dwUrlPathLength), "/path");

    // A bad call.
    URL_COMPONENTSA wrong{};
    wrong.dwStructSize = sizeof wrong - 1;
    EXPECT_FALSE(InternetCrackUrlA(url, 0, 0, &wrong));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(InternetCrackUrlA(nullptr, 0, 0, &uc));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
