#include "com/codepage.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pagelark::com {
namespace {

// Pages are mostly ASCII: the converters take sixteen characters at a
// time (with SSE2 where the processor has it) up to the first that is not
// ASCII, convert that one alone and go on. A block is written whole, so up
// to sixteen places past what it converted may be written and written again.
constexpr size_t kBlock = 16;

// Widens the ASCII bytes that open the sixteen at s; gives their number.
size_t WidenAscii(const char* s, char16_t* out) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    return high ? static_cast<size_t>(std::countr_zero(high)) : kBlock;
#else
    size_t k = 0;
    for (; k < kBlock && static_cast<unsigned char>(s[k]) < 0x80; ++k)
        out[k] = static_cast<char16_t>(s[k]);
    return k;
#endif
}

// Narrows the ASCII units that open the sixteen at s; gives their number.
size_t NarrowAscii(const char16_t* s, char* out) {
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
    // Two mask bits a unit: set where the unit is below 0x80.
    const __m128i high = _mm_set1_epi16(-0x80);
    const __m128i zero = _mm_setzero_si128();
    const unsigned lowA =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(a, high), zero)));
    const unsigned lowB =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(b, high), zero)));
    const unsigned other = ~(lowA | (lowB << 16));
    return other ? static_cast<size_t>(std::countr_zero(other)) / 2 : kBlock;
#else
    size_t k = 0;
    for (; k < kBlock && s[k] < 0x80; ++k) out[k] = static_cast<char>(s[k]);
    return k;
#endif
}

// Windows-1252 bytes 0x80..0x9F; the undefined ones keep their C1 value.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i], moving i past it.
char32_t NextUtf8(std::string_view s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int len = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    i += len;
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

// Decodes one UTF-16 unit or pair at s[i]; a lone surrogate reads as U+FFFD.
char32_t NextUtf16(std::u16string_view s, size_t& i) {
    char16_t c = s[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
        char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i] - 0xDC00);
        ++i;
        return cp;
    }
    if (c >= 0xD800 && c <= 0xDFFF) return 0xFFFD;
    return c;
}

// Walks bytes that may be UTF-8 or Windows-1252: each well-formed UTF-8
// sequence and each other byte beyond ASCII goes to its own call.
template <typename Sequence, typename Single>
void WalkAnsiOrUtf8(std::string_view s, Sequence sequence, Single single) {
    for (size_t i = 0; i < s.size();) {
        if (const size_t n = Utf8SequenceAt(s, i)) {
            sequence(s.substr(i, n));
            i += n;
        } else {
            single(static_cast<unsigned char>(s[i++]));
        }
    }
}

}  // namespace

std::string Utf8FromAnsiOrUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    WalkAnsiOrUtf8(
        bytes, [&](std::string_view utf8) { out.append(utf8); },
        [&](unsigned char b) {
            if (b < 0x80)
                out += static_cast<char>(b);
            else
                AppendUtf8(out, CodePointFromAnsi(b));
        });
    return out;
}

std::string AnsiFromAnsiOrUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    WalkAnsiOrUtf8(
        bytes,
        [&](std::string_view utf8) {
            size_t i = 0;
            out += AnsiFromCodePoint(NextUtf8(utf8, i));
        },
        [&](unsigned char b) { out += static_cast<char>(b); });
    return out;
}

char32_t CodePointFromUtf8(std::string_view utf8, size_t& at) { return NextUtf8(utf8, at); }

size_t Utf8SequenceAt(std::string_view s, size_t i) {
    if (i >= s.size() || static_cast<unsigned char>(s[i]) < 0x80) return 0;
    size_t next = i;
    const char32_t cp = NextUtf8(s, next);
    // U+FFFD written out is a sequence too; a byte NextUtf8 stepped over alone is not.
    if (next - i < 2) return 0;
    if (cp == 0xFFFD && s.substr(i, 3) != "\xEF\xBF\xBD") return 0;
    return next - i;
}

char32_t CodePointFromAnsi(unsigned char b) {
    if (b >= 0x80 && b < 0xA0) return kHigh[b - 0x80];
    return b;
}

char AnsiFromCodePoint(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int k = 0; k < 32; ++k) {
        if (kHigh[k] == cp) return static_cast<char>(0x80 + k);
    }
    return '?';
}

// The converters below size their result for the longest outcome, write
// through a pointer and cut the rest off: a page of a megabyte is converted
// without a check for room per character.

std::u16string Utf16FromAnsi(std::string_view ansi) {
    std::u16string out(ansi.size(), u'\0');
    char16_t* o = out.data();
    for (char c : ansi)
        *o++ = static_cast<char16_t>(CodePointFromAnsi(static_cast<unsigned char>(c)));
    return out;
}

size_t AnsiFromUtf16(std::u16string_view wide, char* out) {
    // One byte per unit at most: a surrogate pair gives one byte.
    char* o = out;
    const char16_t* w = wide.data();
    const size_t n = wide.size();
    for (size_t i = 0; i < n;) {
        if (n - i >= kBlock) {
            const size_t ascii = NarrowAscii(w + i, o);
            o += ascii;
            i += ascii;
            if (ascii == kBlock) continue;
        }
        if (w[i] < 0x80) {
            *o++ = static_cast<char>(w[i++]);
        } else {
            *o++ = AnsiFromCodePoint(NextUtf16(wide, i));
        }
    }
    return static_cast<size_t>(o - out);
}

std::string AnsiFromUtf16(std::u16string_view wide) {
    std::string out(wide.size(), '\0');
    out.resize(AnsiFromUtf16(wide, out.data()));
    return out;
}

size_t Utf16FromUtf8(std::string_view utf8, char16_t* out) {
    // One unit per byte at most: only a four-byte sequence gives two units.
    char16_t* o = out;
    const char* u = utf8.data();
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        if (n - i >= kBlock) {
            const size_t ascii = WidenAscii(u + i, o);
            o += ascii;
            i += ascii;
            if (ascii == kBlock) continue;
        }
        if (static_cast<unsigned char>(u[i]) < 0x80) {
            *o++ = static_cast<char16_t>(u[i++]);
            continue;
        }
        char32_t cp = NextUtf8(utf8, i);
        if (cp < 0x10000) {
            *o++ = static_cast<char16_t>(cp);
        } else {
            cp -= 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
    }
    return static_cast<size_t>(o - out);
}

std::u16string Utf16FromUtf8(std::string_view utf8) {
    std::u16string out(utf8.size(), u'\0');
    out.resize(Utf16FromUtf8(utf8, out.data()));
    return out;
}

std::string Utf8FromUtf16(std::u16string_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size();) {
        if (wide[i] < 0x80) {
            out += static_cast<char>(wide[i++]);
            continue;
        }
        AppendUtf8(out, NextUtf16(wide, i));
    }
    return out;
}

std::string AnsiFromUtf8(std::string_view utf8) {
    // One byte per byte at most.
    std::string out(utf8.size(), '\0');
    char* o = out.data();
    for (size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            *o++ = utf8[i++];
            continue;
        }
        *o++ = AnsiFromCodePoint(NextUtf8(utf8, i));
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

std::string Utf8FromAnsi(std::string_view ansi) {
    // Sized exactly first: two bytes for a high byte, three for the letters
    // Windows-1252 keeps at 0x80..0x9F.
    size_t size = ansi.size();
    for (char c : ansi) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x80) size += CodePointFromAnsi(b) < 0x800 ? 1 : 2;
    }
    std::string out(size, '\0');
    char* o = out.data();
    for (char c : ansi) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            *o++ = c;
            continue;
        }
        const char32_t cp = CodePointFromAnsi(b);
        if (cp < 0x800) {
            *o++ = static_cast<char>(0xC0 | (cp >> 6));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *o++ = static_cast<char>(0xE0 | (cp >> 12));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

}  // namespace pagelark::com

namespace {
size_t WideLen(LPCWSTR s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}
}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR src, int srcBytes, LPWSTR dst, int dstChars) {
    if (!src || dstChars < 0) return 0;
    const bool withNul = srcBytes < 0;
    std::string_view in(src, withNul ? std::strlen(src) : static_cast<size_t>(srcBytes));
    std::u16string out =
        codePage == CP_UTF8 ? pagelark::com::Utf16FromUtf8(in) : pagelark::com::Utf16FromAnsi(in);
    if (withNul) out += u'\0';
    const int need = static_cast<int>(out.size());
    if (dstChars == 0) return need;
    if (!dst || dstChars < need) return 0;
    std::memcpy(dst, out.data(), out.size() * sizeof(char16_t));
    return need;
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR src, int srcChars, LPSTR dst, int dstBytes,
                        LPCSTR defaultChar, BOOL* usedDefault) {
    if (!src || dstBytes < 0) return 0;
    const bool withNul = srcChars < 0;
    std::u16string_view in(src, withNul ? WideLen(src) : static_cast<size_t>(srcChars));
    std::string out;
    bool used = false;
    if (codePage == CP_UTF8) {
        out = pagelark::com::Utf8FromUtf16(in);
    } else {
        out = pagelark::com::AnsiFromUtf16(in);
        // '?' that did not come from a '?' marks a replaced character.
        std::string plain = pagelark::com::Utf8FromUtf16(in);
        size_t q1 = 0, q2 = 0;
        for (char c : out) q1 += c == '?';
        for (char c : plain) q2 += c == '?';
        used = q1 != q2;
        if (used && defaultChar && *defaultChar && *defaultChar != '?') {
            std::string redo;
            for (size_t i = 0; i < in.size(); ++i) {
                char16_t c = in[i];
                char b = pagelark::com::AnsiFromCodePoint(c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
                if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size()) ++i;
                redo += (b == '?' && c != u'?') ? *defaultChar : b;
            }
            out = redo;
        }
    }
    if (usedDefault) *usedDefault = used ? TRUE : FALSE;
    if (withNul) out += '\0';
    const int need = static_cast<int>(out.size());
    if (dstBytes == 0) return need;
    if (!dst || dstBytes < need) return 0;
    std::memcpy(dst, out.data(), out.size());
    return need;
}
