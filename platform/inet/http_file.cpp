/*
 * Implements the request object behind a request handle. It keeps its target, a copy of its
 * options and the headers added to it. SendRequest packs the URL, the header lines and the options
 * into a TransferRequest and starts an HttpTransfer, which later sends reuse. QueryInfo,
 * FindHeader and the read calls then work on that transfer's response head and body. A
 * process-wide set of live objects lets FromHandle check a raw handle before using it. Send and
 * read failures are noted and thrown as CInternetException; header and query calls return FALSE
 * with the last error set.
 */
#include "inet/http_file.h"

#include <cstring>
#include <mutex>
#include <set>

#include "ie/url.h"
#include "inet/answer_note.h"
#include "inet/http_transfer.h"
#include "win32/files.h"

using pagelark::inet::HandleOptions;
using pagelark::inet::HttpTransfer;
using pagelark::inet::RequestTarget;

namespace {

// Live requests, so a handle handed to InternetErrorDlg can be checked.
std::mutex gLiveMutex;
// Holds the addresses of every constructed and not yet destroyed CHttpFile; FromHandle checks
// membership before dereferencing, so a stale or foreign handle is refused rather than read.
std::set<const CHttpFile*>& Live() {
    static std::set<const CHttpFile*> live;
    return live;
}

bool SameNoCase(std::string_view a, std::string_view b) {
    return pagelark::text::CompareNoCase(a, b) == 0;
}

// Strips spaces and tabs at both ends; " \t x " gives "x", and a string of only blanks gives "".
std::string TrimBlanks(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// The header name behind a query level; nullptr for levels that are not
// a single header.
const char* HeaderName(DWORD level) {
    switch (level) {
        case HTTP_QUERY_MIME_VERSION:
            return "MIME-Version";
        case HTTP_QUERY_CONTENT_TYPE:
            return "Content-Type";
        case HTTP_QUERY_CONTENT_TRANSFER_ENCODING:
            return "Content-Transfer-Encoding";
        case HTTP_QUERY_CONTENT_ID:
            return "Content-ID";
        case HTTP_QUERY_CONTENT_DESCRIPTION:
            return "Content-Description";
        case HTTP_QUERY_CONTENT_LENGTH:
            return "Content-Length";
        case HTTP_QUERY_CONTENT_LANGUAGE:
            return "Content-Language";
        case HTTP_QUERY_ALLOW:
            return "Allow";
        case HTTP_QUERY_PUBLIC:
            return "Public";
        case HTTP_QUERY_DATE:
            return "Date";
        case HTTP_QUERY_EXPIRES:
            return "Expires";
        case HTTP_QUERY_LAST_MODIFIED:
            return "Last-Modified";
        case HTTP_QUERY_MESSAGE_ID:
            return "Message-ID";
        case HTTP_QUERY_URI:
            return "URI";
        case HTTP_QUERY_DERIVED_FROM:
            return "Derived-From";
        case HTTP_QUERY_COST:
            return "Cost";
        case HTTP_QUERY_LINK:
            return "Link";
        case HTTP_QUERY_PRAGMA:
            return "Pragma";
        case HTTP_QUERY_CONNECTION:
            return "Connection";
        case HTTP_QUERY_ACCEPT:
            return "Accept";
        case HTTP_QUERY_ACCEPT_CHARSET:
            return "Accept-Charset";
        case HTTP_QUERY_ACCEPT_ENCODING:
            return "Accept-Encoding";
        case HTTP_QUERY_ACCEPT_LANGUAGE:
            return "Accept-Language";
        case HTTP_QUERY_AUTHORIZATION:
            return "Authorization";
        case HTTP_QUERY_CONTENT_ENCODING:
            return "Content-Encoding";
        case HTTP_QUERY_FORWARDED:
            return "Forwarded";
        case HTTP_QUERY_FROM:
            return "From";
        case HTTP_QUERY_IF_MODIFIED_SINCE:
            return "If-Modified-Since";
        case HTTP_QUERY_LOCATION:
            return "Location";
        case HTTP_QUERY_ORIG_URI:
            return "Orig-URI";
        case HTTP_QUERY_REFERER:
            return "Referer";
        case HTTP_QUERY_RETRY_AFTER:
            return "Retry-After";
        case HTTP_QUERY_SERVER:
            return "Server";
        case HTTP_QUERY_TITLE:
            return "Title";
        case HTTP_QUERY_USER_AGENT:
            return "User-Agent";
        case HTTP_QUERY_WWW_AUTHENTICATE:
            return "WWW-Authenticate";
        case HTTP_QUERY_PROXY_AUTHENTICATE:
            return "Proxy-Authenticate";
        case HTTP_QUERY_ACCEPT_RANGES:
            return "Accept-Ranges";
        case HTTP_QUERY_SET_COOKIE:
            return "Set-Cookie";
        case HTTP_QUERY_COOKIE:
            return "Cookie";
        default:
            return nullptr;
    }
}

// The response head split into its status line and "Name: value" pairs.
struct ParsedHead {
    std::string version, statusText;
    std::vector<std::pair<std::string, std::string>> headers;
};

// "HTTP/1.1 404 Not Found" gives version "HTTP/1.1" and text "Not Found"; a status line with one
// space leaves the text empty. Headers are read up to the first empty line, and a line with no
// colon is skipped.
ParsedHead ParseHead(const std::string& raw) {
    ParsedHead out;
    size_t at = 0;
    bool first = true;
    while (at < raw.size()) {
        size_t end = raw.find("\r\n", at);
        if (end == std::string::npos) end = raw.size();
        std::string_view line(raw.data() + at, end - at);
        // Steps past the CRLF; on a last line without one, at passes the end and the loop stops.
        at = end + 2;
        if (first) {
            first = false;
            size_t sp1 = line.find(' ');
            out.version = std::string(line.substr(0, sp1));
            if (sp1 != std::string_view::npos) {
                size_t sp2 = line.find(' ', sp1 + 1);
                if (sp2 != std::string_view::npos)
                    out.statusText = TrimBlanks(line.substr(sp2 + 1));
            }
            continue;
        }
        if (line.empty()) break;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        out.headers.emplace_back(std::string(line.substr(0, colon)),
                                 TrimBlanks(line.substr(colon + 1)));
    }
    return out;
}

// The object as a browser asks for it: written as a browser writes an
// address (the system's text beyond ASCII with its path in UTF-8, its
// query's bytes as they are; the URL standard's percent-encode sets), and
// the tabs and line breaks that writing keeps encoded as well, so that the
// request line carries none.
std::string EncodeObject(const std::string& object) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : pagelark::ie::EncodeAddress(object)) {
        // Bytes up to space and from DEL up become % and two upper-case hex digits: a tab becomes
        // %09 and byte 0xC3 becomes %C3. Printable ASCII passes through.
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Refuses control characters other than tab, and DEL, so no added line can split the request head
// into further lines.
bool ValidHeaderLine(std::string_view line) {
    for (unsigned char c : line)
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    return true;
}

}  // namespace

// The object joins the live set before any handle to it can be handed out.
CHttpFile::CHttpFile(const HandleOptions& options, const RequestTarget& target, DWORD_PTR context)
    : options_(options), target_(target), context_(context) {
    std::lock_guard<std::mutex> lock(gLiveMutex);
    Live().insert(this);
}

// Closes first to release the transfer, then leaves the live set, after which FromHandle refuses
// the address.
CHttpFile::~CHttpFile() {
    Close();
    std::lock_guard<std::mutex> lock(gLiveMutex);
    Live().erase(this);
}

// A handle is accepted only if it names a live object that is still open; the lock keeps the check
// and the destructor's erase from overlapping.
CHttpFile* CHttpFile::FromHandle(HINTERNET handle) {
    std::lock_guard<std::mutex> lock(gLiveMutex);
    auto* file = static_cast<const CHttpFile*>(handle);
    if (!Live().count(file) || !file->open_) return nullptr;
    return const_cast<CHttpFile*>(file);
}

// A closed request converts to a null handle.
CHttpFile::operator HINTERNET() const { return open_ ? const_cast<CHttpFile*>(this) : nullptr; }

// Drops the transfer with its response; later sends and reads throw
// ERROR_INTERNET_INCORRECT_HANDLE_STATE and queries fail, while the object lives until destroyed.
void CHttpFile::Close() {
    transfer_.reset();
    open_ = false;
}

void CHttpFile::ThrowIfClosed() const {
    if (!open_) AfxThrowInternetException(context_, ERROR_INTERNET_INCORRECT_HANDLE_STATE);
}

CString CHttpFile::GetFileURL() const {
    CString url = target_.secure ? "https://" : "http://";
    url += target_.server;
    INTERNET_PORT standard =
        target_.secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    if (target_.port != standard) url.AppendFormat(":%u", static_cast<unsigned>(target_.port));
    std::string object = target_.object.str();
    if (object.empty() || object[0] != '/') object.insert(object.begin(), '/');
    url += CString(std::string_view(EncodeObject(object)));
    return url;
}

BOOL CHttpFile::AddRequestHeaders(CString& headers, DWORD flags) {
    return AddRequestHeaders(headers.GetString(), flags, headers.GetLength());
}

// Splits at LF, drops a CR before it and skips empty lines. A line needs a name before its colon,
// no blanks inside the name and no control characters; a bad line is skipped but makes the result
// FALSE, while the good lines around it are still applied.
BOOL CHttpFile::AddRequestHeaders(LPCTSTR headers, DWORD flags, int headersLength) {
    if (!open_ || !headers) return FALSE;
    std::string_view all(
        headers, headersLength < 0 ? std::strlen(headers) : static_cast<size_t>(headersLength));
    bool allOk = true;
    bool any = false;
    bool existsError = false;
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0 || !ValidHeaderLine(line)) {
            allOk = false;
            continue;
        }
        std::string name = TrimBlanks(line.substr(0, colon));
        std::string value = TrimBlanks(line.substr(colon + 1));
        if (name.empty() || name.find_first_of(" \t") != std::string::npos) {
            allOk = false;
            continue;
        }
        any = true;
        auto existing = headers_.end();
        for (auto it = headers_.begin(); it != headers_.end(); ++it)
            if (SameNoCase(it->first, name)) {
                existing = it;
                break;
            }
        // REPLACE changes the first header of that name and removes it when the new value is
        // empty; a missing header is added only together with ADD and a non-empty value.
        if (flags & HTTP_ADDREQ_FLAG_REPLACE) {
            if (existing != headers_.end()) {
                if (value.empty())
                    headers_.erase(existing);
                else
                    existing->second = value;
            } else if (!value.empty() && (flags & HTTP_ADDREQ_FLAG_ADD)) {
                headers_.emplace_back(name, value);
            }
        } else if (flags & (HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA |
                            HTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON)) {
            // Appends to the first header of that name with ", ", or "; " when SEMICOLON is set:
            // "a" then "b" gives "a, b". With no such header it adds a new one.
            if (existing != headers_.end()) {
                existing->second +=
                    (flags & HTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON) ? "; " : ", ";
                existing->second += value;
            } else {
                headers_.emplace_back(name, value);
            }
        } else if (flags & HTTP_ADDREQ_FLAG_ADD_IF_NEW) {
            // The existing value stays, and ERROR_HTTP_HEADER_ALREADY_EXISTS wins over the
            // invalid-parameter code when both kinds of failure occur.
            if (existing != headers_.end()) {
                allOk = false;  // keeps its value
                existsError = true;
            } else
                headers_.emplace_back(name, value);
        } else {
            // With no flag the header is appended, so one name may appear more than once.
            headers_.emplace_back(name, value);
        }
    }
    // Also fails when the text held no header line at all, such as only blank lines.
    if (!allOk || !any) {
        SetLastError(existsError ? ERROR_HTTP_HEADER_ALREADY_EXISTS : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

std::vector<std::string> CHttpFile::BuildHeaderLines(const std::string& extra) const {
    std::vector<std::pair<std::string, std::string>> all = headers_;
    // Headers handed to the send count for this send only.
    size_t at = 0;
    while (at < extra.size()) {
        size_t end = extra.find('\n', at);
        if (end == std::string::npos) end = extra.size();
        std::string line = extra.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t colon = line.find(':');
        if (line.empty() || colon == std::string::npos || colon == 0 || !ValidHeaderLine(line))
            continue;
        std::string name = TrimBlanks(std::string_view(line).substr(0, colon));
        std::string value = TrimBlanks(std::string_view(line).substr(colon + 1));
        bool replaced = false;
        for (auto& h : all)
            if (SameNoCase(h.first, name)) {
                h.second = value;
                replaced = true;
            }
        if (!replaced) all.emplace_back(name, value);
    }
    auto has = [&all](const char* name) {
        for (const auto& h : all)
            if (SameNoCase(h.first, name)) return true;
        return false;
    };
    std::vector<std::string> lines;
    for (const auto& [name, value] : all) lines.push_back(name + ": " + value);
    if (!target_.referer.IsEmpty() && !has("Referer"))
        lines.push_back("Referer: " + target_.referer.str());
    // Without accept types none is sent ("Accept:" removes libcurl's own).
    if (!has("Accept"))
        lines.push_back(target_.accept.IsEmpty() ? "Accept:" : "Accept: " + target_.accept.str());
    if ((target_.flags & INTERNET_FLAG_PRAGMA_NOCACHE) && !has("Pragma"))
        lines.push_back("Pragma: no-cache");
    // libcurl adds a form content type to every body; WinInet adds none.
    if (!has("Content-Type")) lines.push_back("Content-Type:");
    return lines;
}

BOOL CHttpFile::SendRequest(CString& headers, LPVOID optional, DWORD optionalLength) {
    return SendRequest(headers.GetString(), static_cast<DWORD>(headers.GetLength()), optional,
                       optionalLength);
}

// Throws when closed. A header length of 0 or -1 means the text runs to its NUL. Options are read
// from options_ at each send, so credentials set by SetCredentials are used by the next send.
BOOL CHttpFile::SendRequest(LPCTSTR headers, DWORD headersLength, LPVOID optional,
                            DWORD optionalLength) {
    ThrowIfClosed();
    std::string extra;
    if (headers) {
        size_t n = (headersLength == 0 || headersLength == static_cast<DWORD>(-1))
                       ? std::strlen(headers)
                       : headersLength;
        extra.assign(headers, n);
    }
    pagelark::inet::TransferRequest request;
    request.url = GetFileURL().str();
    request.method = target_.verb.str();
    request.headers = BuildHeaderLines(extra);
    if (optional && optionalLength > 0) {
        request.body.assign(static_cast<const char*>(optional), optionalLength);
        request.hasBody = true;
    }
    request.userAgent = options_.userAgent;
    request.user = options_.userName;
    request.password = options_.password;
    request.useProxy = options_.useProxy;
    request.cookies = (target_.flags & INTERNET_FLAG_NO_COOKIES) == 0;
    request.decode = options_.httpDecoding;
    request.connectTimeoutMs = options_.connectTimeoutMs;
    request.receiveTimeoutMs = options_.receiveTimeoutMs;
    request.exchange = options_.exchange;

    // The transfer is made once and reused by later sends of the same request.
    if (!transfer_) transfer_ = std::make_unique<HttpTransfer>();
    DWORD err = transfer_->Start(request);
    if (err) {
        // The transfer is aborted and the failure noted before the WinInet code is thrown as a
        // CInternetException.
        transfer_->Abort();
        pagelark::inet::NoteFailure(request.url, err, transfer_->FailureCause());
        AfxThrowInternetException(context_, err);
    }
    std::string location;
    // Location stays empty when absent; it goes with the status to NoteAnswer, and nothing here
    // follows it.
    FindHeader(false, "Location", 0, location);
    pagelark::inet::NoteAnswer(request.url, transfer_->Status(), location);
    return TRUE;
}

// Finds the index-th header of that name, counting from 0 and ignoring case, among the added
// headers or in the response head, which is parsed again on each call. It returns false when there
// is no such header or no response yet.
bool CHttpFile::FindHeader(bool request, const std::string& name, DWORD index,
                           std::string& value) const {
    DWORD seen = 0;
    if (request) {
        for (const auto& [k, v] : headers_)
            if (SameNoCase(k, name) && seen++ == index) {
                value = v;
                return true;
            }
        return false;
    }
    if (!transfer_ || !transfer_->HasResponse()) return false;
    ParsedHead head = ParseHead(transfer_->RawHead());
    for (const auto& [k, v] : head.headers)
        if (SameNoCase(k, name) && seen++ == index) {
            value = v;
            return true;
        }
    return false;
}

// Header levels return the index-th match and advance index by one, so a caller can step through
// repeated headers such as Set-Cookie. The other levels answer only at index 0 and leave index
// unchanged.
bool CHttpFile::LevelText(DWORD infoLevel, const std::string& custom, DWORD& index,
                          std::string& text) const {
    DWORD level = infoLevel & HTTP_QUERY_HEADER_MASK;
    bool request = (infoLevel & HTTP_QUERY_FLAG_REQUEST_HEADERS) != 0;
    if (request) {
        if (level == HTTP_QUERY_REQUEST_METHOD) {
            text = target_.verb.str();
            return index == 0;
        }
        const char* name = level == HTTP_QUERY_CUSTOM ? custom.c_str() : HeaderName(level);
        if (!name || !FindHeader(true, name, index, text)) return false;
        ++index;
        return true;
    }
    // Every response level fails until a send has produced a response.
    if (!transfer_ || !transfer_->HasResponse()) return false;
    switch (level) {
        case HTTP_QUERY_STATUS_CODE:
            text = std::to_string(transfer_->Status());
            return index == 0;
        case HTTP_QUERY_STATUS_TEXT:
            text = ParseHead(transfer_->RawHead()).statusText;
            return index == 0;
        case HTTP_QUERY_VERSION:
            text = ParseHead(transfer_->RawHead()).version;
            return index == 0;
        case HTTP_QUERY_RAW_HEADERS_CRLF:
            text = transfer_->RawHead();
            return index == 0;
        // Each line ends with a NUL instead of CRLF, up to the first empty line, and one more NUL
        // ends the list: "HTTP/1.1 200 OK\r\nA: b\r\n\r\n" gives "HTTP/1.1 200 OK\0A: b\0\0".
        case HTTP_QUERY_RAW_HEADERS: {
            text.clear();
            const std::string& raw = transfer_->RawHead();
            size_t at = 0;
            while (at < raw.size()) {
                size_t end = raw.find("\r\n", at);
                if (end == std::string::npos || end == at) break;
                text.append(raw, at, end - at);
                text += '\0';
                at = end + 2;
            }
            text += '\0';
            return index == 0;
        }
        case HTTP_QUERY_REQUEST_METHOD:
            text = target_.verb.str();
            return index == 0;
        default: {
            const char* name = level == HTTP_QUERY_CUSTOM ? custom.c_str() : HeaderName(level);
            if (!name || !FindHeader(false, name, index, text)) return false;
            ++index;
            return true;
        }
    }
}

// With HTTP_QUERY_CUSTOM the buffer first holds the header name, read no further than
// *bufferLength. A missing value gives ERROR_HTTP_HEADER_NOT_FOUND for request headers or once a
// response exists; before any response it gives ERROR_INTERNET_INCORRECT_HANDLE_STATE.
BOOL CHttpFile::QueryInfo(DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength,
                          LPDWORD index) const {
    if (!open_ || !bufferLength) {
        SetLastError(open_ ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::string custom;
    if ((infoLevel & HTTP_QUERY_HEADER_MASK) == HTTP_QUERY_CUSTOM && buffer)
        custom.assign(static_cast<const char*>(buffer),
                      strnlen(static_cast<const char*>(buffer), *bufferLength));
    DWORD at = index ? *index : 0;
    std::string text;
    if (!LevelText(infoLevel, custom, at, text)) {
        bool answered = (infoLevel & HTTP_QUERY_FLAG_REQUEST_HEADERS) ||
                        (transfer_ && transfer_->HasResponse());
        SetLastError(answered ? ERROR_HTTP_HEADER_NOT_FOUND
                              : ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    // The size check comes first, so a small buffer reports 4 even for a value that is not a
    // number. Only decimal digits pass: "404" gives 404, while "4a" or an empty value fails with
    // ERROR_HTTP_INVALID_QUERY_REQUEST.
    if (infoLevel & HTTP_QUERY_FLAG_NUMBER) {
        if (*bufferLength < sizeof(DWORD) || !buffer) {
            *bufferLength = sizeof(DWORD);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
            SetLastError(ERROR_HTTP_INVALID_QUERY_REQUEST);
            return FALSE;
        }
        DWORD value = static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
        std::memcpy(buffer, &value, sizeof value);
        *bufferLength = sizeof value;
    } else {
        // The text needs its length plus one for the NUL, yet on success the length reported
        // leaves the NUL out: "text/html" needs 10 bytes and reports 9.
        if (!buffer || *bufferLength < text.size() + 1) {
            *bufferLength = static_cast<DWORD>(text.size() + 1);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        std::memcpy(buffer, text.data(), text.size());
        static_cast<char*>(buffer)[text.size()] = '\0';
        *bufferLength = static_cast<DWORD>(text.size());
    }
    // The index is written back only when a header lookup has advanced it.
    if (index && at != *index) *index = at;
    return TRUE;
}

// Drops the NUMBER flag and has no custom name; a failure sets no last error.
BOOL CHttpFile::QueryInfo(DWORD infoLevel, CString& value, LPDWORD index) const {
    if (!open_) return FALSE;
    DWORD at = index ? *index : 0;
    std::string text;
    if (!LevelText(infoLevel & ~HTTP_QUERY_FLAG_NUMBER, "", at, text)) return FALSE;
    value = CString(std::string_view(text));
    if (index) *index = at;
    return TRUE;
}

// Goes through the buffer form with NUMBER set, so a header that is not a number fails here.
BOOL CHttpFile::QueryInfo(DWORD infoLevel, DWORD& value, LPDWORD index) const {
    DWORD result = 0;
    DWORD length = sizeof result;
    if (!QueryInfo(infoLevel | HTTP_QUERY_FLAG_NUMBER, &result, &length, index)) return FALSE;
    value = result;
    return TRUE;
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& statusCode) const {
    return QueryInfo(HTTP_QUERY_STATUS_CODE, statusCode);
}

// Reading before a send has produced a response throws ERROR_INTERNET_INCORRECT_HANDLE_STATE; once
// that check passes, a zero count returns 0 without touching the transfer.
UINT CHttpFile::Read(void* buffer, UINT count) {
    ThrowIfClosed();
    if (!transfer_ || !transfer_->HasResponse())
        AfxThrowInternetException(context_, ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (count == 0) return 0;
    size_t got = 0;
    // got may be less than count, and 0 with no error is the end of the body.
    DWORD err = transfer_->Read(static_cast<char*>(buffer), count, got);
    if (err) {
        pagelark::inet::NoteFailure(GetFileURL().str(), err, transfer_->FailureCause());
        AfxThrowInternetException(context_, err);
    }
    return static_cast<UINT>(got);
}

// Reads one byte at a time up to LF, dropping the LF and one CR before it. It returns FALSE only
// when the body ends before any byte, so an empty line still gives TRUE.
BOOL CHttpFile::ReadString(CString& line) {
    line.Empty();
    std::string text;
    char c;
    bool any = false;
    while (Read(&c, 1) == 1) {
        any = true;
        if (c == '\n') break;
        text += c;
    }
    if (!any) return FALSE;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    line = CString(std::string_view(text));
    return TRUE;
}

// Keeps the LF and stops after max - 1 bytes to leave room for the NUL; returns nullptr when
// nothing was read.
LPTSTR CHttpFile::ReadString(LPTSTR buffer, UINT max) {
    if (!buffer || max == 0) return nullptr;
    UINT n = 0;
    char c;
    while (n + 1 < max && Read(&c, 1) == 1) {
        buffer[n++] = c;
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    return n == 0 ? nullptr : buffer;
}

// Options change only this request, and only while it is open.
BOOL CHttpFile::SetOption(DWORD option, DWORD value, DWORD) {
    return open_ && options_.Set(option, value);
}

BOOL CHttpFile::SetOption(DWORD option, LPVOID buffer, DWORD length, DWORD) {
    return open_ && options_.Set(option, buffer, length);
}

BOOL CHttpFile::QueryOption(DWORD option, DWORD& value) const {
    return open_ && options_.Query(option, value);
}

// Searches the first WWW-Authenticate header, else the first Proxy-Authenticate one, for "realm="
// ignoring case. A quoted value runs to the next quote and an unquoted one to a comma or space:
// Basic realm="Intranet" gives Intranet. No challenge or no realm gives an empty string.
CString CHttpFile::GetAuthRealm() const {
    std::string challenge;
    if (!FindHeader(false, "WWW-Authenticate", 0, challenge) &&
        !FindHeader(false, "Proxy-Authenticate", 0, challenge))
        return CString();
    std::string lower = challenge;
    for (char& ch : lower) ch = pagelark::text::AsciiLower(ch);
    size_t at = lower.find("realm=");
    if (at == std::string::npos) return CString();
    std::string realm = challenge.substr(at + 6);
    if (!realm.empty() && realm[0] == '"') {
        size_t close = realm.find('"', 1);
        realm = realm.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        realm = realm.substr(0, realm.find_first_of(", "));
    }
    return CString(std::string_view(realm));
}

// Stored in options_ and sent with the next SendRequest.
void CHttpFile::SetCredentials(const CString& user, const CString& password) {
    options_.userName = user.str();
    options_.password = password.str();
}
