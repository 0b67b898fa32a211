#include "inet/parse_url.h"

#include <string>
#include <string_view>

namespace {

struct Scheme {
    const char* name;
    DWORD service;
    INTERNET_PORT port;
    bool hierarchical;  // needs "//" and a server
};

// The schemes the parser knows; any other scheme does not parse.
constexpr Scheme kSchemes[] = {
    {"http", AFX_INET_SERVICE_HTTP, INTERNET_DEFAULT_HTTP_PORT, true},
    {"https", AFX_INET_SERVICE_HTTPS, INTERNET_DEFAULT_HTTPS_PORT, true},
    {"ftp", AFX_INET_SERVICE_FTP, INTERNET_DEFAULT_FTP_PORT, true},
    {"gopher", AFX_INET_SERVICE_GOPHER, INTERNET_DEFAULT_GOPHER_PORT, true},
    {"file", AFX_INET_SERVICE_FILE, INTERNET_INVALID_PORT_NUMBER, false},
    {"mailto", AFX_INET_SERVICE_MAILTO, INTERNET_INVALID_PORT_NUMBER, false},
    {"news", AFX_INET_SERVICE_NEWS, INTERNET_INVALID_PORT_NUMBER, false},
    {"nntp", AFX_INET_SERVICE_NNTP, 119, true},
    {"telnet", AFX_INET_SERVICE_TELNET, 23, true},
    {"wais", AFX_INET_SERVICE_WAIS, 210, true},
    {"prospero", AFX_INET_SERVICE_PROSPERO, 1525, true},
    {"mid", AFX_INET_SERVICE_MID, INTERNET_INVALID_PORT_NUMBER, false},
    {"cid", AFX_INET_SERVICE_CID, INTERNET_INVALID_PORT_NUMBER, false},
    {"afs", AFX_INET_SERVICE_AFS, INTERNET_INVALID_PORT_NUMBER, false},
};

bool IsSchemeChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

struct Parts {
    DWORD service = AFX_INET_SERVICE_UNK;
    std::string server, object, user, password;
    INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER;
};

// Splits the authority "user:password@host:port"; false when it is malformed.
bool SplitAuthority(std::string_view authority, Parts& out) {
    auto at = authority.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view login = authority.substr(0, at);
        authority.remove_prefix(at + 1);
        auto colon = login.find(':');
        out.user = std::string(login.substr(0, colon));
        if (colon != std::string_view::npos) out.password = std::string(login.substr(colon + 1));
    }
    std::string_view host = authority;
    std::string_view port;
    if (!host.empty() && host[0] == '[') {
        auto close = host.find(']');
        if (close == std::string_view::npos) return false;
        std::string_view after = host.substr(close + 1);
        host = host.substr(0, close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return false;
            port = after.substr(1);
        }
    } else {
        auto colon = host.find(':');
        if (colon != std::string_view::npos) {
            port = host.substr(colon + 1);
            host = host.substr(0, colon);
        }
    }
    for (unsigned char c : host)
        if (IsSpace(c)) return false;
    out.server = std::string(host);
    if (!port.empty()) {
        unsigned long value = 0;
        for (unsigned char c : port) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
            if (value > 65535) return false;
        }
        if (value == 0) return false;
        out.port = static_cast<INTERNET_PORT>(value);
    }
    return true;
}

bool Crack(std::string_view url, Parts& out) {
    // Blanks and line ends around the address are not part of it.
    while (!url.empty() && IsSpace(static_cast<unsigned char>(url.front()))) url.remove_prefix(1);
    while (!url.empty() && IsSpace(static_cast<unsigned char>(url.back()))) url.remove_suffix(1);
    for (unsigned char c : url)
        if (IsControl(c)) return false;

    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme) {
        if (!IsSchemeChar(static_cast<unsigned char>(c))) return false;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    const Scheme* known = nullptr;
    for (const auto& s : kSchemes)
        if (scheme == s.name) known = &s;
    if (!known) return false;

    std::string_view rest = url.substr(colon + 1);
    bool slashes = rest.substr(0, 2) == "//";
    if (known->hierarchical && !slashes) return false;
    out.port = known->port;
    if (slashes) {
        rest.remove_prefix(2);
        auto end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        if (!SplitAuthority(authority, out)) return false;
        if (known->hierarchical && out.server.empty()) return false;
    }
    out.object = std::string(rest);
    if (out.object.empty() || out.object[0] != '/') {
        if (known->hierarchical) out.object = "/" + out.object;
    }
    out.service = known->service;
    return true;
}

}  // namespace

BOOL AfxParseURLEx(LPCTSTR url, DWORD& serviceType, CString& server, CString& object,
                   INTERNET_PORT& port, CString& userName, CString& password, DWORD /*flags*/) {
    Parts parts;
    bool ok = url != nullptr && Crack(url, parts);
    if (!ok) parts = Parts();
    serviceType = parts.service;
    server = CString(std::string_view(parts.server));
    object = CString(std::string_view(parts.object));
    port = parts.port;
    userName = CString(std::string_view(parts.user));
    password = CString(std::string_view(parts.password));
    return ok ? TRUE : FALSE;
}

BOOL AfxParseURL(LPCTSTR url, DWORD& serviceType, CString& server, CString& object,
                 INTERNET_PORT& port) {
    CString user, password;
    return AfxParseURLEx(url, serviceType, server, object, port, user, password);
}
