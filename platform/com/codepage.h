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

// One code point to its Windows-1252 byte; '?' when it has none.
char AnsiFromCodePoint(char32_t cp);
char32_t CodePointFromAnsi(unsigned char byte);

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
