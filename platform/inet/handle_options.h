// The options a session, a connection and a request carry. Like WinInet, a
// handle copies its parent's options when it is made, and SetOption on it
// changes only that handle and the handles made from it afterwards.
#pragma once

#include <memory>
#include <string>

#include "inet/exchange_bound.h"
#include "inet/timeouts.h"
#include "win32/types.h"

namespace pagelark::inet {

struct HandleOptions {
    DWORD connectTimeoutMs = kDefaultConnectTimeoutMs;
    DWORD receiveTimeoutMs = kDefaultReceiveTimeoutMs;
    DWORD sendTimeoutMs = kDefaultReceiveTimeoutMs;
    DWORD connectRetries = 5;
    std::string userAgent;
    std::string userName, password;
    bool useProxy = true;
    // INTERNET_OPTION_HTTP_DECODING: a body sent with a content encoding
    // (gzip, deflate) is read decoded, whether it was asked for or not.
    bool httpDecoding = false;
    // The bound of the whole exchange, shared with the handles made from
    // this one; none unless kOptionExchangeTimeout was set.
    std::shared_ptr<ExchangeBound> exchange;

    // TRUE when the option is known and the value was stored.
    BOOL Set(DWORD option, DWORD value);
    BOOL Set(DWORD option, const void* buffer, DWORD length);
    BOOL Query(DWORD option, DWORD& value) const;
};

}  // namespace pagelark::inet
