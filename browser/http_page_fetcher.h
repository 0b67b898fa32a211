// CHttpPageFetcher: fetches one page over HTTP without the browser (the
// invisible navigation mode, and the fallback of an anchor click whose page
// shows no text) and turns page markup into plain text. One blocking call
// per fetch on the engine's calling thread: it opens its own Internet
// session, follows at most two redirects, lets the user answer at most
// three credentials prompts, reads the body of the final 200 answer and
// closes everything before it returns. Nothing is thrown out of it.
#pragma once

#include "afx/afx.h"
#include "inet/inet.h"

struct IHTMLDocument2;

class CHttpPageFetcher {
  public:
    CHttpPageFetcher() = default;
    virtual ~CHttpPageFetcher() = default;

    // Fetches the page. 1: the markup holds the body of the final 200
    // answer (an empty body too); 0: empty or non-HTTP address, 404 or no
    // status; -1: no connection, another status, a third redirect or a
    // third prompt; -2: no request; -3: a redirect without a Location
    // header; -4: Internet error or declined prompt; -5: other exception.
    // The markup is emptied first and written only from a 200 body.
    int GetNextPage(CString address, CString& markup);
    // The same; on success finalAddress is the address the markup came
    // from after the redirects that were followed (else left unchanged).
    int GetNextPage(CString address, CString& markup, CString& finalAddress);

    // The POST twin of GetNextPage (the system does not call it): posts the
    // body to the object path on the address's server.
    int PostNextPage(CString address, CString objectPath, CString body, CString& markup);

    // Text of the markup's body: its length + 1 when the document has a
    // body, -1 for a null or empty markup or when no body is found (the
    // text is then left as it was).
    static int HtmlToText(const char* markup, CString& text);
    // An in-process document, for parsing only, with the markup written
    // into it and closed; null when none could be made. The caller
    // releases it.
    static IHTMLDocument2* WrittenDocument(const char* markup);
    // The agent the requests name: the registry's "User Agent" of Internet
    // Settings, or "Mozilla/4.0 (compatible; MSIE 5.0; Win32)", with every
    // "Win32" replaced by the system's name.
    static CString GetUserAgent();
    static CString GetOsName();
    // The system's name for a version as GetVersionExA reports it: platform
    // 1 the Windows 9x family, 2 the NT family; ok FALSE: the call failed.
    static CString OsNameFromVersion(BOOL ok, DWORD platform, DWORD major, DWORD minor);
    // Fills the process-wide agent string (not called by the system).
    static void StoreUserAgent();

    // Steps of one exchange, in calling order.
    int OpenConnection(CInternetSession& session, CHttpConnection*& connection, CString address,
                       CString& object);
    int OpenRequest(CHttpConnection* connection, CHttpFile*& request, CString object, int verb);
    int AddStandardHeaders(CHttpFile* request, CString& headers);
    int SendGetRequest(CHttpFile* request);
    int SendPostRequest(CHttpFile* request, CString body, CString headers);
    // The answer's status decides: 200 reads the body into markup, 301/302/
    // 303 follow the redirect into target, 401/407 ask for credentials,
    // 404 gives 0, a status outside 100-599 -1, any other the status.
    int HandleStatus(CHttpConnection*& connection, CHttpFile*& request, CString& markup,
                     CString& target);
    int DownloadHtml(CHttpFile* request, CString& markup);
    int FollowRedirect(CHttpConnection*& connection, CHttpFile*& request, CString& target);
    int HandleAuthentication(CHttpConnection* connection, CHttpFile* request);
    int CloseRequest(CHttpConnection*& connection, CHttpFile*& request);

  private:
    // The exchange shared by GET and POST.
    int Exchange(CString address, const CString* postObject, const CString* postBody,
                 CString& markup, CString& finalAddress);
};
