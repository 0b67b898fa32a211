// The options a session, a connection and a request carry. Like WinInet, a
// handle copies its parent's options when it is made, and SetOption on it
// changes only that handle and the handles made from it afterwards.
#pragma once

#include <string>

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

    // TRUE when the option is known and the value was stored.
    BOOL Set(DWORD option, DWORD value);
    BOOL Set(DWORD option, const void* buffer, DWORD length);
    BOOL Query(DWORD option, DWORD& value) const;
};

}  // namespace pagelark::inet
