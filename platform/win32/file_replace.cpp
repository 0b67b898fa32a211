#include "win32/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace pagelark::files {
namespace {

// Names longer than this get a short temporary name, so the temporary
// name still fits a file system's 255-byte limit.
constexpr size_t kLongestBaseForTempName = 200;
constexpr int kTempNameTries = 100;

// A new file beside the target, made exclusively (O_EXCL never opens an
// existing file or a link).
int CreateTemp(const std::string& path, std::string& temp) {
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
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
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

ReplaceResult ReplaceFileWhole(const std::string& path, std::string_view bytes) {
    ReplaceResult r;
    std::string temp;
    // 1. The new file.
    if (path.empty()) {
        r.error = ENOENT;
        return r;
    }
    const int fd = CreateTemp(path, temp);
    if (fd < 0) {
        r.error = errno;
        return r;
    }
    r.created = true;
    // 2. Every byte, then the close, which may report what the writes did not.
    int error = WriteAll(fd, bytes);
    if (::close(fd) != 0 && error == 0) error = errno;
    // 3. The whole file takes the name.
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temp.c_str());
    r.error = error;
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
