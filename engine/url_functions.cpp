#include "url_functions.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "html_entities.h"
#include "ie/charset.h"
#include "ie/url.h"
#include "inet/parse_url.h"
#include "text_functions.h"

namespace {

CString& CurrentSourceUrl() {
    static CString url;
    return url;
}

// Bumped whenever the current source URL is set or emptied.
unsigned& SourceUrlVersion() {
    static unsigned version = 0;
    return version;
}

const char* const ErrorPagePhrases[] = {
    "the page cannot be displayed",
    "the requested url could not be retrieved",
    "internet explorer cannot open the internet site web address",
    "a connection with the server could not be established",
    "the page you are looking for is currently unavailable",
    ("the web site might be experiencing technical difficulties, or you may need to adjust your "
     "browser settings"),
    "cannot find server or dns error",
    "an internal error occurred in windows internet extensions",
    "unable to determine ip address from host name",
    "the domain name does not exist",
    "the name server refuses to perform the specified operation",
};

const char* const UrlMarkers[] = {"https:", "http:", "ftp:", "www"};

constexpr int kLongestErrorPage = 2000;

bool StartsWith(const CString& text, const char* prefix) {
    return text.view().substr(0, std::char_traits<char>::length(prefix)) == prefix;
}

// Case-blind (ASCII) test of a prefix; stops at the text's end.
bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (*text == '\0' || pagelark::text::AsciiLower(*text) != *prefix) return false;
    }
    return true;
}

// The view without its leading white space.
std::string_view TrimmedLeft(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && pagelark::text::IsAsciiSpace(text[i])) ++i;
    return text.substr(i);
}

unsigned char ByteAt(const CString& text, int i) {
    return static_cast<unsigned char>(text.GetAt(i));
}

// A link that begins with a scheme of its own ("mailto:", "ftp:", "file:"):
// a letter, then letters, digits, "+", "-" or ".", then ":".
bool StartsWithScheme(const CString& link) {
    const std::string_view text = link.view();
    if (text.empty() || !IsLetter(static_cast<unsigned char>(text[0]))) return false;
    for (size_t i = 1; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ':') return true;
        if (!IsAlnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

bool IsTabOrLineBreak(unsigned value) { return value == '\t' || value == '\n' || value == '\r'; }

// The length of the decimal character reference ("&#9;", "&#010;") that
// starts at `at` when it stands for a tab or a line break, else 0.
size_t TabOrLineBreakReference(std::string_view text, size_t at) {
    if (text.substr(at, 2) != "&#") return 0;
    size_t end = at + 2;
    unsigned value = 0;
    while (end < text.size() && IsDigit(static_cast<unsigned char>(text[end]))) {
        if (value <= 255) value = value * 10 + static_cast<unsigned>(text[end] - '0');
        ++end;
    }
    if (end == at + 2 || end >= text.size() || text[end] != ';') return 0;
    return IsTabOrLineBreak(value) ? end + 1 - at : 0;
}

// A link as a browser reads it as an address: without the tabs and line
// breaks in it, also those the markup writes as character references,
// which decode to them.
CString ReadAsAddress(const CString& link) {
    const std::string_view text = link.view();
    if (text.find_first_of("\t\r\n&") == std::string_view::npos) return link;
    std::string kept;
    kept.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (IsTabOrLineBreak(static_cast<unsigned char>(text[i]))) {
            ++i;
        } else if (const size_t reference = TabOrLineBreakReference(text, i)) {
            i += reference;
        } else {
            kept += text[i++];
        }
    }
    CString read(kept);
    read.Trim();
    return read;
}

// Whether the path of the address (what precedes its query and fragment,
// after the host of one that names a host) holds a "\" or a "." or ".."
// segment, a dot also written "%2e".
bool HoldsDotSegments(std::string_view address) {
    std::string_view path = address.substr(0, address.find_first_of("?#"));
    const std::string scheme = pagelark::ie::UrlScheme(path);
    if (!scheme.empty() && path.substr(scheme.size() + 1, 2) == "//") {
        // A host of dots ("http://../") is no segment of the path.
        const size_t slash = path.find_first_of("/\\", scheme.size() + 3);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    }
    return path.find('\\') != std::string_view::npos || pagelark::ie::HasUrlDotSegment(path);
}

}  // namespace

CString GetSourceUrlFromClip(const char* pageText) {
    if (!pageText || !*pageText) return CString();
    static const char kMarker[] = "SourceURL:";
    const char* at = std::strstr(pageText, kMarker);
    if (!at) return CString();
    const char* value = at + sizeof(kMarker) - 1;
    const char* end = std::strstr(value, "\r\n");
    CString url = end ? CString(value, static_cast<int>(end - value)) : CString(value);
    url.Trim();
    return url;
}

void SetSourceUrl(const char* pageText) {
    if (!pageText || !*pageText) return;
    CurrentSourceUrl().Empty();
    CurrentSourceUrl() = GetSourceUrlFromClip(pageText);
    ++SourceUrlVersion();
}

CString GetSourceUrl() { return CurrentSourceUrl(); }

unsigned GetSourceUrlVersion() { return SourceUrlVersion(); }

void ResetSourceUrl() {
    CurrentSourceUrl().Empty();
    ++SourceUrlVersion();
}

CString GetUrlHost(const char* address) {
    if (!address || !*address) return CString();
    DWORD service = 0;
    CString server, object;
    INTERNET_PORT port = 0;
    if (AfxParseURL(address, service, server, object, port)) return server;
    CString rest(address);
    if (rest.GetLength() > 1 && (rest[0] == '.' || rest[0] == '/')) return CString();
    int slashes = rest.Find("//");
    if (slashes >= 0) rest = rest.Mid(slashes + 2);
    int slash = rest.Find('/');
    return slash >= 0 ? rest.Left(slash) : rest;
}

int MakeAbsoluteUrl(CString& link, const char* base) {
    // 1-3: empty, javascript and already absolute links. The tests read the
    // link as a browser reads an address, without its tabs and line breaks;
    // the link keeps them as the page wrote it (the browser navigator drops
    // them when it goes there).
    link.Trim();
    const CString read = ReadAsAddress(link);
    if (read.IsEmpty()) return 0;
    if (read.Find("javascript:") >= 0) return -1;
    if (StartsWith(read, "http")) return link.GetLength();

    // 4: split the base into scheme and rest.
    CString whole(base);
    CString scheme, rest;
    int slashes = whole.Find("//");
    if (slashes >= 0) {
        scheme = whole.Left(slashes + 2);
        rest = whole.Mid(slashes + 2);
    } else {
        rest = whole;
    }
    if (scheme.IsEmpty()) scheme = "http://";

    // 5-7: links that already carry the scheme or start with "www".
    if (StartsWith(read, scheme)) return link.GetLength();
    if (StartsWith(read, "www")) {
        link = scheme + link;
        return link.GetLength();
    }
    // A link with a scheme of its own is absolute as well: it names no
    // place on the page's site.
    if (StartsWithScheme(read)) return link.GetLength();
    if (rest.IsEmpty()) return -1;

    // 8: build by the link's first character, on the base's host and path:
    // its query and fragment, which may hold any "/", take no part.
    const int query = rest.FindOneOf("?#");
    if (query >= 0) rest = rest.Left(query);
    CString built;
    if (StartsWith(link, "//")) {
        // A protocol-relative link names its own host: it takes only the
        // scheme of the page.
        built = scheme.Left(scheme.GetLength() - 2) + link;
    } else if (link.GetLength() > 2 && StartsWith(link, "..")) {
        for (int part = 0; part < 2; ++part) {
            int last = rest.ReverseFind('/');
            if (last < 0) break;
            rest = rest.Left(last);
        }
        built = scheme + rest + "/" + (link.Find('/') == 2 ? link.Mid(3) : link.Mid(2));
    } else if (link[0] == '/') {
        int first = rest.Find('/');
        if (first >= 0) built = scheme + rest.Left(first) + link;
    } else if (IsLetter(ByteAt(link, 0))) {
        // Trailing digit parts such as /12/34 are page positions, not folders.
        for (;;) {
            int last = rest.ReverseFind('/');
            if (last <= 0 || last >= rest.GetLength() - 1) break;
            if (!IsDigit(ByteAt(rest, last - 1)) || !IsDigit(ByteAt(rest, last + 1))) break;
            rest = rest.Left(last);
        }
        int last = rest.ReverseFind('/');
        if (last >= 0) built = scheme + rest.Left(last) + "/" + link;
    }

    // 9: the new address replaces the link when one was built.
    built.Trim();
    if (!built.IsEmpty()) link = built;
    return built.GetLength();
}

namespace {

// A relative link that starts with a character beyond ASCII, which
// MakeAbsoluteUrl places nowhere (it places one that starts with a letter).
bool StartsBeyondAscii(std::string_view address) {
    return !address.empty() && static_cast<unsigned char>(address[0]) >= 0x80;
}

// The dot segments and "\" of the built address, and a link that starts
// beyond ASCII, as the browser resolves them.
void ResolveDotSegments(CString& address, const CString& link, const char* base) {
    if ((!HoldsDotSegments(address.view()) && !StartsBeyondAscii(address.view())) ||
        ContainsJavascript(link))
        return;
    // A "./name" link that MakeAbsoluteUrl leaves as written keeps its road:
    // the browser's own anchor for it is clicked, which the browser resolves.
    if (address.view().starts_with("./") && address == link &&
        !HoldsDotSegments(address.view().substr(2)))
        return;
    // A relative link is placed by the base alone.
    if (pagelark::ie::UrlScheme(link.view()).empty() &&
        (!base || pagelark::ie::UrlScheme(base).empty()))
        return;
    address = CString(pagelark::ie::ResolveUrl(base ? base : "", link.view()));
}

}  // namespace

namespace {

// The address with its path and fragment read in the page's charset and
// written in UTF-8; its query keeps the page's bytes.
CString InUtf8BeforeTheQuery(const CString& address, const std::string& charset) {
    const std::string_view text = address.view();
    if (std::none_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return address;
    const size_t hash = text.find('#');
    const size_t queryEnd = hash == std::string_view::npos ? text.size() : hash;
    const size_t pathEnd = std::min(text.substr(0, queryEnd).find('?'), queryEnd);
    std::string written = pagelark::ie::Utf8FromCharset(text.substr(0, pathEnd), charset);
    written.append(text.substr(pathEnd, queryEnd - pathEnd));
    if (hash != std::string_view::npos)
        written += pagelark::ie::Utf8FromCharset(text.substr(hash), charset);
    return CString(std::move(written));
}

struct FetchedPage {
    CString address;  // without its fragment
    CString charset;
};

FetchedPage& LastFetchedPage() {
    static FetchedPage page;
    return page;
}

CString WithoutFragment(const CString& address) {
    CString written(address);
    WriteAsBrowser(written);
    return CString(pagelark::ie::StripFragment(written.view()));
}

}  // namespace

void NoteFetchedPageCharset(const CString& address, const CString& charset) {
    LastFetchedPage() = FetchedPage{WithoutFragment(address), charset};
}

CString GetPageCharset(const CString& address) {
    const FetchedPage& page = LastFetchedPage();
    if (page.address.IsEmpty() || page.address != WithoutFragment(address)) return CString();
    return page.charset;
}

void ResolveAsBrowser(CString& address, const CString& link, const char* base,
                      const CString& charset) {
    // A stateful charset's bytes are all ASCII and mean characters only
    // through its escape sequences: a link that holds one is read as its
    // characters and placed as the browser places it, its path and
    // fragment in UTF-8, its query as the charset's encoder writes it.
    if (!charset.IsEmpty() && link.Find('\x1b') >= 0 &&
        pagelark::ie::IsStatefulCharset(charset.str()) && !ContainsJavascript(link)) {
        const std::string& cs = charset.str();
        address = CString(pagelark::ie::UrlBase(base ? base : "", cs)
                              .Resolve(pagelark::ie::Utf8FromCharset(link.view(), cs)));
        WriteAsBrowser(address);
        return;
    }
    if (!charset.IsEmpty() && pagelark::ie::IsCharsetOfItsOwn(charset.str())) {
        address = InUtf8BeforeTheQuery(address, charset.str());
        ResolveDotSegments(address, InUtf8BeforeTheQuery(link, charset.str()), base);
    } else {
        ResolveDotSegments(address, link, base);
    }
    // Then written as a browser writes an address; an ASCII one stays as it is.
    WriteAsBrowser(address);
}

void WriteAsBrowser(CString& address) {
    std::string written = pagelark::ie::EncodeAddress(address.view());
    // A host made ASCII may be as long as it was ("пример" is "xn--e1afmkfd").
    if (written != address.view()) address = CString(std::move(written));
}

void RemoveTabsAndLineBreaks(CString& address) {
    address.Remove('\t');
    address.Remove('\r');
    address.Remove('\n');
}

CString GetDeclaredBaseHref(const char* pageText) {
    if (!pageText) return CString();
    // A browser takes the first base element that has an href, wherever it
    // stands; "<basefont" and the like are other elements.
    for (const char* p = std::strchr(pageText, '<'); p; p = std::strchr(p + 1, '<')) {
        if (!StartsWithNoCase(p + 1, "base")) continue;
        const char after = p[5];
        if (after != ' ' && after != '\t' && after != '\r' && after != '\n' && after != '/' &&
            after != '>')
            continue;
        const char* end = std::strchr(p, '>');
        const CString tag = end ? CString(p, static_cast<int>(end - p + 1)) : CString(p);
        CString lower(tag);
        lower.MakeLower();
        if (lower.Find("href") < 0) continue;
        CString href = ExtractHref(tag);
        href.Trim();
        return href;
    }
    return CString();
}

CString ExtractHref(CString tag) {
    CString lower(tag);
    lower.MakeLower();
    int at = lower.Find("href");
    if (at < 0) return tag;
    CString value = tag.Mid(at + 4);
    value.Trim();
    if (value.GetLength() > 0 && value[0] == '=') {
        value = value.Mid(1);
        value.Trim();
        if (value.GetLength() > 0 && value[0] == '"') {
            int close = value.Find('"', 1);
            if (close > 0) {
                CString quoted = value.Mid(1, close - 1);
                quoted.TrimLeft('"');
                return quoted;
            }
        }
        int cut = value.Find(' ');
        if (cut < 0) cut = value.Find('>');
        if (cut >= 0) value = value.Left(cut);
        value.Trim();
    }
    if (value.GetLength() > 0 && value[0] == '\'') {
        value = value.Mid(1);
        int close = value.Find('\'');
        if (close >= 0) value = value.Left(close);
        value.Trim();
    }
    if (value.GetLength() > 0 && value[0] == '"') {
        value = value.Mid(1);
        int close = value.Find('"');
        if (close >= 0) value = value.Left(close);
    }
    return value;
}

int ContainsJavascript(CString text) {
    text.MakeLower();
    return text.Find("javascript") >= 0 ? 1 : 0;
}

int LooksLikeUrl(CString text) {
    if (text.Find('.') < 0) return 0;
    for (const char* marker : UrlMarkers) {
        if (text.Find(marker) >= 0) return 1;
    }
    return 0;
}

int IsErrorPageText(const char* pageText) {
    if (!pageText || !*pageText) return 0;
    const size_t length = std::strlen(pageText);
    if (length > static_cast<size_t>(kLongestErrorPage)) return 0;
    return IsErrorPageText(pageText, static_cast<int>(length));
}

int IsErrorPageText(const char* pageText, int length) {
    if (!pageText || length <= 0) return 0;
    // Up to a NUL, as the whole text is read; only the start of a long
    // stretch is looked at.
    const int scanned = std::min(length, kLongestErrorPage + 1);
    const void* nul = std::memchr(pageText, '\0', static_cast<size_t>(scanned));
    if (nul != nullptr) length = static_cast<int>(static_cast<const char*>(nul) - pageText);
    if (length == 0 || length > kLongestErrorPage) return 0;
    CString lower(std::string_view(pageText, static_cast<size_t>(length)));
    lower.MakeLower();
    for (const char* phrase : ErrorPagePhrases) {
        if (lower.Find(phrase) >= 0) return 1;
    }
    return 0;
}

int CompareLinkText(CString text, CString keyword) {
    // 1: "Next" + no-break space + ">" is written with a plain blank.
    if (keyword.Find("Next\xA0>") >= 0) keyword.Replace('\xA0', ' ');
    // 2-3: empty and plainly equal texts.
    if (text.IsEmpty() || keyword.IsEmpty()) return -1;
    if (text == keyword || text.CompareNoCase(keyword) == 0) return 0;
    // 4: the keyword loses its high bytes and XML entities.
    keyword = ReplaceNonAscii(keyword);
    ReplaceXmlEntities(keyword);
    // 5: tabs, line breaks, "./" and blanks.
    text.Replace("\t\t\t\t\t", " ");
    keyword.Replace("\t\t\t\t\t", " ");
    keyword.Replace("\r\n", " ");
    keyword.Replace("  ", " ");
    keyword.Replace("  ", " ");
    text.Replace("\r\n", " ");
    text.Replace("./", "/");
    keyword.Replace("./", "/");
    text.Remove(' ');
    keyword.Remove(' ');
    // Texts made of nothing but blanks and high bytes say nothing: not equal.
    if (text.IsEmpty() && keyword.IsEmpty()) return -1;
    // 6: case-blind ordering.
    return text.CompareNoCase(keyword);
}

int IsHttpOrRelativeUrl(const char* address) {
    if (!address || !*address) return -1;
    DWORD service = 0;
    CString server, object;
    INTERNET_PORT port = 0;
    if (!AfxParseURL(address, service, server, object, port)) return 1;
    return service == AFX_INET_SERVICE_HTTP ? 1 : 0;
}

int CUrlParams::GetUrlParameter(CString& text, const CString& name, CString& value) {
    // Read through views of the text: only the value found is copied.
    // 1: the name.
    text.TrimRight();
    const std::string_view whole = text.view();
    const size_t at = whole.find(std::string_view(name.GetString()));
    if (at == std::string_view::npos) return 0;
    // 2: the "=" after it.
    std::string_view rest = whole.substr(std::min(whole.size(), at + name.view().size()));
    rest = TrimmedLeft(rest);
    const size_t equals = rest.find('=');
    if (equals == std::string_view::npos) return 0;
    rest = TrimmedLeft(rest.substr(equals + 1));
    // 3: a quoted value ends at its closing quote, a bare one at a blank or ">".
    size_t end = std::string_view::npos;
    if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
        end = rest.find(rest[0], 1);
    } else {
        end = rest.find(' ');
        if (end == std::string_view::npos) end = rest.find('>');
    }
    if (end == std::string_view::npos) return 0;
    // 4: quotes of both kinds removed.
    CString found(rest.substr(0, end));
    found.Remove('"');
    found.Remove('\'');
    found.Trim();
    if (found.IsEmpty()) return 0;
    value = std::move(found);
    return 1;
}
