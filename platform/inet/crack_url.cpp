/*
 * Splits an address into views of its components with Crack, then hands each to the caller of
 * InternetCrackUrlA through Give, either as a pointer into the caller's own string or as a
 * NUL-ended copy, percent-decoded when the flags ask. A known scheme sets the scheme number and
 * default port; an unknown one still cracks, as INTERNET_SCHEME_UNKNOWN. Every view points into
 * the caller's address, so returned pointers are valid only while that string lives.
 */
#include "inet/crack_url.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "win32/files.h"

namespace {

struct KnownScheme {
    const char* name;
    INTERNET_SCHEME scheme;
    INTERNET_PORT port;
    bool needsHost;  // "//" and a host name are required
};

// Names are lower case because Crack compares them with the lowered scheme; the port is the
// default that an explicit port replaces.
constexpr KnownScheme kSchemes[] = {
    {"ftp", INTERNET_SCHEME_FTP, INTERNET_DEFAULT_FTP_PORT, true},
    {"gopher", INTERNET_SCHEME_GOPHER, INTERNET_DEFAULT_GOPHER_PORT, true},
    {"http", INTERNET_SCHEME_HTTP, INTERNET_DEFAULT_HTTP_PORT, true},
    {"https", INTERNET_SCHEME_HTTPS, INTERNET_DEFAULT_HTTPS_PORT, true},
    {"file", INTERNET_SCHEME_FILE, INTERNET_INVALID_PORT_NUMBER, false},
    {"news", INTERNET_SCHEME_NEWS, INTERNET_INVALID_PORT_NUMBER, false},
    {"mailto", INTERNET_SCHEME_MAILTO, INTERNET_INVALID_PORT_NUMBER, false},
    {"socks", INTERNET_SCHEME_SOCKS, 1080, false},
    {"javascript", INTERNET_SCHEME_JAVASCRIPT, INTERNET_INVALID_PORT_NUMBER, false},
    {"vbscript", INTERNET_SCHEME_VBSCRIPT, INTERNET_INVALID_PORT_NUMBER, false},
    {"res", INTERNET_SCHEME_RES, INTERNET_INVALID_PORT_NUMBER, false},
};

bool IsSchemeChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Crack rejects control bytes first, so in practice only the space can trip this on a host.
bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A component found in the address; `present` false when it is absent.
struct Piece {
    std::string_view text;
    bool present = false;
};

// Every view points into the string passed to Crack.
struct Cracked {
    Piece scheme, host, user, password, path, extra;
    INTERNET_SCHEME nScheme = INTERNET_SCHEME_UNKNOWN;
    INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER;
};

// 0 or the error code.
DWORD Crack(std::string_view url, Cracked& out) {
    // Checked before anything else, so an address with a control byte fails as invalid even when
    // it has no scheme.
    for (unsigned char c : url)
        if (IsControl(c)) return ERROR_INTERNET_INVALID_URL;
    size_t colon = url.find(':');
    // ":x" and "x" both fail as unrecognized schemes.
    if (colon == std::string_view::npos || colon == 0) return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    std::string lower;
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!IsSchemeChar(c)) return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
        lower += static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
    }
    const KnownScheme* known = nullptr;
    for (const auto& s : kSchemes)
        if (lower == s.name) known = &s;
    out.scheme = {url.substr(0, colon), true};
    out.nScheme = known ? known->scheme : INTERNET_SCHEME_UNKNOWN;
    out.port = known ? known->port : INTERNET_INVALID_PORT_NUMBER;

    std::string_view rest = url.substr(colon + 1);
    bool slashes = rest.substr(0, 2) == "//";
    // "http:x" fails, while "file:x" cracks with no host at all.
    if (known && known->needsHost && !slashes) return ERROR_INTERNET_INVALID_URL;
    if (slashes) {
        rest.remove_prefix(2);
        size_t end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        // The "/", "?" or "#" that ended the authority stays in rest, so the path keeps its
        // leading "/".
        rest = end == std::string_view::npos ? rest.substr(rest.size()) : rest.substr(end);
        size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            std::string_view login = authority.substr(0, at);
            authority.remove_prefix(at + 1);
            // The first ':' ends the user: "u:p:q" gives password "p:q".
            size_t c = login.find(':');
            out.user = {login.substr(0, c), true};
            if (c != std::string_view::npos) out.password = {login.substr(c + 1), true};
        }
        std::string_view host = authority;
        std::string_view port;
        bool hasPort = false;
        // A bracketed host keeps its brackets: "[::1]:8080" gives host "[::1]" and port 8080; any
        // text after ']' other than ':' fails.
        if (!host.empty() && host[0] == '[') {
            size_t close = host.find(']');
            if (close == std::string_view::npos) return ERROR_INTERNET_INVALID_URL;
            std::string_view after = host.substr(close + 1);
            host = host.substr(0, close + 1);
            if (!after.empty()) {
                if (after[0] != ':') return ERROR_INTERNET_INVALID_URL;
                port = after.substr(1);
                hasPort = true;
            }
        } else {
            size_t c = host.find(':');
            if (c != std::string_view::npos) {
                port = host.substr(c + 1);
                host = host.substr(0, c);
                hasPort = true;
            }
        }
        for (unsigned char c : host)
            if (IsBlank(c)) return ERROR_INTERNET_INVALID_URL;
        if (known && known->needsHost && host.empty()) return ERROR_INTERNET_INVALID_URL;
        out.host = {host, true};
        if (hasPort && !port.empty()) {
            unsigned long value = 0;
            for (unsigned char c : port) {
                if (c < '0' || c > '9') return ERROR_INTERNET_INVALID_URL;
                value = value * 10 + (c - '0');
                // Checked at each digit, so the value cannot overflow: "65536" fails at its last
                // digit, and "0" fails below.
                if (value > 65535) return ERROR_INTERNET_INVALID_URL;
            }
            if (value == 0) return ERROR_INTERNET_INVALID_URL;
            out.port = static_cast<INTERNET_PORT>(value);
        }
    }
    size_t extra = rest.find_first_of("?#");
    out.path = {rest.substr(0, extra), true};
    // The extra information keeps its leading mark: "/a?b#c" gives path "/a" and extra "?b#c".
    if (extra != std::string_view::npos) out.extra = {rest.substr(extra), true};
    return 0;
}

std::string Decode(std::string_view text) {
    auto hex = [](unsigned char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Only a '%' followed by two hex digits is decoded ("%41" is "A"); "%zz" and a trailing
        // "%4" stay as written.
        if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Hands one component out by the caller's pointer/length rule; false when
// the caller's buffer is too small (the length then is the size needed).
bool Give(const Piece& piece, bool decode, LPSTR& pointer, DWORD& length) {
    // Both zero means the caller does not want this component; its fields are left untouched.
    if (length == 0 && pointer == nullptr) return true;  // not wanted
    if (pointer == nullptr) {
        // A pointer request gives the raw view, never decoded; an absent component gives NULL and
        // 0.
        pointer = piece.present ? const_cast<LPSTR>(piece.text.data()) : nullptr;
        length = piece.present ? static_cast<DWORD>(piece.text.size()) : 0;
        return true;
    }
    std::string text = decode ? Decode(piece.text) : std::string(piece.text);
    // The copy needs room for the NUL: a 4-byte buffer for "host" fails and asks for 5.
    if (length < text.size() + 1) {
        length = static_cast<DWORD>(text.size() + 1);
        return false;
    }
    std::memcpy(pointer, text.data(), text.size());
    pointer[text.size()] = '\0';
    length = static_cast<DWORD>(text.size());
    return true;
}

}  // namespace

BOOL InternetCrackUrlA(LPCSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSA components) {
    if (!url || !components || components->dwStructSize != sizeof(URL_COMPONENTSA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string_view text(url, urlLength == 0 ? std::strlen(url) : urlLength);
    Cracked cracked;
    if (DWORD error = Crack(text, cracked)) {
        SetLastError(error);
        return FALSE;
    }
    URL_COMPONENTSA& uc = *components;
    bool wantsExtra = uc.dwExtraInfoLength != 0 || uc.lpszExtraInfo != nullptr;
    Piece path = cracked.path;
    // The path and extra views are adjacent in the address, so widening the path covers both: "/a"
    // and "?b" become "/a?b".
    if (!wantsExtra && cracked.extra.present)
        path.text =
            std::string_view(path.text.data(), path.text.size() + cracked.extra.text.size());
    bool decode = (flags & (ICU_DECODE | ICU_ESCAPE)) != 0;
    // Using &= instead of && runs every Give, so each component is filled or sized even after one
    // has failed.
    bool fits = true;
    fits &= Give(cracked.scheme, false, uc.lpszScheme, uc.dwSchemeLength);
    fits &= Give(cracked.host, decode, uc.lpszHostName, uc.dwHostNameLength);
    fits &= Give(cracked.user, decode, uc.lpszUserName, uc.dwUserNameLength);
    fits &= Give(cracked.password, decode, uc.lpszPassword, uc.dwPasswordLength);
    fits &= Give(path, decode, uc.lpszUrlPath, uc.dwUrlPathLength);
    fits &= Give(cracked.extra, decode, uc.lpszExtraInfo, uc.dwExtraInfoLength);
    // Scheme number and port are set even when a buffer was too small.
    uc.nScheme = cracked.nScheme;
    uc.nPort = cracked.port;
    if (!fits) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}
