#include "http_page_fetcher.h"

#include <cstring>
#include <string>

#include "com/com.h"
#include "ie/charset.h"
#include "ie/host_name.h"
#include "ie/html_interfaces.h"
#include "ie/meta_refresh.h"
#include "ie/page_bound.h"
#include "logging.h"
#include "url_functions.h"
#include "win32/registry.h"
#include "win32/step_record.h"

namespace {

// The credentials dialog's owner: the application's main window, or the
// desktop when there is none.
HWND FetcherOwnerWindow() {
    CWnd* main = AfxGetMainWnd();
    return main && main->GetSafeHwnd() ? main->GetSafeHwnd() : GetDesktopWindow();
}

// GetVersionExA's platform ids.
constexpr DWORD kPlatformWindows = 1;  // VER_PLATFORM_WIN32_WINDOWS
constexpr DWORD kPlatformNt = 2;       // VER_PLATFORM_WIN32_NT

// The layer reports no Windows version (there is none on this system), so
// the version query counts as failed and the system's name is "Windows".
BOOL QuerySystemVersion(DWORD& /*platform*/, DWORD& /*major*/, DWORD& /*minor*/) { return FALSE; }

// Process-wide agent string: empty unless StoreUserAgent filled it.
CString& StoredAgent() {
    static CString agent;
    return agent;
}

// A block taken up to a NUL inside a tag ("<a" of "<a\0 href=...") ends
// with the character the browser's parser puts there ("?" in the system's
// text, as the browser's own markup shows it), so that the next block does
// not carry on the tag's name: the parser makes no element of that name.
void MarkNulInTag(CString& markup) {
    const int open = markup.ReverseFind('<');
    if (open < 0 || markup.Find('>', open) >= 0 || open + 1 >= markup.GetLength()) return;
    const unsigned char first = static_cast<unsigned char>(markup[open + 1]);
    const bool tag = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') ||
                     first == '/' || first == '!';
    if (tag) markup += '?';
}

constexpr DWORD kTimeoutMs = 180000;
constexpr DWORD kRequestFlags =
    INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT;
constexpr int kHandledAuthentication = 10;
constexpr int kFollowedRedirect = 20;
constexpr int kMaxRedirects = 3;  // the third redirect ends the exchange
// Statuses of redirects the fetcher leaves alone; they pass through.
constexpr int kTemporaryRedirect = 307;
constexpr int kPermanentRedirect = 308;
constexpr int kMaxPrompts = 3;  // the third prompt ends the exchange

// Closes and deletes the session, once.
void CloseSession(CInternetSession*& session) {
    if (!session) return;
    session->Close();
    delete session;
    session = nullptr;
}

}  // namespace

int CHttpPageFetcher::GetNextPage(CString address, CString& markup) {
    CString finalAddress;
    return GetNextPage(address, markup, finalAddress);
}

int CHttpPageFetcher::GetNextPage(CString address, CString& markup, CString& finalAddress) {
    return Exchange(address, nullptr, nullptr, markup, finalAddress);
}

int CHttpPageFetcher::PostNextPage(CString address, CString objectPath, CString body,
                                   CString& markup) {
    CString finalAddress;
    return Exchange(address, &objectPath, &body, markup, finalAddress);
}

int CHttpPageFetcher::Exchange(CString address, const CString* postObject, const CString* postBody,
                               CString& markup, CString& finalAddress) {
    const bool post = postObject != nullptr;
    // A page that refreshes at once to another address is left for that
    // page, as the browser leaves it: by a GET, whatever reached the first.
    bool posting = post;
    // The GET exchange traces its steps; the POST twin stays silent except
    // for the text of an Internet error.
    auto trace = [post](const char* text) {
        if (!post) LogMode0("%s", text);
    };
    // 1. Start with empty markup, so no failure can hand back old text.
    trace("Entered GetNt Page");
    markup.Empty();
    if (address.IsEmpty()) {
        trace("GetNt - ul is empty");
        return 0;
    }
    CInternetSession* session = nullptr;
    CHttpConnection* connection = nullptr;
    CHttpFile* request = nullptr;
    try {
        // 2-3. A session of our own with the agent and 3-minute time-outs.
        CString agent = StoredAgent().IsEmpty() ? GetUserAgent() : StoredAgent();
        session = new CInternetSession(agent, 1, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr,
                                       INTERNET_FLAG_DONT_CACHE);
        session->SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, kTimeoutMs);
        session->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, kTimeoutMs);
        // The whole exchange, redirects and prompts included, is bounded as
        // the browser bounds a page load: a server that answers a byte at a
        // time cannot hold the engine past it.
        session->SetOption(pagelark::inet::kOptionExchangeTimeout, kTimeoutMs);
        // A body sent compressed is read as the page it holds, as a browser
        // reads it, whether or not the request asked for it.
        session->SetOption(INTERNET_OPTION_HTTP_DECODING, TRUE);

        // 4. Counters for the whole call.
        int redirects = 0;
        int prompts = 0;
        // Asked for as a browser writes the address.
        CString current = address;
        WriteAsBrowser(current);
        // The address each refresh hop asked for, and the hops so far.
        CString requested = current;
        int refreshes = 0;
        int failure = 0;
        bool failed = false;
        bool finished = false;
        bool bodyRead = false;  // the final 200 answer's body, empty or not
        while (!finished && !failed) {
            // 5. Connect and open the request.
            CString object;
            int r = OpenConnection(*session, connection, current, object);
            if (r <= 0) {
                failure = r;
                failed = true;
                break;
            }
            r = OpenRequest(connection, request, posting ? *postObject : object, posting ? 1 : 0);
            if (r <= 0) {
                failure = r;
                failed = true;
                break;
            }
            if (!request) {
                trace("GetNxtPg - Open Req failed");
                failure = -2;
                failed = true;
                break;
            }
            CString headers;
            AddStandardHeaders(request, headers);

            // 6. Send, then act on the status; 7 and 8 loop back.
            for (;;) {
                r = posting ? SendPostRequest(request, *postBody, headers)
                            : SendGetRequest(request);
                if (r < 0) {
                    failure = r;
                    failed = true;
                    break;
                }
                CString target;
                r = HandleStatus(connection, request, markup, target);
                if (r <= 0) {
                    failure = r;
                    failed = true;
                    break;
                }
                if (r == kHandledAuthentication) {
                    // 7. Send the same request again, with the credentials.
                    if (++prompts < kMaxPrompts) continue;
                    finished = true;
                } else if (r == kFollowedRedirect) {
                    // 8. The request and connection are closed; go on at the target.
                    if (++redirects < kMaxRedirects) {
                        if (!posting) {
                            // The target as a browser reads it: without
                            // tabs and line breaks, resolved against the
                            // address that answered, dot segments removed.
                            RemoveTabsAndLineBreaks(target);
                            const CString location = target;
                            MakeAbsoluteUrl(target, current);
                            ResolveAsBrowser(target, location, current);
                        }
                        current = target;
                    } else {
                        pagelark::step::NoteHttpAnswer(
                            current.str(),
                            "the redirects did not end: the fetcher follows at most two");
                        finished = true;
                    }
                } else {
                    finished = true;  // 200 with its body, or a status passed through
                    bodyRead = r == 1;
                    // A redirect that keeps its method is not followed:
                    // the capture is told so, not that redirects went on.
                    if (r == kTemporaryRedirect || r == kPermanentRedirect)
                        pagelark::step::NoteHttpAnswer(
                            current.str(), "HTTP " + std::to_string(r) +
                                               ": the fetcher follows only 301, 302 and 303 "
                                               "redirects");
                    if (bodyRead) {
                        const std::string next =
                            pagelark::ie::RefreshStep(markup.view(), current.str(),
                                                      GetPageCharset(request->GetFileURL()).str(),
                                                      requested.str(), refreshes);
                        if (!next.empty()) {
                            // A new navigation, with the limits of its own.
                            CloseRequest(connection, request);
                            markup.Empty();
                            current = requested = CString(std::string_view(next));
                            ++refreshes;
                            redirects = prompts = 0;
                            posting = false;
                            bodyRead = false;
                            finished = false;
                        }
                    }
                }
                break;
            }
        }
        if (failed) {
            // 10. A step failed with a code.
            if (!post) LogMode0("Catch iret Entered, Failure Value = %d", failure);
            CloseRequest(connection, request);
            CloseSession(session);
            return failure;
        }
        // 9. The exchange ended.
        CloseRequest(connection, request);
        CloseSession(session);
        // An empty page is a page, as the browser shows one.
        if (bodyRead || !markup.IsEmpty()) {
            trace("GetNxtPg - returned success");
            finalAddress = current;
            return 1;
        }
        trace("GtNtPg - returned -1");
        return -1;
    } catch (CInternetException* e) {
        // 11. An error of the Internet classes.
        if (post) {
            char text[512];
            if (e->GetErrorMessage(text, sizeof text)) LogMode0("%s", text);
        } else {
            LogMode0("CIExce in GtNePg");
        }
        e->Delete();
        CloseRequest(connection, request);
        CloseSession(session);
        markup.Empty();
        return -4;
    } catch (...) {
        trace("Cat all in Next Page");
        CloseRequest(connection, request);
        CloseSession(session);
        markup.Empty();
        return -5;
    }
}

int CHttpPageFetcher::OpenConnection(CInternetSession& session, CHttpConnection*& connection,
                                     CString address, CString& object) {
    if (address.IsEmpty()) return 0;
    // The parser refuses addresses with control bytes; only http is fetched.
    // An address refused here is told to the capture as a refusal, not as a
    // page that was not there.
    // So is one whose host or port a browser cannot write.
    if (const std::string fault = pagelark::ie::AddressAuthorityFault(address.view());
        !fault.empty()) {
        pagelark::step::NoteAddressRefusal(address.str(), fault);
        return 0;
    }
    DWORD service = 0;
    CString server;
    INTERNET_PORT port = 0;
    if (address[0] == '/' || !AfxParseURL(address, service, server, object, port) ||
        service != AFX_INET_SERVICE_HTTP) {
        pagelark::step::NoteNotHttpRefusal(address.str());
        return 0;
    }
    connection = session.GetHttpConnection(server, port, nullptr, nullptr);
    return 1;
}

int CHttpPageFetcher::OpenRequest(CHttpConnection* connection, CHttpFile*& request, CString object,
                                  int verb) {
    if (!connection) return -1;
    const char* verbText = verb == 0 ? "GET" : verb == 1 ? "POST" : nullptr;
    if (!verbText) return 0;
    request =
        connection->OpenRequest(verbText, object, nullptr, 1, nullptr, nullptr, kRequestFlags);
    return 1;
}

int CHttpPageFetcher::AddStandardHeaders(CHttpFile* request, CString& headers) {
    if (!request) return -2;
    headers = "Accept: text/*\r\nUser-Agent: ";
    headers += GetUserAgent();
    headers += "\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    if (!request->AddRequestHeaders(headers, HTTP_ADDREQ_FLAG_ADD_IF_NEW))
        headers = "Content-Type: application/x-www-form-urlencoded\r\n";
    return 1;
}

int CHttpPageFetcher::SendGetRequest(CHttpFile* request) {
    if (!request) return -2;
    request->SendRequest();
    return 1;
}

int CHttpPageFetcher::SendPostRequest(CHttpFile* request, CString body, CString headers) {
    if (!request) return -2;
    if (body.IsEmpty()) return 0;
    request->SendRequest(headers, const_cast<char*>(body.GetString()),
                         static_cast<DWORD>(body.GetLength()));
    return 1;
}

int CHttpPageFetcher::HandleStatus(CHttpConnection*& connection, CHttpFile*& request,
                                   CString& markup, CString& target) {
    DWORD status = 0;
    if (!request || !request->QueryInfoStatusCode(status)) status = 0;
    if (status == 0) return 0;
    // A status no server may send would otherwise pass through as a code of
    // its own (and a huge one as a negative result): it is an error.
    if (status < 100 || status > 599) return -1;
    switch (status) {
        case 200:
            return DownloadHtml(request, markup);
        case 301:
        case 302:
        case 303:
            return FollowRedirect(connection, request, target);
        case 401:
        case 407:
            return HandleAuthentication(connection, request);
        case 404:
            return 0;
        default:
            return static_cast<int>(status);
    }
}

int CHttpPageFetcher::DownloadHtml(CHttpFile* request, CString& markup) {
    if (!request) return -2;
    LogMode0("Dl Html - Started");
    // The body in reads of up to 1023 bytes; a short read is the end of it.
    std::string body;
    char buffer[1024];
    UINT read = 0;
    do {
        read = request->Read(buffer, 1023);
        body.append(buffer, read);
    } while (read == 1023);
    // A page in UTF-16 (its byte order mark, or the charset of the answer)
    // is the text it holds, in UTF-8, within the bound of a page; any other
    // keeps its own bytes, which the engine reads in the page's charset.
    const std::string url = request->GetFileURL().str();
    CString contentType;
    request->QueryInfo(HTTP_QUERY_CONTENT_TYPE, contentType);
    std::string charset =
        pagelark::ie::PageCharset(body, pagelark::ie::CharsetFromContentType(contentType.view()));
    if (charset.rfind("utf-16", 0) == 0) {
        std::string text =
            pagelark::ie::DecodePage(body, charset == "utf-16" ? "utf-16le" : charset).utf8;
        if (text.size() > pagelark::ie::kMaxPageBytes) {
            pagelark::step::NoteHttpAnswer(url, pagelark::ie::PageTooLargeCause());
            return 0;
        }
        body = std::move(text);
        charset = "utf-8";
    }
    NoteFetchedPageCharset(CString(std::string_view(url)), CString(std::string_view(charset)));
    // Blocks of up to 1023 bytes, each taken as text up to its first NUL.
    // A block cut at a NUL is told to the capture, which lost what followed
    // it, also when nothing came before the NUL. The body is the page
    // whatever it holds: an empty one too, as the browser shows an empty
    // page.
    markup.Empty();
    markup.Preallocate(static_cast<int>(body.size()));
    bool cutAtNul = false;
    for (size_t at = 0; at < body.size(); at += 1023) {
        std::string_view block = std::string_view(body).substr(at, 1023);
        const size_t nul = block.find('\0');
        const bool cut = nul != std::string_view::npos;
        if (cut) {
            cutAtNul = true;
            block = block.substr(0, nul);
        }
        markup += CString(block);
        if (cut) MarkNulInTag(markup);
    }
    if (cutAtNul) pagelark::step::NoteNulByteCut(url);
    LogMode0("Dl Html successful");
    return 1;
}

int CHttpPageFetcher::FollowRedirect(CHttpConnection*& connection, CHttpFile*& request,
                                     CString& target) {
    if (!request) return -2;
    // The target comes from the header named Location (any case), never
    // from inside another header such as Content-Location.
    CString raw;
    request->QueryInfo(HTTP_QUERY_RAW_HEADERS_CRLF, raw);
    CString found;
    bool have = false;
    int at = 0;
    while (!have && at < raw.GetLength()) {
        int end = raw.Find('\n', at);
        if (end < 0) end = raw.GetLength();
        CString line = raw.Mid(at, end - at);
        at = end + 1;
        int colon = line.Find(':');
        if (colon <= 0) continue;
        CString name = line.Left(colon);
        name.Trim();
        if (name.CompareNoCase("Location") != 0) continue;
        found = line.Mid(colon + 1);
        found.Trim();
        have = !found.IsEmpty();
    }
    if (!have) return -3;
    target = found;
    CloseRequest(connection, request);
    return kFollowedRedirect;
}

int CHttpPageFetcher::HandleAuthentication(CHttpConnection* connection, CHttpFile* request) {
    if (!connection) return -1;
    if (!request) return -2;
    DWORD answer = InternetErrorDlg(
        FetcherOwnerWindow(), static_cast<HINTERNET>(*request), ERROR_INTERNET_INCORRECT_PASSWORD,
        FLAGS_ERROR_UI_FLAGS_GENERATE_DATA | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS, nullptr);
    return answer == static_cast<DWORD>(ERROR_INTERNET_FORCE_RETRY) ? kHandledAuthentication : -4;
}

int CHttpPageFetcher::CloseRequest(CHttpConnection*& connection, CHttpFile*& request) {
    if (request) {
        request->Close();
        delete request;
        request = nullptr;
    }
    if (connection) {
        connection->Close();
        delete connection;
        connection = nullptr;
    }
    return 1;
}

void CHttpPageFetcher::StoreUserAgent() { StoredAgent() = GetUserAgent(); }

CString CHttpPageFetcher::GetUserAgent() {
    // 1. The agent of the system's Internet settings, when it fits 260 bytes.
    CString agent;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER,
                      "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                      KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        char buffer[MAX_PATH] = {};
        DWORD size = sizeof buffer;
        DWORD type = 0;
        if (RegQueryValueExA(key, "User Agent", nullptr, &type, reinterpret_cast<LPBYTE>(buffer),
                             &size) == ERROR_SUCCESS) {
            buffer[sizeof buffer - 1] = '\0';
            agent = buffer;
        }
        RegCloseKey(key);
    }
    // 2. Trimmed, with the built-in agent when there is none.
    agent.Trim();
    if (agent.IsEmpty()) agent = "Mozilla/4.0 (compatible; MSIE 5.0; Win32)";
    // 3. The system's own name in place of "Win32".
    agent.Replace("Win32", GetOsName());
    return agent;
}

CString CHttpPageFetcher::OsNameFromVersion(BOOL ok, DWORD platform, DWORD major, DWORD minor) {
    if (!ok) return "Windows";
    if (platform == kPlatformWindows) {
        switch (minor) {
            case 0:
                return "Windows 95";
            case 10:
                return "Windows 98";
            case 90:
                return "Windows Me";
            default:
                return "Windows";
        }
    }
    if (platform == kPlatformNt) {
        if (major <= 4) return "Windows NT 4.0";
        if (major == 5) return minor == 1 ? "Windows NT 5.1" : "Windows NT 5.0";
        return "Windows";
    }
    return "Windows";
}

CString CHttpPageFetcher::GetOsName() {
    DWORD platform = 0, major = 0, minor = 0;
    BOOL ok = QuerySystemVersion(platform, major, minor);
    return OsNameFromVersion(ok, platform, major, minor);
}

IHTMLDocument2* CHttpPageFetcher::WrittenDocument(const char* markup) {
    IHTMLDocument2* document = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_HTMLDocument, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
    if (FAILED(hr) || !document) return nullptr;
    // The markup as one BSTR in a one-element VARIANT array, written at once.
    SAFEARRAY* texts = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    if (texts) {
        VARIANT* slot = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(texts, reinterpret_cast<void**>(&slot)))) {
            slot->vt = VT_BSTR;
            slot->bstrVal = pagelark::com::AllocBstrFromAnsi(markup);
            SafeArrayUnaccessData(texts);
            document->write(texts);
            document->close();
        }
        SafeArrayDestroy(texts);  // frees the BSTR with the array
    }
    return document;
}

int CHttpPageFetcher::HtmlToText(const char* markup, CString& text) {
    // 1. Nothing to convert.
    if (!markup || !*markup) return -1;
    // 2-3. An in-process document, for parsing only, the markup written.
    IHTMLDocument2* document = WrittenDocument(markup);
    if (!document) return -1;
    // 4. The body's outer text.
    int result = -1;
    IHTMLElement* body = nullptr;
    if (SUCCEEDED(document->get_body(&body)) && body) {
        BSTR outer = nullptr;
        if (SUCCEEDED(body->get_outerText(&outer))) {
            text = CString(std::string_view(pagelark::com::AnsiFromBstr(outer)));
            result = text.GetLength() + 1;
        }
        SysFreeString(outer);
        body->Release();
    }
    // 5. Release what was obtained.
    document->Release();
    return result;
}
