// Sockets: a local socket is made and reached only through its folder's
// descriptor, in a folder that passes.
#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "win32/file_gate_internal.h"

namespace pagelark::files {
using namespace gate;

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

}  // namespace pagelark::files
