#include "ie/url.h"

#include <vector>

#include "afx/cstring.h"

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

struct Parts {
    std::string scheme;  // without ':'
    bool hasAuthority = false;
    std::string authority;  // without "//"
    std::string path;
    bool hasQuery = false;
    std::string query;
    bool hasFragment = false;
    std::string fragment;
};

Parts Split(std::string_view u) {
    Parts p;
    std::string s = UrlScheme(u);
    if (!s.empty()) {
        p.scheme = s;
        u.remove_prefix(s.size() + 1);
    }
    if (u.substr(0, 2) == "//") {
        p.hasAuthority = true;
        u.remove_prefix(2);
        size_t end = u.find_first_of("/?#");
        p.authority = std::string(u.substr(0, end));
        u = end == std::string_view::npos ? std::string_view() : u.substr(end);
    }
    size_t hash = u.find('#');
    if (hash != std::string_view::npos) {
        p.hasFragment = true;
        p.fragment = std::string(u.substr(hash + 1));
        u = u.substr(0, hash);
    }
    size_t q = u.find('?');
    if (q != std::string_view::npos) {
        p.hasQuery = true;
        p.query = std::string(u.substr(q + 1));
        u = u.substr(0, q);
    }
    p.path = std::string(u);
    return p;
}

// The segments are views of the path: no string per segment or character.
std::string RemoveDotSegments(std::string_view path) {
    const bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string_view> out;
    for (size_t start = absolute ? 1 : 0;;) {
        const size_t slash = path.find('/', start);
        const bool last = slash == std::string_view::npos;
        const std::string_view sgm =
            path.substr(start, last ? std::string_view::npos : slash - start);
        if (sgm == ".") {
            if (last) out.emplace_back();
        } else if (sgm == "..") {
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

std::string Join(const Parts& p) {
    std::string r;
    if (!p.scheme.empty()) r += Cat(p.scheme, ":");
    if (p.hasAuthority) r += Cat("//", p.authority);
    r += p.path;
    if (p.hasQuery) r += Cat("?", p.query);
    if (p.hasFragment) r += Cat("#", p.fragment);
    return r;
}

}  // namespace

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
    for (size_t i = b; i < e; ++i) {
        if (s[i] != '\t' && s[i] != '\r' && s[i] != '\n') r += s[i];
    }
    return r;
}

std::string ResolveUrl(std::string_view baseIn, std::string_view refIn) {
    std::string ref = TrimAddress(refIn);
    std::string base(baseIn);
    for (char& c : ref) {
        if (c == '\\') c = '/';
    }
    Parts r = Split(ref);
    if (!r.scheme.empty()) {
        if (r.hasAuthority || r.scheme != UrlScheme(base) || r.scheme == "javascript" ||
            r.scheme == "mailto" || r.scheme == "about") {
            if (r.hasAuthority) r.path = RemoveDotSegments(r.path);
            return Join(r);
        }
        // "http:page.html" against an http base is relative, as browsers take it.
        r.scheme.clear();
    }
    Parts b = Split(base);
    Parts t;
    t.scheme = b.scheme;
    if (r.hasAuthority) {
        t.hasAuthority = true;
        t.authority = r.authority;
        t.path = RemoveDotSegments(r.path);
        t.hasQuery = r.hasQuery;
        t.query = r.query;
    } else if (r.path.empty()) {
        t.hasAuthority = b.hasAuthority;
        t.authority = b.authority;
        t.path = b.path;
        t.hasQuery = r.hasQuery ? true : b.hasQuery;
        t.query = r.hasQuery ? r.query : b.query;
    } else {
        t.hasAuthority = b.hasAuthority;
        t.authority = b.authority;
        if (r.path[0] == '/') {
            t.path = RemoveDotSegments(r.path);
        } else {
            std::string merged;
            if (b.hasAuthority && b.path.empty()) {
                merged = Cat("/", r.path);
            } else {
                size_t slash = b.path.rfind('/');
                merged =
                    Cat(slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1),
                        r.path);
            }
            t.path = RemoveDotSegments(merged);
        }
        t.hasQuery = r.hasQuery;
        t.query = r.query;
    }
    if (t.hasAuthority && t.path.empty() && (t.scheme == "http" || t.scheme == "https"))
        t.path.push_back('/');
    t.hasFragment = r.hasFragment;
    t.fragment = r.fragment;
    return Join(t);
}

std::string NormalizeTypedUrl(std::string_view typed) {
    std::string t = TrimAddress(typed);
    if (t.empty()) return "about:blank";
    if (t[0] == '/') return Cat("file://", t);
    std::string scheme = UrlScheme(t);
    if (!scheme.empty() && scheme.size() > 1) return t;
    return Cat("http://", t);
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
    if (UrlScheme(url) != "file") return "";
    Parts p = Split(url);
    std::string path = p.path;
    if (p.hasAuthority && !p.authority.empty() && p.authority != "localhost") {
        path = Cat("/", p.authority, path);  // "file://tmp/x" read as a path, not a host
    }
    return PercentDecode(path);
}

std::string StripFragment(std::string_view url) {
    size_t hash = url.find('#');
    return std::string(url.substr(0, hash));
}

}  // namespace pagelark::ie
