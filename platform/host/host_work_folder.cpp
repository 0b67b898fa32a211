#include "host/host_work_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "win32/file_replace.h"

namespace pagelark::host {
namespace {

// Group and others may read the folder (an older capture made it 0755), not write to it.
constexpr mode_t kForbiddenRights = 022;

// mkdir -p with mode 0700 for every folder it makes; 0 or the errno of the
// first folder that could not be made.
int MakeFolders(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

std::string Refused(const std::string& what, const std::string& why) {
    return what + " is refused: " + why;
}

}  // namespace

std::string WithoutTrailingSeparators(const std::string& folder) {
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f;
}

WorkFolder::~WorkFolder() {
    if (fd_ >= 0) ::close(fd_);  // lets go of the lock
}

bool WorkFolder::Open(const std::string& folder, std::string& error) {
    const std::string name = "the working folder " + folder;
    // 1. A folder that is missing is made; one that is there is left as it is.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        if (const int e = MakeFolders(folder); e != 0) {
            error = "cannot create the working folder " + folder + ": " + std::strerror(e);
            return false;
        }
    } else if (S_ISLNK(st.st_mode)) {
        error = Refused(name, "it is a link");
        return false;
    }
    // 2. The folder itself, never through a link, and checked on the open
    // descriptor so that the folder checked is the folder held.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        error = e == ENOTDIR || e == ELOOP
                    ? Refused(name, "not a folder")
                    : "cannot create the working folder " + folder + ": " + std::strerror(e);
        return false;
    }
    if (::fstat(fd, &st) != 0) {
        error = "cannot open the working folder " + folder + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (const std::string why = pagelark::files::OwnFolderRefusal(st, kForbiddenRights);
        !why.empty()) {
        error = Refused(name, why);
        ::close(fd);
        return false;
    }
    // 3. One capture at a time.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK
                    ? "another capture is using " + folder
                    : "cannot lock the working folder " + folder + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // 4. The engine empties and fills its page folder: it must be a real one.
    const std::string pages = folder + "/" + kPageFolderName;
    if (::lstat(pages.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        error = Refused(pages, S_ISLNK(st.st_mode) ? "it is a link" : "not a folder");
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

}  // namespace pagelark::host
