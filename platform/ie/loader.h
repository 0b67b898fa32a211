// Fetches the bytes of an address for the browser: file:// from the disk,
// http(s):// through libcurl with redirects followed as a browser follows
// them (only 301, 302, 303, 307 and 308, any other answer taken as it is; a
// POST becomes a GET after 301, 302 and 303; one to a local file is refused
// before it is followed), the process's cookies (inet/process_cookies.h),
// which every window, frame and Internet session shares, posted data and
// extra request headers. Either is held to the bound of one page.
// about:blank is an empty page. Runs on the caller's thread (real I/O; the
// caller holds the clock busy meanwhile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pagelark::ie {

struct LoadRequest {
    std::string url;
    bool post = false;
    std::string body;     // posted bytes
    std::string headers;  // extra request headers, lines ended by CR LF
    std::string referrer;
    std::string userAgent;
    long timeoutMs = 120000;  // the whole exchange, real time
    // The most bytes the load takes, below the bound of one page (no load
    // takes more than that whatever this says): a frame's load gets
    // what its page and the frames before it left of that bound.
    size_t maxBytes = SIZE_MAX;
};

struct LoadResult {
    bool ok = false;  // bytes arrived (any HTTP status)
    long status = 0;  // HTTP status; 200 for a file read
    std::string url;  // the final address after redirects
    std::string bytes;
    std::string contentType;
    std::string error;  // why it failed, when !ok
    // A local file, or an address no browser takes, that a redirect led
    // to, refused (url is the address that redirected there); the load
    // failed.
    std::string refused;
    // With refused: why the target is no address a browser takes, by its
    // host or port; empty for a local file.
    std::string refusedFault;
    // The bytes passed the bound of one page or the request's maxBytes;
    // the load failed.
    bool tooLarge = false;
};

LoadResult Load(const LoadRequest& request);

}  // namespace pagelark::ie
