// A loopback HTTP/1.1 server for tests: binds 127.0.0.1 on a port the system
// picks, answers scripted responses per path and records every request it
// receives (method, target, headers, body) for the test to inspect.
// The server owns its threads: connections are served by threads it keeps
// (one more is started only while every one is busy, at most 64 connections
// at once); it starts in the constructor and stops and joins them all in
// the destructor, also when a connection is still held open by a silent
// route. Routes may be changed from the test thread while the server runs.
// Every wait of the server is real time and bounded; it never touches the
// layer's clock, so a client that waits on it must hold clock::Busy while
// it does real I/O.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pagelark::testkit {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// One request as the server received it.
struct HttpRequest {
    std::string method;   // "GET", "POST", ...
    std::string target;   // path and query as sent: "/list?page=2"
    std::string path;     // target without its query
    std::string version;  // "HTTP/1.1"
    HttpHeaders headers;  // in the order received
    std::string body;

    // First header of that name (without regard to case); empty when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

// One scripted answer.
struct HttpResponse {
    int status = 200;
    std::string reason;                     // empty: the standard phrase of the status
    std::string contentType = "text/html";  // empty: no Content-Type header
    HttpHeaders headers;                    // extra headers, sent as written
    std::string body;
    bool chunked = false;            // Transfer-Encoding: chunked instead of Content-Length
    size_t chunkSize = 1000;         // bytes per chunk when chunked
    int delayMs = 0;                 // real time to wait before answering
    bool silent = false;             // read the request, then never answer
    bool dropConnection = false;     // read the request, then close without a byte
    bool stallAfterSending = false;  // after the bytes, keep the connection open, silent
    // Raw bytes sent instead of a built response (for malformed answers).
    std::string raw;

    static HttpResponse Ok(std::string body, std::string contentType = "text/html");
    static HttpResponse Status(int status, std::string body = "");
    // A redirect with a Location header (status 301, 302, 303, 307...).
    static HttpResponse Redirect(int status, std::string location);
    // A redirect status without any Location header.
    static HttpResponse RedirectWithoutLocation(int status);
    static HttpResponse Silent();
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

class HttpServer {
  public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    uint16_t Port() const;
    // "http://127.0.0.1:<port>" + path (path starts with "/").
    std::string Url(const std::string& path) const;
    // "127.0.0.1:<port>".
    std::string HostPort() const;

    // A route matches the whole target (with query) first, then the path
    // without its query. A later route for the same key replaces the earlier.
    void Route(const std::string& path, HttpResponse response);
    void Route(const std::string& path, HttpHandler handler);
    // 401 with WWW-Authenticate: Basic realm="<realm>" until the request
    // carries "Authorization: Basic" with these credentials; then `ok`.
    void RouteBasicAuth(const std::string& path, const std::string& user,
                        const std::string& password, const std::string& realm, HttpResponse ok);
    // Serves the files of a folder below a path prefix ("/site/" + name,
    // percent-decoded: "caf%C3%A9.html" is the file café.html); names with
    // ".." or a NUL, written as they are or encoded, are refused with 404. Content type by
    // extension (.html/.htm text/html, .txt text/plain, .css, .js, .png,
    // .gif, .jpg, else application/octet-stream).
    void ServeFolder(const std::string& prefix, const std::string& folder);
    // The answer for a target without a route (default: 404, empty body).
    void SetDefault(HttpResponse response);

    // Waits, at most timeoutMs of real time, until no connection that the
    // server has accepted is served or waits to be (its thread waits for
    // the next one); false on time-out. A connection the server has not yet
    // accepted does not count.
    bool WaitIdle(int timeoutMs) const;

    // Every request received so far, in the order they arrived.
    std::vector<HttpRequest> Requests() const;
    // Requests received for a path (target without query).
    int CountRequests(const std::string& path) const;
    void ClearRequests();

    // Base64 of "user:password", the credentials part of a Basic header.
    static std::string BasicCredentials(const std::string& user, const std::string& password);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pagelark::testkit
