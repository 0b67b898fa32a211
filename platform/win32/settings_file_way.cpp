#include "win32/settings_file_way.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "win32/file_gate.h"

namespace pagelark::files {
namespace {

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

SettingsFileWay Fault(WayFault fault, const std::string& where, int error = 0) {
    SettingsFileWay way;
    way.fault = fault;
    way.where = where;
    way.error = error;
    return way;
}

}  // namespace

SettingsFileWay WalkSettingsFileWay(const std::string& path, MissingFolders missing) {
    if (path.empty()) return Fault(WayFault::kCannotWalk, path, ENOENT);
    std::string name = path;
    for (int links = 0;; ++links) {
        // 1. The folder of the name and the way to it. With "." after it
        //    the folder itself is walked as one more folder of the way, so
        //    it passes the same rules, and a link at its place is followed.
        const size_t slash = name.rfind('/');
        const std::string folder =
            slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
        std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
        if (last.empty()) last.push_back('.');
        const FolderWay way = WalkFolderWay(Join(folder, "."), missing);
        switch (way.fault) {
            case WayFault::kNone:
                break;
            case WayFault::kForeignFolder:
            case WayFault::kOthersMayWrite:
            case WayFault::kForeignLink:
            case WayFault::kCannotWalk:
                return Fault(way.fault, way.where, way.error);
            case WayFault::kLastIsLink:
            case WayFault::kLastNotFolder:
                return Fault(WayFault::kCannotWalk, way.where, ENOTDIR);
        }
        if (way.missing) return SettingsFileWay{};
        // 2. The name itself: anything but a link ends the way.
        const std::string at = Join(way.real, last);
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT) return Fault(WayFault::kCannotWalk, at, errno);
            SettingsFileWay end;
            end.file = at;
            return end;
        }
        if (!S_ISLNK(st.st_mode)) {
            SettingsFileWay end;
            end.file = at;
            return end;
        }
        // 3. A link: its owner, then the name it holds, read from its folder.
        if (!MayOwn(st.st_uid)) return Fault(WayFault::kForeignLink, at);
        if (links == kMostSettingsLinks) return Fault(WayFault::kCannotWalk, at, ELOOP);
        std::string target;
        if (const int e = ReadLink(at, target); e != 0) return Fault(WayFault::kCannotWalk, at, e);
        name = target.front() == '/' ? target : Join(way.real, target);
    }
}

std::string WayRefusalText(const SettingsFileWay& way) {
    return WayRefusalText(way.fault, way.where);
}

}  // namespace pagelark::files
