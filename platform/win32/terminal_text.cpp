#include "win32/terminal_text.h"

#include "com/codepage.h"

namespace pagelark::text {
namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

void AppendEscaped(std::string& out, const char* prefix, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += prefix;
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

}  // namespace

std::string ForTerminal(std::string_view text) {
    bool plain = true;
    for (const char c : text) plain = plain && !IsControl(static_cast<unsigned char>(c));
    if (plain) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A character of UTF-8 goes whole; the C1 controls among them are escaped.
        if (const size_t n = pagelark::com::Utf8SequenceAt(text, i)) {
            const unsigned char second = static_cast<unsigned char>(text[i + 1]);
            if (c == 0xC2 && second < 0xA0)
                AppendEscaped(out, "\\u00", second);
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
