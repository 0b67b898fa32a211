// The clipboard file and the format name table.
#include "win32/clipboard_store.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

#include "win32/desktop_internal.h"
#include "win32/file_gate.h"
#include "win32/terminal_text.h"

namespace pagelark::clipboard {
namespace {

namespace files = pagelark::files;

constexpr char kMagic[8] = {'P', 'L', 'C', 'L', 'I', 'P', '0', '1'};
constexpr UINT kFirstRegistered = 0xC000;
constexpr UINT kLastRegistered = 0xFFFF;

void PutU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU64(std::string& s, uint64_t v) {
    for (int i = 0; i < 8; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct Reader {
    const std::string& d;
    size_t pos = 0;
    bool ok = true;
    uint64_t Get(int bytes) {
        if (!ok || d.size() - pos < static_cast<size_t>(bytes)) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint64_t>(static_cast<unsigned char>(d[pos + i])) << (8 * i);
        pos += static_cast<size_t>(bytes);
        return v;
    }
    std::string Bytes(uint64_t n) {
        if (!ok || d.size() - pos < n) {
            ok = false;
            return "";
        }
        std::string s = d.substr(pos, static_cast<size_t>(n));
        pos += static_cast<size_t>(n);
        return s;
    }
};

std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// name -> id, in the order of the table's lines.
using Table = std::vector<std::pair<std::string, UINT>>;

Table ParseTable(const std::string& text) {
    Table t;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        unsigned long id = std::strtoul(line.substr(0, blank).c_str(), nullptr, 16);
        if (id < kFirstRegistered || id > kLastRegistered) continue;
        t.emplace_back(desktop::detail::Unescape(line.substr(blank + 1)), static_cast<UINT>(id));
    }
    return t;
}

UINT Lookup(const Table& t, const std::string& name) {
    const std::string key = LowerAscii(name);
    for (auto& [n, id] : t)
        if (LowerAscii(n) == key) return id;
    return 0;
}

UINT NextId(const Table& t) {
    UINT next = kFirstRegistered;
    for (auto& [n, id] : t) next = std::max(next, id + 1);
    return next;
}

struct LocalTable {
    std::mutex mu;
    Table table;
};
LocalTable& Local() {
    static LocalTable* l = new LocalTable;
    return *l;
}

// How long a table held by another process is waited for, on the layer's
// clock: a process holds it only to read it and add a line.
constexpr unsigned kTableWaitMs = 3000;

// Runs fn on the folder's table under an exclusive lock of the table file;
// fn may add a line, which is appended.
template <typename Fn>
bool WithFolderTable(const std::string& folder, Fn fn) {
    const std::string path = folder + "/clipboard-formats";
    // Lines are only appended, never through a link, never to a pipe or
    // another user's file; the table read is the file locked, and a lock
    // held past its wait is said.
    files::GateResult r;
    files::ScopedFd fd = files::TakeLockFile(path, kTableWaitMs, r);
    if (!fd) {
        files::Say(r.fault == files::GateFault::kBusy
                       ? "cannot open " + path + ": another process holds it past " +
                             std::to_string(kTableWaitMs / 1000) + " s"
                       : files::UnmadeText(path, r));
        return false;
    }
    std::string text;
    desktop::detail::ReadWholeFd(fd.Get(), &text);
    std::string add;
    fn(ParseTable(text), &add);
    // Read to its end, the descriptor stands there: the line goes last. A
    // line that cannot be added is said once for the table.
    if (add.empty()) return true;
    const int error = files::WriteAll(fd.Get(), add);
    if (error == 0) return true;
    if (files::FirstFailedSave(path))
        files::Say("cannot write " + path + ": " + std::strerror(error));
    return false;
}

std::string TableLine(UINT id, const std::string& name) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X ", id);
    return buf + desktop::detail::Escape(name) + "\n";
}

}  // namespace

std::string Serialize(const Content& c) {
    std::string s(kMagic, sizeof kMagic);
    PutU32(s, c.sequence);
    PutU64(s, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(c.owner)));
    PutU32(s, static_cast<uint32_t>(c.stamp.size()));
    s += c.stamp;
    PutU32(s, static_cast<uint32_t>(c.entries.size()));
    for (const Entry& e : c.entries) {
        PutU32(s, e.format);
        s += static_cast<char>(e.hasData ? 1 : 0);
        PutU64(s, e.bytes.size());
        s += e.bytes;
    }
    return s;
}

bool Parse(const std::string& data, Content* out) {
    *out = Content{};
    if (data.size() < sizeof kMagic || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0)
        return false;
    Reader r{data, sizeof kMagic};
    Content c;
    c.sequence = static_cast<DWORD>(r.Get(4));
    c.owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(r.Get(8)));
    c.stamp = r.Bytes(r.Get(4));
    const uint64_t count = r.Get(4);
    for (uint64_t i = 0; r.ok && i < count; ++i) {
        Entry e;
        e.format = static_cast<UINT>(r.Get(4));
        e.hasData = r.Get(1) != 0;
        e.bytes = r.Bytes(r.Get(8));
        if (r.ok) c.entries.push_back(std::move(e));
    }
    if (!r.ok || r.pos != data.size()) return false;
    *out = std::move(c);
    return true;
}

UINT RegisterFormat(const std::string& folder, const std::string& name) {
    if (name.empty() || name.size() > 255) return 0;
    if (folder.empty()) {
        std::lock_guard<std::mutex> lock(Local().mu);
        UINT id = Lookup(Local().table, name);
        if (id) return id;
        id = NextId(Local().table);
        if (id > kLastRegistered) return 0;
        Local().table.emplace_back(name, id);
        return id;
    }
    UINT result = 0;
    bool ok = WithFolderTable(folder, [&](const Table& t, std::string* add) {
        result = Lookup(t, name);
        if (result) return;
        UINT id = NextId(t);
        if (id > kLastRegistered) return;
        result = id;
        *add = TableLine(id, name);
    });
    return ok ? result : 0;
}

std::string FormatName(const std::string& folder, UINT id) {
    if (folder.empty()) {
        std::lock_guard<std::mutex> lock(Local().mu);
        for (auto& [n, i] : Local().table)
            if (i == id) return n;
        return "";
    }
    std::string name;
    WithFolderTable(folder, [&](const Table& t, std::string*) {
        for (auto& [n, i] : t)
            if (i == id) {
                name = n;
                return;
            }
    });
    return name;
}

}  // namespace pagelark::clipboard
