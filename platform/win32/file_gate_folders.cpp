// Folders: opened, made, listed and removed by the rule; files renamed
// within it.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "win32/file_gate_internal.h"

namespace pagelark::files {
using namespace gate;

// Walks the way to the folder first and opens only what the walk returns, so each fault is named
// as the walk found it before any descriptor exists; st is filled only when a descriptor comes
// back.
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
    // O_NOFOLLOW makes a link at the last name fail with ELOOP, and O_DIRECTORY makes a non-folder
    // fail with ENOTDIR; below, these become kLastIsLink and kLastNotFolder.
    ScopedFd fd(OpenRetrying(AT_FDCWD, way.real, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        result = errno == ELOOP     ? WayFaultResult(WayFault::kLastIsLink, way.real, ELOOP)
                 : errno == ENOTDIR ? WayFaultResult(WayFault::kLastNotFolder, way.real, ENOTDIR)
                                    : Fault(GateFault::kError, errno);
        // A plain kError fault carries no place, so the real path is attached to make the fault
        // point somewhere.
        if (result.fault == GateFault::kError) result.where = way.real;
        return fd;
    }
    if (::fstat(fd.Get(), &st) != 0) {
        result = FromErrno(errno);
        return ScopedFd();
    }
    return fd;
}

// Nothing is walked here: the rule rests on folderFd, and only the one name within it is opened.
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

// Trailing separators are trimmed, so "/a/b/" is placed as name "b" in "/a"; a lone "/" is kept
// because the loop stops at one character.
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
    // The name is looked at without following a link, so a link to a folder is unlinked as a link;
    // if the look fails, unlinkat still runs and reports its own error.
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
    // AT_REMOVEDIR removes only an empty folder, like rmdir.
    if (::unlinkat(place.At(), place.name.c_str(), AT_REMOVEDIR) != 0) return FromErrno(errno);
    return GateResult{};
}

ScopedFd OpenFolderToList(const std::string& path, GateResult& result) {
    ScopedFd held = OpenHeldFolder(path, result);
    // A held folder that has moved is reported, not opened again by its name; any other failure,
    // such as a folder that is not held, falls back to the plain path.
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
        // The link already made the second name, so if this unlink fails, both names are left in
        // place.
        if (::unlinkat(a.At(), a.name.c_str(), 0) != 0) return FromErrno(errno);
        return GateResult{};
    }
    // linkat refuses a name that already exists with EEXIST, which becomes kError here.
    return Fault(errno == ENOENT ? GateFault::kMissing : GateFault::kError, errno);
}

}  // namespace pagelark::files
