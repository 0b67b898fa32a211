/*
 * Checks host names and request-path text, then hands out connections and requests. A
 * CInternetSession holds the shared HandleOptions. GetHttpConnection copies them, together with
 * the checked server and the resolved port, into each new CHttpConnection. OpenRequest copies the
 * connection's options again into each CHttpFile, along with a RequestTarget that describes one
 * request. Because every step copies, an option set later on a session or connection does not
 * reach objects already handed out. Close only clears open_: option calls then return FALSE, and
 * creating children throws INCORRECT_HANDLE_STATE.
 */
#include "inet/internet_session.h"

#include <cstring>

#include "inet/http_file.h"

namespace pagelark::inet {

bool IsValidServerName(const char* server) {
    if (!server || !*server) return false;
    size_t n = std::strlen(server);
    // Anything longer than 255 bytes is refused outright, which is the length limit of a DNS name.
    if (n > 255) return false;
    if (server[0] == '[') {
        if (server[n - 1] != ']' || n < 3) return false;
        for (size_t i = 1; i + 1 < n; ++i) {
            unsigned char c = static_cast<unsigned char>(server[i]);
            bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!hex && c != ':' && c != '.') return false;
        }
        return true;
    }
    // Otherwise every byte must be an ASCII letter, digit, '-', '.' or '_'. A space, '/', ':' or
    // '@' makes the name invalid, so no port or user part can ride inside it.
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(server[i]);
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '.' || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool IsValidObjectName(const char* object) {
    // A null object means no path and is accepted. Bytes from 0x80 up pass, so UTF-8 text is
    // allowed.
    if (!object) return true;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(object); *p; ++p)
        if (*p < 0x20 || *p == 0x7F) return false;
    return true;
}

}  // namespace pagelark::inet

using pagelark::inet::HandleOptions;

CInternetSession::CInternetSession(LPCTSTR agent, DWORD_PTR context, DWORD accessType,
                                   LPCTSTR /*proxyName*/, LPCTSTR /*proxyBypass*/, DWORD flags)
    : context_(context), flags_(flags) {
    // A null agent keeps whatever user agent HandleOptions starts with.
    if (agent) options_.userAgent = agent;
    // The preconfigured access uses the system's proxy settings (libcurl
    // reads them from the environment); direct access never uses one.
    options_.useProxy = accessType != INTERNET_OPEN_TYPE_DIRECT;
}

CInternetSession::~CInternetSession() { Close(); }

void CInternetSession::Close() { open_ = false; }

BOOL CInternetSession::SetOption(DWORD option, DWORD value, DWORD) {
    return open_ && options_.Set(option, value);
}

BOOL CInternetSession::SetOption(DWORD option, LPVOID buffer, DWORD length, DWORD) {
    return open_ && options_.Set(option, buffer, length);
}

BOOL CInternetSession::QueryOption(DWORD option, DWORD& value) const {
    return open_ && options_.Query(option, value);
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCTSTR server, INTERNET_PORT port,
                                                     LPCTSTR userName, LPCTSTR password) {
    // This overload passes on the session's constructor flags, so INTERNET_FLAG_SECURE given there
    // also picks port 443 here.
    return GetHttpConnection(server, flags_, port, userName, password);
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCTSTR server, DWORD flags,
                                                     INTERNET_PORT port, LPCTSTR userName,
                                                     LPCTSTR password) {
    if (!open_) AfxThrowInternetException(context_, ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (!pagelark::inet::IsValidServerName(server))
        AfxThrowInternetException(context_, ERROR_INTERNET_INVALID_URL);
    // The credentials go into this copy only, so they belong to this connection alone and never
    // reach the session's options.
    HandleOptions options = options_;
    if (userName) options.userName = userName;
    if (password) options.password = password;
    if (port == INTERNET_INVALID_PORT_NUMBER)
        port = (flags & INTERNET_FLAG_SECURE) ? INTERNET_DEFAULT_HTTPS_PORT
                                              : INTERNET_DEFAULT_HTTP_PORT;
    return new CHttpConnection(options, server, port, flags, context_);
}

CHttpConnection::CHttpConnection(const HandleOptions& options, const CString& server,
                                 INTERNET_PORT port, DWORD flags, DWORD_PTR context)
    : options_(options), server_(server), port_(port), flags_(flags), context_(context) {}

CHttpConnection::~CHttpConnection() { Close(); }

void CHttpConnection::Close() { open_ = false; }

BOOL CHttpConnection::SetOption(DWORD option, DWORD value, DWORD) {
    return open_ && options_.Set(option, value);
}

BOOL CHttpConnection::SetOption(DWORD option, LPVOID buffer, DWORD length, DWORD) {
    return open_ && options_.Set(option, buffer, length);
}

BOOL CHttpConnection::QueryOption(DWORD option, DWORD& value) const {
    return open_ && options_.Query(option, value);
}

CHttpFile* CHttpConnection::OpenRequest(int verb, LPCTSTR objectName, LPCTSTR referer,
                                        DWORD_PTR context, LPCTSTR* acceptTypes, LPCTSTR version,
                                        DWORD flags) {
    static const char* const kVerbs[] = {"POST", "GET", "HEAD", "PUT", "LINK", "DELETE", "UNLINK"};
    // Verb numbers index kVerbs directly, so the table's order must follow the HTTP_VERB_
    // constants from POST to UNLINK. A number outside that range throws before any indexing.
    if (verb < HTTP_VERB_POST || verb > HTTP_VERB_UNLINK)
        AfxThrowInternetException(context, ERROR_INTERNET_INVALID_OPERATION);
    return OpenRequest(kVerbs[verb], objectName, referer, context, acceptTypes, version, flags);
}

CHttpFile* CHttpConnection::OpenRequest(LPCTSTR verb, LPCTSTR objectName, LPCTSTR referer,
                                        DWORD_PTR context, LPCTSTR* acceptTypes, LPCTSTR version,
                                        DWORD flags) {
    if (!open_) AfxThrowInternetException(context, ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    // An address with CR, LF or another control byte would let outside text
    // add lines to the request: refused before anything is sent.
    if (!pagelark::inet::IsValidObjectName(objectName) ||
        !pagelark::inet::IsValidObjectName(referer))
        AfxThrowInternetException(context, ERROR_INTERNET_INVALID_URL);
    // A null or empty verb becomes "GET". After that, each byte must be an ASCII letter, so a verb
    // holding a space, CR or slash (such as "GET /x") cannot reshape the request line.
    CString verbText = (verb && *verb) ? verb : "GET";
    for (int i = 0; i < verbText.GetLength(); ++i) {
        unsigned char c = static_cast<unsigned char>(verbText[i]);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            AfxThrowInternetException(context, ERROR_INTERNET_INVALID_OPERATION);
    }
    pagelark::inet::RequestTarget target;
    target.server = server_;
    target.port = port_;
    // The request is secure if either its own flags or the connection's flags ask for it, so a
    // request cannot turn off the connection's secure flag.
    target.secure = ((flags | flags_) & INTERNET_FLAG_SECURE) != 0;
    target.verb = verbText;
    target.object = objectName ? objectName : "";
    target.referer = referer ? referer : "";
    if (acceptTypes) {
        for (LPCTSTR* t = acceptTypes; *t; ++t) {
            if (!pagelark::inet::IsValidObjectName(*t))
                AfxThrowInternetException(context, ERROR_INTERNET_INVALID_OPERATION);
            if (!target.accept.IsEmpty()) target.accept += ", ";
            target.accept += *t;
        }
    }
    target.version = version ? version : "HTTP/1.1";
    // Only the request's own flags travel with the target; the connection's flags have already
    // been folded into `secure`.
    target.flags = flags;
    // The file gets its own copy of the connection's options, plus the context passed to this call
    // rather than the connection's.
    return new CHttpFile(options_, target, context);
}
