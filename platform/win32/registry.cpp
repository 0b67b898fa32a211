// The Reg* calls over the file-backed store: handles, access rights, the
// Windows rules for sizes and result codes.
#include "win32/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "win32/file_gate.h"
#include "win32/registry_store.h"
#include "win32/settings_file_way.h"
#include "win32/user_folders.h"

namespace pagelark::registry {

namespace {

using detail::Fold;
using detail::Key;
using detail::Store;
using detail::Value;
using pagelark::files::MissingFolders;
using pagelark::files::SettingsFileWay;
using pagelark::files::WalkSettingsFileWay;
using pagelark::files::WayFault;

constexpr REGSAM kRightsMask = ~REGSAM(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
// How long a change waits for another process's hold on the store's lock;
// a change takes milliseconds, so a longer hold is a store that cannot be
// used.
constexpr unsigned kLockWaitMs = 3000;

struct OpenKey {
    std::string path;  // full path as the store spells it
    REGSAM access = 0;
};

struct Denial {
    std::string folded;
    REGSAM rights;
};

struct FileStamp {
    std::string path;
    ino_t inode = 0;
    off_t size = -1;
    timespec mtime{};
    bool operator==(const FileStamp& o) const {
        return path == o.path && inode == o.inode && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

struct State {
    std::mutex lock;
    std::string overridePath;
    std::unordered_map<ULONG_PTR, OpenKey> handles;
    ULONG_PTR nextHandle = 0x1000;
    std::vector<Denial> denials;
    Store store;
    FileStamp loaded;
    bool valid = false;
    // The store that could not be used, and the line that said so.
    std::string unusablePath;
    std::string unusable;
};

State& S() {
    static State* state = new State;  // lives to the end of the process
    return *state;
}

// The store PAGELARK_REGISTRY does not name: in the user's data folder,
// $XDG_DATA_HOME when that is a folder of the user's own, else
// .local/share in $HOME when that is, else in the home folder of the
// password database, which the environment cannot turn elsewhere (said
// once). Without any there is none: empty, with the line that says so.
std::string DefaultStorePath(std::string* none = nullptr) {
    if (const char* env = std::getenv("PAGELARK_REGISTRY"); env && *env) return env;
    const char* const file = "/.local/share/pagelark/registry";
    const pagelark::files::UserFolder found = pagelark::files::FindUserFolder(
        {{"XDG_DATA_HOME", "/pagelark/registry", true}, {"HOME", file}}, file);
    if (found.path.empty()) {
        if (none) *none = "the registry store has no folder of the user's own: " + found.passedOver;
    } else if (!found.passedOver.empty()) {
        pagelark::files::SayOnce(found.passedOver + "; the registry store is " + found.path);
    }
    return found.path;
}

std::string CurrentPath(State& s, std::string* none = nullptr) {
    return s.overridePath.empty() ? DefaultStorePath(none) : s.overridePath;
}

FileStamp StampOf(const std::string& path) {
    FileStamp st;
    st.path = path;
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        st.inode = info.st_ino;
        st.size = info.st_size;
        st.mtime = info.st_mtim;
    }
    return st;
}

// The store's file at the end of its links, or why the
// store is refused: a folder on the way to it (its own folder too) or a
// link at its name or at its lock's name that another user may change, or
// a file of another user at the end of either. kMake makes the missing
// folders once the way before them has passed.
struct StoreWay {
    std::string path;     // the store's path; empty when there is none
    std::string refused;  // the line to say; empty when the store passed
    std::string file;     // empty when a folder is missing or the way could not be walked
};

// Why the file at the end of the name's links is one the store may not
// use: another user's file, worded as the gate words it ("it belongs to
// another user", "it leads to F, which belongs to another user"), for the
// lock with "its lock" for "it". Anything else (missing, a pipe, a folder)
// is left to the read and the save, which take it as missing and never
// replace it.
std::string ForeignEnd(const std::string& name, const std::string& file, bool lock) {
    struct stat st {};
    if (file.empty() || ::lstat(file.c_str(), &st) != 0) return "";
    if (S_ISLNK(st.st_mode) || pagelark::files::MayOwn(st.st_uid)) return "";
    pagelark::files::GateResult theirs;
    theirs.fault = pagelark::files::GateFault::kForeignFile;
    if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) theirs.where = file;
    const std::string why = theirs.Reason();  // "it ..."
    return lock ? "its lock " + name + why.substr(2) : why;
}

// The way of the store the process uses now, its path found once.
StoreWay WalkStoreWay(State& s, MissingFolders missing) {
    StoreWay store;
    store.path = CurrentPath(s, &store.refused);
    if (store.path.empty()) return store;
    const std::string& path = store.path;
    const SettingsFileWay file = WalkSettingsFileWay(path, missing);
    const SettingsFileWay lock = WalkSettingsFileWay(path + ".lock", missing);
    for (const SettingsFileWay* way : {&file, &lock}) {
        std::string why = pagelark::files::WayRefusalText(*way);
        if (why.empty() && way->fault == WayFault::kNone)
            why = way == &file ? ForeignEnd(path, way->file, false)
                               : ForeignEnd(path + ".lock", way->file, true);
        if (!why.empty()) {
            store.refused = "the registry store " + path + " is refused: " + why;
            return store;
        }
    }
    if (file.fault == WayFault::kNone) store.file = file.file;
    return store;
}

// Why the store cannot be used: refused on its way, or its lock held past
// the wait earlier in this process (a store that could not be used once is
// not used again, so no later call waits on it).
std::string Refusal(State& s, const StoreWay& way) {
    if (!way.refused.empty()) return way.refused;
    return s.unusablePath == way.path ? s.unusable : std::string();
}

void SayRefused(const std::string& refused) { pagelark::files::SayOnce(refused); }

// Brings the in-memory tree up to date with the file (another process may
// have replaced it since). A refused store is never read: it is empty.
Store& Load(State& s) {
    const StoreWay way = WalkStoreWay(s, MissingFolders::kLeave);
    const std::string& path = way.path;
    if (const std::string refused = Refusal(s, way); !refused.empty()) {
        SayRefused(refused);
        s.store = Store();
        s.valid = false;
        return s.store;
    }
    FileStamp stamp = StampOf(path);
    if (s.valid && stamp == s.loaded) return s.store;
    // A way that could not be walked is read as it stands, as any read.
    std::string text;
    (void)pagelark::files::ReadSettingsFile(way.file.empty() ? path : way.file, text, path);
    s.store = detail::Parse(text);
    s.loaded = stamp;
    s.valid = true;
    return s.store;
}

// Writes the whole store to a temporary file beside the store and renames it
// over the old one, so a reader never sees half a file; the store keeps its
// rights, and a store that is a link stays one. A refused store is never
// written; its missing folders are made for the user alone.
LSTATUS Save(State& s) {
    const StoreWay way = WalkStoreWay(s, MissingFolders::kMake);
    const std::string& path = way.path;
    if (const std::string refused = Refusal(s, way); !refused.empty()) {
        SayRefused(refused);
        return ERROR_ACCESS_DENIED;
    }
    const pagelark::files::ReplaceResult r =
        pagelark::files::ReplaceSettingsFile(path, detail::Serialise(s.store));
    if (r.error != 0) {
        // A refusal the way did not show (a file of another user put there
        // meanwhile) is said as the way's are; every other failed save is
        // said with its reason, so that no change is lost unsaid, once for
        // the store, however many changes fail after it.
        if (r.gate.fault == pagelark::files::GateFault::kForeignFile ||
            r.gate.fault == pagelark::files::GateFault::kForeignWay)
            SayRefused("the registry store " + path + " is refused: " + r.Reason());
        else if (pagelark::files::FirstFailedSave(path))
            pagelark::files::Say("the registry store " + path +
                                 " could not be saved: " + r.FailureText());
        return r.created && !r.written ? ERROR_WRITE_FAULT : ERROR_ACCESS_DENIED;
    }
    s.loaded = StampOf(path);
    return ERROR_SUCCESS;
}

// Why the store's lock could not be taken, for the store's refusal: "its
// lock L is a link", "... has another name", "... is not a regular file",
// "... belongs to another user", else "its lock L cannot be made: " and the
// reason.
std::string LockRefusal(const std::string& lock, const pagelark::files::GateResult& r) {
    using pagelark::files::GateFault;
    switch (r.fault) {
        case GateFault::kLink:
        case GateFault::kSecondName:
        case GateFault::kForeignFile:
            return "its lock " + lock + r.Reason().substr(2);  // "it ..."
        case GateFault::kNotRegular:
            return "its lock " + lock + " is not a regular file";
        default:
            return "its lock " + lock + " cannot be made: " + r.Reason();
    }
}

// Held by a call that changes the store, from reading the file to renaming
// the new one into place, so that two processes writing at once do not lose
// each other's changes. The lock is a file of the program's own beside the
// store's name, held to the store's rule (a refused store gets no lock
// file, and its call fails at its save), never reached through a link or a
// second name. A lock that cannot be taken (something else than a file of
// the user's at its name, or a folder where it cannot be made) refuses the
// store, and so does a lock that another process holds past kLockWaitMs:
// either is said, and the store is not used again in this process, so the
// call fails as a refused store's does.
class WriteLock {
  public:
    explicit WriteLock(State& s) {
        const StoreWay way = WalkStoreWay(s, MissingFolders::kMake);
        if (!Refusal(s, way).empty()) return;
        const std::string& path = way.path;
        const std::string lock = path + ".lock";
        pagelark::files::GateResult r;
        fd_ = pagelark::files::TakeLockFile(lock, kLockWaitMs, r);
        if (fd_) return;
        s.unusablePath = path;
        s.unusable =
            r.fault == pagelark::files::GateFault::kBusy
                ? "the registry store " + path + " cannot be used: another process has held " +
                      lock + " for " + std::to_string(kLockWaitMs / 1000) + " s"
                : "the registry store " + path +
                      (r.refused() ? " is refused: " : " cannot be used: ") + LockRefusal(lock, r);
        s.valid = false;
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

  private:
    pagelark::files::ScopedFd fd_;  // the lock goes with it
};

const char* RootName(HKEY key) {
    switch (reinterpret_cast<ULONG_PTR>(key)) {
        case ULONG_PTR(LONG_PTR(LONG(0x80000000))):
            return "HKEY_CLASSES_ROOT";
        case ULONG_PTR(LONG_PTR(LONG(0x80000001))):
            return "HKEY_CURRENT_USER";
        case ULONG_PTR(LONG_PTR(LONG(0x80000002))):
            return "HKEY_LOCAL_MACHINE";
        case ULONG_PTR(LONG_PTR(LONG(0x80000003))):
            return "HKEY_USERS";
        case ULONG_PTR(LONG_PTR(LONG(0x80000004))):
            return "HKEY_PERFORMANCE_DATA";
        case ULONG_PTR(LONG_PTR(LONG(0x80000005))):
            return "HKEY_CURRENT_CONFIG";
        case ULONG_PTR(LONG_PTR(LONG(0x80000006))):
            return "HKEY_DYN_DATA";
        default:
            return nullptr;
    }
}

// The key a handle stands for and the rights it was opened with.
const OpenKey* Resolve(State& s, HKEY key, OpenKey& rootSlot) {
    if (const char* root = RootName(key)) {
        rootSlot = OpenKey{root, KEY_ALL_ACCESS};
        return &rootSlot;
    }
    auto it = s.handles.find(reinterpret_cast<ULONG_PTR>(key));
    return it == s.handles.end() ? nullptr : &it->second;
}

// parent + "\" + subKey, empty components dropped; false for a name that
// Windows would refuse (longer than 255 characters).
bool JoinSubKey(const std::string& parent, LPCSTR subKey, std::string& out) {
    out = parent;
    if (!subKey) return true;
    std::string_view rest(subKey);
    while (!rest.empty()) {
        size_t cut = rest.find('\\');
        std::string_view part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (part.empty()) continue;
        if (part.size() > 255) return false;
        out += '\\';
        out += part;
    }
    return true;
}

bool Denied(const State& s, const std::string& path, REGSAM desired) {
    std::string folded = Fold(path);
    for (const Denial& d : s.denials) {
        bool under =
            folded == d.folded || (folded.size() > d.folded.size() &&
                                   folded.starts_with(d.folded) && folded[d.folded.size()] == '\\');
        if (under && (desired & kRightsMask & d.rights) != 0) return true;
    }
    return false;
}

HKEY NewHandle(State& s, const std::string& path, REGSAM access) {
    ULONG_PTR h = s.nextHandle;
    s.nextHandle += 4;
    s.handles[h] = OpenKey{path, access & kRightsMask};
    return reinterpret_cast<HKEY>(h);
}

// The key behind a handle, or the error to report.
LSTATUS KeyOf(State& s, HKEY key, REGSAM needed, Key*& out) {
    OpenKey rootSlot;
    const OpenKey* open = Resolve(s, key, rootSlot);
    if (!open) return ERROR_INVALID_HANDLE;
    if ((open->access & needed) != needed) return ERROR_ACCESS_DENIED;
    out = Load(s).Find(open->path);
    return out ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Copies value data the way RegQueryValueEx does: a size query with no
// buffer, ERROR_MORE_DATA with the size needed when the buffer is short.
LSTATUS CopyData(const Value& v, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    if (type) *type = v.type;
    DWORD needed = static_cast<DWORD>(v.data.size());
    if (!dataSize) return ERROR_SUCCESS;
    if (!data) {
        *dataSize = needed;
        return ERROR_SUCCESS;
    }
    if (*dataSize < needed) {
        *dataSize = needed;
        return ERROR_MORE_DATA;
    }
    if (needed) std::memcpy(data, v.data.data(), needed);
    // A string stored without its NUL still reads as a terminated string when
    // the buffer has room for one; the count stays the stored size.
    bool isString = v.type == REG_SZ || v.type == REG_EXPAND_SZ || v.type == REG_MULTI_SZ;
    if (isString && *dataSize > needed && (needed == 0 || v.data.back() != 0)) data[needed] = 0;
    *dataSize = needed;
    return ERROR_SUCCESS;
}

LSTATUS CopyName(const std::string& name, LPSTR out, LPDWORD size) {
    if (!out || !size) return ERROR_INVALID_PARAMETER;
    if (name.size() + 1 > *size) return ERROR_MORE_DATA;
    std::memcpy(out, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

}  // namespace

void SetStorePath(const std::string& path) {
    State& s = S();
    std::lock_guard guard(s.lock);
    s.overridePath = path;
    s.valid = false;
}

std::string StorePath() {
    State& s = S();
    std::lock_guard guard(s.lock);
    return CurrentPath(s);
}

std::string StoreRefusal() {
    State& s = S();
    std::lock_guard guard(s.lock);
    return Refusal(s, WalkStoreWay(s, MissingFolders::kLeave));
}

void DenyAccess(const std::string& path, REGSAM rights) {
    State& s = S();
    std::lock_guard guard(s.lock);
    std::string cleaned;
    JoinSubKey("", path.c_str(), cleaned);
    s.denials.push_back(Denial{Fold(cleaned.empty() ? cleaned : cleaned.substr(1)), rights});
}

void AllowAllAccess() {
    State& s = S();
    std::lock_guard guard(s.lock);
    s.denials.clear();
}

}  // namespace pagelark::registry

using namespace pagelark::registry;
using pagelark::registry::detail::Key;
using pagelark::registry::detail::Value;

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR /*keyClass*/,
                        DWORD /*options*/, REGSAM desired, LPSECURITY_ATTRIBUTES /*security*/,
                        PHKEY result, LPDWORD disposition) {
    if (!result || reserved != 0) return ERROR_INVALID_PARAMETER;
    State& s = S();
    std::lock_guard guard(s.lock);
    WriteLock fileLock(s);
    OpenKey rootSlot;
    const OpenKey* parent = Resolve(s, key, rootSlot);
    if (!parent) return ERROR_INVALID_HANDLE;
    std::string path;
    if (!JoinSubKey(parent->path, subKey, path)) return ERROR_INVALID_PARAMETER;
    Store& store = Load(s);
    if (!store.Find(parent->path)) return ERROR_KEY_DELETED;
    if (Denied(s, path, desired)) return ERROR_ACCESS_DENIED;
    bool created = false;
    if (!store.Find(path)) {
        if ((parent->access & KEY_CREATE_SUB_KEY) == 0 || Denied(s, path, KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        store.Create(path);
        if (LSTATUS rc = Save(s); rc != ERROR_SUCCESS) {
            s.valid = false;
            return rc;
        }
        created = true;
    }
    *result = NewHandle(s, store.Find(path)->path, desired);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    if ((!subKey || !*subKey) && RootName(key)) {
        *result = key;
        return ERROR_SUCCESS;
    }
    return RegCreateKeyExA(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, result, nullptr);
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, REGSAM desired, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    State& s = S();
    std::lock_guard guard(s.lock);
    OpenKey rootSlot;
    const OpenKey* parent = Resolve(s, key, rootSlot);
    if (!parent) return ERROR_INVALID_HANDLE;
    std::string path;
    if (!JoinSubKey(parent->path, subKey, path)) return ERROR_INVALID_PARAMETER;
    Store& store = Load(s);
    Key* found = store.Find(path);
    if (!found) return store.Find(parent->path) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    if (Denied(s, path, desired)) return ERROR_ACCESS_DENIED;
    *result = NewHandle(s, found->path, desired);
    return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    return RegOpenKeyExA(key, subKey, 0, KEY_ALL_ACCESS, result);
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize) {
    if (reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
    State& s = S();
    std::lock_guard guard(s.lock);
    Key* k = nullptr;
    if (LSTATUS rc = KeyOf(s, key, KEY_QUERY_VALUE, k); rc != ERROR_SUCCESS) return rc;
    Value* v = k->FindValue(valueName ? valueName : "");
    if (!v) return ERROR_FILE_NOT_FOUND;
    return CopyData(*v, type, data, dataSize);
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD dataSize) {
    if (reserved != 0 || (!data && dataSize != 0)) return ERROR_INVALID_PARAMETER;
    State& s = S();
    std::lock_guard guard(s.lock);
    WriteLock fileLock(s);
    Key* k = nullptr;
    if (LSTATUS rc = KeyOf(s, key, KEY_SET_VALUE, k); rc != ERROR_SUCCESS) return rc;
    std::string name = valueName ? valueName : "";
    Value* v = k->FindValue(name);
    if (!v) {
        k->values.push_back(Value{name, 0, {}});
        v = &k->values.back();
    }
    v->type = type;
    v->data.assign(data, data + dataSize);
    LSTATUS rc = Save(s);
    if (rc != ERROR_SUCCESS) s.valid = false;
    return rc;
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName) {
    State& s = S();
    std::lock_guard guard(s.lock);
    WriteLock fileLock(s);
    Key* k = nullptr;
    if (LSTATUS rc = KeyOf(s, key, KEY_SET_VALUE, k); rc != ERROR_SUCCESS) return rc;
    std::string folded = pagelark::registry::detail::Fold(valueName ? valueName : "");
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
        if (pagelark::registry::detail::Fold(it->name) != folded) continue;
        k->values.erase(it);
        LSTATUS rc = Save(s);
        if (rc != ERROR_SUCCESS) s.valid = false;
        return rc;
    }
    return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
    State& s = S();
    std::lock_guard guard(s.lock);
    WriteLock fileLock(s);
    OpenKey rootSlot;
    const OpenKey* parent = Resolve(s, key, rootSlot);
    if (!parent) return ERROR_INVALID_HANDLE;
    std::string path;
    if (!JoinSubKey(parent->path, subKey, path)) return ERROR_INVALID_PARAMETER;
    if (path == parent->path) return ERROR_INVALID_PARAMETER;
    Store& store = Load(s);
    if (!store.Find(path)) return ERROR_FILE_NOT_FOUND;
    // Like Windows, a key with subkeys is refused rather than deleted whole.
    if (Denied(s, path, DELETE) || store.HasChildren(path)) return ERROR_ACCESS_DENIED;
    store.Erase(path);
    LSTATUS rc = Save(s);
    if (rc != ERROR_SUCCESS) s.valid = false;
    return rc;
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                      LPSTR keyClass, LPDWORD classSize, PFILETIME lastWriteTime) {
    if (reserved) return ERROR_INVALID_PARAMETER;
    State& s = S();
    std::lock_guard guard(s.lock);
    Key* k = nullptr;
    if (LSTATUS rc = KeyOf(s, key, KEY_ENUMERATE_SUB_KEYS, k); rc != ERROR_SUCCESS) return rc;
    std::vector<std::string> children = s.store.Children(k->path);
    if (index >= children.size()) return ERROR_NO_MORE_ITEMS;
    if (LSTATUS rc = CopyName(children[index], name, nameSize); rc != ERROR_SUCCESS) return rc;
    if (keyClass && classSize && *classSize > 0) keyClass[0] = '\0';
    if (classSize) *classSize = 0;
    if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize,
                      LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    if (reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
    State& s = S();
    std::lock_guard guard(s.lock);
    Key* k = nullptr;
    if (LSTATUS rc = KeyOf(s, key, KEY_QUERY_VALUE, k); rc != ERROR_SUCCESS) return rc;
    if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = k->values[index];
    if (LSTATUS rc = CopyName(v.name, valueName, valueNameSize); rc != ERROR_SUCCESS) return rc;
    return CopyData(v, type, data, dataSize);
}

LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved,
                         LPDWORD subKeys, LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values,
                         LPDWORD maxValueNameLen, LPDWORD maxValueLen,
                         LPDWORD securityDescriptorSize, PFILETIME lastWriteTime) {
    if (reserved) return ERROR_INVALID_PARAMETER;
    State& s = S();
    std::lock_guard guard(s.lock);
    Key* k = nullptr;
    if (LSTATUS rc = KeyOf(s, key, KEY_QUERY_VALUE, k); rc != ERROR_SUCCESS) return rc;
    std::vector<std::string> children = s.store.Children(k->path);
    DWORD longestChild = 0, longestName = 0, largest = 0;
    for (const std::string& c : children) longestChild = std::max<DWORD>(longestChild, c.size());
    for (const Value& v : k->values) {
        longestName = std::max<DWORD>(longestName, v.name.size());
        largest = std::max<DWORD>(largest, v.data.size());
    }
    if (keyClass && classSize && *classSize > 0) keyClass[0] = '\0';
    if (classSize) *classSize = 0;
    if (subKeys) *subKeys = static_cast<DWORD>(children.size());
    if (maxSubKeyLen) *maxSubKeyLen = longestChild;
    if (maxClassLen) *maxClassLen = 0;
    if (values) *values = static_cast<DWORD>(k->values.size());
    if (maxValueNameLen) *maxValueNameLen = longestName;
    if (maxValueLen) *maxValueLen = largest;
    if (securityDescriptorSize) *securityDescriptorSize = 0;
    if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

LSTATUS RegFlushKey(HKEY key) {
    // Every write has already replaced the store file.
    State& s = S();
    std::lock_guard guard(s.lock);
    OpenKey rootSlot;
    return Resolve(s, key, rootSlot) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegCloseKey(HKEY key) {
    if (RootName(key)) return ERROR_SUCCESS;
    State& s = S();
    std::lock_guard guard(s.lock);
    return s.handles.erase(reinterpret_cast<ULONG_PTR>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
