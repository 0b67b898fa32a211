// Entity and character conversions: HTML entities and decimal character
// references to single Windows-1252 bytes, UTF-8 sequences to "&#N;"
// references, XML entities, and the two byte folds. Stateless apart from the
// XML entity table, which is built once and only read afterwards, so every
// function may run on any thread. Each conversion is one forward pass.
#pragma once

#include "afx/cstring.h"

// One row of the HTML entity table: the search text and its one-byte
// replacement.
struct HtmlEntityRow {
    const char* search;
    unsigned char replacement;
};
constexpr int kHtmlEntityRows = 103;
extern const HtmlEntityRow HtmlEntityTable[kHtmlEntityRows];

// One row of the XML entity table (five rows).
struct XmlEntityRow {
    CString search;
    CString replacement;
};
constexpr int kXmlEntityRows = 5;
// Builds the table on first use; the library's load calls it before any
// export runs.
const XmlEntityRow* InitXmlEntityTable();
// The table's five rows, in the order they are applied.
inline const XmlEntityRow* XmlEntityTable() { return InitXmlEntityTable(); }

// The byte fold to ASCII: 96 pairs, 0xA1 to 0xFF and then 0x97.
struct AsciiFoldRow {
    unsigned char from;
    char to;
};
constexpr int kAsciiFoldRows = 96;
extern const AsciiFoldRow AsciiFoldTable[kAsciiFoldRows];

// Named entities as the table applies them row after row, then decimal
// references ("&#65;") to one byte (0 and 256 up give a blank). Always 1.
int DecodeHtmlEntities(CString& text);
// The five XML entities, one replacement per row in table order. Always 1.
int ReplaceXmlEntities(CString& text);
// UTF-8 sequences to "&#N;". A lead byte that lacks its continuation bytes
// (0x80-0xBF) is kept as it is, so 8-bit text passes unchanged. 0 for an
// empty text (unchanged), else 1.
int Utf8ToCharRefs(CString& text);
// The worker: converts count bytes (stopping at a NUL) into out, which must
// hold 4 * count + 11 bytes; writes a NUL-terminated text. Returns 1.
int Utf8ToCharRefsBuffer(const char* bytes, int count, char* out);
// A copy in which every byte from 0x80 up is a blank.
CString ReplaceNonAscii(const char* text);
// Every byte of the fold table replaced by its ASCII character.
void FoldToAscii(CString& text);
