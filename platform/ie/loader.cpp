#include "ie/loader.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "ie/host_name.h"
#include "ie/local_files.h"
#include "ie/page_bound.h"
#include "ie/redirects.h"
#include "ie/url.h"
#include "inet/process_cookies.h"
#include "inet/proxy_settings.h"
#include "win32/clock.h"
#include "win32/file_gate.h"

namespace pagelark::ie {

namespace {

// Redirects one load follows before it fails.
constexpr int kMaxRedirects = 20;

struct Body {
    std::string bytes;
    size_t limit = kMaxPageBytes;
    bool tooLarge = false;
    CURL* curl = nullptr;
    long status = 0;           // of the answer whose head comes in
    bool location = false;     // that answer names a Location
    std::string refused;       // the local file a redirect named
    std::string redirectedBy;  // the address that named it
    // Why a redirect's target is no address a browser takes, by its host or
    // port; it is refused as well (refused names it).
    std::string refusedFault;
    // Where the redirects lead, written as the browser writes an address
    // (libcurl writes the bytes it encodes itself in small letters).
    std::string browserUrl;
    // The target of the redirect that is followed, as the browser resolves
    // it from the answer's Location and writes it.
    std::string target;
};

// Whether two addresses differ at most in the case of percent-encoded digits.
bool SameUpToEncodingCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        const bool inCode = (i >= 1 && a[i - 1] == '%') || (i >= 2 && a[i - 2] == '%');
        if (!inCode || std::tolower(static_cast<unsigned char>(a[i])) !=
                           std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool IsFollowed(const Body& body) { return body.location && IsFollowedRedirect(body.status); }

size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* out = static_cast<Body*>(user);
    // The body of a redirect that is followed is no part of the page.
    if (IsFollowed(*out)) return size * count;
    if (size * count > out->limit - out->bytes.size()) {
        out->tooLarge = true;
        return 0;
    }
    out->bytes.append(data, size * count);
    return size * count;
}

// Notes the status and Location of each answer. A redirect from the
// network to a local file is refused before it would be followed, as a
// browser refuses it.
size_t WatchRedirect(char* data, size_t size, size_t count, void* user) {
    auto* out = static_cast<Body*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        const size_t blank = line.find(' ');
        out->status = blank == std::string::npos ? 0 : std::atol(line.c_str() + blank + 1);
        out->location = false;
        return n;
    }
    const std::string name = "location:";
    if (!IsFollowedRedirect(out->status) || line.size() < name.size()) return n;
    for (size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return n;
    }
    const std::string_view value = std::string_view(line).substr(name.size());
    if (value.find_first_not_of(" \t") == std::string_view::npos) return n;
    out->location = true;
    char* from = nullptr;
    if (curl_easy_getinfo(out->curl, CURLINFO_EFFECTIVE_URL, &from) != CURLE_OK || !from) return n;
    const std::string target = ResolveUrl(from, value);
    out->target = target;
    out->browserUrl = ResolveUrl(out->browserUrl, value);
    std::string fault = AddressAuthorityFault(target);
    if (fault.empty() && !RefusedAsLocal(from, target)) return n;
    out->refused = target;
    out->redirectedBy = from;
    out->refusedFault = std::move(fault);
    return 0;  // ends the transfer before the redirect is followed
}

// Why a load passed its bound: the bound of one page, or what a page and
// the frames before left to a frame.
std::string TooLargeCause(size_t limit) {
    return limit < kMaxPageBytes
               ? "the page is larger than the " + std::to_string(limit) + " bytes left to it"
               : PageTooLargeCause();
}

// The address a redirect was followed from, as the Referer of the next
// request: without its fragment and credentials.
std::string RefererOf(const char* url) {
    std::string referer;
    CURLU* u = curl_url();
    if (u && curl_url_set(u, CURLUPART_URL, url, 0) == CURLUE_OK) {
        curl_url_set(u, CURLUPART_FRAGMENT, nullptr, 0);
        curl_url_set(u, CURLUPART_USER, nullptr, 0);
        curl_url_set(u, CURLUPART_PASSWORD, nullptr, 0);
        char* text = nullptr;
        if (curl_url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK && text) referer = text;
        curl_free(text);
    }
    curl_url_cleanup(u);
    return referer;
}

// Runs the exchange, following the redirects a browser follows (at most
// kMaxRedirects) within `timeoutMs` of real time in all: a POST becomes a
// GET after 301, 302 and 303, and 307 and 308 send it again. Any other
// answer ends the exchange as it is.
CURLcode PerformFollowingRedirects(CURL* curl, Body& body, long timeoutMs, bool post,
                                   char* reason) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (int redirects = 0;; ++redirects) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                         std::max<long>(1, static_cast<long>(left.count())));
        body.status = 0;
        body.location = false;
        body.target.clear();
        const CURLcode rc = curl_easy_perform(curl);
        if (rc != CURLE_OK || !IsFollowed(body)) return rc;
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // The target as the browser resolves and writes it (a control byte
        // or a blank of the Location percent-encoded), not as libcurl does.
        if (body.target.empty()) return rc;
        if (redirects == kMaxRedirects) {
            std::snprintf(reason, CURL_ERROR_SIZE, "Maximum (%d) redirects followed",
                          kMaxRedirects);
            return CURLE_TOO_MANY_REDIRECTS;
        }
        const std::string target = body.target;
        char* from = nullptr;
        curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &from);
        const std::string referer = from ? RefererOf(from) : "";
        curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
        if (!referer.empty()) curl_easy_setopt(curl, CURLOPT_REFERER, referer.c_str());
        if (status == 303 || (post && (status == 301 || status == 302))) {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
            post = false;
        }
    }
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

LoadResult LoadFile(const LoadRequest& req) {
    LoadResult r;
    r.url = req.url;
    // "file://tmp/x" names the host "tmp": no local file, as to a browser.
    if (!FileUrlHost(req.url).empty()) {
        r.error = req.url + " names a host";
        return r;
    }
    // The path without the address's query and fragment, decoded: a "#" or
    // "?" written encoded is a character of the file's name.
    const std::string path = FilePathFromUrl(req.url);
    // Opened whoever owns it, but only as a regular file, without waiting;
    // what was opened is what is judged (its kind and size), never the
    // name a second time.
    if (path.empty()) {
        r.error = "file not found";
        return r;
    }
    pagelark::files::GateResult gate;
    pagelark::files::ScopedFd in =
        pagelark::files::OpenToRead(path, pagelark::files::FileKind::kPage, gate);
    if (!in) {
        using pagelark::files::GateFault;
        r.error = gate.fault == GateFault::kMissing ? "file not found"
                  : gate.fault == GateFault::kNotRegular
                      ? (gate.error == EISDIR ? "it is a folder, not a file" : "not a regular file")
                      : std::string("file cannot be read: ") + gate.Reason();
        return r;
    }
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0) {
        r.error = std::string("file cannot be read: ") + std::strerror(errno);
        return r;
    }
    // A local page is held to the bound of one page as a network page is:
    // a larger one fails before a byte of it is read.
    const size_t limit = std::min(req.maxBytes, kMaxPageBytes);
    if (static_cast<uintmax_t>(st.st_size) > limit) {
        r.tooLarge = true;
        r.error = TooLargeCause(limit);
        return r;
    }
    // Read straight into the page's bytes; the file may have grown since
    // it was looked at, so what follows is read in blocks up to the bound.
    r.bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    int readError = 0;
    while (got < r.bytes.size()) {
        const ssize_t n = ::read(in.Get(), r.bytes.data() + got, r.bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readError = errno;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    r.bytes.resize(got);
    bool tooLarge = false;
    char block[16384];
    while (readError == 0 && !tooLarge) {
        const ssize_t n = ::read(in.Get(), block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readError = errno;
        if (n <= 0) break;
        tooLarge = static_cast<size_t>(n) > limit - r.bytes.size();
        if (!tooLarge) r.bytes.append(block, static_cast<size_t>(n));
    }
    if (readError != 0 || tooLarge) {
        std::string().swap(r.bytes);
        r.tooLarge = tooLarge;
        r.error = tooLarge ? TooLargeCause(limit)
                           : std::string("file cannot be read: ") + std::strerror(readError);
        return r;
    }
    r.ok = true;
    r.status = 200;
    std::string lower = path;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool text = lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".txt") == 0;
    r.contentType = text ? "text/plain" : "text/html";
    return r;
}

LoadResult LoadHttp(const LoadRequest& req) {
    static CurlGlobal global;
    LoadResult r;
    r.url = req.url;
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.error = "no HTTP handle";
        return r;
    }
    Body body;
    body.curl = curl;
    body.browserUrl = req.url;
    body.limit = std::min(req.maxBytes, kMaxPageBytes);
    char reason[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    std::istringstream lines(req.headers);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) headers = curl_slist_append(headers, line.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_URL, req.url.c_str());
    // The process's cookies and the environment's proxy, as every
    // exchange of the Internet layer has them.
    pagelark::inet::UseProcessCookies(curl);
    pagelark::inet::UseProxySettings(curl, true);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    const long timeout = req.timeoutMs > 0 ? req.timeoutMs : 120000L;
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeout, 30000L));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, WatchRedirect);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, reason);
    if (!req.userAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, req.userAgent.c_str());
    if (!req.referrer.empty()) curl_easy_setopt(curl, CURLOPT_REFERER, req.referrer.c_str());
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (req.post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(req.body.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, req.body.c_str());
    }
    CURLcode rc;
    {
        clock::Busy busy;  // real I/O: virtual time must not jump meanwhile
        rc = PerformFollowingRedirects(curl, body, timeout, req.post, reason);
    }
    if (rc == CURLE_OK) {
        r.ok = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
        char* effective = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
            r.url = SameUpToEncodingCase(effective, body.browserUrl) ? body.browserUrl : effective;
        }
        char* type = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
            r.contentType = type;
        }
        r.bytes = std::move(body.bytes);
    } else if (!body.refused.empty()) {
        r.url = body.redirectedBy;
        r.refused = body.refused;
        r.refusedFault = body.refusedFault;
        r.error = body.refusedFault.empty()
                      ? "the redirect to the local file " + body.refused + " was refused"
                      : "the redirect to " + body.refused + " was refused: it " + body.refusedFault;
    } else if (body.tooLarge) {
        r.tooLarge = true;
        r.error = TooLargeCause(body.limit);
    } else {
        // The buffer names the host, the port or the time waited.
        r.error = reason[0] ? reason : curl_easy_strerror(rc);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
}

}  // namespace

LoadResult Load(const LoadRequest& req) {
    const std::string scheme = UrlScheme(req.url);
    // An address whose host a browser cannot write is loaded from nowhere.
    if (const std::string fault = AddressAuthorityFault(req.url); !fault.empty()) {
        LoadResult r;
        r.url = req.url;
        r.error = "the address was refused: it " + fault;
        return r;
    }
    if (scheme == "about") {
        LoadResult r;
        r.ok = true;
        r.status = 200;
        r.url = req.url;
        r.contentType = "text/html";
        return r;
    }
    if (scheme == "file") return LoadFile(req);
    if (scheme == "http" || scheme == "https") return LoadHttp(req);
    LoadResult r;
    r.url = req.url;
    r.error = "unsupported address";
    return r;
}

}  // namespace pagelark::ie
