/*
 * Splits an absolute address in stages. It trims the address, runs InternetCrackUrlA into buffers
 * as large as the address, and then applies its own rules: the scheme must appear in kSchemes,
 * hierarchical schemes need "//" and a host, a missing port takes the scheme's default, and a
 * hierarchical object always starts with "/". AfxParseURLEx copies the result into CStrings, or
 * copies an empty Parts after any failure.
 */
#include "inet/parse_url.h"

#include <string>
#include <string_view>

#include "inet/crack_url.h"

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

// Matches a space or any byte in the '\t'..'\r' range: tab, LF, VT, FF and CR.
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

struct Parts {
    DWORD service = AFX_INET_SERVICE_UNK;
    std::string server, object, user, password;
    INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER;
};

bool Crack(std::string_view url, Parts& out) {
    // Blanks and line ends around the address are not part of it.
    while (!url.empty() && IsSpace(static_cast<unsigned char>(url.front()))) url.remove_prefix(1);
    while (!url.empty() && IsSpace(static_cast<unsigned char>(url.back()))) url.remove_suffix(1);
    if (url.empty()) return false;
    std::string text(url);
    // Each buffer is one byte longer than the whole address, so no component can outgrow it.
    // InternetCrackUrlA writes the real lengths back into the Length fields, and the resizes and
    // assigns below rely on them.
    std::string scheme(text.size() + 1, '\0'), host(scheme), user(scheme), password(scheme),
        object(scheme);
    URL_COMPONENTSA uc{};
    uc.dwStructSize = sizeof uc;
    uc.lpszScheme = scheme.data();
    uc.dwSchemeLength = static_cast<DWORD>(scheme.size());
    uc.lpszHostName = host.data();
    uc.dwHostNameLength = static_cast<DWORD>(host.size());
    uc.lpszUserName = user.data();
    uc.dwUserNameLength = static_cast<DWORD>(user.size());
    uc.lpszPassword = password.data();
    uc.dwPasswordLength = static_cast<DWORD>(password.size());
    // No extra-information buffer: query and fragment stay in the object.
    uc.lpszUrlPath = object.data();
    uc.dwUrlPathLength = static_cast<DWORD>(object.size());
    if (!InternetCrackUrlA(text.c_str(), static_cast<DWORD>(text.size()), 0, &uc)) return false;
    scheme.resize(uc.dwSchemeLength);
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    const Scheme* known = nullptr;
    for (const auto& s : kSchemes)
        if (scheme == s.name) known = &s;
    if (!known) return false;
    host.resize(uc.dwHostNameLength);
    // Schemes the cracker does not know still need "//" and a server here.
    bool slashes = text.compare(scheme.size() + 1, 2, "//") == 0;
    if (known->hierarchical && (!slashes || host.empty())) return false;
    out.server = host;
    out.user.assign(user.c_str(), uc.dwUserNameLength);
    out.password.assign(password.c_str(), uc.dwPasswordLength);
    out.object.assign(object.c_str(), uc.dwUrlPathLength);
    // An address that names no port (the cracker gives 0) has the scheme's.
    out.port = uc.nPort != INTERNET_INVALID_PORT_NUMBER ? uc.nPort : known->port;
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
    // A null url fails without calling Crack.
    bool ok = url != nullptr && Crack(url, parts);
    // Failure resets every part: the outputs are emptied, the port is invalid and the service is
    // AFX_INET_SERVICE_UNK, rather than being left half-filled by a partial crack.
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
    // The user name and password are still cracked, then discarded.
    return AfxParseURLEx(url, serviceType, server, object, port, user, password);
}
