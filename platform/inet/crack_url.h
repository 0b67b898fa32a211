// InternetCrackUrlA: splits an address into scheme, host, port, user name,
// password, path and extra information (query and fragment), as WinInet
// does. Per component: a NULL pointer with a non-zero length asks for a
// pointer into the address and its length; a buffer with its size asks for
// a copy with a NUL (the length becomes the count without the NUL, or, when
// the buffer is too small, the size needed with ERROR_INSUFFICIENT_BUFFER);
// length 0 leaves the component out. When the extra information is left
// out it stays part of the path. Pure text work; any thread.
#pragma once

#include "inet/wininet_constants.h"

typedef enum {
    INTERNET_SCHEME_PARTIAL = -2,
    INTERNET_SCHEME_UNKNOWN = -1,
    INTERNET_SCHEME_DEFAULT = 0,
    INTERNET_SCHEME_FTP,
    INTERNET_SCHEME_GOPHER,
    INTERNET_SCHEME_HTTP,
    INTERNET_SCHEME_HTTPS,
    INTERNET_SCHEME_FILE,
    INTERNET_SCHEME_NEWS,
    INTERNET_SCHEME_MAILTO,
    INTERNET_SCHEME_SOCKS,
    INTERNET_SCHEME_JAVASCRIPT,
    INTERNET_SCHEME_VBSCRIPT,
    INTERNET_SCHEME_RES,
    INTERNET_SCHEME_FIRST = INTERNET_SCHEME_FTP,
    INTERNET_SCHEME_LAST = INTERNET_SCHEME_RES
} INTERNET_SCHEME;

typedef struct {
    DWORD dwStructSize;  // sizeof(URL_COMPONENTSA)
    LPSTR lpszScheme;
    DWORD dwSchemeLength;
    INTERNET_SCHEME nScheme;
    LPSTR lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    LPSTR lpszUserName;
    DWORD dwUserNameLength;
    LPSTR lpszPassword;
    DWORD dwPasswordLength;
    LPSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPSTR lpszExtraInfo;
    DWORD dwExtraInfoLength;
} URL_COMPONENTSA, *LPURL_COMPONENTSA;

// Flags: percent escapes in copied components are decoded.
#define ICU_ESCAPE 0x80000000u
#define ICU_DECODE 0x10000000u

// urlLength 0: up to the NUL. Fails with ERROR_INTERNET_UNRECOGNIZED_SCHEME
// when the address has no scheme, ERROR_INTERNET_INVALID_URL when it holds a
// control byte, a bad port, or a host-based scheme (http, https, ftp,
// gopher) without "//" and a host; ERROR_INVALID_PARAMETER for a bad call.
BOOL InternetCrackUrlA(LPCSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSA components);
