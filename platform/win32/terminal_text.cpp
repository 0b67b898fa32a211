#include "win32/terminal_text.h"

#include "com/codepage.h"

namespace pagelark::text {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

// The bidirectional format characters, which reorder what a terminal shows
// after them: U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069.
bool IsBidiFormat(char32_t cp) {
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

// Where one of them can start in UTF-8: its lead bytes.
bool MayLeadBidiFormat(unsigned char c) { return c == 0xD8 || c == 0xE2; }

constexpr char kHex[] = "0123456789ABCDEF";

void AppendEscaped(std::string& out, const char* prefix, unsigned char c) {
    out += prefix;
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// "\u202E", as a C1 control in UTF-8 is shown.
void AppendCodePoint(std::string& out, char32_t cp) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 15];
}

}  // namespace

std::string ForTerminal(std::string_view text) {
    bool plain = true;
    for (const char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        plain = plain && !IsControl(b) && !MayLeadBidiFormat(b);
    }
    if (plain) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A character of UTF-8 goes whole; the C1 controls among them are escaped.
        if (const size_t n = pagelark::com::Utf8SequenceAt(text, i)) {
            const unsigned char second = static_cast<unsigned char>(text[i + 1]);
            size_t at = i;
            const char32_t cp = pagelark::com::CodePointFromUtf8(text, at);
            if (c == 0xC2 && second < 0xA0)
                AppendEscaped(out, "\\u00", second);
            else if (IsBidiFormat(cp))
                AppendCodePoint(out, cp);
            else
                out.append(text.substr(i, n));
            i += n;
            continue;
        }
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (IsControl(c)) {
            AppendEscaped(out, "\\x", c);
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out;
}

}  // namespace pagelark::text
