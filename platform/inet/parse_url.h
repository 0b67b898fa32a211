// AfxParseURL: cracks an absolute Internet address into service type,
// server, object (path, query and fragment) and port, the way the class
// library's parser does, over InternetCrackUrlA. An address without a scheme
// and "//" (a relative link, "www.x.com/a") does not parse: the result is
// FALSE and the service type AFX_INET_SERVICE_UNK. Pure text work; any thread.
#pragma once

#include "afx/cstring.h"
#include "inet/wininet_constants.h"

// On success: the service type, the host name as written, the object ("/"
// when the address has none) and the port (the scheme's default when the
// address names none). On failure the service type is AFX_INET_SERVICE_UNK
// and the other outputs are emptied.
BOOL AfxParseURL(LPCTSTR url, DWORD& serviceType, CString& server, CString& object,
                 INTERNET_PORT& port);
// The same, also giving the user name and password of the address.
BOOL AfxParseURLEx(LPCTSTR url, DWORD& serviceType, CString& server, CString& object,
                   INTERNET_PORT& port, CString& userName, CString& password, DWORD flags = 0);
