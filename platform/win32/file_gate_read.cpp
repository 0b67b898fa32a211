// Reading: pages, settings files and files of the program's own.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "win32/file_gate_internal.h"
#include "win32/settings_file_way.h"

namespace pagelark::files {

using namespace gate;

namespace {

// Chooses between two wordings by fault and sends them through SayOnce, so each distinct text
// reaches standard error at most once per process however often the same file is read.
void SayReadAsMissing(const std::string& name, const GateResult& r) {
    if (r.fault == GateFault::kNotRegular)
        SayOnce(name + " is not a regular file; it is read as missing");
    else
        SayOnce(name + " is refused: " + r.Reason() + "; it is read as missing");
}

// The regular file of the user's or root's at `name` (relative to `at`),
// opened to read as what was looked at there; never through a link.
ScopedFd OpenTheFileAt(int at, const std::string& name, GateResult& result) {
    // Each pass stats the name, judges it, opens it and checks the descriptor against the stat.
    // While `look` is below kLooksAtAReplacedFile, a file replaced between the stat and the open
    // starts another pass. On the last pass that check is skipped and JudgeOpened alone decides.
    for (int look = 1;; ++look) {
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW stats the name itself, so a link at the name is judged as a link and
        // not as what it points to.
        if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            result = FromErrno(errno);
            return ScopedFd();
        }
        if (result = JudgeOwnFile(st, false); !result.ok()) return ScopedFd();
        // O_NOFOLLOW makes a link swapped in after the stat fail with ELOOP, which is reported as
        // kLink below. O_NONBLOCK keeps the open itself from waiting, for example on a pipe.
        ScopedFd fd(
            OpenRetrying(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd) {
            result = errno == ELOOP ? Fault(GateFault::kLink, ELOOP) : FromErrno(errno);
            return fd;
        }
        if (look < kLooksAtAReplacedFile && ReplacedSinceJudged(fd.Get(), st)) continue;
        if (result = JudgeOpened(fd.Get(), st); !result.ok()) return ScopedFd();
        // O_NONBLOCK was only for the open; Blocking is applied before the descriptor is handed
        // back for reading.
        Blocking(fd.Get());
        return fd;
    }
}

}  // namespace

namespace gate {

// Resolves the name through its chain of links without making missing folders. An empty `way.file`
// with no fault is reported as kMissing/ENOENT. When the open fails, NameTheirFile gets the asked
// path and the resolved file along with the result.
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
    ScopedFd fd = OpenTheFileAt(AT_FDCWD, way.file, result);
    if (!fd) NameTheirFile(path, way.file, result);
    return fd;
}

}  // namespace gate

namespace {

// A page: anybody's, a regular file, and the open never waits. A device is
// never opened, since an open may act on it: the name is resolved once, to
// a descriptor that opens nothing (O_PATH), what it holds is judged, and
// only a regular file is then opened through it.
ScopedFd OpenPage(const std::string& path, GateResult& result) {
    // An O_PATH descriptor pins what the name held without opening it, so fstat can judge it
    // before any real open happens.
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
    // The real open goes through the name NameOfDescriptor gives for the pinned descriptor, not
    // through `path` again.
    ScopedFd fd(OpenRetrying(AT_FDCWD, NameOfDescriptor(where.Get()),
                             O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        result = FromErrno(errno);
        return fd;
    }
    // The reopened file must be the same regular file (device and inode) that was judged. Anything
    // else, such as a swap between the two opens, is refused as kNotRegular.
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

// PlaceOwnFile fills `result` on failure. Otherwise the file is opened relative to the place's
// folder (`place.At()`) under `place.name`.
ScopedFd OpenOwnToRead(const std::string& path, GateResult& result) {
    Place place;
    if (!PlaceOwnFile(path, place, result)) return ScopedFd();
    return OpenTheFileAt(place.At(), place.name, result);
}

}  // namespace

// Clears `result` first. Pages return straight from OpenPage, so only settings and own files can
// print the "read as missing" message. That message uses `shownName` when one is given, else
// `path`.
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

// Appends to `bytes` and never clears it. Returns 0 at end of file, retries after EINTR, and
// otherwise returns the errno of the failed read.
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

// The size from fstat is checked before anything is read. For example, with `most` = 100 a
// 150-byte file fails with EFBIG and nothing is read. If fstat fails, only the check after reading
// applies. On every failure `bytes` is left empty.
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
    // UINT64_MAX puts no bound on a settings file's size. kBusy and kError count as missing, like
    // kMissing. Any other fault, for example kLink or kForeignFile, becomes kRefused.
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

}  // namespace pagelark::files
