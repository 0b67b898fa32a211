#include "win32/file_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "win32/settings_file_way.h"

namespace pagelark::files {
namespace {

// Names longer than this get a short temporary name, so the temporary
// name still fits a file system's 255-byte limit.
constexpr size_t kLongestBaseForTempName = 200;
constexpr int kTempNameTries = 100;

// A new file beside the target with the given creation mode (less the
// umask), made exclusively (O_EXCL never opens an existing file or a link).
int CreateTemp(const std::string& path, mode_t mode, std::string& temp) {
    static std::atomic<unsigned> counter{0};
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.size() > kLongestBaseForTempName) base = "pagelark";
    for (int i = 0; i < kTempNameTries; ++i) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%ld-%u.part", static_cast<long>(::getpid()),
                      counter.fetch_add(1));
        temp = folder + "." + base + suffix;
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Every byte into the new file, then the close, which may report what the
// writes did not; then the whole file takes the name. The new file is gone
// again when a step failed.
void FillAndRename(int fd, const std::string& temp, const std::string& path, std::string_view bytes,
                   ReplaceResult& r) {
    int error = WriteAll(fd, bytes);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) {
        r.written = true;
        if (::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    }
    if (error != 0) ::unlink(temp.c_str());
    r.error = error;
}

// The old file's owner and group where the process may give them (root any
// owner; an owner a group it belongs to), then its permission bits.
int TakeRightsOf(int fd, const struct stat& old) {
    struct stat now;
    if (::fstat(fd, &now) != 0) return errno;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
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
    ReplaceResult r;
    std::string temp;
    // 1. The new file.
    if (path.empty()) {
        r.error = ENOENT;
        return r;
    }
    const int fd = CreateTemp(path, mode, temp);
    if (fd < 0) {
        r.error = errno;
        return r;
    }
    r.created = true;
    // 2. Its bytes and its name.
    FillAndRename(fd, temp, path, bytes, r);
    return r;
}

ReplaceResult ReplaceSettingsFile(const std::string& path, std::string_view bytes) {
    ReplaceResult r;
    // 1. The file that the name stands for, at the end of its links: only
    //    links of the user or root are followed, and no folder on the way,
    //    the file's own included, may be changed by another user.
    if (path.empty()) {
        r.error = ENOENT;
        return r;
    }
    const SettingsFileWay way = WalkSettingsFileWay(path, MissingFolders::kLeave);
    if (way.fault == WayFault::kCannotWalk) {
        r.error = way.error;
        return r;
    }
    if (way.fault != WayFault::kNone) {
        r.error = EACCES;
        return r;
    }
    if (way.file.empty()) {  // a folder on the way is missing
        r.error = ENOENT;
        return r;
    }
    const std::string& target = way.file;
    struct stat old;
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        r.error = errno;
        return r;
    }
    // A folder, a device or a pipe is never replaced by a file.
    if (exists && !S_ISREG(old.st_mode)) {
        r.error = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return r;
    }
    // 2. The new file beside it: no rights for others at first, then the old
    //    file's; a new file gets the usual rights.
    std::string temp;
    const int fd = CreateTemp(target, exists ? 0600 : 0666, temp);
    if (fd < 0) {
        r.error = errno;
        return r;
    }
    r.created = true;
    if (exists) {
        if (const int error = TakeRightsOf(fd, old); error != 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            r.error = error;
            return r;
        }
    }
    // 3. Its bytes and the name at the end of the links.
    FillAndRename(fd, temp, target, bytes, r);
    return r;
}

std::string OwnFolderRefusal(const struct stat& st, mode_t forbidden) {
    if (!S_ISDIR(st.st_mode)) return "not a folder";
    if (st.st_uid != ::geteuid()) return "it belongs to another user";
    if (st.st_mode & forbidden) {
        return (forbidden & 055) ? "others have rights on it" : "others may write to it";
    }
    return "";
}

}  // namespace pagelark::files
