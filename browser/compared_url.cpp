#include "compared_url.h"

#include <string>

#include "com/codepage.h"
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
// that spell no UTF-8 stay. So a link read from the markup and the anchor
// the browser shows for it compare as they did when both were 8-bit text.
CString AsSystemText(const CString& url) {
    const std::string_view text = url.view();
    std::string bytes;
    bool beyondAscii = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const int high = i + 2 < text.size() && text[i] == '%' ? HexDigit(text[i + 1]) : -1;
        const int low = high >= 8 ? HexDigit(text[i + 2]) : -1;
        if (low >= 0) {
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
            beyondAscii = true;
        } else {
            bytes += text[i];
            beyondAscii = beyondAscii || static_cast<unsigned char>(text[i]) >= 0x80;
        }
    }
    return beyondAscii ? CString(pagelark::com::AnsiFromAnsiOrUtf8(bytes)) : url;
}

}  // namespace

CComparedUrl::CComparedUrl(const CString& url)
    : m_csText(AsSystemText(url)), m_csDecoded(m_csText) {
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
