// HTTP answers as the fetcher reads them: the loopback server sends the
// input bytes as they stand (status line, headers, body) to a GET through the
// Internet classes, which read the status, the headers, the raw head and the
// body. A malformed answer may fail with an Internet exception, never with a
// fault, a hang or a read past the buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "inet/inet.h"
#include "testkit/http_server.h"

namespace {

// One server for the whole run: it joins its connection threads as they
// end, and each input clears its request log.
std::unique_ptr<pagelark::testkit::HttpServer> g_server;

pagelark::testkit::HttpServer& Server() {
    if (!g_server) g_server = std::make_unique<pagelark::testkit::HttpServer>();
    g_server->ClearRequests();
    return *g_server;
}

void ReadAnswer(CHttpFile& file) {
    DWORD status = 0;
    (void)file.QueryInfoStatusCode(status);
    CString text;
    (void)file.QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, text);
    (void)file.QueryInfo(HTTP_QUERY_STATUS_TEXT, text);
    (void)file.QueryInfo(HTTP_QUERY_CONTENT_TYPE, text);
    (void)file.QueryInfo(HTTP_QUERY_LOCATION, text);
    (void)file.QueryInfo(HTTP_QUERY_VERSION, text);
    for (DWORD index = 0; index < 4;) {
        DWORD before = index;
        if (!file.QueryInfo(HTTP_QUERY_SET_COOKIE, text, &index) || index == before) break;
    }
    DWORD length = 0;
    (void)file.QueryInfo(HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, length);

    // A raw buffer of exactly the size given, and one too small.
    DWORD size = 8;
    std::unique_ptr<char[]> small(new char[size]);
    if (!file.QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, small.get(), &size)) {
        FUZZ_REQUIRE(size > 8);
        std::unique_ptr<char[]> exact(new char[size]);
        DWORD again = size;
        FUZZ_REQUIRE(file.QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, exact.get(), &again) == TRUE);
    }

    // The body: fixed reads until a short one ends it.
    char chunk[512];
    size_t total = 0;
    for (;;) {
        UINT got = file.Read(chunk, sizeof chunk);
        FUZZ_REQUIRE(got <= sizeof chunk);
        total += got;
        if (got < sizeof chunk) break;
        FUZZ_REQUIRE(total < (64u << 20));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pagelark::testkit::HttpServer& server = Server();
    pagelark::testkit::HttpResponse answer;
    answer.raw.assign(reinterpret_cast<const char*>(data), size);
    if (answer.raw.empty()) answer.dropConnection = true;  // raw "" means a built answer
    server.Route("/page", answer);

    CInternetSession session("fuzz");
    session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, 2000);
    session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 2000);
    std::unique_ptr<CHttpConnection> connection;
    std::unique_ptr<CHttpFile> file;
    try {
        connection.reset(session.GetHttpConnection("127.0.0.1", server.Port()));
        file.reset(connection->OpenRequest("GET", "/page"));
        file->SendRequest();
        ReadAnswer(*file);
    } catch (CInternetException* e) {
        e->Delete();
    }
    if (file) file->Close();
    if (connection) connection->Close();
    session.Close();
    return 0;
}
