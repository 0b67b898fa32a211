// CHttpFile: one HTTP request and its response, as the class library's
// request object over WinInet: headers are added before SendRequest (which
// may be called again, for instance after the credentials dialog attached
// a user name and password), QueryInfo reads the response's status and
// headers (raw headers keep CR LF), and Read fills the caller's buffer
// unless the body ends first. Redirects are never followed. Made by
// CHttpConnection::OpenRequest and owned (deleted) by the caller; one
// thread at a time. Network failures throw CInternetException pointers.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "afx/cstring.h"
#include "inet/handle_options.h"
#include "inet/internet_exception.h"
#include "inet/wininet_constants.h"

namespace pagelark::inet {
class HttpTransfer;

// What OpenRequest fixed about the request.
struct RequestTarget {
    CString server;
    INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
    bool secure = false;
    CString verb = "GET";
    CString object;  // path and query as given
    CString referer;
    CString accept;  // joined accept types; empty: none sent
    CString version = "HTTP/1.1";
    DWORD flags = 0;
};
}  // namespace pagelark::inet

class CHttpFile {
  public:
    CHttpFile(const pagelark::inet::HandleOptions& options,
              const pagelark::inet::RequestTarget& target, DWORD_PTR context);
    virtual ~CHttpFile();
    CHttpFile(const CHttpFile&) = delete;
    CHttpFile& operator=(const CHttpFile&) = delete;

    // Adds "Name: value" lines (ended by CR LF or LF). With
    // HTTP_ADDREQ_FLAG_ADD_IF_NEW a header the request already has keeps its
    // value and the call returns FALSE; HTTP_ADDREQ_FLAG_REPLACE replaces (an
    // empty value removes); HTTP_ADDREQ_FLAG_ADD adds another; the coalesce
    // flags join values. A line with a control byte is refused (FALSE).
    BOOL AddRequestHeaders(LPCTSTR headers, DWORD flags = HTTP_ADDREQ_FLAG_ADD_IF_NEW,
                           int headersLength = -1);
    BOOL AddRequestHeaders(CString& headers, DWORD flags = HTTP_ADDREQ_FLAG_ADD_IF_NEW);

    // Sends the request with extra headers for this send and an optional
    // body; returns once the response's head is in. Throws
    // CInternetException on failure (time-out, refused, aborted ...).
    BOOL SendRequest(LPCTSTR headers = nullptr, DWORD headersLength = 0, LPVOID optional = nullptr,
                     DWORD optionalLength = 0);
    BOOL SendRequest(CString& headers, LPVOID optional = nullptr, DWORD optionalLength = 0);

    // Like HttpQueryInfo: a header of the response (or, with
    // HTTP_QUERY_FLAG_REQUEST_HEADERS, of the request), the status, the raw
    // head. A buffer too small gives FALSE and the size needed.
    BOOL QueryInfo(DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength,
                   LPDWORD index = nullptr) const;
    BOOL QueryInfo(DWORD infoLevel, CString& value, LPDWORD index = nullptr) const;
    BOOL QueryInfo(DWORD infoLevel, DWORD& value, LPDWORD index = nullptr) const;
    BOOL QueryInfoStatusCode(DWORD& statusCode) const;

    // Reads up to count body bytes; fewer only at the end of the body.
    // Throws CInternetException when the connection fails.
    UINT Read(void* buffer, UINT count);
    // One line without its line end; FALSE at the end of the body.
    BOOL ReadString(CString& line);
    // One line with its LF, cut to max - 1 bytes; nullptr at the end.
    LPTSTR ReadString(LPTSTR buffer, UINT max);

    BOOL SetOption(DWORD option, DWORD value, DWORD flags = 0);
    BOOL SetOption(DWORD option, LPVOID buffer, DWORD length, DWORD flags = 0);
    BOOL QueryOption(DWORD option, DWORD& value) const;

    virtual void Close();

    CString GetVerb() const { return target_.verb; }
    CString GetObject() const { return target_.object; }
    CString GetServerName() const { return target_.server; }
    // The absolute address the request goes to.
    CString GetFileURL() const;
    DWORD_PTR GetContext() const { return context_; }
    operator HINTERNET() const;

    // For the layer's credentials dialog: the realm of the last 401/407
    // answer and the credentials of the next send.
    CString GetAuthRealm() const;
    void SetCredentials(const CString& user, const CString& password);
    // The CHttpFile behind a handle, or nullptr when it is not a live request.
    static CHttpFile* FromHandle(HINTERNET handle);

  private:
    void ThrowIfClosed() const;
    std::vector<std::string> BuildHeaderLines(const std::string& extra) const;
    bool FindHeader(bool request, const std::string& name, DWORD index, std::string& value) const;
    bool LevelText(DWORD infoLevel, const std::string& custom, DWORD& index,
                   std::string& text) const;

    pagelark::inet::HandleOptions options_;
    pagelark::inet::RequestTarget target_;
    DWORD_PTR context_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::unique_ptr<pagelark::inet::HttpTransfer> transfer_;
    bool open_ = true;
};
