#include "testkit/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ie/url.h"

namespace pagelark::testkit {

namespace {

// Bounds of one exchange: a request that is larger or slower than this is
// dropped, so no connection thread can run away.
constexpr size_t kMaxHead = 64 * 1024;
// A Content-Length above 16 MiB drops the request before any of its body is read.
constexpr size_t kMaxBody = 16 * 1024 * 1024;
constexpr int kIdleMs = 5000;           // longest pause inside one request
constexpr int kSilentMs = 60000;        // longest a silent route holds its client
// Counted as busy plus waiting; Accept closes any connection beyond this limit at once.
constexpr size_t kMaxConnections = 64;  // connections handled at once

using Clock = std::chrono::steady_clock;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// An ASCII-only case fold, enough for header names such as "content-length" against
// "Content-Length".
bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Leading blanks and tabs are cut, as are trailing blanks, tabs and CR; all-blank input gives "".
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Supplies the status line's reason phrase when the response sets none; an unlisted code such as
// 418 gets "Status".
const char* Phrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 407:
            return "Proxy Authentication Required";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// The type is chosen by the lower-cased text after the last dot. So "INDEX.HTM" is text/html,
// while a name with no dot or an unknown extension is application/octet-stream.
std::string ContentTypeFor(const std::string& name) {
    auto dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (char& c : ext) c = Lower(c);
    if (ext == "html" || ext == "htm") return "text/html";
    if (ext == "txt") return "text/plain";
    if (ext == "css") return "text/css";
    if (ext == "js") return "application/javascript";
    if (ext == "png") return "image/png";
    if (ext == "gif") return "image/gif";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    return "application/octet-stream";
}

// Standard Base64 with '=' padding. Each three input bytes make four characters, and a trailing
// one or two bytes make four characters ending in "==" or "=". For example, a five-byte input
// gives one full group plus a two-byte tail: eight characters.
std::string Base64(const std::string& in) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // The condition i + 2 < size leaves exactly 0, 1 or 2 bytes for the tail branches below.
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                     (static_cast<unsigned char>(in[i + 1]) << 8) |
                     static_cast<unsigned char>(in[i + 2]);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    if (i + 1 == in.size()) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                     (static_cast<unsigned char>(in[i + 1]) << 8);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Owns one socket descriptor.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& o) noexcept : fd_(o.Release()) {}
    // Self-assignment is skipped. Otherwise the old descriptor is closed before this object takes
    // the other's, which is left at -1.
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            Reset();
            fd_ = o.Release();
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    int Release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    void Reset() {
        // -1 marks "no descriptor", so calling Reset again does nothing.
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

}  // namespace

// Returns the first header whose name matches regardless of case; a missing header and an empty
// one both give "".
std::string HttpRequest::Header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (SameNoCase(k, name)) return v;
    return "";
}

bool HttpRequest::HasHeader(const std::string& name) const {
    for (const auto& h : headers)
        if (SameNoCase(h.first, name)) return true;
    return false;
}

HttpResponse HttpResponse::Ok(std::string body, std::string contentType) {
    HttpResponse r;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

HttpResponse HttpResponse::Status(int status, std::string body) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

HttpResponse HttpResponse::Redirect(int status, std::string location) {
    HttpResponse r;
    r.status = status;
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

HttpResponse HttpResponse::RedirectWithoutLocation(int status) {
    HttpResponse r;
    r.status = status;
    return r;
}

HttpResponse HttpResponse::Silent() {
    HttpResponse r;
    r.silent = true;
    return r;
}

struct HttpServer::Impl {
    Fd listener;
    Fd stopEvent;  // eventfd: readable once the server stops
    uint16_t port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptor;

    mutable std::mutex mu;  // guards everything below
    std::map<std::string, HttpHandler> routes;
    std::vector<std::pair<std::string, std::string>> folders;  // prefix, folder
    HttpResponse fallback = HttpResponse::Status(404);
    std::vector<HttpRequest> requests;
    // Connections are served by threads the server keeps for its whole
    // life: an idle one takes the next connection, and a new one is started
    // only while every one is busy. A thread per connection would make a
    // long run go through thread ids so fast that the system hands out ids
    // of the process's own ended threads again, and LeakSanitizer does not
    // scan a live thread whose id an ended one of the process had: what
    // such a thread held was reported as leaked.
    std::condition_variable work;   // a connection waits, or the server stops
    std::condition_variable quiet;  // nothing is served or waiting any more
    std::deque<Fd> waiting;         // accepted, not yet taken
    std::vector<std::thread> workers;
    // Changed only under mu by Work. Accept starts a new worker only when the idle ones are fewer
    // than the waiting connections.
    size_t idle = 0;  // workers waiting for a connection
    size_t busy = 0;  // connections being served

    // Waits until fd is ready for `events`, the server stops, or timeoutMs
    // passes. True only when fd is ready.
    bool WaitFd(int fd, short events, int timeoutMs) const {
        // The stop eventfd is polled beside the socket, so a stop ends any wait at once and
        // reports "not ready".
        pollfd p[2] = {{fd, events, 0}, {stopEvent.Get(), POLLIN, 0}};
        for (;;) {
            int n = ::poll(p, 2, timeoutMs);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            if (p[1].revents) return false;
            // POLLHUP and POLLERR count as ready, so the following recv or send runs and reports
            // the close or error itself.
            return (p[0].revents & (events | POLLHUP | POLLERR)) != 0;
        }
    }

    // Real-time pause that ends early when the server stops.
    void Pause(int ms) const {
        pollfd p{stopEvent.Get(), POLLIN, 0};
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        // Once the eventfd is written, poll returns at once. Because `stopping` was set before
        // that write, the loop exits instead of spinning.
        while (!stopping) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return;
            ::poll(&p, 1, static_cast<int>(left));
        }
    }

    bool SendAll(int fd, const std::string& bytes) const {
        size_t done = 0;
        while (done < bytes.size()) {
            if (!WaitFd(fd, POLLOUT, kIdleMs)) return false;
            ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            // EAGAIN on the non-blocking socket only loops back into WaitFd. Any other failure, or
            // a zero-byte send, ends the exchange with false.
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // Reads more bytes into buf; false on close, error, stop or time-out.
    bool ReadMore(int fd, std::string& buf) const {
        // Each read waits at most kIdleMs, so a client that pauses more than 5 s mid-request is
        // dropped.
        if (!WaitFd(fd, POLLIN, kIdleMs)) return false;
        char chunk[8192];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buf.append(chunk, static_cast<size_t>(n));
        return true;
    }

    bool ReadRequest(int fd, HttpRequest& req) const {
        std::string buf;
        size_t headEnd;
        while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos) {
            // The head is read up to its blank line. If more than kMaxHead bytes arrive without
            // one, the request is refused.
            if (buf.size() > kMaxHead || !ReadMore(fd, buf)) return false;
        }
        std::istringstream head(buf.substr(0, headEnd));
        std::string line;
        std::getline(head, line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream first(line);
        // The request line is split on whitespace. A missing method or target fails the request,
        // while a missing version just leaves it empty.
        first >> req.method >> req.target >> req.version;
        if (req.method.empty() || req.target.empty()) return false;
        // The path is the target up to '?', so "/a?x=1" gives "/a".
        req.path = req.target.substr(0, req.target.find('?'));
        while (std::getline(head, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            auto colon = line.find(':');
            // Header lines without a colon are skipped. Names keep their case, and repeated
            // headers are all kept in order.
            if (colon == std::string::npos) continue;
            req.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
        }
        // Any bytes that arrived after the head already belong to the body.
        std::string rest = buf.substr(headEnd + 4);
        size_t length = 0;
        std::string cl = req.Header("Content-Length");
        if (!cl.empty()) {
            // A non-numeric Content-Length parses as 0, so the request is treated as having no
            // body.
            length = std::strtoull(cl.c_str(), nullptr, 10);
            if (length > kMaxBody) return false;
        }
        // 100 Continue is sent only while body bytes are still missing, so a client that sent its
        // whole body at once gets no interim answer.
        if (length > rest.size() && SameNoCase(req.Header("Expect"), "100-continue")) {
            if (!SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n")) return false;
        }
        while (rest.size() < length) {
            if (!ReadMore(fd, rest)) return false;
        }
        // Bytes past Content-Length are dropped; only one request is read per connection.
        req.body = rest.substr(0, length);
        return true;
    }

    // The handler is copied under the lock and called after the lock is released, so a handler may
    // call the server's own methods, such as Requests(), without deadlock.
    HttpResponse Answer(const HttpRequest& req) {
        HttpHandler handler;
        std::string folderFile;
        {
            std::lock_guard<std::mutex> lock(mu);
            // The exact target, query included, is tried before the path. So a route for "/a?x=1"
            // beats "/a", but only for that exact target.
            auto it = routes.find(req.target);
            if (it == routes.end()) it = routes.find(req.path);
            if (it != routes.end()) {
                handler = it->second;
            } else {
                // Folders are tried in the order ServeFolder added them. The first prefix match
                // decides, even when its file is missing; that gives 404, not the fallback.
                for (const auto& [prefix, folder] : folders) {
                    if (req.path.compare(0, prefix.size(), prefix) != 0) continue;
                    // Named as a file server names the file: percent-decoded.
                    std::string name = pagelark::ie::PercentDecode(req.path.substr(prefix.size()));
                    // For example, prefix "/files/" and path "/files/a.txt" name "a.txt". An empty
                    // name, any "..", a NUL after decoding or a leading '/' is answered with 404.
                    if (name.empty() || name.find("..") != std::string::npos ||
                        name.find('\0') != std::string::npos || name[0] == '/')
                        return HttpResponse::Status(404);
                    folderFile = folder + "/" + name;
                    break;
                }
                if (folderFile.empty()) return fallback;
            }
        }
        if (handler) return handler(req);
        // The file is read whole, in binary, outside the lock; a file that cannot be opened gives
        // 404.
        std::ifstream in(folderFile, std::ios::binary);
        if (!in) return HttpResponse::Status(404);
        std::ostringstream body;
        body << in.rdbuf();
        return HttpResponse::Ok(body.str(), ContentTypeFor(folderFile));
    }

    // A reason set on the response replaces the table's phrase. Content-Length or chunked framing
    // follows the response's own headers, and every answer closes the connection.
    std::string Build(const HttpResponse& r) const {
        std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " +
                          (r.reason.empty() ? Phrase(r.status) : r.reason) + "\r\n";
        if (!r.contentType.empty()) out += "Content-Type: " + r.contentType + "\r\n";
        for (const auto& [k, v] : r.headers) out += k + ": " + v + "\r\n";
        if (r.chunked)
            out += "Transfer-Encoding: chunked\r\n";
        else
            out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        if (!r.chunked) return out + r.body;
        // Chunk sizes are written in hex. With the default step of 1000, a 2500-byte body goes out
        // as chunks of 3e8, 3e8 and 1f4, then the "0" terminator.
        size_t step = r.chunkSize ? r.chunkSize : 1000;
        char size[32];
        for (size_t at = 0; at < r.body.size(); at += step) {
            size_t n = std::min(step, r.body.size() - at);
            std::snprintf(size, sizeof size, "%zx\r\n", n);
            out += size;
            out.append(r.body, at, n);
            out += "\r\n";
        }
        return out + "0\r\n\r\n";
    }

    // Holds the connection open without a byte until the client gives up,
    // the server stops or kSilentMs pass.
    void HoldSilent(int fd) const {
        // Anything the client sends meanwhile is read and thrown away, and cleared past kMaxHead
        // so memory stays bounded.
        std::string ignored;
        auto end = Clock::now() + std::chrono::milliseconds(kSilentMs);
        while (!stopping && Clock::now() < end) {
            // Polls in 100 ms steps so a stop or the deadline is noticed. A readable socket whose
            // read fails means the client has closed.
            if (WaitFd(fd, POLLIN, 100) && !ReadMore(fd, ignored)) break;
            if (ignored.size() > kMaxHead) ignored.clear();
        }
    }

    void Serve(Fd conn) {
        HttpRequest req;
        // A request that cannot be read (malformed, too large, too slow or stopped) is logged
        // nowhere; the socket simply closes when conn goes out of scope.
        if (ReadRequest(conn.Get(), req)) {
            {
                std::lock_guard<std::mutex> lock(mu);
                // Logged before answering, so a test sees the request even when the handler stalls
                // or the response is dropped.
                requests.push_back(req);
            }
            HttpResponse r = Answer(req);
            // The delay is real time, and a stop cuts it short.
            if (r.delayMs > 0) Pause(r.delayMs);
            if (r.silent) {
                HoldSilent(conn.Get());
            } else if (!r.dropConnection && !stopping) {
                // When set, raw is sent byte for byte in place of Build's output.
                SendAll(conn.Get(), r.raw.empty() ? Build(r) : r.raw);
                if (r.stallAfterSending) HoldSilent(conn.Get());
                ::shutdown(conn.Get(), SHUT_WR);
                // Let the client read to the end before the socket goes.
                std::string ignored;
                // The drain ends when the client closes, on an error, after kIdleMs of quiet, or
                // at kMaxHead bytes.
                while (ignored.size() < kMaxHead && ReadMore(conn.Get(), ignored)) {
                }
            }
        }
    }

    // One kept connection thread: serves the connections waiting, one at a
    // time, until the server stops (connections still waiting then are
    // closed unserved).
    void Work() {
        // The lock is held except while serving, so idle and busy change only under it; Accept and
        // WaitIdle rely on that.
        std::unique_lock<std::mutex> lock(mu);
        for (;;) {
            ++idle;
            work.wait(lock, [this] { return stopping || !waiting.empty(); });
            --idle;
            if (stopping) return;
            Fd conn = std::move(waiting.front());
            waiting.pop_front();
            ++busy;
            lock.unlock();
            Serve(std::move(conn));
            lock.lock();
            --busy;
            // Wakes WaitIdle only once nothing is being served or queued.
            if (busy == 0 && waiting.empty()) quiet.notify_all();
        }
    }

    void Accept() {
        while (!stopping) {
            // The one-second bound, together with the eventfd, lets the loop notice `stopping`.
            if (!WaitFd(listener.Get(), POLLIN, 1000)) continue;
            Fd conn(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (conn.Get() < 0) continue;
            std::lock_guard<std::mutex> lock(mu);
            // For example, with 60 busy and 4 waiting, a new connection is refused.
            if (stopping || busy + waiting.size() >= kMaxConnections) continue;  // closes conn
            waiting.push_back(std::move(conn));
            // For example, one idle worker and two waiting connections start a new worker. Workers
            // are only ever added, never ended, until the destructor.
            if (idle < waiting.size()) workers.emplace_back([this] { Work(); });
            work.notify_one();
        }
    }
};

HttpServer::HttpServer() : impl_(std::make_unique<Impl>()) {
    // Both descriptors are close-on-exec and non-blocking, and failure to create either one
    // throws.
    impl_->stopEvent = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    impl_->listener = Fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (impl_->stopEvent.Get() < 0 || impl_->listener.Get() < 0)
        throw std::runtime_error("HttpServer: no socket");
    int one = 1;
    ::setsockopt(impl_->listener.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only, ever
    // Port 0 lets the kernel pick a free port, which getsockname then reads back for Port().
    addr.sin_port = 0;
    if (::bind(impl_->listener.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(impl_->listener.Get(), 64) != 0)
        throw std::runtime_error("HttpServer: cannot listen on 127.0.0.1");
    socklen_t len = sizeof addr;
    ::getsockname(impl_->listener.Get(), reinterpret_cast<sockaddr*>(&addr), &len);
    impl_->port = ntohs(addr.sin_port);
    // Started last, once the port is known. The thread captures this, so the destructor must join
    // it before impl_ is destroyed.
    impl_->acceptor = std::thread([this] { impl_->Accept(); });
}

HttpServer::~HttpServer() {
    {
        // Under the lock, so that no worker misses the word between its
        // look at `stopping` and its wait.
        std::lock_guard<std::mutex> lock(impl_->mu);
        impl_->stopping = true;
    }
    // notify_all wakes the idle workers, and the eventfd write wakes every thread blocked in poll.
    impl_->work.notify_all();
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(impl_->stopEvent.Get(), &one, sizeof one);
    // Once the acceptor has ended, no worker is added any more.
    impl_->acceptor.join();
    // The acceptor is the only thread that adds workers, so after its join the vector no longer
    // changes.
    for (std::thread& w : impl_->workers) w.join();
}

uint16_t HttpServer::Port() const { return impl_->port; }

std::string HttpServer::HostPort() const { return "127.0.0.1:" + std::to_string(impl_->port); }

std::string HttpServer::Url(const std::string& path) const { return "http://" + HostPort() + path; }

// True once no connection is being served or queued; false if timeoutMs passes first. A connection
// not yet accepted is not counted.
bool HttpServer::WaitIdle(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(impl_->mu);
    return impl_->quiet.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [this] { return impl_->busy == 0 && impl_->waiting.empty(); });
}

void HttpServer::Route(const std::string& path, HttpResponse response) {
    // The response is captured by copy and returned by value each time, so every request to the
    // path gets the same answer.
    Route(path, [response](const HttpRequest&) { return response; });
}

void HttpServer::Route(const std::string& path, HttpHandler handler) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    // A later Route for the same path replaces the earlier one.
    impl_->routes[path] = std::move(handler);
}

void HttpServer::RouteBasicAuth(const std::string& path, const std::string& user,
                                const std::string& password, const std::string& realm,
                                HttpResponse ok) {
    // The Authorization header must match this text exactly, "Basic " included. Any other value,
    // or none, gets 401 naming the realm.
    std::string expected = "Basic " + BasicCredentials(user, password);
    Route(path, [expected, realm, ok](const HttpRequest& req) {
        if (req.Header("Authorization") == expected) return ok;
        HttpResponse denied = HttpResponse::Status(401, "<html><body>denied</body></html>");
        denied.headers.emplace_back("WWW-Authenticate", "Basic realm=\"" + realm + "\"");
        return denied;
    });
}

void HttpServer::ServeFolder(const std::string& prefix, const std::string& folder) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    // Folders are appended, never replaced, so an earlier prefix keeps priority.
    impl_->folders.emplace_back(prefix, folder);
}

void HttpServer::SetDefault(HttpResponse response) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->fallback = std::move(response);
}

std::vector<HttpRequest> HttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    // Returns a copy taken under the lock, so the caller can use it while workers keep logging.
    return impl_->requests;
}

int HttpServer::CountRequests(const std::string& path) const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    int n = 0;
    // Compares the path, so "/a?x=1" and "/a?x=2" both count for "/a".
    for (const auto& r : impl_->requests)
        if (r.path == path) ++n;
    return n;
}

void HttpServer::ClearRequests() {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->requests.clear();
}

std::string HttpServer::BasicCredentials(const std::string& user, const std::string& password) {
    // For example, user "u" and password "p" encode the three bytes "u:p" as four characters with
    // no padding.
    return Base64(user + ":" + password);
}

}  // namespace pagelark::testkit
