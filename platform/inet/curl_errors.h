// The one place where libcurl's result codes become WinInet error codes.
#pragma once

#include "win32/types.h"

namespace pagelark::inet {

// `code` is a CURLcode; CURLE_OK gives 0. `connected` tells whether the
// server had been reached: then a reply libcurl cannot read as HTTP (an
// "unsupported protocol" such as HTTP/0.9) is an invalid server response.
DWORD WinInetErrorFromCurl(int code, bool connected);

}  // namespace pagelark::inet
