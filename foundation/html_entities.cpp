#include "html_entities.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

const HtmlEntityRow HtmlEntityTable[kHtmlEntityRows] = {
    {"&quot;", 0x22},   {"&amp;", '&'},     {"&lt;", '<'},      {"&gt;", '>'},
    {"&#149;", 0x95},   {"&nbsp;", 0x20},   {"&iexcl;", 0xA1},  {"&cent;", 0xA2},
    {"&pound;", 0xA3},  {"&curren;", 0xA4}, {"&yen;", 0xA5},    {"&brvbar;", 0xA6},
    {"&sect;", 0xA7},   {"&uml;", 0xA8},    {"&copy;", 0xA9},   {"&ordf;", 0xAA},
    {"&laquo;", 0xAB},  {"&not;", 0xAC},    {"&shy;", 0xAD},    {"&reg;", 0xAE},
    {"&macr;", 0xAF},   {"&deg;", 0xB0},    {"&plusmn;", 0xB1}, {"&sup2;", 0xB2},
    {"&sup3;", 0xB3},   {"&acute;", 0xB4},  {"&micro;", 0xB5},  {"&para;", 0xB6},
    {"&middot;", 0xB7}, {"&cedil;", 0xB8},  {"&sup1;", 0xB9},   {"&ordm;", 0xBA},
    {"&raquo;", 0xBB},  {"&frac14;", 0xBC}, {"&frac12;", 0xBD}, {"&frac34;", 0xBE},
    {"&iquest;", 0xBF}, {"&Agrave;", 0xC0}, {"&Aacute;", 0xC1}, {"&Acirc;", 0xC2},
    {"&Atilde;", 0xC3}, {"&Auml;", 0xC4},   {"&Aring;", 0xC5},  {"&AElig;", 0xC6},
    {"&Ccedil;", 0xC7}, {"&Egrave;", 0xC8}, {"&Eacute;", 0xC9}, {"&Ecirc;", 0xCA},
    {"&Euml;", 0xCB},   {"&Igrave;", 0xCC}, {"&Iacute;", 0xCD}, {"&Icirc;", 0xCE},
    {"&Iuml;", 0xCF},   {"&ETH;", 0xD0},    {"&Ntilde;", 0xD1}, {"&Ograve;", 0xD2},
    {"&Oacute;", 0xD3}, {"&Ocirc;", 0xD4},  {"&Otilde;", 0xD5}, {"&Ouml;", 0xD6},
    {"&times;", 0xD7},  {"&Oslash;", 0xD8}, {"&Ugrave;", 0xD9}, {"&Uacute;", 0xDA},
    {"&Ucirc;", 0xDB},  {"&Uuml;", 0xDC},   {"&Yacute;", 0xDD}, {"&THORN;", 0xDE},
    {"&szlig;", 0xDF},  {"&agrave;", 0xE0}, {"&aacute;", 0xE1}, {"&acirc;", 0xE2},
    {"&atilde;", 0xE3}, {"&auml;", 0xE4},   {"&aring;", 0xE5},  {"&aelig;", 0xE6},
    {"&ccedil;", 0xE7}, {"&egrave;", 0xE8}, {"&eacute;", 0xE9}, {"&ecirc;", 0xEA},
    {"&euml;", 0xEB},   {"&igrave;", 0xEC}, {"&iacute;", 0xED}, {"&icirc;", 0xEE},
    {"&iuml;", 0xEF},   {"&eth;", 0xF0},    {"&ntilde;", 0xF1}, {"&ograve;", 0xF2},
    {"&oacute;", 0xF3}, {"&ocirc;", 0xF4},  {"&otilde;", 0xF5}, {"&ouml;", 0xF6},
    {"&divide;", 0xF7}, {"&oslash;", 0xF8}, {"&ugrave;", 0xF9}, {"&uacute;", 0xFA},
    {"&ucirc;", 0xFB},  {"&uuml;", 0xFC},   {"&yacute;", 0xFD}, {"&thorn;", 0xFE},
    {"&yuml;", 0xFF},   {"&#8212;", 0x97},  {"&#9658;", '?'},
};

const AsciiFoldRow AsciiFoldTable[kAsciiFoldRows] = {
    {0xA1, 'I'}, {0xA2, 'c'}, {0xA3, 'E'}, {0xA4, 'H'}, {0xA5, 'Y'}, {0xA6, '|'},  {0xA7, 'S'},
    {0xA8, '"'}, {0xA9, 'C'}, {0xAA, 'a'}, {0xAB, '<'}, {0xAC, '-'}, {0xAD, '-'},  {0xAE, 'R'},
    {0xAF, '-'}, {0xB0, '*'}, {0xB1, '+'}, {0xB2, '2'}, {0xB3, '3'}, {0xB4, '\''}, {0xB5, 'u'},
    {0xB6, 'P'}, {0xB7, '.'}, {0xB8, ','}, {0xB9, 'i'}, {0xBA, 'o'}, {0xBB, '>'},  {0xBC, '4'},
    {0xBD, '2'}, {0xBE, '3'}, {0xBF, '?'}, {0xC0, 'A'}, {0xC1, 'A'}, {0xC2, 'A'},  {0xC3, 'A'},
    {0xC4, 'A'}, {0xC5, 'A'}, {0xC6, 'E'}, {0xC7, 'C'}, {0xC8, 'E'}, {0xC9, 'E'},  {0xCA, 'E'},
    {0xCB, 'E'}, {0xCC, 'I'}, {0xCD, 'I'}, {0xCE, 'I'}, {0xCF, 'I'}, {0xD0, 'D'},  {0xD1, 'N'},
    {0xD2, 'O'}, {0xD3, 'O'}, {0xD4, 'O'}, {0xD5, 'O'}, {0xD6, 'O'}, {0xD7, 'X'},  {0xD8, 'O'},
    {0xD9, 'U'}, {0xDA, 'U'}, {0xDB, 'U'}, {0xDC, 'U'}, {0xDD, 'Y'}, {0xDE, 'p'},  {0xDF, 'B'},
    {0xE0, 'a'}, {0xE1, 'a'}, {0xE2, 'a'}, {0xE3, 'a'}, {0xE4, 'a'}, {0xE5, 'a'},  {0xE6, 'a'},
    {0xE7, 'c'}, {0xE8, 'e'}, {0xE9, 'e'}, {0xEA, 'e'}, {0xEB, 'e'}, {0xEC, 'i'},  {0xED, 'i'},
    {0xEE, 'i'}, {0xEF, 'i'}, {0xF0, 'o'}, {0xF1, 'n'}, {0xF2, 'o'}, {0xF3, 'o'},  {0xF4, 'o'},
    {0xF5, 'o'}, {0xF6, 'o'}, {0xF7, '-'}, {0xF8, 'o'}, {0xF9, 'u'}, {0xFA, 'u'},  {0xFB, 'u'},
    {0xFC, 'u'}, {0xFD, 'y'}, {0xFE, 'p'}, {0xFF, 'y'}, {0x97, '|'},
};

namespace {

constexpr int kAmpRow = 1;  // "&amp;": the only row whose replacement can start another entity
constexpr int kLongestEntityName = 8;

// Row index by the name between "&" and ";": an open-addressed table of
// 256 slots (the rows fill under half), probed from a hash of the name's
// length and its first, second and last bytes.
class EntityNameIndex {
public:
    EntityNameIndex() {
        for (int& slot : slots_) slot = -1;
        for (int row = 0; row < kHtmlEntityRows; ++row) {
            std::string_view search(HtmlEntityTable[row].search);
            std::string_view name = search.substr(1, search.size() - 2);
            size_t at = Hash(name);
            while (slots_[at] >= 0 && names_[at] != name) at = (at + 1) & kMask;
            if (slots_[at] < 0) {  // the first row of a name wins
                slots_[at] = row;
                names_[at] = name;
            }
        }
    }
    int Find(std::string_view name) const {
        for (size_t at = Hash(name);; at = (at + 1) & kMask) {
            const int row = slots_[at];
            if (row < 0) return -1;
            if (names_[at] == name) return row;
        }
    }

private:
    static constexpr size_t kMask = 255;
    static size_t Hash(std::string_view name) {
        const auto byte = [&](size_t i) { return static_cast<unsigned char>(name[i]); };
        const size_t n = name.size();
        return (n * 97 + byte(0) * 31 + (n > 1 ? byte(1) * 7 : 0) + byte(n - 1) * 3) & kMask;
    }
    int slots_[kMask + 1];
    std::string_view names_[kMask + 1];
};

const EntityNameIndex& EntityIndex() {
    static const EntityNameIndex index;
    return index;
}

bool IsNameByte(char c) {
    unsigned char b = static_cast<unsigned char>(c);
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '#';
}

// The row of the entity whose name starts at p (just after its "&"), or -1;
// length receives the name's length plus its ";".
int MatchEntityName(const char* p, const char* end, int& length) {
    const char* q = p;
    while (q < end && q - p <= kLongestEntityName && IsNameByte(*q)) ++q;
    if (q == p || q >= end || *q != ';') return -1;
    const int row = EntityIndex().Find(std::string_view(p, static_cast<size_t>(q - p)));
    if (row < 0) return -1;
    length = static_cast<int>(q - p) + 1;
    return row;
}

// Named entities, compacted in place (a replacement is never longer than
// what it replaces). Applying the rows one after another over the whole text
// equals one scan, because matches of different rows never overlap; the one
// interaction is the "&" that "&amp;" inserts, which later rows (2 up) see.
int DecodeNamedEntities(char* text, int length) {
    const char* s = text;
    const char* end = text + length;
    char* w = text;
    while (s < end) {
        const char* amp =
            static_cast<const char*>(std::memchr(s, '&', static_cast<size_t>(end - s)));
        if (!amp) amp = end;
        if (w != s) std::memmove(w, s, static_cast<size_t>(amp - s));
        w += amp - s;
        if (amp == end) break;
        s = amp + 1;
        int nameLength = 0;
        int row = MatchEntityName(s, end, nameLength);
        if (row < 0) {
            *w++ = '&';
            continue;
        }
        s += nameLength;
        if (row == kAmpRow) {
            int next = MatchEntityName(s, end, nameLength);
            if (next > kAmpRow) {
                *w++ = static_cast<char>(HtmlEntityTable[next].replacement);
                s += nameLength;
                continue;
            }
        }
        *w++ = static_cast<char>(HtmlEntityTable[row].replacement);
    }
    return static_cast<int>(w - text);
}

// Decimal references, compacted in place: "&#N;" becomes byte N for 1 to
// 255 and a blank otherwise. A digit run saturates instead of overflowing.
int DecodeNumericReferences(char* s, int length) {
    int read = 0;
    int write = 0;
    while (read < length - 3) {
        // The bytes up to the next "&" that can start a reference pass as
        // they are, in one move.
        const void* amp = std::memchr(s + read, '&', static_cast<size_t>(length - 3 - read));
        const int next = amp ? static_cast<int>(static_cast<const char*>(amp) - s) : length - 3;
        if (next > read) {
            if (write != read) std::memmove(s + write, s + read, static_cast<size_t>(next - read));
            write += next - read;
            read = next;
        }
        if (!amp) break;
        if (s[read] == '&' && s[read + 1] == '#') {
            int p = read + 2;
            int value = 0;
            while (p < length && s[p] >= '0' && s[p] <= '9') {
                if (value <= 255) value = value * 10 + (s[p] - '0');
                ++p;
            }
            if (p < length && s[p] == ';') {
                s[write++] = (value >= 1 && value <= 255) ? static_cast<char>(value) : ' ';
                read = p + 1;
                continue;
            }
        }
        s[write++] = s[read++];
    }
    while (read < length) s[write++] = s[read++];
    return write;
}

bool IsContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

}  // namespace

const XmlEntityRow* InitXmlEntityTable() {
    static const XmlEntityRow table[kXmlEntityRows] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&quot;", "\""},
    };
    return table;
}

int DecodeHtmlEntities(CString& text) {
    if (text.Find('&') < 0) return 1;
    int length = text.GetLength();
    char* buffer = text.GetBuffer(length);
    length = DecodeNamedEntities(buffer, length);
    length = DecodeNumericReferences(buffer, length);
    text.ReleaseBuffer(length);
    return 1;
}

int ReplaceXmlEntities(CString& text) {
    if (text.Find('&') < 0) return 1;
    const XmlEntityRow* table = XmlEntityTable();
    for (int row = 0; row < kXmlEntityRows; ++row)
        text.Replace(table[row].search, table[row].replacement);
    return 1;
}

namespace {

// Converts n bytes into the sink; Put(byte) and PutRef(value) write.
template <typename Sink>
void ConvertUtf8(const unsigned char* s, int n, Sink& sink) {
    int i = 0;
    while (i < n) {
        // Bytes below 0xC0 pass unchanged: copy the run at once.
        int run = i;
        while (run < n && s[run] < 0xC0) ++run;
        if (run > i) {
            sink.PutRun(s + i, run - i);
            i = run;
            if (i >= n) break;
        }
        unsigned char b = s[i];
        int follow = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        bool whole = follow > 0;
        for (int k = 1; whole && k <= follow; ++k) whole = i + k < n && IsContinuation(s[i + k]);
        if (!whole) {
            // ASCII, a stray continuation byte, or a lead byte of 8-bit text.
            sink.Put(b);
            ++i;
            continue;
        }
        unsigned value = 0;
        if (follow == 3) {
            value = ((b & 0x0Fu) << 18) | ((s[i + 1] & 0x7Fu) << 12) | ((s[i + 2] & 0x7Fu) << 6) |
                    (s[i + 3] & 0x7Fu);
        } else if (follow == 2) {
            value = ((b & 0x1Fu) << 12) | ((s[i + 1] & 0x7Fu) << 6) | (s[i + 2] & 0x7Fu);
        } else {
            value = ((b & 0x3Fu) << 6) | (s[i + 1] & 0x7Fu);
        }
        if (value != 0) {
            sink.PutRef(value);
        } else {
            sink.Put(s[i + follow]);  // the over-long zero keeps its last byte
        }
        i += follow + 1;
    }
}

// "&#N;" written without printf: the digits of value, most significant first.
template <typename PutByte>
void WriteCharRef(unsigned value, PutByte put) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    put('&');
    put('#');
    while (n) put(digits[--n]);
    put(';');
}

struct BufferSink {
    char* w;
    void Put(unsigned char b) { *w++ = static_cast<char>(b); }
    void PutRun(const unsigned char* p, int n) {
        std::memcpy(w, p, static_cast<size_t>(n));
        w += n;
    }
    void PutRef(unsigned value) {
        WriteCharRef(value, [this](char c) { *w++ = c; });
    }
};

// Collects the output in a small buffer that stays in the cache and appends
// it to the result a chunk at a time: the result is written once, without
// a counting pass or a zero-filled buffer. The output never holds a NUL.
class ChunkSink {
  public:
    explicit ChunkSink(CString& out) : out_(out) {}
    ~ChunkSink() { Flush(); }
    void Put(unsigned char b) {
        if (used_ >= kChunk) Flush();
        chunk_[used_++] = static_cast<char>(b);
    }
    void PutRun(const unsigned char* p, int n) {
        while (n > 0) {
            if (used_ >= kChunk) Flush();
            int take = std::min(n, kChunk - used_);
            std::memcpy(chunk_ + used_, p, static_cast<size_t>(take));
            used_ += take;
            p += take;
            n -= take;
        }
    }
    void PutRef(unsigned value) {
        if (used_ >= kChunk) Flush();
        WriteCharRef(value, [this](char c) { chunk_[used_++] = c; });
    }
    void Flush() {
        if (used_ == 0) return;
        chunk_[used_] = '\0';
        out_ += chunk_;
        used_ = 0;
    }

  private:
    static constexpr int kChunk = 16384;
    CString& out_;
    char chunk_[kChunk + 16];  // room for one reference past the mark, and the NUL
    int used_ = 0;
};

int LengthToNul(const char* bytes, int count) {
    const void* nul = std::memchr(bytes, 0, static_cast<size_t>(count));
    return nul ? static_cast<int>(static_cast<const char*>(nul) - bytes) : count;
}

}  // namespace

int Utf8ToCharRefsBuffer(const char* bytes, int count, char* out) {
    int n = count > 0 ? LengthToNul(bytes, count) : 0;
    BufferSink sink{out};
    ConvertUtf8(reinterpret_cast<const unsigned char*>(bytes), n, sink);
    *sink.w = '\0';
    return 1;
}

int Utf8ToCharRefs(CString& text) {
    if (text.IsEmpty()) return 0;
    const std::string& in = text.str();
    int n = LengthToNul(in.data(), static_cast<int>(in.size()));
    const unsigned char* s = reinterpret_cast<const unsigned char*>(in.data());
    int firstLead = 0;
    while (firstLead < n && s[firstLead] < 0xC0) ++firstLead;
    if (firstLead == n) {
        if (n < static_cast<int>(in.size())) text = CString(std::string_view(in).substr(0, n));
        return 1;
    }
    // One output string, reserved for the usual growth and written once.
    CString result;
    result.Preallocate(n + n / 4 + 16);
    {
        ChunkSink sink(result);
        sink.PutRun(s, firstLead);
        ConvertUtf8(s + firstLead, n - firstLead, sink);
    }
    text = std::move(result);
    return 1;
}

CString ReplaceNonAscii(const char* text) {
    if (!text) return CString();
    std::string copy(text);
    for (char& c : copy) {
        if (static_cast<unsigned char>(c) >= 0x80) c = ' ';
    }
    return CString(std::string_view(copy));
}

void FoldToAscii(CString& text) {
    char map[256] = {};
    for (const AsciiFoldRow& row : AsciiFoldTable) map[row.from] = row.to;
    std::string folded(text.str());
    for (char& c : folded) {
        char to = map[static_cast<unsigned char>(c)];
        if (to) c = to;
    }
    text = CString(std::string_view(folded));
}
