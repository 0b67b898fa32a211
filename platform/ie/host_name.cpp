/*
 * Turns the host and authority of an address with a special scheme into the form a browser writes.
 * WriteHost chooses its path by the first character. A bracketed host goes through ParseIpv6 and
 * WriteIpv6. Any other host is percent-decoded and made ASCII by DomainToAscii, which lower-cases
 * plain ASCII and hands the rest to libidn2. It is then checked for forbidden characters and, when
 * its last label is a number, rewritten in dotted decimal by WriteIpv4. WriteAuthority splits an
 * address into scheme, userinfo, host and port, writes the host through WriteHost, drops default
 * ports and percent-encodes the userinfo. AddressAuthorityFault keeps only its fault. Nothing is
 * shared between calls.
 */
#include "ie/host_name.h"

#include <idn2.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "afx/cstring.h"
#include "com/codepage.h"
#include "ie/url.h"

namespace pagelark::ie {
namespace {

// WriteAuthority puts "has a host that " in front of these, giving for example "has a host that is
// no valid IPv4 address".
constexpr char kNotAscii[] = "cannot be written in ASCII";
constexpr char kForbidden[] = "holds a character no host may hold";
constexpr char kNotIpv4[] = "is no valid IPv4 address";
constexpr char kNotIpv6[] = "is no valid IPv6 address";

// The code points no domain may hold once it is ASCII: the blank, C0
// controls, DEL and "#%/:<>?@[\]^|".
bool IsForbiddenInDomain(unsigned char c) {
    // c <= 0x20 covers NUL, the other C0 controls and the blank. Bytes from 0x80 up never reach
    // this point, because DomainToAscii has made the domain ASCII.
    if (c <= 0x20 || c == 0x7F) return true;
    switch (c) {
        case '#':
        case '%':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

// The caller compares the digit with its radix, so 'a' (10) fails in a decimal part and '8' fails
// in an octal one.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One part of an IPv4 address: decimal, "0x" hexadecimal or "0" octal
// ("0x" alone is 0). Values past 2^32 are held at 2^32 + 1, which is too
// large for any part.
std::optional<uint64_t> Ipv4Number(std::string_view s) {
    // An empty part is no number. "0x" leaves nothing after its prefix, so the loop does not run
    // and the value is 0. A lone "0" stays decimal. "08" is read as octal and fails on '8'.
    if (s.empty()) return std::nullopt;
    int radix = 10;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        radix = 16;
    } else if (s.size() >= 2 && s[0] == '0') {
        s.remove_prefix(1);
        radix = 8;
    }
    uint64_t value = 0;
    for (const char c : s) {
        const int d = HexDigit(c);
        if (d < 0 || d >= radix) return std::nullopt;
        value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
        // The clamp keeps long inputs from overflowing while staying above every limit WriteIpv4
        // accepts. For example, "99999999999" becomes 4294967297, which fails both as a last part
        // (>= 2^32) and as an earlier one (> 255).
        if (value > (uint64_t{1} << 32)) value = (uint64_t{1} << 32) + 1;
    }
    return value;
}

// Splits at every dot and keeps empty labels: "a..b." gives "a", "", "b", "". An empty host gives
// one empty label, so the result is never empty and back() is always valid.
std::vector<std::string_view> Labels(std::string_view host) {
    std::vector<std::string_view> labels;
    for (size_t start = 0;;) {
        const size_t dot = host.find('.', start);
        labels.push_back(host.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) return labels;
        start = dot + 1;
    }
}

// Whether the domain's last label (a trailing dot aside) is a number: the
// host is then an IPv4 address or none.
bool EndsInANumber(std::string_view host) {
    // A trailing dot leaves an empty last label, which is dropped unless it is the only one. A
    // digits-only label counts even when it is not valid in its radix, so "example.09" is sent to
    // WriteIpv4 and fails there as an IPv4 address. A label such as "0xg" counts as no number, so
    // "a.0xg" stays a domain.
    std::vector<std::string_view> labels = Labels(host);
    if (labels.back().empty()) {
        if (labels.size() == 1) return false;
        labels.pop_back();
    }
    const std::string_view last = labels.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos)
        return true;
    return Ipv4Number(last).has_value();
}

std::optional<std::string> WriteIpv4(std::string_view host) {
    std::vector<std::string_view> labels = Labels(host);
    if (labels.back().empty() && labels.size() > 1) labels.pop_back();
    if (labels.size() > 4) return std::nullopt;
    std::vector<uint64_t> numbers;
    for (const std::string_view label : labels) {
        const std::optional<uint64_t> n = Ipv4Number(label);
        if (!n) return std::nullopt;
        numbers.push_back(*n);
    }
    for (size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return std::nullopt;
    if (numbers.back() >= (uint64_t{1} << (8 * (5 - numbers.size())))) return std::nullopt;
    uint64_t address = numbers.back();
    // Part i fills byte 3-i from the low end. For "127.0.1" that means 127<<24, then 0<<16, then
    // the last part, 1.
    for (size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (!out.empty()) out += '.';
        out += std::to_string((address >> shift) & 0xFF);
    }
    return out;
}

// The eight pieces of an IPv6 address written between brackets.
std::optional<std::array<uint16_t, 8>> ParseIpv6(std::string_view s) {
    // index is the next piece to fill. compress is the index where "::" stood, or -1 when there is
    // none.
    std::array<uint16_t, 8> pieces{};
    int index = 0;
    int compress = -1;
    size_t p = 0;
    // Gives -1 past the end, so looking ahead never reads outside s.
    auto at = [&](size_t i) -> int { return i < s.size() ? static_cast<unsigned char>(s[i]) : -1; };
    // A leading ':' is accepted only as "::". In "::1", index and compress both become 1.
    if (at(p) == ':') {
        if (at(p + 1) != ':') return std::nullopt;
        p += 2;
        compress = ++index;
    }
    while (at(p) != -1) {
        if (index == 8) return std::nullopt;
        // A ':' here follows one already consumed at 485, so it is the second colon of a "::". A
        // second "::" in one address fails.
        if (at(p) == ':') {
            if (compress != -1) return std::nullopt;
            ++p;
            compress = ++index;
            continue;
        }
        unsigned value = 0;
        size_t length = 0;
        // At most four hex digits are read. A fifth is left in place and then fails at 488,
        // because it is neither ':' nor '.'.
        while (length < 4 && at(p) != -1 && HexDigit(static_cast<char>(at(p))) >= 0) {
            value = value * 16 + static_cast<unsigned>(HexDigit(static_cast<char>(at(p))));
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            // An IPv4 address in the last two pieces.
            if (length == 0 || index > 6) return std::nullopt;
            p -= length;
            int seen = 0;
            while (at(p) != -1) {
                int part = -1;
                if (seen > 0) {
                    if (at(p) != '.' || seen >= 4) return std::nullopt;
                    ++p;
                }
                if (at(p) < '0' || at(p) > '9') return std::nullopt;
                while (at(p) >= '0' && at(p) <= '9') {
                    const int digit = at(p) - '0';
                    if (part == -1)
                        part = digit;
                    else if (part == 0)
                        return std::nullopt;
                    else
                        part = part * 10 + digit;
                    if (part > 255) return std::nullopt;
                    ++p;
                }
                pieces[index] = static_cast<uint16_t>(pieces[index] * 0x100 + part);
                ++seen;
                if (seen == 2 || seen == 4) ++index;
            }
            if (seen != 4) return std::nullopt;
            break;
        }
        // A ':' must be followed by more text, so "1:" fails. Any other character after a piece
        // also fails.
        if (at(p) == ':') {
            ++p;
            if (at(p) == -1) return std::nullopt;
        } else if (at(p) != -1) {
            return std::nullopt;
        }
        pieces[index++] = static_cast<uint16_t>(value);
    }
    // Moves the pieces written after "::" to the end. For "1::2" the pieces are [1,2,0,...], with
    // index 2 and compress 1. One swap exchanges pieces 7 and 1, giving [1,0,0,0,0,0,0,2]. Without
    // "::" exactly eight pieces are needed.
    if (compress != -1) {
        int swaps = index - compress;
        index = 7;
        while (index != 0 && swaps > 0) {
            std::swap(pieces[index], pieces[compress + swaps - 1]);
            --index;
            --swaps;
        }
    } else if (index != 8) {
        return std::nullopt;
    }
    return pieces;
}

// Compressed at the first longest run of two or more zero pieces, in
// lower case.
std::string WriteIpv6(const std::array<uint16_t, 8>& pieces) {
    // best starts at 1, so only runs of two or more zeros are compressed. The strict > keeps the
    // first of equal runs: [1,0,0,2,0,0,3,4] is compressed at piece 1.
    int compress = -1, best = 1;
    for (int i = 0; i < 8;) {
        if (pieces[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && pieces[j] == 0) ++j;
        if (j - i > best) {
            best = j - i;
            compress = i;
        }
        i = j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "[";
    for (int i = 0; i < 8; ++i) {
        if (i == compress) {
            // At piece 0 both colons are written here. Elsewhere the previous piece has already
            // added one. A run reaching the end ends the loop, so [1,0,0,0,0,0,0,0] gives "[1::]".
            out += i == 0 ? "::" : ":";
            i += best - 1;
            continue;
        }
        std::string piece;
        // Hex digits with no leading zeros; 0 is written as "0".
        for (unsigned v = pieces[i];; v >>= 4) {
            piece.insert(piece.begin(), kHex[v & 15]);
            if (v < 16) break;
        }
        out += piece;
        if (i != 7) out += ':';
    }
    return out + "]";
}

bool StartsPunycode(std::string_view label) {
    return label.size() >= 4 && (label[0] == 'x' || label[0] == 'X') &&
           (label[1] == 'n' || label[1] == 'N') && label[2] == '-' && label[3] == '-';
}

// The domain in ASCII by UTS #46, non-transitional. A domain in ASCII whose
// labels are no Punycode only loses its capitals: no check of hyphens or
// lengths, as a browser makes none.
std::optional<std::string> DomainToAscii(const std::string& domain) {
    // Fast path: when every byte is below 0x80 and no label starts with "xn--" (any case), the
    // domain is only lower-cased, so "LocalHost" gives "localhost". Anything else, including an
    // ASCII Punycode label, goes to libidn2, and its failure becomes kNotAscii in WriteHost.
    bool plain = true;
    for (const char c : domain) plain = plain && static_cast<unsigned char>(c) < 0x80;
    if (plain) {
        for (const std::string_view label : Labels(domain)) plain = plain && !StartsPunycode(label);
    }
    if (plain) {
        std::string lower = domain;
        for (char& c : lower) c = pagelark::text::AsciiLower(c);
        return lower;
    }
    char* ascii = nullptr;
    const int rc = idn2_to_ascii_8z(domain.c_str(), &ascii, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
    if (rc != IDN2_OK || !ascii) {
        idn2_free(ascii);
        return std::nullopt;
    }
    std::string out = ascii;
    // The text libidn2 allocated is freed with idn2_free after it has been copied.
    idn2_free(ascii);
    return out;
}

// -1 for a scheme without a default, such as file. A parsed port is 0 to 65535, so it never equals
// -1.
int DefaultPort(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return -1;
}

// The userinfo percent-encode set: the path's and "/:;=@[\]^|".
void AppendUserinfo(std::string& out, std::string_view utf8) {
    // Encodes byte by byte with upper-case hex, so "a b" gives "a%20b" and the UTF-8 bytes C3 A9
    // give "%C3%A9".
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : utf8) {
        const unsigned char c = static_cast<unsigned char>(ch);
        bool encode = c <= 0x20 || c >= 0x7F;
        switch (c) {
            case '"':
            case '#':
            case '<':
            case '>':
            case '?':
            case '`':
            case '{':
            case '}':
            case '/':
            case ':':
            case ';':
            case '=':
            case '@':
            case '[':
            case '\\':
            case ']':
            case '^':
            case '|':
                encode = true;
                break;
            default:
                break;
        }
        if (encode) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
}

bool IsSlash(char c) { return c == '/' || c == '\\'; }

}  // namespace

WrittenHost WriteHost(std::string_view input) {
    WrittenHost r;
    // The brackets are checked here and stripped before ParseIpv6. "[0:0::1]" gives "[::1]", while
    // "[::1" or bad contents give kNotIpv6.
    if (!input.empty() && input[0] == '[') {
        const std::optional<std::array<uint16_t, 8>> pieces =
            input.size() >= 2 && input.back() == ']' ? ParseIpv6(input.substr(1, input.size() - 2))
                                                     : std::nullopt;
        if (pieces)
            r.host = WriteIpv6(*pieces);
        else
            r.fault = kNotIpv6;
        return r;
    }
    // The checks below run on the text PercentDecode returns, not on the input as given.
    const std::string domain = PercentDecode(input);
    // A NUL would end the text for the conversion: it is no host's anyway.
    if (domain.find('\0') != std::string::npos) {
        r.fault = kForbidden;
        return r;
    }
    const std::optional<std::string> ascii = DomainToAscii(domain);
    // An empty host, or one that libidn2 rejects, is reported as impossible to write in ASCII.
    if (!ascii || ascii->empty()) {
        r.fault = kNotAscii;
        return r;
    }
    for (const char c : *ascii) {
        if (IsForbiddenInDomain(static_cast<unsigned char>(c))) {
            r.fault = kForbidden;
            return r;
        }
    }
    // Only a host whose last label is a number is read as IPv4, so "1.2.3.example" stays a domain.
    if (EndsInANumber(*ascii)) {
        const std::optional<std::string> ipv4 = WriteIpv4(*ascii);
        if (ipv4)
            r.host = *ipv4;
        else
            r.fault = kNotIpv4;
        return r;
    }
    r.host = *ascii;
    return r;
}

WrittenAuthority WriteAuthority(std::string_view address, bool text) {
    WrittenAuthority r;
    const std::string scheme = UrlScheme(address);
    // Any other scheme gives ok false with no fault. after starts just past "scheme:".
    if (!IsSpecialScheme(scheme)) return r;
    std::string_view after = address.substr(scheme.size() + 1);
    auto asText = [text](std::string_view bytes) {
        return text ? pagelark::com::Utf8FromAnsiOrUtf8(bytes) : std::string(bytes);
    };
    if (scheme == "file") {
        // "file:/tmp/a" names no host: it is written as it is.
        if (after.size() < 2 || !IsSlash(after[0]) || !IsSlash(after[1])) return r;
        after.remove_prefix(2);
        const size_t end = std::min(after.find_first_of("/\\?#"), after.size());
        const std::string_view written = after.substr(0, end);
        r.rest = after.substr(end);
        std::string host;
        if (!written.empty()) {
            const WrittenHost h = WriteHost(pagelark::com::Utf8FromAnsiOrUtf8(written));
            if (!h.fault.empty()) {
                r.fault = "has a host that " + h.fault;
                return r;
            }
            if (h.host != "localhost") host = h.host;
        }
        r.head = "file://" + host;
        r.ok = true;
        return r;
    }
    while (!after.empty() && IsSlash(after[0])) after.remove_prefix(1);
    const size_t end = std::min(after.find_first_of("/\\?#"), after.size());
    const std::string_view authority = after.substr(0, end);
    r.rest = after.substr(end);
    const size_t at = authority.rfind('@');
    const std::string_view userinfo =
        at == std::string_view::npos ? std::string_view() : authority.substr(0, at);
    const std::string_view hostPort =
        at == std::string_view::npos ? authority : authority.substr(at + 1);
    std::string_view host = hostPort;
    std::string_view port;
    bool hasPort = false;
    // Inside brackets a colon is not taken as a port. After ']' only ":port" may follow. Without
    // ']' the whole text goes to WriteHost and fails there.
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        if (close != std::string_view::npos) {
            const std::string_view beyond = host.substr(close + 1);
            host = host.substr(0, close + 1);
            if (!beyond.empty()) {
                if (beyond[0] != ':') {
                    r.fault = std::string("has a host that ") + kNotIpv6;
                    return r;
                }
                port = beyond.substr(1);
                hasPort = true;
            }
        }
    } else if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
        hasPort = true;
    }
    if (host.empty()) {
        r.fault = "names no host";
        return r;
    }
    const WrittenHost h = WriteHost(pagelark::com::Utf8FromAnsiOrUtf8(host));
    if (!h.fault.empty()) {
        r.fault = "has a host that " + h.fault;
        return r;
    }
    std::string portText;
    if (hasPort && !port.empty()) {
        unsigned long value = 0;
        for (const char c : port) {
            if (c < '0' || c > '9') {
                r.fault = "has a port that is not valid";
                return r;
            }
            // Held at 65536 so that a long run of digits cannot overflow and still fails. Leading
            // zeros vanish: "0080" is 80, which is http's default and is dropped.
            value = std::min(value * 10 + static_cast<unsigned long>(c - '0'), 65536UL);
        }
        if (value > 65535) {
            r.fault = "has a port that is not valid";
            return r;
        }
        if (static_cast<int>(value) != DefaultPort(scheme)) portText = ":" + std::to_string(value);
    }
    r.head = scheme + "://";
    if (!userinfo.empty()) {
        const size_t colon = userinfo.find(':');
        const std::string user = asText(userinfo.substr(0, colon));
        const std::string password =
            colon == std::string_view::npos ? std::string() : asText(userinfo.substr(colon + 1));
        if (!user.empty() || !password.empty()) {
            AppendUserinfo(r.head, user);
            if (!password.empty()) {
                r.head += ':';
                AppendUserinfo(r.head, password);
            }
            r.head += '@';
        }
    }
    r.head += h.host;
    r.head += portText;
    r.ok = true;
    return r;
}

std::string AddressAuthorityFault(std::string_view address) {
    // Text mode, so bytes beyond ASCII in the user name are read as EncodeAddress's text reads
    // them.
    return WriteAuthority(address, true).fault;
}

}  // namespace pagelark::ie
