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

// The text through a stateful charset's encoder (ISO-2022-JP), which
// writes its escape sequences between the characters as the text goes on,
// and returns to ASCII at its end: ASCII too goes through it, and a
// character it lacks is written after a return to ASCII.
template <typename Bytes, typename Missing>
std::string EachInStatefulCharset(iconv_t cd, std::string_view utf8, Bytes bytes, Missing missing) {
    std::string out;
    char buffer[64];
    // Writes what the encoder gives for `in` (null: its return to the
    // initial state); false when it lacks the character.
    auto encode = [&](std::string_view in) {
        char* from = const_cast<char*>(in.data());
        size_t fromLeft = in.size();
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t r = in.data() ? iconv(cd, &from, &fromLeft, &dst, &dstLeft)
                                   : iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        if (r == static_cast<size_t>(-1)) return false;
        if (dst != buffer) bytes(out, std::string(buffer, static_cast<size_t>(dst - buffer)));
        return true;
    };
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    for (size_t i = 0; i < utf8.size();) {
        const size_t start = i;
        const char32_t cp = pagelark::com::CodePointFromUtf8(utf8, i);
        if (encode(utf8.substr(start, i - start))) continue;
        encode(std::string_view());
        missing(out, cp);
    }
    encode(std::string_view());
    return out;
}

bool IsStateful(const std::string& cs) {
    return cs.rfind("iso-2022-", 0) == 0 || cs == "csiso2022jp";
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
    if (IsStateful(cs)) {
        std::string out = EachInStatefulCharset(cd, utf8, bytes, missing);
        iconv_close(cd);
        return out;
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

// The encodings a browser knows, by their labels (the Encoding Standard's
// table), each as the name iconv and the charset code read it. UTF-16 and
// the replacement encoding are sent as UTF-8.
struct EncodingLabels {
    const char* name;
    const char* labels;  // separated by blanks
};

constexpr EncodingLabels kEncodings[] = {
    {"utf-8",
     "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8 "
     "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le unicodefffe "
     "utf-16be csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr "
     "replacement"},
    {"ibm866", "866 cp866 csibm866 ibm866"},
    {"iso-8859-2",
     "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 "
     "iso_8859-2:1987 l2 latin2"},
    {"iso-8859-3",
     "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 "
     "iso_8859-3:1988 l3 latin3"},
    {"iso-8859-4",
     "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 "
     "iso_8859-4:1988 l4 latin4"},
    {"iso-8859-5",
     "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 "
     "iso_8859-5 iso_8859-5:1988"},
    {"iso-8859-6",
     "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 "
     "iso-8859-6 iso-8859-6-e iso-8859-6-i iso-ir-127 iso8859-6 iso88596 "
     "iso_8859-6 iso_8859-6:1987"},
    {"iso-8859-7",
     "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 "
     "iso8859-7 iso88597 iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
    {"iso-8859-8",
     "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 "
     "iso8859-8 iso88598 iso_8859-8 iso_8859-8:1988 visual csiso88598i "
     "iso-8859-8-i logical"},
    {"iso-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {"iso-8859-13", "iso-8859-13 iso8859-13 iso885913"},
    {"iso-8859-14", "iso-8859-14 iso8859-14 iso885914"},
    {"iso-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {"iso-8859-16", "iso-8859-16"},
    {"koi8-r", "cskoi8r koi koi8 koi8-r koi8_r"},
    {"koi8-u", "koi8-ru koi8-u"},
    {"macintosh", "csmacintosh mac macintosh x-mac-roman"},
    {"windows-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {"windows-1250", "cp1250 windows-1250 x-cp1250"},
    {"windows-1251", "cp1251 windows-1251 x-cp1251"},
    {"windows-1252",
     "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 "
     "iso-ir-100 iso8859-1 iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 "
     "us-ascii windows-1252 x-cp1252"},
    {"windows-1253", "cp1253 windows-1253 x-cp1253"},
    {"windows-1254",
     "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 "
     "iso_8859-9:1989 l5 latin5 windows-1254 x-cp1254"},
    {"windows-1255", "cp1255 windows-1255 x-cp1255"},
    {"windows-1256", "cp1256 windows-1256 x-cp1256"},
    {"windows-1257", "cp1257 windows-1257 x-cp1257"},
    {"windows-1258", "cp1258 windows-1258 x-cp1258"},
    {"mac-cyrillic", "x-mac-cyrillic x-mac-ukrainian"},
    {"gbk", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {"gb18030", "gb18030"},
    {"big5-hkscs", "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {"euc-jp", "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {"iso-2022-jp", "csiso2022jp iso-2022-jp"},
    {"shift_jis", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {"cp949",
     "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 "
     "ksc5601 ksc_5601 windows-949"},
};

// The encoding a label names, as the charset code reads it; empty when it
// names none a browser knows.
std::string EncodingOfLabel(std::string_view label) {
    const std::string wanted = Lower(label);
    for (const EncodingLabels& e : kEncodings) {
        std::string_view labels = e.labels;
        while (!labels.empty()) {
            const size_t blank = labels.find(' ');
            if (labels.substr(0, blank) == wanted) return e.name;
            if (blank == std::string_view::npos) break;
            labels.remove_prefix(blank + 1);
        }
    }
    return "";
}

}  // namespace

std::string FormCharset(std::string_view acceptCharset, const std::string& pageCharset) {
    // The labels are separated by ASCII white space.
    for (size_t i = 0; i < acceptCharset.size();) {
        while (i < acceptCharset.size() && IsSpace(acceptCharset[i])) ++i;
        size_t end = i;
        while (end < acceptCharset.size() && !IsSpace(acceptCharset[end])) ++end;
        if (end > i) {
            const std::string name = EncodingOfLabel(acceptCharset.substr(i, end - i));
            if (!name.empty()) return name;
        }
        i = end;
    }
    return pageCharset;
}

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

bool IsStatefulCharset(const std::string& charset) { return IsStateful(Lower(charset)); }

bool IsUnicodeCharset(const std::string& charset) {
    const std::string cs = Lower(charset);
    return IsUtf8(cs) || cs.rfind("utf-16", 0) == 0;
}

bool IsCharsetOfItsOwn(const std::string& charset) {
    const std::string cs = Lower(charset);
    if (cs.empty() || IsUnicodeCharset(cs) || IsWestern(cs)) return false;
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
