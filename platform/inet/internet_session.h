// CInternetSession and CHttpConnection: the class library's Internet
// session and server connection over libcurl. The session holds the agent
// and the options (time-outs) that the connections it makes copy; a
// connection names a server and port and makes requests (CHttpFile). The
// caller owns every object GetHttpConnection and OpenRequest hand out and
// deletes it, as with the class library; none refers back to its parent,
// so the order of deletion does not matter. One thread per object.
// Every request keeps and sends the process's cookies, the browser's too
// (inet/process_cookies.h), unless it is opened with INTERNET_FLAG_NO_COOKIES;
// the proxy is the environment's (inet/proxy_settings.h).
// Failures throw CInternetException pointers where the class library does.
#pragma once

#include "afx/cstring.h"
#include "inet/handle_options.h"
#include "inet/internet_exception.h"
#include "inet/wininet_constants.h"

class CHttpConnection;
class CHttpFile;

class CInternetSession {
  public:
    explicit CInternetSession(LPCTSTR agent = nullptr, DWORD_PTR context = 1,
                              DWORD accessType = PRE_CONFIG_INTERNET_ACCESS,
                              LPCTSTR proxyName = nullptr, LPCTSTR proxyBypass = nullptr,
                              DWORD flags = 0);
    virtual ~CInternetSession();
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    // Like InternetSetOption on the session: time-outs in ms, the agent...
    BOOL SetOption(DWORD option, DWORD value, DWORD flags = 0);
    BOOL SetOption(DWORD option, LPVOID buffer, DWORD length, DWORD flags = 0);
    BOOL QueryOption(DWORD option, DWORD& value) const;

    // A connection to the server; the port defaults to 80 (443 with
    // INTERNET_FLAG_SECURE). A server name with bytes that no host name
    // has, or a closed session, throws CInternetException.
    CHttpConnection* GetHttpConnection(LPCTSTR server,
                                       INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER,
                                       LPCTSTR userName = nullptr, LPCTSTR password = nullptr);
    CHttpConnection* GetHttpConnection(LPCTSTR server, DWORD flags,
                                       INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER,
                                       LPCTSTR userName = nullptr, LPCTSTR password = nullptr);

    virtual void Close();
    DWORD_PTR GetContext() const { return context_; }
    operator HINTERNET() const { return open_ ? const_cast<CInternetSession*>(this) : nullptr; }

  private:
    pagelark::inet::HandleOptions options_;
    DWORD_PTR context_;
    DWORD flags_;
    bool open_ = true;
};

class CHttpConnection {
  public:
    CHttpConnection(const pagelark::inet::HandleOptions& options, const CString& server,
                    INTERNET_PORT port, DWORD flags, DWORD_PTR context);
    virtual ~CHttpConnection();
    CHttpConnection(const CHttpConnection&) = delete;
    CHttpConnection& operator=(const CHttpConnection&) = delete;

    // A request for the verb and object (path and query). The object may
    // hold no control bytes; throws CInternetException otherwise or when
    // the connection is closed. Redirects are never followed: the caller
    // sees the 3xx answer.
    CHttpFile* OpenRequest(LPCTSTR verb, LPCTSTR objectName, LPCTSTR referer = nullptr,
                           DWORD_PTR context = 1, LPCTSTR* acceptTypes = nullptr,
                           LPCTSTR version = nullptr, DWORD flags = INTERNET_FLAG_EXISTING_CONNECT);
    CHttpFile* OpenRequest(int verb, LPCTSTR objectName, LPCTSTR referer = nullptr,
                           DWORD_PTR context = 1, LPCTSTR* acceptTypes = nullptr,
                           LPCTSTR version = nullptr, DWORD flags = INTERNET_FLAG_EXISTING_CONNECT);

    BOOL SetOption(DWORD option, DWORD value, DWORD flags = 0);
    BOOL SetOption(DWORD option, LPVOID buffer, DWORD length, DWORD flags = 0);
    BOOL QueryOption(DWORD option, DWORD& value) const;

    virtual void Close();
    CString GetServerName() const { return server_; }
    INTERNET_PORT GetPort() const { return port_; }
    DWORD_PTR GetContext() const { return context_; }
    operator HINTERNET() const { return open_ ? const_cast<CHttpConnection*>(this) : nullptr; }

  private:
    pagelark::inet::HandleOptions options_;
    CString server_;
    INTERNET_PORT port_;
    DWORD flags_;
    DWORD_PTR context_;
    bool open_ = true;
};

namespace pagelark::inet {
// True for a host name, IPv4 address or bracketed IPv6 address.
bool IsValidServerName(const char* server);
// True when the object has no control byte (below 0x20, or 0x7F).
bool IsValidObjectName(const char* object);
}  // namespace pagelark::inet
