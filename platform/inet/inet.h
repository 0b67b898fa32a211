// The Internet surface as the system's code includes it (the class
// library's Internet classes over WinInet, here over libcurl).
#pragma once

#include "inet/crack_url.h"
#include "inet/error_dlg.h"
#include "inet/flat_calls.h"
#include "inet/http_file.h"
#include "inet/internet_exception.h"
#include "inet/internet_session.h"
#include "inet/parse_url.h"
#include "inet/timeouts.h"
#include "inet/wininet_constants.h"
