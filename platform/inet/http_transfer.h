// One HTTP exchange over libcurl, driven step by step on the calling
// thread: Start sends the request and returns once the final response head
// is in; Read hands out body bytes as the caller asks for them. Redirects
// are never followed. Connect time-out as libcurl's; the receive time-out
// is "no byte for that long" once connected, checked in milliseconds; the
// bound of a whole exchange, when the request carries one, ends it wherever
// it is. A body larger than the browser takes (64 MB) ends the transfer
// before more of it is held. The object owns its curl handles; one thread
// at a time. While it waits on the network it holds clock::Busy, so a
// virtual-clock test that waits on this thread does not jump time ahead.
// Internal to the Internet layer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ie/page_bound.h"
#include "inet/exchange_bound.h"
#include "win32/types.h"

namespace pagelark::inet {

struct TransferRequest {
    std::string url;                   // absolute http(s) address, already checked
    std::string method;                // "GET", "POST", ...
    std::vector<std::string> headers;  // "Name: value" lines
    std::string body;
    bool hasBody = false;
    std::string userAgent;
    std::string user, password;  // Basic credentials when user is not empty
    bool useProxy = true;        // false: direct, never a proxy
    bool cookies = true;         // the process's cookies are kept and sent
    bool decode = false;         // a content-encoded body is read decoded
    DWORD connectTimeoutMs = 60000;
    DWORD receiveTimeoutMs = 30000;
    std::shared_ptr<ExchangeBound> exchange;  // the whole exchange's bound, if any
};

// The most body bytes one transfer takes: what the browser takes of a page.
inline constexpr size_t kMaxBodyBytes = pagelark::ie::kMaxPageBytes;

class HttpTransfer {
  public:
    HttpTransfer();
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Sends the request; 0 once the final response head has arrived, else
    // a WinInet error code. A transfer already running is abandoned first.
    [[nodiscard]] DWORD Start(const TransferRequest& request);
    // Copies up to `size` body bytes into buf, waiting until that many have
    // arrived or the body ends; `got` is the count (0 at the end). Returns
    // 0 or a WinInet error code.
    [[nodiscard]] DWORD Read(char* buf, size_t size, size_t& got);
    // Drops the exchange and its connection.
    void Abort();

    bool HasResponse() const;
    int Status() const;
    // Status line and header lines of the final response, each ended by
    // CR LF, and the empty line that closes the head.
    const std::string& RawHead() const;
    // Why the transfer failed when its error code does not say it (the
    // exchange's bound, a body too large); empty otherwise.
    const std::string& FailureCause() const;

  private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace pagelark::inet
