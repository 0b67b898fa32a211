// Profile files as a list of lines: lookups scan it, writes edit it and put
// the whole file back.
#include "win32/profile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "com/codepage.h"
#include "win32/file_gate.h"
#include "win32/files.h"

namespace {

std::mutex g_lock;
// Why this thread's last write that failed was not saved, for a message.
thread_local std::string t_lastWriteReason;
// How many scopes of the thread say its failed writes themselves.
thread_local int t_callerSays = 0;

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
        if (y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
        if (x != y) return false;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

struct Line {
    std::string text;  // as in the file, without its line end
};

struct Profile {
    std::vector<Line> lines;
    bool existed = false;
};

// The section name of a header line, or nothing.
std::optional<std::string_view> SectionOf(std::string_view line) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string_view::npos) return Trim(t.substr(1));
    return Trim(t.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
    std::string_view t = Trim(line);
    return !t.empty() && t.front() == ';';
}

// Key and value of a key line (text around the first "="), or nothing.
bool KeyValueOf(std::string_view line, std::string_view& key, std::string_view& value) {
    if (IsComment(line) || SectionOf(line)) return false;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

// The bytes a save writes for the file's text, which SettingsText takes back as
// that text: the text as it stands, unless it begins as a byte order mark
// does (FF FE, FE FF or EF BB BF, as the text of a file with a UTF-8 mark
// and then FF FE may). Such a text is written after a UTF-8 mark, which the
// reader skips.
std::string FileBytes(std::string text) {
    if (pagelark::profile::BeginsAsAMark(text)) text.insert(0, "\xEF\xBB\xBF");
    return text;
}

// The file's lines, as every call takes them: a change too, so that what it
// writes reads back. CR LF, LF and CR alone each end a line.
Profile Load(const char* fileName) {
    Profile p;
    // Anything but a regular file at the name reads as no file at all.
    std::string all;
    if (pagelark::files::ReadSettingsFile(fileName, all) != pagelark::files::SettingsRead::kRead)
        return p;
    p.existed = true;
    all = pagelark::profile::SettingsText(std::move(all));
    std::string_view rest(all);
    while (!rest.empty()) {
        const size_t end = rest.find_first_of("\r\n");
        p.lines.push_back(Line{std::string(rest.substr(0, end))});
        if (end == std::string_view::npos) break;
        const bool crlf = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
        rest.remove_prefix(end + (crlf ? 2 : 1));
    }
    return p;
}

// The whole file replaces the old one, as 8-bit text with CR LF after each
// line that reads back as the same lines; it keeps the old one's rights,
// and a link stays a link, as a change made in place leaves them; a failed
// write leaves the old file as it was.
BOOL Save(const Profile& p, const char* fileName) {
    std::string text;
    for (const Line& l : p.lines) {
        text += l.text;
        text += "\r\n";
    }
    const pagelark::files::ReplaceResult r =
        pagelark::files::ReplaceSettingsFile(fileName, FileBytes(std::move(text)));
    if (r.error == 0) return TRUE;
    // A write that went wrong is a write fault; a file that could not be
    // made or named reports the system's reason (a way that another user
    // could change is refused as access denied, EACCES). errno keeps the
    // reason too, for a caller that words it.
    SetLastError(r.created && !r.written ? ERROR_WRITE_FAULT
                                         : pagelark::files::ErrorFromErrno(r.error));
    // A way or a file that another user could change is named, and so is
    // something that is not a regular file; anything else keeps the
    // system's reason.
    t_lastWriteReason = r.FailureText();
    // A write whose caller does not say it is said here, once per file and
    // reason, since some callers never read the result: a refusal, and any
    // failure but the system's denial of the user's right to write there
    // (a program folder of root's, read only for the user, is no fault).
    using pagelark::files::GateFault;
    const bool refused = r.gate.fault != GateFault::kNone && r.gate.fault != GateFault::kMissing &&
                         r.gate.fault != GateFault::kError;
    const bool denied = r.error == EACCES || r.error == EPERM || r.error == EROFS;
    if (t_callerSays == 0 && (refused || !denied))
        pagelark::files::SayOnce(std::string(fileName) +
                                 " could not be saved: " + t_lastWriteReason);
    errno = r.error;
    return FALSE;
}

// Index range [begin, end) of the section's body lines; begin is the header.
struct Range {
    size_t header;
    size_t end;
};

std::optional<Range> FindSection(const Profile& p, std::string_view name) {
    for (size_t i = 0; i < p.lines.size(); ++i) {
        auto s = SectionOf(p.lines[i].text);
        if (!s || !SameName(*s, name)) continue;
        size_t end = i + 1;
        while (end < p.lines.size() && !SectionOf(p.lines[end].text)) ++end;
        return Range{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> FindKey(const Profile& p, const Range& r, std::string_view name) {
    for (size_t i = r.header + 1; i < r.end; ++i) {
        std::string_view k, v;
        if (KeyValueOf(p.lines[i].text, k, v) && SameName(k, name)) return i;
    }
    return std::nullopt;
}

std::string_view StripQuotes(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// One text into the buffer, cut to fit; the count without the NUL.
DWORD CopyText(std::string_view text, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// NUL-separated names ending in a second NUL. When they do not fit, the last
// one is cut, two NULs end the buffer and the count is size - 2.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    std::string all;
    for (const std::string& item : items) {
        all += item;
        all += '\0';
    }
    all += '\0';
    if (all.size() <= size) {
        std::memcpy(buffer, all.data(), all.size());
        if (items.empty() && size > 1) buffer[1] = '\0';
        return static_cast<DWORD>(all.size() - 1);
    }
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, all.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

std::vector<std::string> SectionNames(const Profile& p) {
    std::vector<std::string> names;
    for (const Line& l : p.lines) {
        if (auto s = SectionOf(l.text)) names.emplace_back(*s);
    }
    return names;
}

std::string ValueText(LPCSTR section, LPCSTR key, LPCSTR fileName, bool& found) {
    found = false;
    Profile p = Load(fileName);
    auto r = FindSection(p, section);
    if (!r) return {};
    auto i = FindKey(p, *r, key);
    if (!i) return {};
    std::string_view k, v;
    KeyValueOf(p.lines[*i].text, k, v);
    found = true;
    return std::string(StripQuotes(v));
}

// The body lines of a section after its last key or other content, so that a
// new key goes before trailing blank lines.
size_t EndOfContent(const Profile& p, const Range& r) {
    size_t end = r.end;
    while (end > r.header + 1 && Trim(p.lines[end - 1].text).empty()) --end;
    return end;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName) {
    if (!buffer || size == 0 || !fileName) return 0;
    std::lock_guard guard(g_lock);
    Profile p = Load(fileName);
    if (!p.existed) SetLastError(ERROR_FILE_NOT_FOUND);
    if (!section) return CopyList(SectionNames(p), buffer, size);
    auto r = FindSection(p, section);
    if (!key) {
        std::vector<std::string> keys;
        if (r) {
            for (size_t i = r->header + 1; i < r->end; ++i) {
                std::string_view k, v;
                if (KeyValueOf(p.lines[i].text, k, v)) keys.emplace_back(k);
            }
        }
        return CopyList(keys, buffer, size);
    }
    if (r) {
        if (auto i = FindKey(p, *r, key)) {
            std::string_view k, v;
            KeyValueOf(p.lines[*i].text, k, v);
            return CopyText(StripQuotes(v), buffer, size);
        }
    }
    // Trailing blanks of the default are dropped, as Windows does.
    std::string_view def = defaultValue ? defaultValue : "";
    while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
    return CopyText(def, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
    if (!section || !key || !fileName) return static_cast<UINT>(defaultValue);
    std::string text;
    bool found = false;
    {
        std::lock_guard guard(g_lock);
        text = ValueText(section, key, fileName, found);
    }
    if (!found || text.empty()) return static_cast<UINT>(defaultValue);
    // Leading digits after an optional sign; a run too long for an int
    // saturates instead of wrapping.
    std::string_view t = Trim(text);
    bool negative = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    long long n = 0;
    for (unsigned char c : t) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) {
        n = -n;
    } else if (n > INT_MAX) {
        n = INT_MAX;
    }
    return static_cast<UINT>(static_cast<INT>(n));
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (!section || !fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(g_lock);
    Profile p = Load(fileName);
    auto r = FindSection(p, section);
    if (!key) {  // a null key deletes the section
        if (!r) return TRUE;
        p.lines.erase(p.lines.begin() + r->header, p.lines.begin() + r->end);
        return Save(p, fileName);
    }
    if (!value) {  // a null value deletes the key
        if (!r) return TRUE;
        auto i = FindKey(p, *r, key);
        if (!i) return TRUE;
        p.lines.erase(p.lines.begin() + *i);
        return Save(p, fileName);
    }
    std::string line = std::string(key) + "=" + value;
    if (!r) {
        p.lines.push_back(Line{std::string(1, '[').append(section).append(1, ']')});
        p.lines.push_back(Line{line});
    } else if (auto i = FindKey(p, *r, key)) {
        p.lines[*i].text = line;
    } else {
        p.lines.insert(p.lines.begin() + EndOfContent(p, *r), Line{line});
    }
    return Save(p, fileName);
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName) {
    if (!section || !buffer || size == 0 || !fileName) return 0;
    std::lock_guard guard(g_lock);
    Profile p = Load(fileName);
    std::vector<std::string> lines;
    if (auto r = FindSection(p, section)) {
        for (size_t i = r->header + 1; i < r->end; ++i) {
            std::string_view t = Trim(p.lines[i].text);
            if (t.empty() || IsComment(t)) continue;
            std::string_view k, v;
            if (KeyValueOf(t, k, v)) {
                lines.push_back(std::string(k) + "=" + std::string(v));
            } else {
                lines.emplace_back(t);
            }
        }
    }
    return CopyList(lines, buffer, size);
}

BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR fileName) {
    if (!section || !fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(g_lock);
    Profile p = Load(fileName);
    std::vector<Line> body;
    for (const char* s = lines; s && *s; s += std::strlen(s) + 1) body.push_back(Line{s});
    auto r = FindSection(p, section);
    if (!lines) {
        if (!r) return TRUE;
        p.lines.erase(p.lines.begin() + r->header, p.lines.begin() + r->end);
    } else if (!r) {
        p.lines.push_back(Line{std::string(1, '[').append(section).append(1, ']')});
        p.lines.insert(p.lines.end(), body.begin(), body.end());
    } else {
        // The section's lines are replaced; blank lines after them stay.
        size_t end = EndOfContent(p, *r);
        p.lines.erase(p.lines.begin() + r->header + 1, p.lines.begin() + end);
        p.lines.insert(p.lines.begin() + r->header + 1, body.begin(), body.end());
    }
    return Save(p, fileName);
}

std::string pagelark::profile::LastWriteReason() { return t_lastWriteReason; }

pagelark::profile::CallerSaysFailedWrites::CallerSaysFailedWrites() { ++t_callerSays; }
pagelark::profile::CallerSaysFailedWrites::~CallerSaysFailedWrites() { --t_callerSays; }

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName) {
    if (!buffer || size == 0 || !fileName) return 0;
    std::lock_guard guard(g_lock);
    return CopyList(SectionNames(Load(fileName)), buffer, size);
}

namespace pagelark::profile {

bool BeginsAsAMark(std::string_view text) {
    return text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
           text.starts_with("\xEF\xBB\xBF");
}

std::string SettingsText(std::string bytes) {
    auto startsWith = [&](std::string_view mark) {
        return std::string_view(bytes).substr(0, mark.size()) == mark;
    };
    const bool little = startsWith("\xFF\xFE");
    if (little || startsWith("\xFE\xFF")) {
        std::u16string wide;
        wide.reserve(bytes.size() / 2);
        for (size_t at = 2; at + 1 < bytes.size(); at += 2) {
            const auto first = static_cast<unsigned char>(bytes[at]);
            const auto second = static_cast<unsigned char>(bytes[at + 1]);
            wide.push_back(
                static_cast<char16_t>(little ? first | second << 8 : first << 8 | second));
        }
        return pagelark::com::AnsiFromUtf16(wide);
    }
    if (startsWith("\xEF\xBB\xBF")) bytes.erase(0, 3);
    return bytes;
}

}  // namespace pagelark::profile
