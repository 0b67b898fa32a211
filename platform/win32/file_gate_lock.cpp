// Appending and locking: files of the program's own opened to change, and
// the locks, which only the user can take.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "win32/clock.h"
#include "win32/file_gate_internal.h"

namespace pagelark::files {
using namespace gate;

namespace {

// How often a lock held by another process is tried again within its wait.
constexpr unsigned kLockRetryMs = 20;

// An existing file of the program's own at the place, or a new one made
// exclusively (unless `make` is false); flags add the access and O_APPEND
// where wanted.
ScopedFd OpenOwnToChange(Place& place, int flags, mode_t mode, bool refuseSecondName,
                         GateResult& result, bool make = true) {
    for (int tries = 0, looks = 1; tries < 2; ++looks) {
        struct stat st {};
        if (::fstatat(place.At(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !make) {
                result = FromErrno(errno);
                return ScopedFd();
            }
            ScopedFd fd(OpenRetrying(
                place.At(), place.name,
                flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
            if (!fd && errno == EEXIST) {  // made by another meanwhile: judge it
                ++tries;
                continue;
            }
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
        if (looks < kLooksAtAReplacedFile && ReplacedSinceJudged(fd.Get(), st)) continue;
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

namespace {

// A lock file is the user's alone: rights that would let another user open
// it, and so hold its lock, are taken from a file of the user's own before
// it is locked.
ScopedFd TakeLockAt(Place& place, unsigned waitMs, GateResult& result, bool write) {
    ScopedFd fd = OpenOwnToChange(place, write ? O_RDWR : O_RDONLY, 0600, true, result);
    if (!fd) return fd;
    if (struct stat st{};
        ::fstat(fd.Get(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        (void)::fchmod(fd.Get(), st.st_mode & 07700);
    if (result = LockWithin(fd.Get(), waitMs); !result.ok()) return ScopedFd();
    return fd;
}

}  // namespace

ScopedFd TakeLockFile(const std::string& path, unsigned waitMs, GateResult& result, bool write) {
    result = GateResult{};
    if (path.empty()) {
        result = Fault(GateFault::kMissing, ENOENT);
        return ScopedFd();
    }
    Place place;
    if (!PlaceOwnFile(path, place, result)) return ScopedFd();
    return TakeLockAt(place, waitMs, result, write);
}

ScopedFd TakeLockFileIn(int folderFd, const std::string& name, unsigned waitMs, GateResult& result,
                        bool write) {
    result = GateResult{};
    Place place;
    place.folder = ScopedFd(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (!place.folder) {
        result = FromErrno(errno);
        return ScopedFd();
    }
    place.name = name;
    place.shown = name;
    return TakeLockAt(place, waitMs, result, write);
}

}  // namespace pagelark::files
