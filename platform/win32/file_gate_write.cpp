// Whole files: a save is a new file beside the name, renamed over it.
#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "win32/file_gate_internal.h"
#include "win32/settings_file_way.h"

namespace pagelark::files {
namespace {

// Names longer than this get a short temporary name, so the temporary
// name still fits a file system's 255-byte limit.
constexpr size_t kLongestBaseForTempName = 200;
constexpr int kTempNameTries = 100;

}  // namespace

using namespace gate;

namespace {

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

}  // namespace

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

}  // namespace pagelark::files
