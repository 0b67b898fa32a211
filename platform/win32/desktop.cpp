// The desktop's folder and its window records: resolving and checking the
// folder, writing this process's records (atomically, by rename), reading
// other processes' records and dropping those of processes that have ended.
#include "win32/desktop.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

#include "win32/desktop_internal.h"
#include "win32/file_gate.h"
#include "win32/files.h"
#include "win32/folder_way.h"
#include "win32/sync.h"
#include "win32/terminal_text.h"
#include "win32/user_folders.h"

namespace pagelark::desktop {
namespace detail {

std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char n = s[++i];
        out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    }
    return out;
}

// The state letter (field 3) and the start time (field 22) of a process,
// from /proc; false when it cannot be read. The kernel's file of another
// user's process is read as a page is, whoever owns it: a regular file,
// opened without waiting.
bool ReadProcessStat(DWORD pid, char* state, unsigned long long* start) {
    std::string line;
    if (!pagelark::files::ReadWholeFile("/proc/" + std::to_string(pid) + "/stat",
                                        pagelark::files::FileKind::kPage, line)
             .ok())
        return false;
    if (const size_t end = line.find('\n'); end != std::string::npos) line.resize(end);
    // The command name is in parentheses and may hold blanks: count fields
    // from the last ")" on, which ends field 2.
    size_t close = line.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream rest(line.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i) {
        if (!(rest >> field)) return false;
        if (i == 3) *state = field.empty() ? '?' : field[0];
    }
    *start = std::strtoull(field.c_str(), nullptr, 10);
    return true;
}

unsigned long long ProcessStart(DWORD pid) {
    char state = '?';
    unsigned long long start = 0;
    return ReadProcessStat(pid, &state, &start) ? start : 0;
}

bool ProcessAlive(DWORD pid, unsigned long long start) {
    if (pid == 0) return false;
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    char state = '?';
    unsigned long long started = 0;
    if (!ReadProcessStat(pid, &state, &started)) return start == 0;
    // A process that has ended but is not yet reaped by its parent (a
    // zombie) still answers kill(); its windows are gone all the same.
    if (state == 'Z' || state == 'X') return false;
    // A process id can be taken again by a later process: its start time tells.
    return start == 0 || started == start;
}

unsigned long long OwnStart() {
    static const unsigned long long start = ProcessStart(static_cast<DWORD>(getpid()));
    return start;
}

ULONGLONG RealMs() {
    using namespace std::chrono;
    return static_cast<ULONGLONG>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// The files of the desktop are its user's alone; each is made new beside
// its name and renamed over it, so a link at the name is replaced, never
// followed.
bool WriteFileAtomically(const std::string& path, const std::string& data) {
    const pagelark::files::ReplaceResult r = pagelark::files::ReplaceFileWhole(path, data, 0600);
    if (r.error == 0) return true;
    errno = r.error;  // for the caller's message
    return false;
}

bool ReadWholeFd(int fd, std::string* out) {
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    *out = std::move(data);
    return true;
}

// A file of the desktop's own, through the gate: a pipe, a link, a second
// name (a hard link) or another user's file at its name is read as missing
// and said, and nothing waits.
bool ReadWholeFile(const std::string& path, std::string* out) {
    pagelark::files::GateResult opened;
    pagelark::files::ScopedFd fd =
        pagelark::files::OpenToRead(path, pagelark::files::FileKind::kOwn, opened);
    if (!fd) return false;
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0) return false;
    if (st.st_nlink > 1) {
        pagelark::files::SayOnce(path + " is refused: it has another name; it is read as missing");
        return false;
    }
    std::string data;
    if (pagelark::files::ReadAll(fd.Get(), data) != 0) return false;
    *out = std::move(data);
    return true;
}

// Removes a file of the desktop's own (a record, the foreground, a socket).
void Remove(const std::string& path) { (void)pagelark::files::RemoveFile(path); }

std::string HandleText(HWND hwnd) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%016llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwnd)));
    return buf;
}

HWND HandleFromText(const std::string& text) {
    std::string s = text;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    char* end = nullptr;
    unsigned long long v = std::strtoull(s.c_str(), &end, 16);
    if (s.empty() || (end && *end)) return nullptr;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(v));
}

}  // namespace detail

using namespace detail;

namespace {

struct State {
    std::mutex mu;
    bool resolved = false;
    std::string variable;  // the value of PAGELARK_DESKTOP it was resolved from
    bool variableSet = false;
    std::string folder;  // "" when off
    std::map<HWND, Record> published;
    std::map<HWND, std::string> addresses;
};

State& St() {
    static State* s = new State;  // never destroyed: threads may outlive statics
    return *s;
}

void Refuse(const std::string& path, const char* why, const char* is = "is refused") {
    std::fprintf(stderr, "pagelark desktop: the folder %s %s (%s); windows stay in this process\n",
                 pagelark::text::ForTerminal(path).c_str(), is, why);
    SetLastError(ERROR_ACCESS_DENIED);
}

// Why the way to the folder is one that another user could change (a
// folder on it renamed away mid-run and one of theirs put in its place):
// empty when every folder and link on it is the user's or root's and no
// folder on it is open to others' writes without its sticky bit. The folder
// itself is judged by CheckFolder, as it was before the way was walked.
std::string WayRefusal(const std::string& path) {
    using pagelark::files::WayFault;
    const pagelark::files::FolderWay way =
        pagelark::files::WalkFolderWay(path, pagelark::files::MissingFolders::kLeave);
    if (way.fault == WayFault::kCannotWalk) return std::strerror(way.error);
    return pagelark::files::WayRefusalText(way.fault, way.where);
}

// Checks the way to the folder, then makes the folder (mode 0700) or
// checks the one that is there: ours, a real folder, no rights for anybody
// else. Nothing is made on a way that fails.
std::string CheckFolder(const std::string& path) {
    // Another user's link at the folder's name is theirs to turn anywhere.
    if (struct stat at{}; lstat(path.c_str(), &at) == 0 && S_ISLNK(at.st_mode) &&
                          !pagelark::files::MayOwn(at.st_uid)) {
        Refuse(path, "it is a link of another user");
        return "";
    }
    if (const std::string why = WayRefusal(path); !why.empty()) {
        Refuse(path, why.c_str());
        return "";
    }
    if (const pagelark::files::GateResult made = pagelark::files::MakeFolder(path, 0700);
        !made.ok() && !(made.fault == pagelark::files::GateFault::kError && made.error == EEXIST)) {
        Refuse(path, made.Reason().c_str(), made.refused() ? "is refused" : "cannot be made");
        return "";
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        Refuse(path, std::strerror(errno));
        return "";
    }
    const std::string refusal = pagelark::files::OwnFolderRefusal(st, 077);
    if (!refusal.empty()) {
        Refuse(path, refusal.c_str());
        return "";
    }
    return path;
}

// The folder PAGELARK_DESKTOP does not name: pagelark-desktop in the
// user's runtime folder when XDG_RUNTIME_DIR names one of the user's own;
// else, as the XDG rules have it for a runtime folder that is missing, a
// folder with the same rights elsewhere, said once: .cache/pagelark/desktop
// in the home folder of the password database, which the environment
// cannot turn elsewhere, so that the programs of one user in one
// environment meet there. Without a home folder of the user's own there is
// no desktop ("").
std::string DefaultFolder() {
    const pagelark::files::UserFolder found = pagelark::files::FindUserFolder(
        {{"XDG_RUNTIME_DIR", "/pagelark-desktop"}}, "/.cache/pagelark");
    if (found.path.empty()) {
        pagelark::files::SayOnce(found.passedOver + "; windows stay in this process");
        return "";
    }
    // Nothing passed over: the runtime folder's.
    if (found.passedOver.empty()) return found.path;
    const std::string folder = found.path + "/desktop";
    pagelark::files::SayOnce(found.passedOver + "; the desktop is " + folder);
    // Its missing folders, made for the user alone; one that cannot be made
    // is said as the desktop folder's.
    pagelark::files::GateResult made;
    struct stat st {};
    (void)pagelark::files::OpenFolder(found.path, pagelark::files::MissingFolders::kMake, made, st);
    return folder;
}

std::string RecordPath(const std::string& folder, HWND hwnd) {
    return folder + "/w-" + HandleText(hwnd);
}

std::string RecordText(const Record& r) {
    std::string s;
    s += "handle=" + HandleText(r.hwnd) + "\n";
    s += "class=" + Escape(r.className) + "\n";
    s += "title=" + Escape(r.title) + "\n";
    s += "address=" + Escape(r.address) + "\n";
    s += "pid=" + std::to_string(r.processId) + "\n";
    s += "start=" + std::to_string(OwnStart()) + "\n";
    s += "thread=" + std::to_string(r.threadId) + "\n";
    s += "visible=" + std::string(r.visible ? "1" : "0") + "\n";
    s += "raised=" + std::to_string(r.raised) + "\n";
    return s;
}

bool ParseRecord(const std::string& text, Record* r, unsigned long long* start) {
    std::istringstream in(text);
    std::string line;
    bool haveHandle = false, havePid = false;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "handle") {
            r->hwnd = HandleFromText(value);
            haveHandle = r->hwnd != nullptr;
        } else if (key == "class") {
            r->className = Unescape(value);
        } else if (key == "title") {
            r->title = Unescape(value);
        } else if (key == "address") {
            r->address = Unescape(value);
        } else if (key == "pid") {
            r->processId = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
            havePid = r->processId != 0;
        } else if (key == "start") {
            *start = std::strtoull(value.c_str(), nullptr, 10);
        } else if (key == "thread") {
            r->threadId = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (key == "visible") {
            r->visible = value == "1";
        } else if (key == "raised") {
            r->raised = std::strtoull(value.c_str(), nullptr, 10);
        }
    }
    return haveHandle && havePid;
}

// Reads a record; a record of an ended process is removed and not returned.
bool ReadRecord(const std::string& folder, const std::string& name, Record* out) {
    std::string text;
    if (!ReadWholeFile(folder + "/" + name, &text)) return false;
    Record r;
    unsigned long long start = 0;
    if (!ParseRecord(text, &r, &start) || "w-" + HandleText(r.hwnd) != name) return false;
    if (r.processId == static_cast<DWORD>(getpid())) return false;
    if (!ProcessAlive(r.processId, start)) {
        Remove(folder + "/" + name);
        Remove(SocketPath(folder, r.processId, start));
        return false;
    }
    r.processStart = start;
    *out = r;
    return true;
}

// A record is saved at every change of its window; one that cannot be
// saved is said once.
void WriteRecord(const std::string& folder, const Record& r) {
    if (folder.empty()) return;
    const std::string path = RecordPath(folder, r.hwnd);
    if (WriteFileAtomically(path, RecordText(r))) return;
    const int error = errno;
    if (pagelark::files::FirstFailedSave(path))
        std::fprintf(stderr, "pagelark desktop: cannot write the record of window %s: %s\n",
                     HandleText(r.hwnd).c_str(), std::strerror(error));
}

// Resolves the folder when the variable changed; the caller holds the lock.
// Returns the old folder when it changed, so that the caller can move.
bool ResolveLocked(std::string* oldFolder) {
    const char* v = std::getenv("PAGELARK_DESKTOP");
    const bool set = v != nullptr;
    const std::string value = v ? v : "";
    State& s = St();
    if (s.resolved && s.variableSet == set && s.variable == value) return false;
    *oldFolder = s.folder;
    s.resolved = true;
    s.variableSet = set;
    s.variable = value;
    if (set && value == "off") {
        s.folder.clear();
    } else if (const std::string folder = set && !value.empty() ? value : DefaultFolder();
               folder.empty()) {
        s.folder.clear();
    } else {
        s.folder = CheckFolder(folder);
    }
    return true;
}

// Moves this process's records and socket from the old folder to the new.
void Move(const std::string& oldFolder, const std::string& newFolder,
          const std::vector<Record>& records) {
    if (oldFolder == newFolder) return;
    if (!oldFolder.empty()) {
        for (const Record& r : records) Remove(RecordPath(oldFolder, r.hwnd));
    }
    RestartListener(records.empty() ? "" : newFolder);
    for (const Record& r : records) WriteRecord(newFolder, r);
}

// A process that ends with windows still open takes their records with it
// (a process that is killed leaves them to be cleaned as stale).
void LeaveAtExit() {
    State& s = St();
    std::unique_lock<std::mutex> lock(s.mu, std::try_to_lock);
    if (!lock.owns_lock() || s.folder.empty()) return;
    std::string fg;
    HWND front = nullptr;
    if (ReadWholeFile(s.folder + "/foreground", &fg)) {
        while (!fg.empty() && fg.back() == '\n') fg.pop_back();
        front = HandleFromText(fg);
    }
    for (auto& [h, r] : s.published) Remove(RecordPath(s.folder, h));
    if (front && ProcessOfHandle(front) == static_cast<DWORD>(getpid()))
        Remove(s.folder + "/foreground");
}

void EnsureResolved() {
    std::string oldFolder, newFolder;
    std::vector<Record> records;
    {
        std::lock_guard<std::mutex> lock(St().mu);
        if (!ResolveLocked(&oldFolder)) return;
        newFolder = St().folder;
        for (auto& [h, r] : St().published) records.push_back(r);
    }
    Move(oldFolder, newFolder, records);
}

}  // namespace

std::string Folder() {
    EnsureResolved();
    std::lock_guard<std::mutex> lock(St().mu);
    return St().folder;
}

bool IsOn() { return !Folder().empty(); }

void Reopen() {
    {
        std::lock_guard<std::mutex> lock(St().mu);
        St().resolved = false;
        St().variable = "\x01";  // no real value matches: resolve again
    }
    std::string oldFolder, newFolder;
    std::vector<Record> records;
    {
        std::lock_guard<std::mutex> lock(St().mu);
        oldFolder = St().folder;
        std::string ignored;
        ResolveLocked(&ignored);
        newFolder = St().folder;
        for (auto& [h, r] : St().published) records.push_back(r);
    }
    if (oldFolder == newFolder) {
        RestartListener(records.empty() ? "" : newFolder);
        for (const Record& r : records) WriteRecord(newFolder, r);
        return;
    }
    Move(oldFolder, newFolder, records);
}

DWORD ProcessOfHandle(HWND hwnd) {
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(hwnd) >> 32);
}

bool IsForeignHandle(HWND hwnd) {
    DWORD pid = ProcessOfHandle(hwnd);
    return hwnd && pid != 0 && pid != static_cast<DWORD>(getpid());
}

bool FindRecord(HWND hwnd, Record* out) {
    if (!IsForeignHandle(hwnd)) return false;
    const std::string folder = Folder();
    if (folder.empty()) return false;
    Record r;
    if (!ReadRecord(folder, "w-" + HandleText(hwnd), &r)) return false;
    if (out) *out = r;
    return true;
}

std::vector<Record> ForeignRecords() {
    std::vector<Record> out;
    const std::string folder = Folder();
    if (folder.empty()) return out;
    // The folder is listed through a descriptor of the gate's: on a way
    // that still passes the rule, never through a link at its name.
    pagelark::files::GateResult listed;
    struct stat st {};
    pagelark::files::ScopedFd folderFd =
        pagelark::files::OpenFolder(folder, pagelark::files::MissingFolders::kLeave, listed, st);
    if (!folderFd) return out;
    DIR* d = fdopendir(folderFd.Get());
    if (!d) return out;
    (void)folderFd.Release();  // the listing owns it now
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() == 18 && name.compare(0, 2, "w-") == 0) names.push_back(name);
    }
    closedir(d);
    for (const std::string& name : names) {
        Record r;
        if (ReadRecord(folder, name, &r)) out.push_back(r);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Record& a, const Record& b) { return a.raised > b.raised; });
    return out;
}

void Publish(HWND hwnd, const Record& snapshot, bool raise) {
    std::string folder = Folder();
    Record r;
    {
        std::lock_guard<std::mutex> lock(St().mu);
        static const bool exitHook = [] { return std::atexit(LeaveAtExit) == 0; }();
        (void)exitHook;
        auto& slot = St().published[hwnd];
        ULONGLONG raised = slot.raised;
        slot = snapshot;
        slot.hwnd = hwnd;
        slot.processId = static_cast<DWORD>(getpid());
        slot.raised = raise || raised == 0 ? RealMs() : raised;
        auto a = St().addresses.find(hwnd);
        slot.address = a == St().addresses.end() ? "" : a->second;
        r = slot;
    }
    if (!folder.empty()) {
        EnsureListener(folder);
        WriteRecord(folder, r);
    }
}

void Unpublish(HWND hwnd) {
    std::string folder = Folder();
    bool had = false;
    {
        std::lock_guard<std::mutex> lock(St().mu);
        had = St().published.erase(hwnd) > 0;
        St().addresses.erase(hwnd);
    }
    if (had && !folder.empty()) {
        Remove(RecordPath(folder, hwnd));
        std::string fg;
        if (ReadWholeFile(folder + "/foreground", &fg) && HandleFromText(fg) == hwnd)
            Remove(folder + "/foreground");
    }
}

void SetAddress(HWND hwnd, const std::string& address) {
    std::string folder = Folder();
    Record r;
    {
        std::lock_guard<std::mutex> lock(St().mu);
        St().addresses[hwnd] = address;
        auto it = St().published.find(hwnd);
        if (it == St().published.end()) return;
        it->second.address = address;
        r = it->second;
    }
    WriteRecord(folder, r);
}

HWND Foreground() {
    const std::string folder = Folder();
    if (folder.empty()) return nullptr;
    std::string text;
    if (!ReadWholeFile(folder + "/foreground", &text)) return nullptr;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return HandleFromText(text);
}

void NoteForeground(HWND hwnd) {
    const std::string folder = Folder();
    if (folder.empty()) return;
    if (!hwnd) {
        Remove(folder + "/foreground");
        return;
    }
    // A record that could not be saved is said once, with its reason.
    const std::string path = folder + "/foreground";
    if (!WriteFileAtomically(path, HandleText(hwnd) + "\n")) {
        const int error = errno;
        if (pagelark::files::FirstFailedSave(path))
            pagelark::files::Say(path + " could not be saved: " + std::strerror(error));
    }
}

}  // namespace pagelark::desktop
