/*
 * Keeps one process-wide decoder whose two maps pair each printable code from 32 to 126, written
 * as two lower-case hex digits, with its character. Decode fills the maps on first use and then
 * reads them, while Encode only reads them. SameUrl and FindUrl compare two addresses after
 * decoding both.
 */
#include "url_decoder.h"

#include <cstdio>

namespace {

CUrlDecoder theUrlDecoder;

constexpr int kFirstCode = 32;
constexpr int kLastCode = 126;

// EncodeReserved writes these characters as upper-case %XX, except the blank, which it turns into
// '+' before this set is read.
const char EncodeReservedSet[] = " <>#%{}|\\^~[]`;/?:@=&,()\"'";

CString HexCode(unsigned char c, bool upper) {
    CString code;
    code.Format(upper ? "%02X" : "%02x", c);
    return code;
}

}  // namespace

CUrlDecoder& GetUrlDecoder() { return theUrlDecoder; }

void ResetUrlDecoder() { theUrlDecoder = CUrlDecoder(); }

int CUrlDecoder::BuildMaps() {
    // The maps are built once per decoder; ResetUrlDecoder puts a new, unbuilt decoder in its
    // place.
    if (m_built) return 1;
    m_codeMap.RemoveAll();
    m_charMap.RemoveAll();
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        CString hex = HexCode(static_cast<unsigned char>(code), false);
        CString character(static_cast<char>(code));
        m_codeMap.SetAt(hex, character);
        m_charMap.SetAt(character, hex);
    }
    m_built = 1;
    return 1;
}

int CUrlDecoder::Decode(CString& text) {
    BuildMaps();
    text.Trim();
    if (text.IsEmpty() || m_codeMap.IsEmpty()) return 0;
    // Each code met is replaced everywhere at once, in the text and in the
    // working copy, so the walk meets every code only once.
    CString work(text);
    int i = 0;
    for (;;) {
        int percent = work.Find('%', i);
        if (percent < 0 || work.GetLength() - (percent + 1) < 2) break;
        i = percent + 1;
        CString code = work.Mid(i, 2);
        CString lower(code);
        lower.MakeLower();
        CString character;
        if (m_codeMap.Lookup(lower, character)) {
            CString encoded = "%" + code;
            text.Replace(encoded, character);
            work.Replace(encoded, character);
        }
        if (i >= work.GetLength()) break;
    }
    return text.GetLength();
}

int CUrlDecoder::SameUrl(CString a, CString b) {
    if (a.IsEmpty() || b.IsEmpty()) return -1;
    // Equal texts are not decoded. Otherwise the result is CompareNoCase of the decoded pair,
    // which is nonzero when they differ.
    if (a == b || a.CompareNoCase(b) == 0) return 0;
    Decode(a);
    Decode(b);
    return a.CompareNoCase(b);
}

int CUrlDecoder::FindUrl(CString a, CString b) {
    if (a.IsEmpty() || b.IsEmpty()) return -1;
    Decode(a);
    Decode(b);
    a.MakeLower();
    b.MakeLower();
    a.Replace("./", "/");
    b.Replace("./", "/");
    return a.Find(b);
}

int CUrlDecoder::Encode(CString& text, CString characters) {
    // Until BuildMaps or Decode has filled m_charMap, this returns 0 and leaves the text
    // unchanged.
    if (text.IsEmpty() || characters.IsEmpty() || m_charMap.IsEmpty()) return 0;
    CString encoded;
    for (char c : text.view()) {
        CString code;
        if (characters.Find(c) >= 0 && m_charMap.Lookup(CString(c), code)) {
            code.MakeUpper();
            encoded += "%" + code;
        } else {
            encoded += c;
        }
    }
    text = encoded;
    return 1;
}

int CUrlDecoder::EncodeReserved(CString& text) {
    if (text.IsEmpty()) return 0;
    CString encoded;
    for (char c : text.view()) {
        if (c == ' ') {
            encoded += '+';
        } else if (c != '\0' && CString(EncodeReservedSet).Find(c) >= 0) {
            encoded += "%" + HexCode(static_cast<unsigned char>(c), true);
        } else {
            encoded += c;
        }
    }
    text = encoded;
    return 1;
}
