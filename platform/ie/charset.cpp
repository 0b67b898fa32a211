#include "ie/charset.h"

#include <errno.h>
#include <iconv.h>

#include "afx/cstring.h"
#include "com/codepage.h"

namespace pagelark::ie {
namespace {

std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = pagelark::text::AsciiLower(c);
    return r;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The value after "charset" (with optional blanks, "=" and quotes) at pos.
std::string ValueAfterCharset(std::string_view s, size_t pos) {
    pos += 7;
    while (pos < s.size() && IsSpace(s[pos])) ++pos;
    if (pos >= s.size() || s[pos] != '=') return "";
    ++pos;
    while (pos < s.size() && IsSpace(s[pos])) ++pos;
    if (pos < s.size() && (s[pos] == '"' || s[pos] == '\'')) ++pos;
    size_t end = pos;
    while (end < s.size() && !IsSpace(s[end]) && s[end] != '"' && s[end] != '\'' && s[end] != ';' &&
           s[end] != '>' && s[end] != '/') {
        ++end;
    }
    return Lower(s.substr(pos, end - pos));
}

bool IsWestern(const std::string& cs) {
    return cs == "windows-1252" || cs == "cp1252" || cs == "iso-8859-1" || cs == "latin1" ||
           cs == "iso8859-1" || cs == "us-ascii" || cs == "ascii" || cs == "x-cp1252" ||
           cs == "iso_8859-1";
}

bool IsUtf8(const std::string& cs) { return cs == "utf-8" || cs == "utf8"; }

std::string ViaIconv(std::string_view bytes, const std::string& charset, bool& ok) {
    ok = false;
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return "";
    std::string out;
    out.resize(bytes.size() * 2 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    size_t used = 0;
    while (inLeft > 0) {
        char* dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        used = out.size() - dstLeft;
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else {
            // Unreadable or cut-off byte: U+FFFD, then go on after it.
            if (out.size() - used < 3) out.resize(out.size() * 2);
            out.replace(used, 3, "\xEF\xBF\xBD");
            used += 3;
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    out.resize(used);
    ok = true;
    return out;
}

// "&#N;" as a query writes it.
std::string EncodedCharacterReference(char32_t cp) {
    return "%26%23" + std::to_string(static_cast<unsigned long>(cp)) + "%3B";
}

// The bytes of one character in the charset, as a query writes them: those
// a query cannot carry as they are percent-encoded (a stateful charset
// writes ESC, and may write "#", among its bytes).
void AppendQueryBytes(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= ' ' || c >= 0x7F || c == '"' || c == '#' || c == '<' || c == '>') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
}

// One character (its UTF-8) in the charset through iconv, as its bytes
// there; false when the charset cannot hold it.
bool CharacterViaIconv(iconv_t cd, std::string_view utf8, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a stateful charset starts afresh
    char buffer[32];
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    if (iconv(cd, &in, &inLeft, &dst, &dstLeft) == static_cast<size_t>(-1) ||
        iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1))
        return false;
    out.assign(buffer, static_cast<size_t>(dst - buffer));
    return true;
}

// Each character of the UTF-8 text as a page in `charset` sends it: ASCII
// as it is, any other as its bytes in the charset (`bytes`), or its code
// point when the charset lacks it (`missing`). A page in UTF-8 or UTF-16,
// and a charset iconv does not know, send the UTF-8 as it is.
template <typename Bytes, typename Missing>
std::string EachInCharset(std::string_view utf8, const std::string& charset, Bytes bytes,
                          Missing missing) {
    bool ascii = true;
    for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    const std::string cs = Lower(charset);
    if (ascii || IsUtf8(cs) || cs.rfind("utf-16", 0) == 0) return std::string(utf8);
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    if (!IsWestern(cs)) {
        cd = iconv_open(cs.c_str(), "UTF-8");
        if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
    }
    std::string out;
    std::string one;
    for (size_t i = 0; i < utf8.size();) {
        const size_t start = i;
        const char32_t cp = pagelark::com::CodePointFromUtf8(utf8, i);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        bool held = false;
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            one.assign(1, pagelark::com::AnsiFromCodePoint(cp));
            held = one[0] != '?';
        } else {
            held = CharacterViaIconv(cd, utf8.substr(start, i - start), one);
        }
        if (held)
            bytes(out, one);
        else
            missing(out, cp);
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return out;
}

}  // namespace

std::string QueryInCharset(std::string_view utf8, const std::string& charset) {
    return EachInCharset(utf8, charset, AppendQueryBytes, [](std::string& out, char32_t cp) {
        out += EncodedCharacterReference(cp);
    });
}

std::string BytesInCharset(std::string_view utf8, const std::string& charset) {
    return EachInCharset(
        utf8, charset, [](std::string& out, const std::string& bytes) { out += bytes; },
        [](std::string& out, char32_t cp) {
            out += "&#" + std::to_string(static_cast<unsigned long>(cp)) + ";";
        });
}

std::string CharsetFromContentType(std::string_view contentType) {
    std::string lower = Lower(contentType);
    size_t pos = lower.find("charset");
    if (pos == std::string::npos) return "";
    return ValueAfterCharset(lower, pos);
}

std::string CharsetFromMeta(std::string_view bytes) {
    std::string head = Lower(bytes.substr(0, 1024));
    size_t pos = 0;
    while ((pos = head.find("<meta", pos)) != std::string::npos) {
        size_t end = head.find('>', pos);
        std::string_view tag = std::string_view(head).substr(
            pos, end == std::string::npos ? std::string::npos : end - pos);
        size_t cs = tag.find("charset");
        if (cs != std::string::npos) {
            std::string v = ValueAfterCharset(tag, cs);
            if (!v.empty()) return v;
        }
        pos += 5;
    }
    return "";
}

std::string PageCharset(std::string_view bytes, std::string_view headerCharset) {
    // 1. A byte-order mark decides.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return "utf-8";
    if (bytes.substr(0, 2) == "\xFF\xFE") return "utf-16le";
    if (bytes.substr(0, 2) == "\xFE\xFF") return "utf-16be";
    // 2. Then the header, then a <meta>, then the Western default.
    std::string cs = Lower(headerCharset);
    if (cs.empty()) {
        // A <meta> is read from bytes that are ASCII where it stands: one
        // that names UTF-16 stands in a page that is not, read as UTF-8.
        cs = CharsetFromMeta(bytes);
        if (cs.rfind("utf-16", 0) == 0) cs = "utf-8";
    }
    if (cs.empty()) cs = "windows-1252";
    return cs;
}

bool IsCharsetOfItsOwn(const std::string& charset) {
    const std::string cs = Lower(charset);
    if (cs.empty() || IsUtf8(cs) || IsWestern(cs) || cs.rfind("utf-16", 0) == 0) return false;
    iconv_t cd = iconv_open("UTF-8", cs.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

std::string Utf8FromCharset(std::string_view bytes, const std::string& charset) {
    if (IsCharsetOfItsOwn(charset)) {
        bool ok = false;
        std::string converted = ViaIconv(bytes, Lower(charset), ok);
        if (ok) return converted;
    }
    return pagelark::com::Utf8FromAnsiOrUtf8(bytes);
}

DecodedPage DecodePage(std::string_view bytes, std::string_view headerCharset) {
    DecodedPage page;
    std::string cs = PageCharset(bytes, headerCharset);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        page.charset = "utf-8";
        page.utf8 = std::string(bytes.substr(3));
        return page;
    }
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")
        bytes.remove_prefix(2);
    if (IsUtf8(cs)) {
        page.charset = "utf-8";
        page.utf8 = std::string(bytes);
        return page;
    }
    if (!IsWestern(cs)) {
        bool ok = false;
        std::string converted = ViaIconv(bytes, cs, ok);
        if (ok) {
            page.charset = cs;
            page.utf8 = std::move(converted);
            return page;
        }
    }
    page.charset = "windows-1252";
    page.utf8 = pagelark::com::Utf8FromAnsi(bytes);
    return page;
}

}  // namespace pagelark::ie
