// Held folders: a folder a run holds is used by its descriptor, and where
// a file of the program's own is reached.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "win32/file_gate_internal.h"

namespace pagelark::files {

using namespace gate;

namespace {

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

}  // namespace

namespace gate {

int Place::At() const { return folder ? folder.Get() : AT_FDCWD; }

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

}  // namespace gate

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

}  // namespace pagelark::files
