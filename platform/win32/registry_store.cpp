/*
 * Converts the registry's tree of keys and values to and from the text of the store file: a
 * comment header, then per key a bracketed, encoded path line followed by one line per value.
 * Store keeps keys in an ordered map by folded full path, so every key below a path sits in one
 * run after that path's prefix and is found with lower_bound. Parse starts from a Store that holds
 * only the roots, creates each bracketed key with its missing parents, and attaches the value
 * lines that follow to it. Serialise writes what Parse reads back, so a store round-trips byte for
 * byte.
 */
#include "win32/registry_store.h"

#include <algorithm>
#include <cstdio>

namespace pagelark::registry::detail {

namespace {

// Parse accepts a bracketed key only when its first part folds to one of these names.
const char* const kRoots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",     "HKEY_LOCAL_MACHINE",
                              "HKEY_USERS",        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                              "HKEY_DYN_DATA"};

// Only the low four bits of n are used, so Hex(c >> 4) then Hex(c) give both digits of a byte:
// 0x1b gives '1' then 'b'.
char Hex(int n) { return "0123456789abcdef"[n & 15]; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Quoted text: backslash and quote escaped, control bytes as \xHH; bytes of
// 0x80 and above stay as they are (Windows-1252 text).
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += Hex(c >> 4);
            out += Hex(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Reads a quoted text at pos; pos moves past the closing quote.
std::optional<std::string> ReadQuoted(std::string_view line, size_t& pos) {
    // Fails on a missing closing quote, a backslash at the end of the line, or \x without two hex
    // digits; callers then drop the whole line.
    if (pos >= line.size() || line[pos] != '"') return std::nullopt;
    std::string out;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++pos >= line.size()) return std::nullopt;
        if (line[pos] == 'x') {
            // Two characters must follow the 'x', so pos + 2 must still be inside the line.
            if (pos + 2 >= line.size()) return std::nullopt;
            int hi = HexValue(line[pos + 1]), lo = HexValue(line[pos + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            pos += 2;
        } else {
            out += line[pos];
        }
    }
    return std::nullopt;
}

// Key paths: control bytes and '%' as %HH, so a path stays on one line.
std::string EncodePath(std::string_view path) {
    std::string out;
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f || c == '%') {
            out += '%';
            out += Hex(c >> 4);
            out += Hex(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string DecodePath(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' not followed by two hex digits is kept as it is.
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Only type 1 or 2 data with exactly one zero byte, at its end, may be written as text: the writer
// drops that zero and Parse adds it back. Anything else goes out as hex so that no byte is lost.
bool IsPlainString(const Value& v) {
    if (v.type != 1 /*REG_SZ*/ && v.type != 2 /*REG_EXPAND_SZ*/) return false;
    if (v.data.empty() || v.data.back() != 0) return false;
    return std::find(v.data.begin(), v.data.end() - 1, 0) == v.data.end() - 1;
}

void AppendValue(std::string& out, const Value& v) {
    // The default value (empty name) is written as @; a quoted "" reads back the same way.
    if (v.name.empty()) {
        out += '@';
    } else {
        AppendQuoted(out, v.name);
    }
    out += '=';
    if (IsPlainString(v)) {
        out += v.type == 1 ? "sz:" : "expand_sz:";
        AppendQuoted(
            out, std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
    } else if (v.type == 4 /*REG_DWORD*/ && v.data.size() == 4) {
        // Little endian: bytes 78 56 34 12 give 0x12345678, written as dword:12345678. The top
        // byte is widened to DWORD before its shift of 24.
        DWORD n = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (DWORD(v.data[3]) << 24);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(n));
        out += buf;
    } else {
        // Any other type, and a type 4 value not four bytes long: a decimal type, then
        // comma-separated bytes; type 3 with bytes 1 and 255 gives hex(3):01,ff, and no data gives
        // hex(3):.
        out += "hex(" + std::to_string(v.type) + "):";
        for (size_t i = 0; i < v.data.size(); ++i) {
            if (i) out += ',';
            out += Hex(v.data[i] >> 4);
            out += Hex(v.data[i]);
        }
    }
    out += '\n';
}

std::optional<Value> ParseValue(std::string_view line) {
    Value v;
    size_t pos = 0;
    if (line.starts_with("@")) {
        pos = 1;
    } else {
        auto name = ReadQuoted(line, pos);
        if (!name) return std::nullopt;
        v.name = *name;
    }
    if (pos >= line.size() || line[pos] != '=') return std::nullopt;
    std::string_view rest = line.substr(pos + 1);
    // Adds back the terminating zero that AppendValue left out.
    auto text = [&](size_t prefix, DWORD type) -> std::optional<Value> {
        size_t p = prefix;
        auto s = ReadQuoted(rest, p);
        if (!s) return std::nullopt;
        v.type = type;
        v.data.assign(s->begin(), s->end());
        v.data.push_back(0);
        return v;
    };
    if (rest.starts_with("sz:")) return text(3, 1);
    if (rest.starts_with("expand_sz:")) return text(10, 2);
    if (rest.starts_with("dword:")) {
        DWORD n = 0;
        std::string_view digits = rest.substr(6);
        // At most eight hex digits, so the number fits in 32 bits; no digits at all is rejected.
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        for (char c : digits) {
            if (HexValue(c) < 0) return std::nullopt;
            n = n * 16 + HexValue(c);
        }
        v.type = 4;
        v.data = {BYTE(n), BYTE(n >> 8), BYTE(n >> 16), BYTE(n >> 24)};
        return v;
    }
    if (rest.starts_with("hex(")) {
        size_t close = rest.find("):");
        if (close == std::string_view::npos) return std::nullopt;
        DWORD type = 0;
        // The type must be decimal digits; hex():, with none, reads as type 0.
        for (char c : rest.substr(4, close - 4)) {
            if (c < '0' || c > '9') return std::nullopt;
            type = type * 10 + (c - '0');
        }
        v.type = type;
        std::string_view bytes = rest.substr(close + 2);
        // Pairs of hex digits, separated by commas; a single comma after the last pair is
        // accepted.
        for (size_t i = 0; i < bytes.size();) {
            if (i + 1 >= bytes.size()) return std::nullopt;
            int hi = HexValue(bytes[i]), lo = HexValue(bytes[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            v.data.push_back(BYTE(hi * 16 + lo));
            i += 2;
            if (i < bytes.size()) {
                if (bytes[i] != ',') return std::nullopt;
                ++i;
            }
        }
        return v;
    }
    return std::nullopt;
}

}  // namespace

// ASCII only: bytes of 0x80 and above must match exactly.
std::string Fold(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// A linear scan that folds each stored name on every call.
Value* Key::FindValue(std::string_view name) {
    std::string folded = Fold(name);
    for (Value& v : values) {
        if (Fold(v.name) == folded) return &v;
    }
    return nullptr;
}

Store::Store() {
    // Each root is stored under its folded name, keeping its spelling as its path.
    for (const char* root : kRoots) keys[Fold(root)] = Key{root, {}};
}

Key* Store::Find(std::string_view path) {
    auto it = keys.find(Fold(path));
    return it == keys.end() ? nullptr : &it->second;
}

// Creates missing ancestors first, by recursion that stops at the first one found: on a store
// holding only the roots, HKEY_CURRENT_USER\A\B makes HKEY_CURRENT_USER\A, then B. An existing key
// keeps its first spelling.
bool Store::Create(const std::string& path) {
    if (Find(path)) return false;
    size_t cut = path.rfind('\\');
    if (cut != std::string::npos) Create(path.substr(0, cut));
    keys[Fold(path)] = Key{path, {}};
    return true;
}

std::vector<std::string> Store::Children(std::string_view path) const {
    std::string prefix = Fold(path) + "\\";
    std::vector<std::string> names;
    for (auto it = keys.lower_bound(prefix); it != keys.end() && it->first.starts_with(prefix);
         ++it) {
        if (it->first.find('\\', prefix.size()) != std::string::npos) continue;
        names.push_back(it->second.path.substr(prefix.size()));
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return Fold(a) < Fold(b); });
    return names;
}

bool Store::HasChildren(std::string_view path) const {
    std::string prefix = Fold(path) + "\\";
    auto it = keys.lower_bound(prefix);
    // Any key at all under the prefix counts, grandchildren included.
    return it != keys.end() && it->first.starts_with(prefix);
}

// Removes that one entry; keys below it stay in the map.
void Store::Erase(std::string_view path) { keys.erase(Fold(path)); }

std::string Serialise(const Store& store) {
    std::string out = "; Pagelark registry store\n";
    for (const auto& [folded, key] : store.keys) {
        // A root without values is left out, since Store() makes it again; every other key is
        // written even when empty, so that it survives.
        if (key.path.find('\\') == std::string::npos && key.values.empty()) continue;
        out += "\n[" + EncodePath(key.path) + "]\n";
        for (const Value& v : key.values) AppendValue(out, v);
    }
    return out;
}

Store Parse(std::string_view text) {
    Store store;
    Key* current = nullptr;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // CRLF line ends are read like LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t close = line.rfind(']');
            current = nullptr;
            // An unreadable header also clears current, so the value lines under it are dropped
            // rather than added to the key before.
            if (close == std::string_view::npos || close < 2) continue;
            std::string path = DecodePath(line.substr(1, close - 1));
            // With no backslash, cut is npos and the whole path is checked as a root.
            size_t cut = path.find('\\');
            // Only keys under one of the roots belong to the store.
            if (!store.Find(path.substr(0, cut))) continue;
            store.Create(path);
            current = store.Find(path);
            continue;
        }
        if (!current) continue;
        if (auto v = ParseValue(line)) {
            // A name seen again replaces the earlier value in its place, taking the later
            // spelling.
            if (Value* old = current->FindValue(v->name)) {
                *old = std::move(*v);
            } else {
                current->values.push_back(std::move(*v));
            }
        }
    }
    return store;
}

}  // namespace pagelark::registry::detail
