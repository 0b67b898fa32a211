#include "compared_url.h"

#include <string>

#include "com/codepage.h"
#include "ie/charset.h"
#include "url_decoder.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The address as the system's text holds it: its characters beyond ASCII,
// percent-encoded in UTF-8 (as the browser writes its anchors' addresses)
// or not (as the page's markup holds them), become Windows-1252 bytes, "?"
// for one that code page lacks, as the markup of a page took them; bytes
// that spell no UTF-8 stay. The query of an anchor on a page in a charset
// of its own holds that charset's bytes, as the page sends them: they are
// read in it. So a link read from the markup and the anchor the browser
// shows for it compare as they did when both were 8-bit text.
CString AsSystemText(const CString& url, const std::string& charset) {
    const std::string_view text = url.view();
    const bool ownCharset = pagelark::ie::IsCharsetOfItsOwn(charset);
    const size_t hash = text.find('#');
    const size_t query = ownCharset ? text.substr(0, hash).find('?') : std::string_view::npos;
    const size_t queryEnd = hash == std::string_view::npos ? text.size() : hash;
    std::string bytes;
    bool beyondAscii = false;
    // A stateful charset (ISO-2022-JP) writes its query's characters in
    // ASCII bytes after an ESC: all of them are decoded, to be read in it.
    const bool stateful = ownCharset && pagelark::ie::IsStatefulCharset(charset);
    // Decodes text[from, to) into bytes; whether it held a byte beyond ASCII.
    auto decode = [&text](size_t from, size_t to, std::string& out, bool all = false) {
        bool beyond = false;
        for (size_t i = from; i < to; ++i) {
            const int high = i + 2 < to && text[i] == '%' ? HexDigit(text[i + 1]) : -1;
            const int low = high >= 8 || (all && high >= 0) ? HexDigit(text[i + 2]) : -1;
            if (low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                beyond = true;
            } else {
                out += text[i];
                beyond = beyond || static_cast<unsigned char>(text[i]) >= 0x80;
            }
        }
        return beyond;
    };
    if (query == std::string_view::npos) {
        beyondAscii = decode(0, text.size(), bytes);
        return beyondAscii ? CString(pagelark::com::AnsiFromAnsiOrUtf8(bytes)) : url;
    }
    std::string path, own, fragment;
    beyondAscii = decode(0, query, path);
    const bool ownBeyond =
        decode(query, queryEnd, own, stateful) && (!stateful || own.find('\x1b') != std::string::npos);
    beyondAscii = decode(queryEnd, text.size(), fragment) || beyondAscii || ownBeyond;
    if (!beyondAscii) return url;
    return CString(pagelark::com::AnsiFromAnsiOrUtf8(path) +
                   pagelark::com::AnsiFromUtf8(pagelark::ie::Utf8FromCharset(own, charset)) +
                   pagelark::com::AnsiFromAnsiOrUtf8(fragment));
}

}  // namespace

CComparedUrl::CComparedUrl(const CString& url, const std::string& charset)
    : m_csText(AsSystemText(url, charset)), m_csDecoded(m_csText) {
    if (m_csText.IsEmpty()) return;
    GetUrlDecoder().Decode(m_csDecoded);
    m_csFolded = m_csDecoded;
    m_csFolded.MakeLower();
    m_csFolded.Replace("./", "/");
}

int CComparedUrl::SameUrl(const CComparedUrl& other) const {
    if (m_csText.IsEmpty() || other.m_csText.IsEmpty()) return -1;
    if (m_csText == other.m_csText || m_csText.CompareNoCase(other.m_csText) == 0) return 0;
    return m_csDecoded.CompareNoCase(other.m_csDecoded);
}

int CComparedUrl::FindUrl(const CComparedUrl& other) const {
    if (m_csText.IsEmpty() || other.m_csText.IsEmpty()) return -1;
    return m_csFolded.Find(other.m_csFolded);
}
