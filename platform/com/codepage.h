// Conversions between the system's 8-bit text (Windows-1252), UTF-16 (BSTR)
// and UTF-8 (the parser and the network). Like WideCharToMultiByte with the
// ANSI code page, a character that Windows-1252 cannot hold becomes "?";
// the five bytes that code page leaves undefined map to U+0081, U+008D,
// U+008F, U+0090 and U+009D and back, so any byte string survives a round
// trip. Invalid UTF-8 reads as U+FFFD. Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

#include "win32/types.h"

namespace pagelark::com {

std::u16string Utf16FromAnsi(std::string_view ansi);
std::string AnsiFromUtf16(std::u16string_view wide);
// Into out, which has room for wide.size() bytes; gives the bytes written
// (the room past them may have been written too).
size_t AnsiFromUtf16(std::u16string_view wide, char* out);
std::u16string Utf16FromUtf8(std::string_view utf8);
// Into out, which has room for utf8.size() units; gives the units written
// (the room past them may have been written too).
size_t Utf16FromUtf8(std::string_view utf8, char16_t* out);
std::string Utf8FromUtf16(std::u16string_view wide);
std::string AnsiFromUtf8(std::string_view utf8);
std::string Utf8FromAnsi(std::string_view ansi);

// Text whose bytes may be UTF-8 or Windows-1252 (a page the network gave
// as it is, or the system's own text): bytes that form UTF-8 are taken as
// the characters they spell, any other byte as its Windows-1252 character.
// Into UTF-8: UTF-8 stays as it is.
std::string Utf8FromAnsiOrUtf8(std::string_view bytes);
// Into Windows-1252: "?" for a character it cannot hold; other bytes stay.
std::string AnsiFromAnsiOrUtf8(std::string_view bytes);

// One code point to its Windows-1252 byte; '?' when it has none.
char AnsiFromCodePoint(char32_t cp);
char32_t CodePointFromAnsi(unsigned char byte);
// The character of the UTF-8 at utf8[at], moving at past it; U+FFFD for a
// byte that starts no well-formed sequence (at moves past that byte).
char32_t CodePointFromUtf8(std::string_view utf8, size_t& at);
// The length of the well-formed UTF-8 sequence of two to four bytes at
// bytes[at]; 0 when none starts there.
size_t Utf8SequenceAt(std::string_view bytes, size_t at);

}  // namespace pagelark::com

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001

// The Win32 converters for the code pages above (CP_ACP is Windows-1252).
// A count of -1 converts through the terminating zero and counts it; a
// destination size of 0 asks for the size needed.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                        int dstChars);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                        int dstBytes, LPCSTR defaultChar, BOOL* usedDefault);
