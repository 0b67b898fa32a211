#include "win32/file_gate.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "win32/clock.h"
#include "win32/settings_file_way.h"
#include "win32/terminal_text.h"

namespace pagelark::files {
namespace {

// Names longer than this get a short temporary name, so the temporary
// name still fits a file system's 255-byte limit.
constexpr size_t kLongestBaseForTempName = 200;
constexpr int kTempNameTries = 100;
// How often a lock held by another process is tried again within its wait.
constexpr unsigned kLockRetryMs = 20;

GateResult Fault(GateFault fault, int error = 0) {
    GateResult r;
    r.fault = fault;
    r.error = error;
    return r;
}

GateResult FromErrno(int error) {
    return Fault(error == ENOENT || error == ENOTDIR ? GateFault::kMissing : GateFault::kError,
                 error);
}

GateResult WayFaultResult(WayFault way, const std::string& where, int error) {
    switch (way) {
        case WayFault::kNone:
            return GateResult{};
        case WayFault::kForeignFolder:
        case WayFault::kOthersMayWrite:
        case WayFault::kForeignLink: {
            GateResult r = Fault(GateFault::kForeignWay, EACCES);
            r.way = way;
            r.where = where;
            return r;
        }
        case WayFault::kLastIsLink: {
            GateResult r = Fault(GateFault::kLink, ELOOP);
            r.way = way;
            r.where = where;
            return r;
        }
        case WayFault::kLastNotFolder: {
            GateResult r = Fault(GateFault::kNotRegular, ENOTDIR);
            r.way = way;
            r.where = where;
            return r;
        }
        case WayFault::kCannotWalk:
            return FromErrno(error);
    }
    return FromErrno(error);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// A path as the run names its folders: no doubled or trailing separators,
// no "." names, and from the root.
std::string Tidy(const std::string& path) {
    std::string full = path;
    if (full.empty() || full[0] != '/') {
        std::vector<char> current(4096);
        if (::getcwd(current.data(), current.size())) full = Join(current.data(), path);
    }
    std::string out;
    for (size_t at = 0; at < full.size();) {
        size_t end = full.find('/', at);
        if (end == std::string::npos) end = full.size();
        const std::string name = full.substr(at, end - at);
        if (!name.empty() && name != ".") out += "/" + name;
        at = end + 1;
    }
    return out.empty() ? "/" : out;
}

// --- Held folders --------------------------------------------------------

struct Held {
    std::string path;  // tidied
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

struct HeldFolders {
    std::mutex lock;
    std::vector<Held> folders;
};

HeldFolders& Holds() {
    static HeldFolders* h = new HeldFolders;  // to the end of the process
    return *h;
}

// A held folder that is no longer the one at its name is kFolderMoved.
bool StillAtItsName(const Held& held, GateResult& result) {
    struct stat st {};
    if (::stat(held.path.c_str(), &st) == 0 && st.st_dev == held.device && st.st_ino == held.inode)
        return true;
    result = Fault(GateFault::kFolderMoved, ESTALE);
    result.where = held.path;
    return false;
}

// The held folder a path names a file directly in: its descriptor (a
// duplicate the caller closes) and the file's name; -1 when it is in none.
// A held folder that is no longer the one at its name is kFolderMoved.
int HeldFolderOf(const std::string& path, std::string& name, GateResult& result) {
    HeldFolders& h = Holds();
    std::lock_guard guard(h.lock);
    if (h.folders.empty()) return -1;
    const std::string tidy = Tidy(path);
    const std::string folder = FolderOf(tidy);
    for (const Held& held : h.folders) {
        if (held.path != folder) continue;
        name = BaseOf(tidy);
        if (!StillAtItsName(held, result)) return -2;
        const int fd = ::fcntl(held.fd, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            result = FromErrno(errno);
            return -2;
        }
        return fd;
    }
    return -1;
}

// Where a file of the program's own is reached: a held folder's descriptor
// and the name in it, or the folder at the end of a way that passed the
// rule (its own folder judged as one more folder of the way) and AT_FDCWD.
struct Place {
    ScopedFd folder;    // held folder, or none
    std::string name;   // the name relative to folder (or the whole path)
    std::string shown;  // the path as the caller gave it
    int At() const { return folder ? folder.Get() : AT_FDCWD; }
};

bool PlaceOwnFile(const std::string& path, Place& place, GateResult& result) {
    place.shown = path;
    std::string name;
    const int fd = HeldFolderOf(path, name, result);
    if (fd == -2) return false;
    if (fd >= 0) {
        place.folder = ScopedFd(fd);
        place.name = name;
        return true;
    }
    const FolderWay way = WalkFolderWay(Join(FolderOf(path), "."), MissingFolders::kLeave);
    // With "." after it the folder itself is judged as one more folder of
    // the way, and a link at its name is followed as on the way.
    if (way.fault != WayFault::kNone) {
        result = WayFaultResult(way.fault, way.where, way.error);
        return false;
    }
    if (way.missing) {
        result = Fault(GateFault::kMissing, ENOENT);
        return false;
    }
    place.name = Join(way.real, BaseOf(path));
    return true;
}

// What is at a name, without following a link and without opening it.
GateResult JudgeOwnFile(const struct stat& st, bool refuseSecondName) {
    if (S_ISLNK(st.st_mode)) return Fault(GateFault::kLink, ELOOP);
    if (!S_ISREG(st.st_mode))
        return Fault(GateFault::kNotRegular, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (!MayOwn(st.st_uid)) return Fault(GateFault::kForeignFile, EACCES);
    if (refuseSecondName && st.st_nlink > 1) return Fault(GateFault::kSecondName, EMLINK);
    return GateResult{};
}

// Another user's file at the end of a settings name that is a link: the
// refusal names the file the link leads to.
void NameTheirFile(const std::string& path, const std::string& file, GateResult& result) {
    struct stat st {};
    if (result.fault == GateFault::kForeignFile && ::lstat(path.c_str(), &st) == 0 &&
        S_ISLNK(st.st_mode))
        result.where = file;
}

// The open descriptor holds the file that was judged at its name.
GateResult JudgeOpened(int fd, const struct stat& judged) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return FromErrno(errno);
    if (!S_ISREG(st.st_mode)) return Fault(GateFault::kNotRegular, EINVAL);
    if (!MayOwn(st.st_uid)) return Fault(GateFault::kForeignFile, EACCES);
    if (st.st_dev != judged.st_dev || st.st_ino != judged.st_ino)
        return Fault(GateFault::kNotRegular, EINVAL);
    return GateResult{};
}

// Regular files never wait; the flag only kept the open from waiting.
void Blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

int OpenRetrying(int at, const std::string& name, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::openat(at, name.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool Refusal(GateFault fault) {
    return fault != GateFault::kNone && fault != GateFault::kMissing &&
           fault != GateFault::kError && fault != GateFault::kBusy;
}

void SayReadAsMissing(const std::string& name, const GateResult& r) {
    if (r.fault == GateFault::kNotRegular)
        SayOnce(name + " is not a regular file; it is read as missing");
    else
        SayOnce(name + " is refused: " + r.Reason() + "; it is read as missing");
}

// A descriptor's own name, for a call that takes a name: the file or
// folder the descriptor holds, with no name resolved again.
std::string NameOfDescriptor(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A page: anybody's, a regular file, and the open never waits. A device is
// never opened, since an open may act on it: the name is resolved once, to
// a descriptor that opens nothing (O_PATH), what it holds is judged, and
// only a regular file is then opened through it.
ScopedFd OpenPage(const std::string& path, GateResult& result) {
    ScopedFd where(OpenRetrying(AT_FDCWD, path, O_PATH | O_CLOEXEC));
    if (!where) {
        result = FromErrno(errno);
        return ScopedFd();
    }
    struct stat st {};
    if (::fstat(where.Get(), &st) != 0) {
        result = FromErrno(errno);
        return ScopedFd();
    }
    if (!S_ISREG(st.st_mode)) {
        result = Fault(GateFault::kNotRegular, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return ScopedFd();
    }
    ScopedFd fd(OpenRetrying(AT_FDCWD, NameOfDescriptor(where.Get()),
                             O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        result = FromErrno(errno);
        return fd;
    }
    struct stat opened {};
    if (::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != st.st_dev ||
        opened.st_ino != st.st_ino) {
        result = Fault(GateFault::kNotRegular, EINVAL);
        return ScopedFd();
    }
    Blocking(fd.Get());
    result = GateResult{};
    return fd;
}

// A settings file at the end of its links: the links of the user or root,
// the way to every name passing the rule.
ScopedFd OpenSettings(const std::string& path, GateResult& result) {
    const SettingsFileWay way = WalkSettingsFileWay(path, MissingFolders::kLeave);
    if (way.fault != WayFault::kNone) {
        result = WayFaultResult(way.fault, way.where, way.error);
        return ScopedFd();
    }
    if (way.file.empty()) {
        result = Fault(GateFault::kMissing, ENOENT);
        return ScopedFd();
    }
    struct stat st {};
    if (::lstat(way.file.c_str(), &st) != 0) {
        result = FromErrno(errno);
        return ScopedFd();
    }
    if (result = JudgeOwnFile(st, false); !result.ok()) {
        NameTheirFile(path, way.file, result);
        return ScopedFd();
    }
    ScopedFd fd(OpenRetrying(AT_FDCWD, way.file,
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        result = errno == ELOOP ? Fault(GateFault::kLink, ELOOP) : FromErrno(errno);
        return fd;
    }
    if (result = JudgeOpened(fd.Get(), st); !result.ok()) return ScopedFd();
    Blocking(fd.Get());
    return fd;
}

ScopedFd OpenOwnToRead(const std::string& path, GateResult& result) {
    Place place;
    if (!PlaceOwnFile(path, place, result)) return ScopedFd();
    struct stat st {};
    if (::fstatat(place.At(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        result = FromErrno(errno);
        return ScopedFd();
    }
    if (result = JudgeOwnFile(st, false); !result.ok()) return ScopedFd();
    ScopedFd fd(OpenRetrying(place.At(), place.name,
                             O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        result = errno == ELOOP ? Fault(GateFault::kLink, ELOOP) : FromErrno(errno);
        return fd;
    }
    if (result = JudgeOpened(fd.Get(), st); !result.ok()) return ScopedFd();
    Blocking(fd.Get());
    return fd;
}

// --- Whole files ---------------------------------------------------------

// 16 hexadecimal digits from the system's random source; a counter mixed
// with the clock and the process where that source fails.
std::string UnforeseeableText() {
    uint64_t bits = 0;
    ssize_t got;
    do {
        got = ::getrandom(&bits, sizeof bits, GRND_NONBLOCK);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof bits)) {
        static std::atomic<uint64_t> counter{0};
        struct timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        bits = (static_cast<uint64_t>(now.tv_nsec) << 20) ^ static_cast<uint64_t>(now.tv_sec) ^
               (static_cast<uint64_t>(::getpid()) << 40) ^ counter.fetch_add(0x9e3779b97f4a7c15u);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

// A new file beside the name (in the folder `at` when it is held), made
// exclusively: O_EXCL never opens an existing file or a link. Its name
// (".NAME.<random>.part") cannot be foreseen, so nobody can make it first;
// a name that is taken all the same is passed over for another.
int CreateTemp(int at, const std::string& name, mode_t mode, std::string& temp) {
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.size() > kLongestBaseForTempName) base = "pagelark";
    for (int i = 0; i < kTempNameTries; ++i) {
        temp = folder + "." + base + "." + UnforeseeableText() + ".part";
        const int fd =
            OpenRetrying(at, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Every byte into the new file, then the close, which may report what the
// writes did not; then the whole file takes the name. The new file is gone
// again when a step failed.
void FillAndRename(int fd, int at, const std::string& temp, const std::string& name,
                   std::string_view bytes, ReplaceResult& r) {
    int error = WriteAll(fd, bytes);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) {
        r.written = true;
        if (::renameat(at, temp.c_str(), at, name.c_str()) != 0) error = errno;
    }
    if (error != 0) ::unlinkat(at, temp.c_str(), 0);
    r.error = error;
    if (error != 0) r.gate = FromErrno(error);
}

// The old file's group where the process may give it, then its permission
// bits. Its owner is never given on: a file of the user's or root's only.
int TakeRightsOf(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return errno;
    if (now.st_gid != old.st_gid) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

ReplaceResult Refused(const GateResult& gate) {
    ReplaceResult r;
    r.gate = gate;
    r.error = gate.Errno();
    return r;
}

struct SaidSet {
    std::mutex lock;
    std::set<std::string> said;
    std::set<std::string> failedSaves;  // the files whose failed save is said
};

SaidSet& Said() {
    static SaidSet* s = new SaidSet;  // to the end of the process
    return *s;
}

}  // namespace

void ScopedFd::Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string GateResult::Reason() const {
    switch (fault) {
        case GateFault::kNone:
            return "";
        case GateFault::kForeignWay:
            return WayRefusalText(way, where);
        case GateFault::kForeignFile:
            return where.empty() ? "it belongs to another user"
                                 : "it leads to " + where + ", which belongs to another user";
        case GateFault::kNotRegular:
            return way == WayFault::kLastNotFolder ? "not a folder" : "not a regular file";
        case GateFault::kLink:
            return "it is a link";
        case GateFault::kSecondName:
            return "it has another name";
        case GateFault::kFolderMoved:
            return where + " is no longer the folder the run checked";
        case GateFault::kBusy:
            return "another process holds it";
        case GateFault::kMissing:
        case GateFault::kError:
            return std::strerror(error != 0 ? error : EIO);
    }
    return std::strerror(error != 0 ? error : EIO);
}

int GateResult::Errno() const {
    switch (fault) {
        case GateFault::kNone:
            return 0;
        case GateFault::kMissing:
            return error != 0 ? error : ENOENT;
        case GateFault::kError:
            return error != 0 ? error : EIO;
        case GateFault::kBusy:
            return EWOULDBLOCK;
        default:
            return EACCES;
    }
}

std::string ReplaceResult::Reason() const {
    if (gate.fault != GateFault::kNone) return gate.Reason();
    return error != 0 ? std::strerror(error) : "";
}

std::string ReplaceResult::FailureText() const {
    if (gate.fault == GateFault::kNotRegular && error == EISDIR) return std::strerror(EISDIR);
    if (gate.fault == GateFault::kMissing || gate.fault == GateFault::kError)
        return std::strerror(error != 0 ? error : gate.Errno());
    return Reason();
}

// --- Reading -------------------------------------------------------------

ScopedFd OpenToRead(const std::string& path, FileKind kind, GateResult& result,
                    const std::string& shownName) {
    result = GateResult{};
    if (path.empty()) {
        result = Fault(GateFault::kMissing, ENOENT);
        return ScopedFd();
    }
    ScopedFd fd;
    switch (kind) {
        case FileKind::kPage:
            return OpenPage(path, result);
        case FileKind::kSettings:
            fd = OpenSettings(path, result);
            break;
        case FileKind::kOwn:
            fd = OpenOwnToRead(path, result);
            break;
    }
    if (Refusal(result.fault)) SayReadAsMissing(shownName.empty() ? path : shownName, result);
    return fd;
}

int ReadAll(int fd, std::string& bytes) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

GateResult ReadWholeFile(const std::string& path, FileKind kind, std::string& bytes, uint64_t most,
                         const std::string& shownName) {
    bytes.clear();
    GateResult result;
    ScopedFd fd = OpenToRead(path, kind, result, shownName);
    if (!fd) return result;
    struct stat st {};
    if (::fstat(fd.Get(), &st) == 0 && static_cast<uint64_t>(st.st_size) > most)
        return Fault(GateFault::kError, EFBIG);
    if (const int e = ReadAll(fd.Get(), bytes); e != 0) {
        bytes.clear();
        return FromErrno(e);
    }
    // A file that grew while it was read is held to the bound too.
    if (bytes.size() > most) {
        bytes.clear();
        return Fault(GateFault::kError, EFBIG);
    }
    return GateResult{};
}

SettingsRead ReadSettingsFile(const std::string& path, std::string& text,
                              const std::string& shownName) {
    const GateResult r = ReadWholeFile(path, FileKind::kSettings, text, UINT64_MAX, shownName);
    switch (r.fault) {
        case GateFault::kNone:
            return SettingsRead::kRead;
        case GateFault::kNotRegular:
            return SettingsRead::kNotRegular;
        case GateFault::kMissing:
        case GateFault::kError:
        case GateFault::kBusy:
            return SettingsRead::kMissing;
        default:
            return SettingsRead::kRefused;
    }
}

// --- Appending and locking ----------------------------------------------

namespace {

// An existing file of the program's own at the place, or a new one made
// exclusively (unless `make` is false); flags add the access and O_APPEND
// where wanted.
ScopedFd OpenOwnToChange(Place& place, int flags, mode_t mode, bool refuseSecondName,
                         GateResult& result, bool make = true) {
    for (int tries = 0; tries < 2; ++tries) {
        struct stat st {};
        if (::fstatat(place.At(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !make) {
                result = FromErrno(errno);
                return ScopedFd();
            }
            ScopedFd fd(OpenRetrying(
                place.At(), place.name,
                flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
            if (!fd && errno == EEXIST) continue;  // made by another meanwhile: judge it
            if (!fd) {
                result = FromErrno(errno);
                return fd;
            }
            Blocking(fd.Get());
            result = GateResult{};
            return fd;
        }
        if (result = JudgeOwnFile(st, refuseSecondName); !result.ok()) return ScopedFd();
        ScopedFd fd(OpenRetrying(place.At(), place.name,
                                 flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd) {
            result = errno == ELOOP ? Fault(GateFault::kLink, ELOOP) : FromErrno(errno);
            return fd;
        }
        if (result = JudgeOpened(fd.Get(), st); !result.ok()) return ScopedFd();
        Blocking(fd.Get());
        return fd;
    }
    result = Fault(GateFault::kError, EEXIST);
    return ScopedFd();
}

// A file of the program's own opened to change, with the access flags;
// kEmpty empties it once it is known to be the program's own file.
ScopedFd OpenOwnFile(const std::string& path, int flags, mode_t mode, bool make, Existing existing,
                     GateResult& result) {
    result = GateResult{};
    if (path.empty()) {
        result = Fault(GateFault::kMissing, ENOENT);
        return ScopedFd();
    }
    Place place;
    if (!PlaceOwnFile(path, place, result)) return ScopedFd();
    ScopedFd fd = OpenOwnToChange(place, flags, mode, true, result, make);
    if (fd && existing == Existing::kEmpty && ::ftruncate(fd.Get(), 0) != 0) {
        result = FromErrno(errno);
        return ScopedFd();
    }
    return fd;
}

}  // namespace

ScopedFd OpenToAppend(const std::string& path, mode_t mode, Existing existing, GateResult& result) {
    return OpenOwnFile(path, O_WRONLY | O_APPEND, mode, true, existing, result);
}

ScopedFd OpenToWrite(const std::string& path, bool read, Making making, Existing existing,
                     mode_t mode, GateResult& result) {
    return OpenOwnFile(path, read ? O_RDWR : O_WRONLY, mode, making == Making::kMake, existing,
                       result);
}

GateResult LockWithin(int fd, unsigned waitMs) {
    const ULONGLONG start = clock::NowMs();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return GateResult{};
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return FromErrno(errno);
        const ULONGLONG waited = clock::NowMs() - start;
        if (waited >= waitMs) return Fault(GateFault::kBusy, EWOULDBLOCK);
        Sleep(static_cast<DWORD>(std::min<ULONGLONG>(kLockRetryMs, waitMs - waited)));
    }
}

ScopedFd TakeLockFile(const std::string& path, unsigned waitMs, GateResult& result, bool write) {
    result = GateResult{};
    if (path.empty()) {
        result = Fault(GateFault::kMissing, ENOENT);
        return ScopedFd();
    }
    Place place;
    if (!PlaceOwnFile(path, place, result)) return ScopedFd();
    ScopedFd fd = OpenOwnToChange(place, write ? O_RDWR : O_RDONLY, 0600, true, result);
    if (!fd) return fd;
    if (result = LockWithin(fd.Get(), waitMs); !result.ok()) return ScopedFd();
    return fd;
}

// --- Whole files ---------------------------------------------------------

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

ReplaceResult ReplaceFileWhole(const std::string& path, std::string_view bytes, mode_t mode) {
    if (path.empty()) return Refused(Fault(GateFault::kMissing, ENOENT));
    // 1. Where the file goes: its held folder, or a folder on a way that
    //    passed the rule.
    GateResult where;
    Place place;
    if (!PlaceOwnFile(path, place, where)) return Refused(where);
    // 2. The new file beside the name.
    ReplaceResult r;
    std::string temp;
    const int fd = CreateTemp(place.At(), place.name, mode, temp);
    if (fd < 0) {
        r.error = errno;
        r.gate = FromErrno(r.error);
        return r;
    }
    r.created = true;
    // 3. Its bytes and its name.
    FillAndRename(fd, place.At(), temp, place.name, bytes, r);
    return r;
}

ReplaceResult ReplaceSettingsFile(const std::string& path, std::string_view bytes) {
    // 1. The file that the name stands for, at the end of its links: only
    //    links of the user or root are followed, and no folder on the way,
    //    the file's own included, may be changed by another user.
    if (path.empty()) return Refused(Fault(GateFault::kMissing, ENOENT));
    const SettingsFileWay way = WalkSettingsFileWay(path, MissingFolders::kLeave);
    if (way.fault != WayFault::kNone)
        return Refused(WayFaultResult(way.fault, way.where, way.error));
    if (way.file.empty()) return Refused(Fault(GateFault::kMissing, ENOENT));
    const std::string& target = way.file;
    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return Refused(FromErrno(errno));
    // A folder, a device or a pipe is never replaced by a file, nor is a
    // file of another user's taken from them.
    if (exists && !S_ISREG(old.st_mode)) {
        ReplaceResult r = Refused(Fault(GateFault::kNotRegular, EINVAL));
        r.error = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return r;
    }
    if (exists && !MayOwn(old.st_uid)) {
        GateResult theirs = Fault(GateFault::kForeignFile, EACCES);
        NameTheirFile(path, target, theirs);
        return Refused(theirs);
    }
    // 2. The new file beside it: no rights for others at first, then the old
    //    file's; a new file gets the usual rights.
    ReplaceResult r;
    std::string temp;
    const int fd = CreateTemp(AT_FDCWD, target, exists ? 0600 : 0666, temp);
    if (fd < 0) {
        r.error = errno;
        r.gate = FromErrno(r.error);
        return r;
    }
    r.created = true;
    if (exists) {
        if (const int error = TakeRightsOf(fd, old); error != 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            r.error = error;
            r.gate = FromErrno(error);
            return r;
        }
    }
    // 3. Its bytes and the name at the end of the links.
    FillAndRename(fd, AT_FDCWD, temp, target, bytes, r);
    return r;
}

// --- Folders -------------------------------------------------------------

ScopedFd OpenFolder(const std::string& path, MissingFolders missing, GateResult& result,
                    struct stat& st) {
    result = GateResult{};
    const FolderWay way = WalkFolderWay(path, missing);
    if (way.fault != WayFault::kNone) {
        result = WayFaultResult(way.fault, way.where, way.error);
        return ScopedFd();
    }
    if (way.missing) {
        result = Fault(GateFault::kMissing, ENOENT);
        return ScopedFd();
    }
    ScopedFd fd(OpenRetrying(AT_FDCWD, way.real, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        result = errno == ELOOP     ? WayFaultResult(WayFault::kLastIsLink, way.real, ELOOP)
                 : errno == ENOTDIR ? WayFaultResult(WayFault::kLastNotFolder, way.real, ENOTDIR)
                                    : Fault(GateFault::kError, errno);
        if (result.fault == GateFault::kError) result.where = way.real;
        return fd;
    }
    if (::fstat(fd.Get(), &st) != 0) {
        result = FromErrno(errno);
        return ScopedFd();
    }
    return fd;
}

ScopedFd OpenFolderIn(int folderFd, const std::string& name, GateResult& result, struct stat& st) {
    result = GateResult{};
    ScopedFd fd(OpenRetrying(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        result = errno == ELOOP ? Fault(GateFault::kLink, ELOOP) : FromErrno(errno);
        return fd;
    }
    if (::fstat(fd.Get(), &st) != 0) {
        result = FromErrno(errno);
        return ScopedFd();
    }
    return fd;
}

GateResult MakeFolder(const std::string& path, mode_t mode) {
    if (path.empty()) return Fault(GateFault::kMissing, ENOENT);
    std::string tidy = path;
    while (tidy.size() > 1 && tidy.back() == '/') tidy.pop_back();
    GateResult result;
    Place place;
    if (!PlaceOwnFile(tidy, place, result)) return result;
    if (::mkdirat(place.At(), place.name.c_str(), mode) != 0)
        return Fault(GateFault::kError, errno);
    return GateResult{};
}

GateResult MakeFolderIn(int folderFd, const std::string& name, mode_t mode) {
    if (::mkdirat(folderFd, name.c_str(), mode) != 0) return Fault(GateFault::kError, errno);
    return GateResult{};
}

GateResult RemoveFile(const std::string& path) {
    if (path.empty()) return Fault(GateFault::kMissing, ENOENT);
    GateResult result;
    Place place;
    if (!PlaceOwnFile(path, place, result)) return result;
    struct stat st {};
    if (::fstatat(place.At(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode))
        return Fault(GateFault::kError, EISDIR);
    if (::unlinkat(place.At(), place.name.c_str(), 0) != 0) return FromErrno(errno);
    return GateResult{};
}

GateResult RemoveFolder(const std::string& path) {
    if (path.empty()) return Fault(GateFault::kMissing, ENOENT);
    std::string tidy = path;
    while (tidy.size() > 1 && tidy.back() == '/') tidy.pop_back();
    GateResult result;
    Place place;
    if (!PlaceOwnFile(tidy, place, result)) return result;
    if (::unlinkat(place.At(), place.name.c_str(), AT_REMOVEDIR) != 0) return FromErrno(errno);
    return GateResult{};
}

ScopedFd OpenFolderToList(const std::string& path, GateResult& result) {
    ScopedFd held = OpenHeldFolder(path, result);
    if (held || result.fault == GateFault::kFolderMoved) return held;
    result = GateResult{};
    ScopedFd fd(
        OpenRetrying(AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) result = FromErrno(errno);
    return fd;
}

GateResult RenameFile(const std::string& from, const std::string& to, Replacing replacing) {
    if (from.empty() || to.empty()) return Fault(GateFault::kMissing, ENOENT);
    GateResult result;
    Place a;
    Place b;
    if (!PlaceOwnFile(from, a, result) || !PlaceOwnFile(to, b, result)) return result;
    if (replacing == Replacing::kReplace) {
        if (::renameat(a.At(), a.name.c_str(), b.At(), b.name.c_str()) != 0)
            return FromErrno(errno);
        return GateResult{};
    }
    // Never over a file that is there: a second name, then the first goes.
    if (::linkat(a.At(), a.name.c_str(), b.At(), b.name.c_str(), 0) == 0) {
        if (::unlinkat(a.At(), a.name.c_str(), 0) != 0) return FromErrno(errno);
        return GateResult{};
    }
    return Fault(errno == ENOENT ? GateFault::kMissing : GateFault::kError, errno);
}

void HoldFolder(const std::string& path, int folderFd) {
    struct stat st {};
    if (::fstat(folderFd, &st) != 0) return;
    const int fd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return;
    HeldFolders& h = Holds();
    std::lock_guard guard(h.lock);
    const std::string tidy = Tidy(path);
    for (Held& held : h.folders) {
        if (held.path == tidy) {
            ::close(held.fd);
            held = Held{tidy, fd, st.st_dev, st.st_ino};
            return;
        }
    }
    h.folders.push_back(Held{tidy, fd, st.st_dev, st.st_ino});
}

ScopedFd OpenHeldFolder(const std::string& path, GateResult& result) {
    result = GateResult{};
    HeldFolders& h = Holds();
    std::lock_guard guard(h.lock);
    const std::string tidy = Tidy(path);
    for (const Held& held : h.folders) {
        if (held.path != tidy) continue;
        if (!StillAtItsName(held, result)) return ScopedFd();
        ScopedFd fd(OpenRetrying(held.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd) result = FromErrno(errno);
        return fd;
    }
    result = Fault(GateFault::kMissing, ENOENT);
    return ScopedFd();
}

void LetGoOfFolder(const std::string& path) {
    HeldFolders& h = Holds();
    std::lock_guard guard(h.lock);
    const std::string tidy = Tidy(path);
    for (auto it = h.folders.begin(); it != h.folders.end(); ++it) {
        if (it->path == tidy) {
            ::close(it->fd);
            h.folders.erase(it);
            return;
        }
    }
}

// --- Modules -------------------------------------------------------------

namespace {

// A module file the loader was handed by its descriptor. The descriptor
// stays open while the process lives: the loader knows the module by that
// name, and a name that came back for another file would be taken for the
// module loaded before.
struct ModuleFile {
    dev_t device = 0;
    ino_t inode = 0;
    std::string loaderName;  // /proc/self/fd/N
    std::string path;        // as the first caller gave it
};

struct ModuleFiles {
    std::mutex lock;
    std::vector<ModuleFile> files;
};

ModuleFiles& Modules() {
    static ModuleFiles* m = new ModuleFiles;  // to the end of the process
    return *m;
}

// The module file opened and judged: the settings rule, and nobody else may
// write to the file itself.
ScopedFd OpenModuleFile(const std::string& path, GateResult& result, struct stat& st) {
    result = GateResult{};
    if (path.empty()) {
        result = Fault(GateFault::kMissing, ENOENT);
        return ScopedFd();
    }
    ScopedFd fd = OpenSettings(path, result);
    if (!fd) return fd;
    if (::fstat(fd.Get(), &st) != 0) {
        result = FromErrno(errno);
        return ScopedFd();
    }
    if ((st.st_mode & S_IWOTH) != 0 ||
        ((st.st_mode & S_IWGRP) != 0 && !GroupIsTheUsers(st.st_gid))) {
        result = WayFaultResult(WayFault::kOthersMayWrite, path, EACCES);
        return ScopedFd();
    }
    return fd;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

void* LoadModule(const std::string& path, int flags, GateResult& result, std::string& loaderError) {
    loaderError.clear();
    struct stat st {};
    ScopedFd fd = OpenModuleFile(path, result, st);
    if (!fd) {
        if (!Refusal(result.fault))
            loaderError = path + ": cannot open shared object file: " + result.Reason();
        return nullptr;
    }
    // 1. The loader's name of the file: the descriptor kept for it, or this
    //    one, kept from now on. Not held during the load: a module's start
    //    may load another.
    std::string loaderName;
    {
        ModuleFiles& m = Modules();
        std::lock_guard guard(m.lock);
        for (const ModuleFile& file : m.files) {
            if (file.device == st.st_dev && file.inode == st.st_ino) loaderName = file.loaderName;
        }
        if (loaderName.empty()) {
            const int kept = fd.Release();
            loaderName = NameOfDescriptor(kept);
            m.files.push_back(ModuleFile{st.st_dev, st.st_ino, loaderName, path});
        }
    }
    // 2. The load of what was judged.
    void* handle = ::dlopen(loaderName.c_str(), flags);
    if (!handle) {
        const char* why = ::dlerror();
        loaderError = why ? why : "cannot load";
        ReplaceAll(loaderError, loaderName, path);
        result = Fault(GateFault::kError, ENOEXEC);
    }
    return handle;
}

GateResult JudgeModule(const std::string& path) {
    GateResult result;
    struct stat st {};
    (void)OpenModuleFile(path, result, st);
    return result;
}

std::string ModulePathOf(const std::string& loaderName) {
    ModuleFiles& m = Modules();
    std::lock_guard guard(m.lock);
    for (const ModuleFile& file : m.files) {
        if (file.loaderName == loaderName) return file.path;
    }
    return loaderName;
}

// --- Sockets -------------------------------------------------------------

namespace {

// A socket's name reached through its folder's descriptor.
struct SocketPlace {
    ScopedFd folder;
    std::string name;
    sockaddr_un address{};
};

bool PlaceSocket(const std::string& path, SocketPlace& place, GateResult& result) {
    result = GateResult{};
    if (path.empty()) {
        result = Fault(GateFault::kMissing, ENOENT);
        return false;
    }
    Place own;
    if (!PlaceOwnFile(path, own, result)) return false;
    if (own.folder) {
        place.folder = std::move(own.folder);
        place.name = own.name;
    } else {
        // The folder at the end of the way that passed, opened and judged
        // again as what the descriptor holds.
        const std::string folder = FolderOf(own.name);
        place.name = BaseOf(own.name);
        place.folder = ScopedFd(
            OpenRetrying(AT_FDCWD, folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!place.folder) {
            result = errno == ELOOP ? WayFaultResult(WayFault::kLastIsLink, folder, ELOOP)
                                    : FromErrno(errno);
            return false;
        }
        struct stat st {};
        if (::fstat(place.folder.Get(), &st) != 0) {
            result = FromErrno(errno);
            return false;
        }
        if (!MayOwn(st.st_uid)) {
            result = WayFaultResult(WayFault::kForeignFolder, folder, EACCES);
            return false;
        }
        const bool othersMayWrite = (st.st_mode & S_IWOTH) != 0 ||
                                    ((st.st_mode & S_IWGRP) != 0 && !GroupIsTheUsers(st.st_gid));
        if (othersMayWrite && (st.st_mode & S_ISVTX) == 0) {
            result = WayFaultResult(WayFault::kOthersMayWrite, folder, EACCES);
            return false;
        }
    }
    const std::string address = NameOfDescriptor(place.folder.Get()) + "/" + place.name;
    if (address.size() >= sizeof place.address.sun_path) {
        result = Fault(GateFault::kError, ENAMETOOLONG);
        return false;
    }
    place.address.sun_family = AF_UNIX;
    std::memcpy(place.address.sun_path, address.c_str(), address.size() + 1);
    return true;
}

}  // namespace

GateResult BindSocket(int socketFd, const std::string& path) {
    GateResult result;
    SocketPlace place;
    if (!PlaceSocket(path, place, result)) return result;
    const int at = place.folder.Get();
    // bind() makes the name anew: an old name goes first (never a folder),
    // and the rights are set on the new name, never through a link.
    struct stat st {};
    if (::fstatat(at, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) return Fault(GateFault::kError, EISDIR);
        (void)::unlinkat(at, place.name.c_str(), 0);
    }
    if (::bind(socketFd, reinterpret_cast<const sockaddr*>(&place.address), sizeof place.address) !=
        0)
        return FromErrno(errno);
    if (::fchmodat(at, place.name.c_str(), 0600, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        (void)::unlinkat(at, place.name.c_str(), 0);
        return FromErrno(error);
    }
    return GateResult{};
}

GateResult ConnectSocket(int socketFd, const std::string& path) {
    GateResult result;
    SocketPlace place;
    if (!PlaceSocket(path, place, result)) return result;
    struct stat st {};
    if (::fstatat(place.folder.Get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return FromErrno(errno);
    if (S_ISLNK(st.st_mode)) return Fault(GateFault::kLink, ELOOP);
    if (!S_ISSOCK(st.st_mode)) return Fault(GateFault::kNotRegular, ENOTSOCK);
    if (!MayOwn(st.st_uid)) return Fault(GateFault::kForeignFile, EACCES);
    if (::connect(socketFd, reinterpret_cast<const sockaddr*>(&place.address),
                  sizeof place.address) != 0)
        return FromErrno(errno);
    return GateResult{};
}

// --- The terminal -------------------------------------------------------

ScopedFd OpenTerminal(GateResult& result) {
    result = GateResult{};
    ScopedFd fd(OpenRetrying(AT_FDCWD, "/dev/tty", O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        // ENXIO: no controlling terminal.
        result = Fault(GateFault::kMissing, errno);
        return fd;
    }
    if (::isatty(fd.Get()) != 1) {
        result = Fault(GateFault::kNotRegular, ENOTTY);
        return ScopedFd();
    }
    Blocking(fd.Get());
    return fd;
}

// --- Saying ---------------------------------------------------------------

std::string ProgramName() { return program_invocation_short_name; }

void Say(const std::string& text) {
    // The text names files: their names' control characters are escaped.
    std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(),
                 pagelark::text::ForTerminal(text).c_str());
    std::fflush(stderr);
}

void SayOnce(const std::string& text) {
    SaidSet& s = Said();
    {
        std::lock_guard guard(s.lock);
        if (!s.said.insert(text).second) return;
    }
    Say(text);
}

bool FirstFailedSave(const std::string& path) {
    SaidSet& s = Said();
    std::lock_guard guard(s.lock);
    return s.failedSaves.insert(path).second;
}

std::string OwnFolderRefusal(const struct stat& st, mode_t forbidden) {
    if (!S_ISDIR(st.st_mode)) return "not a folder";
    if (st.st_uid != ::geteuid()) return "it belongs to another user";
    mode_t rights = st.st_mode & forbidden;
    // The rights of a group of the user's own are the user's.
    if ((rights & S_IRWXG) != 0 && GroupIsTheUsers(st.st_gid)) rights &= ~S_IRWXG;
    if (rights != 0) {
        return (forbidden & 055) ? "others have rights on it" : "others may write to it";
    }
    return "";
}

}  // namespace pagelark::files
