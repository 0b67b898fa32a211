#include "ie/url.h"

#include <algorithm>
#include <vector>

#include "afx/cstring.h"
#include "com/codepage.h"
#include "ie/charset.h"
#include "ie/host_name.h"

namespace pagelark::ie {
namespace {

// Joins without the temporary of "literal" + string.
std::string Cat(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string r;
    r.reserve(a.size() + b.size() + c.size());
    r.append(a);
    r.append(b);
    r.append(c);
    return r;
}

bool IsSchemeChar(char c, bool first) {
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return alpha;
    return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The parts of an address as views of it (the scheme is lower-cased, so
// it is a copy).
struct Parts {
    std::string scheme;  // without ':'
    bool hasAuthority = false;
    std::string_view authority;  // without "//"
    std::string_view path;
    bool hasQuery = false;
    std::string_view query;
    bool hasFragment = false;
    std::string_view fragment;
};

Parts Split(std::string_view u) {
    Parts p;
    p.scheme = UrlScheme(u);
    if (!p.scheme.empty()) u.remove_prefix(p.scheme.size() + 1);
    if (u.substr(0, 2) == "//") {
        p.hasAuthority = true;
        u.remove_prefix(2);
        size_t end = u.find_first_of("/?#");
        p.authority = u.substr(0, end);
        u = end == std::string_view::npos ? std::string_view() : u.substr(end);
    }
    size_t hash = u.find('#');
    if (hash != std::string_view::npos) {
        p.hasFragment = true;
        p.fragment = u.substr(hash + 1);
        u = u.substr(0, hash);
    }
    size_t q = u.find('?');
    if (q != std::string_view::npos) {
        p.hasQuery = true;
        p.query = u.substr(q + 1);
        u = u.substr(0, q);
    }
    p.path = u;
    return p;
}

// How a segment is read: a path of the file system names "%2e" as it is
// written; in an address's path it is a dot, as a browser reads it.
enum class Dots { kLiteral, kAlsoEncoded };

// "." or "%2e" in any case, when encoded dots count.
bool IsSingleDot(std::string_view sgm, Dots dots) {
    if (sgm == ".") return true;
    return dots == Dots::kAlsoEncoded && sgm.size() == 3 && sgm[0] == '%' && sgm[1] == '2' &&
           (sgm[2] == 'e' || sgm[2] == 'E');
}

// "..", or with either dot written "%2e" when encoded dots count.
bool IsDoubleDot(std::string_view sgm, Dots dots) {
    if (sgm == "..") return true;
    if (dots != Dots::kAlsoEncoded || sgm.size() < 4 || sgm.size() > 6) return false;
    const size_t firstEnd = sgm[0] == '.' ? 1 : 3;
    return firstEnd < sgm.size() && IsSingleDot(sgm.substr(0, firstEnd), dots) &&
           IsSingleDot(sgm.substr(firstEnd), dots);
}

bool IsDotSegment(std::string_view sgm, Dots dots) {
    return IsSingleDot(sgm, dots) || IsDoubleDot(sgm, dots);
}

bool HasDotSegment(std::string_view path, Dots dots) {
    for (size_t start = !path.empty() && path[0] == '/' ? 1 : 0;;) {
        const size_t slash = path.find('/', start);
        if (IsDotSegment(
                path.substr(start, slash == std::string_view::npos ? slash : slash - start), dots))
            return true;
        if (slash == std::string_view::npos) return false;
        start = slash + 1;
    }
}

// The segments are views of the path: no string per segment or character.
// Most paths have no "." or ".." segment and stay as they are.
std::string RemoveDotSegmentsAs(std::string owned, Dots dots) {
    if (!HasDotSegment(owned, dots)) return owned;
    const std::string_view path = owned;
    const bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string_view> out;
    for (size_t start = absolute ? 1 : 0;;) {
        const size_t slash = path.find('/', start);
        const bool last = slash == std::string_view::npos;
        const std::string_view sgm =
            path.substr(start, last ? std::string_view::npos : slash - start);
        if (IsSingleDot(sgm, dots)) {
            if (last) out.emplace_back();
        } else if (IsDoubleDot(sgm, dots)) {
            if (!out.empty()) out.pop_back();
            if (last) out.emplace_back();
        } else {
            out.push_back(sgm);
        }
        if (last) break;
        start = slash + 1;
    }
    std::string r;
    r.reserve(path.size() + 1);
    if (absolute) r += '/';
    for (size_t k = 0; k < out.size(); ++k) {
        if (k) r += '/';
        r += out[k];
    }
    return r;
}

// An address's path: "%2e" is a dot there.
std::string RemoveUrlDotSegments(std::string path) {
    return RemoveDotSegmentsAs(std::move(path), Dots::kAlsoEncoded);
}

// scheme ":" "//" authority path "?" query "#" fragment, each part where it is.
std::string Join(std::string_view scheme, bool hasAuthority, std::string_view authority,
                 std::string_view path, bool hasQuery, std::string_view query, bool hasFragment,
                 std::string_view fragment) {
    std::string r;
    r.reserve(scheme.size() + authority.size() + path.size() + query.size() + fragment.size() + 5);
    if (!scheme.empty()) {
        r.append(scheme);
        r += ':';
    }
    if (hasAuthority) {
        r.append("//");
        r.append(authority);
    }
    r.append(path);
    if (hasQuery) {
        r += '?';
        r.append(query);
    }
    if (hasFragment) {
        r += '#';
        r.append(fragment);
    }
    return r;
}

// The parts of an address a browser writes with a percent-encode set of
// their own.
enum class Part { kOpaque, kPath, kQuery, kFragment };

// The URL standard's percent-encode sets: the C0 control set for an opaque
// path ("javascript:", "mailto:"), the path, query (with "'" for a special
// scheme) and fragment sets. Tabs and line breaks stay, for the reader of
// an address that drops them; "%" stays, so an encoded address keeps its
// bytes.
bool NeedsEncoding(unsigned char c, Part part, bool special) {
    if (c >= 0x7F) return true;
    if (c < 0x20) return c != '\t' && c != '\n' && c != '\r';
    if (part == Part::kOpaque) return false;
    switch (c) {
        case ' ':
        case '"':
        case '<':
        case '>':
            return true;
        case '`':
            return part != Part::kQuery;
        case '{':
        case '}':
            return part == Part::kPath;
        case '\'':
            return part == Part::kQuery && special;
        default:
            return false;
    }
}

// Whether any byte may need encoding in some part: most addresses hold none.
bool MayNeedEncoding(std::string_view address) {
    for (const char ch : address) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (NeedsEncoding(c, Part::kPath, true) || c == '\'') return true;
    }
    return false;
}

void AppendEncoded(std::string& out, std::string_view bytes, Part part, bool special) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (NeedsEncoding(c, part, special)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
}

// The address from its path on (or a whole one of a scheme that is not
// special), with the percent-encode sets of its parts.
std::string EncodeParts(std::string_view address, AddressBytes bytes, bool special, bool opaque) {
    if (!MayNeedEncoding(address)) return std::string(address);
    const size_t hash = address.find('#');
    const size_t queryEnd = hash == std::string_view::npos ? address.size() : hash;
    // Text is written as the UTF-8 of its characters, a path's bytes as they are.
    auto asText = [bytes](std::string_view part) {
        return bytes == AddressBytes::kText ? pagelark::com::Utf8FromAnsiOrUtf8(part)
                                            : std::string(part);
    };
    const size_t query = address.substr(0, queryEnd).find('?');
    const size_t pathEnd = std::min(query, queryEnd);
    std::string out;
    out.reserve(address.size() * 3);
    AppendEncoded(out, asText(address.substr(0, pathEnd)), opaque ? Part::kOpaque : Part::kPath,
                  special);
    if (query != std::string_view::npos)
        AppendEncoded(out, address.substr(query, queryEnd - query), Part::kQuery, special);
    if (hash != std::string_view::npos)
        AppendEncoded(out, asText(address.substr(hash)), Part::kFragment, special);
    return out;
}

}  // namespace

bool IsSpecialScheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "file" || scheme == "ftp" ||
           scheme == "ws" || scheme == "wss";
}

std::string EncodeAddress(std::string_view address, AddressBytes bytes) {
    // A special scheme's slashes, user, host and port as a browser writes
    // them, and an empty path as "/"; an address whose authority is none
    // keeps it as written.
    const WrittenAuthority authority = WriteAuthority(address, bytes == AddressBytes::kText);
    if (authority.ok) {
        std::string out = authority.head;
        const std::string_view rest = authority.rest;
        if (rest.empty() || rest[0] == '?' || rest[0] == '#') out += '/';
        out += EncodeParts(rest, bytes, true, false);
        return out;
    }
    // A scheme that is not special and is followed by no "/" has an opaque
    // path, which keeps all but control bytes and those beyond ASCII; an
    // address without a scheme is written as a special one's.
    const std::string scheme = UrlScheme(address);
    const std::string_view afterScheme =
        scheme.empty() ? address : address.substr(scheme.size() + 1);
    const bool special = scheme.empty() || IsSpecialScheme(scheme);
    const bool opaque = !special && (afterScheme.empty() || afterScheme[0] != '/');
    return EncodeParts(address, bytes, special, opaque);
}

std::string RemoveDotSegments(std::string path) {
    return RemoveDotSegmentsAs(std::move(path), Dots::kLiteral);
}

bool HasUrlDotSegment(std::string_view path) { return HasDotSegment(path, Dots::kAlsoEncoded); }

std::string UrlScheme(std::string_view url) {
    size_t i = 0;
    while (i < url.size() && IsSchemeChar(url[i], i == 0)) ++i;
    if (i == 0 || i >= url.size() || url[i] != ':') return "";
    std::string s(url.substr(0, i));
    for (char& c : s) c = pagelark::text::AsciiLower(c);
    return s;
}

std::string TrimAddress(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    std::string r;
    r.reserve(e - b);
    // The spans between the tabs and line breaks go in whole.
    for (size_t i = b; i < e;) {
        size_t j = i;
        while (j < e && s[j] != '\t' && s[j] != '\r' && s[j] != '\n') ++j;
        r.append(s.data() + i, j - i);
        i = j + 1;
    }
    return r;
}

std::string ResolveUrl(std::string_view base, std::string_view reference) {
    return UrlBase(base).Resolve(reference);
}

UrlBase::UrlBase(std::string_view base, std::string charset) : charset_(std::move(charset)) {
    const Parts b = Split(base);
    scheme_ = b.scheme;
    hasAuthority_ = b.hasAuthority;
    authority_ = std::string(b.authority);
    path_ = std::string(b.path);
    hasQuery_ = b.hasQuery;
    query_ = std::string(b.query);
}

std::string UrlBase::Resolve(std::string_view reference) const {
    std::string ref = TrimAddress(reference);
    // Before its query and fragment, a "\" of an address of a special
    // scheme is a "/", as a browser reads it; elsewhere it is a character.
    const std::string refScheme = UrlScheme(ref);
    if (IsSpecialScheme(refScheme.empty() ? std::string_view(scheme_) : refScheme) ||
        (refScheme.empty() && scheme_.empty())) {
        const size_t rest = ref.find_first_of("?#");
        for (size_t i = 0; i < std::min(rest, ref.size()); ++i) {
            if (ref[i] == '\\') ref[i] = '/';
        }
    }
    Parts r = Split(ref);
    // The reference's own query in the page's charset; a query taken from
    // the base is written already.
    const std::string ownQuery = r.hasQuery ? QueryInCharset(r.query, charset_) : std::string();
    r.query = ownQuery;
    if (!r.scheme.empty()) {
        if (r.hasAuthority || r.scheme != scheme_ || r.scheme == "javascript" ||
            r.scheme == "mailto" || r.scheme == "about") {
            const std::string path =
                r.hasAuthority ? RemoveUrlDotSegments(std::string(r.path)) : std::string(r.path);
            return EncodeAddress(Join(r.scheme, r.hasAuthority, r.authority, path, r.hasQuery,
                                      r.query, r.hasFragment, r.fragment));
        }
        // "http:page.html" against an http base is relative, as browsers take it.
        r.scheme.clear();
    }
    bool hasAuthority = hasAuthority_;
    std::string_view authority = authority_;
    std::string path;
    bool hasQuery = r.hasQuery;
    std::string_view query = r.query;
    if (r.hasAuthority) {
        hasAuthority = true;
        authority = r.authority;
        path = RemoveUrlDotSegments(std::string(r.path));
    } else if (r.path.empty()) {
        path = path_;
        if (!r.hasQuery) {
            hasQuery = hasQuery_;
            query = query_;
        }
    } else if (r.path[0] == '/') {
        path = RemoveUrlDotSegments(std::string(r.path));
    } else {
        std::string merged;
        if (hasAuthority_ && path_.empty()) {
            merged = Cat("/", r.path);
        } else {
            const size_t slash = path_.rfind('/');
            merged = Cat(slash == std::string::npos ? std::string_view()
                                                    : std::string_view(path_).substr(0, slash + 1),
                         r.path);
        }
        path = RemoveUrlDotSegments(std::move(merged));
    }
    if (hasAuthority && path.empty() && (scheme_ == "http" || scheme_ == "https"))
        path.push_back('/');
    return EncodeAddress(
        Join(scheme_, hasAuthority, authority, path, hasQuery, query, r.hasFragment, r.fragment));
}

std::string WithoutDotSegments(std::string_view written) {
    const std::string scheme = UrlScheme(written);
    if (scheme != "file" && scheme != "http" && scheme != "https") return std::string(written);
    // Before its query and fragment, a "\" of the address is a "/".
    std::string slashed;
    const size_t rest = written.find_first_of("?#");
    if (written.substr(0, rest).find('\\') != std::string_view::npos) {
        slashed = std::string(written);
        for (size_t i = 0; i < std::min(rest, slashed.size()); ++i) {
            if (slashed[i] == '\\') slashed[i] = '/';
        }
    }
    const std::string_view url = slashed.empty() ? written : std::string_view(slashed);
    const Parts p = Split(url);
    if (!HasDotSegment(p.path, Dots::kAlsoEncoded)) return std::string(url);
    // The path is a view of the address: what stands before and after it
    // is kept byte for byte.
    const size_t start = static_cast<size_t>(p.path.data() - url.data());
    return Cat(url.substr(0, start), RemoveUrlDotSegments(std::string(p.path)),
               url.substr(start + p.path.size()));
}

std::string FileUrlHost(std::string_view url) {
    if (UrlScheme(url) != "file") return "";
    const Parts p = Split(url);
    if (!p.hasAuthority || pagelark::text::CompareNoCase(p.authority, "localhost") == 0) return "";
    return std::string(p.authority);
}

std::string FileUrlOfPath(std::string_view path) {
    // "#", "?" and "%" are characters of a file's name: encoded, they stay
    // in the path of the address.
    std::string escaped;
    escaped.reserve(path.size());
    for (const char c : path) {
        if (c == '#')
            escaped += "%23";
        else if (c == '?')
            escaped += "%3F";
        else if (c == '%')
            escaped += "%25";
        else
            escaped += c;
    }
    return Cat("file://", EncodeAddress(escaped, AddressBytes::kFileSystem));
}

std::string NormalizeTypedUrl(std::string_view typed) {
    std::string t = TrimAddress(typed);
    if (t.empty()) return "about:blank";
    if (t[0] == '/') return FileUrlOfPath(t);
    std::string scheme = UrlScheme(t);
    if (!scheme.empty() && scheme.size() > 1)
        return EncodeAddress(t, scheme == "file" ? AddressBytes::kFileSystem : AddressBytes::kText);
    return EncodeAddress(Cat("http://", t));
}

std::string PercentDecode(std::string_view s) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            int h = hex(s[i + 1]);
            int l = hex(s[i + 2]);
            if (h >= 0 && l >= 0) {
                r += static_cast<char>(h * 16 + l);
                i += 2;
                continue;
            }
        }
        r += s[i];
    }
    return r;
}

std::string FilePathFromUrl(std::string_view url) {
    if (UrlScheme(url) != "file" || !FileUrlHost(url).empty()) return "";
    return PercentDecode(Split(url).path);
}

std::string StripFragment(std::string_view url) {
    size_t hash = url.find('#');
    return std::string(url.substr(0, hash));
}

}  // namespace pagelark::ie
