// The flat WinInet calls: InternetOpenA, InternetConnectA, HttpOpenRequestA
// and the calls on their HINTERNET handles. A session handle is a
// CInternetSession, a connection a CHttpConnection, a request a CHttpFile
// (so InternetErrorDlg takes a request handle); the layer owns them until
// InternetCloseHandle. Like WinInet, handles may be closed in any order:
// closing a parent makes every handle made from it unusable at once (calls
// fail with ERROR_INVALID_HANDLE), and each still needs its own close.
// Failures return NULL/FALSE and set GetLastError to the WinInet code.
// Redirects are never followed. One thread at a time per handle tree.
#pragma once

#include "inet/wininet_constants.h"

// A session; agent may be NULL. INTERNET_OPEN_TYPE_DIRECT never uses a proxy.
HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass,
                        DWORD flags);

// A connection of the session to an HTTP server (INTERNET_SERVICE_HTTP only).
// INTERNET_INVALID_PORT_NUMBER gives 80, or 443 with INTERNET_FLAG_SECURE.
HINTERNET InternetConnectA(HINTERNET session, LPCSTR serverName, INTERNET_PORT serverPort,
                           LPCSTR userName, LPCSTR password, DWORD service, DWORD flags,
                           DWORD_PTR context);

// A request of the connection; verb NULL is "GET", object NULL is "/".
HINTERNET HttpOpenRequestA(HINTERNET connection, LPCSTR verb, LPCSTR objectName, LPCSTR version,
                           LPCSTR referrer, LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context);

// Header lines for every send of the request; length -1L: up to the NUL.
BOOL HttpAddRequestHeadersA(HINTERNET request, LPCSTR headers, DWORD headersLength,
                            DWORD modifiers);

// Sends the request and returns once the response's head is in.
BOOL HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional,
                      DWORD optionalLength);

// A header, the status or the raw head of the response; with
// HTTP_QUERY_CUSTOM the buffer holds the header name on the way in. A
// buffer too small fails with ERROR_INSUFFICIENT_BUFFER and the size needed.
BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength,
                    LPDWORD index);

// Fills the buffer with body bytes unless the body ends first; 0 bytes
// read (and TRUE) at the end.
BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD numberOfBytesToRead,
                      LPDWORD numberOfBytesRead);

// Options of a session, connection or request (time-outs in ms, retries,
// agent, user name, password); handles made afterwards copy them.
BOOL InternetSetOptionExA(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength,
                          DWORD flags);
BOOL InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength);
// The DWORD options; a buffer shorter than a DWORD gives the size needed.
BOOL InternetQueryOptionA(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD bufferLength);

BOOL InternetCloseHandle(HINTERNET handle);
