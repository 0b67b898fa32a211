#include "win32/folder_way.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

namespace pagelark::files {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;

// One name still to walk; ofLink: it comes from a link's target.
struct Name {
    std::string text;
    bool ofLink = false;
};

// Puts the names of path in front of those still to walk ("a//b/" gives a, b).
void PushFront(std::deque<Name>& names, const std::string& path, bool ofLink) {
    std::vector<Name> parts;
    for (size_t at = 0; at < path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        if (end > at) parts.push_back({path.substr(at, end - at), ofLink});
        at = end + 1;
    }
    names.insert(names.begin(), parts.begin(), parts.end());
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string Parent(const std::string& folder) {
    const size_t slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// A folder on the way passes when nobody but its user and root can change
// the names in it.
WayFault WayFolderFault(const struct stat& st) {
    if (!MayOwn(st.st_uid)) return WayFault::kForeignFolder;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
        return WayFault::kOthersMayWrite;
    return WayFault::kNone;
}

FolderWay Fault(WayFault fault, const std::string& where, int error = 0) {
    FolderWay way;
    way.fault = fault;
    way.where = where;
    way.error = error;
    return way;
}

}  // namespace

bool MayOwn(uid_t owner) { return owner == ::geteuid() || owner == 0; }

int ReadLink(const std::string& path, std::string& target) {
    std::vector<char> buffer(PATH_MAX);
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= buffer.size()) return ENAMETOOLONG;
    target.assign(buffer.data(), static_cast<size_t>(n));
    return target.empty() ? ENOENT : 0;
}

FolderWay WalkFolderWay(const std::string& folder, MissingFolders missing) {
    // 1. The names to walk from the root; a relative path starts in the
    //    current folder.
    std::deque<Name> names;
    PushFront(names, folder, false);
    if (folder.empty() || folder[0] != '/') {
        std::vector<char> current(PATH_MAX);
        if (!::getcwd(current.data(), current.size()))
            return Fault(WayFault::kCannotWalk, ".", errno);
        PushFront(names, current.data(), false);
    }
    // 2. The root is on every way.
    std::string at = "/";
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) return Fault(WayFault::kCannotWalk, at, errno);
    if (const WayFault f = WayFolderFault(st); f != WayFault::kNone) return Fault(f, at);

    int links = 0;
    while (!names.empty()) {
        const Name name = names.front();
        names.pop_front();
        const bool last = names.empty();
        if (name.text == ".") continue;
        if (name.text == "..") {
            at = Parent(at);
            continue;
        }
        const std::string path = Join(at, name.text);
        // 3. A missing folder. Nobody else can make it, as the way to it has
        //    passed. Like mkdir -p, nothing is made inside a link's target.
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT || name.ofLink) return Fault(WayFault::kCannotWalk, path, errno);
            if (missing == MissingFolders::kLeave) {
                FolderWay way;
                way.real = path;
                way.missing = true;
                return way;
            }
            if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
                return Fault(WayFault::kCannotWalk, path, errno);
            if (::lstat(path.c_str(), &st) != 0) return Fault(WayFault::kCannotWalk, path, errno);
        }
        // 4. A link on the way: its owner, then its target in its place.
        if (S_ISLNK(st.st_mode)) {
            if (last) return Fault(WayFault::kLastIsLink, path);
            if (!MayOwn(st.st_uid)) return Fault(WayFault::kForeignLink, path);
            if (++links > kMostLinks) return Fault(WayFault::kCannotWalk, path, ELOOP);
            std::string target;
            if (const int e = ReadLink(path, target); e != 0)
                return Fault(WayFault::kCannotWalk, path, e);
            PushFront(names, target, true);
            if (target[0] == '/') at = "/";
            continue;
        }
        // 5. Anything but a folder ends the way.
        if (!S_ISDIR(st.st_mode)) {
            return last ? Fault(WayFault::kLastNotFolder, path)
                        : Fault(WayFault::kCannotWalk, path, ENOTDIR);
        }
        at = path;
        // 6. The folder itself is the caller's to judge.
        if (last) break;
        if (const WayFault f = WayFolderFault(st); f != WayFault::kNone) return Fault(f, path);
    }
    FolderWay way;
    way.real = at;
    return way;
}

std::string WayRefusalText(WayFault fault, const std::string& where) {
    switch (fault) {
        case WayFault::kForeignFolder:
            return where + " on its way belongs to another user";
        case WayFault::kOthersMayWrite:
            return "others may write to " + where;
        case WayFault::kForeignLink:
            return where + " on its way is a link of another user";
        default:
            return "";
    }
}

}  // namespace pagelark::files
