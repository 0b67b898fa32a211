// The gate's one rule, shared by every file of the gate: what a fault is
// and how it is said, and how a name at its place is judged.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "win32/file_gate_internal.h"

namespace pagelark::files {
namespace gate {

GateResult Fault(GateFault fault, int error) {
    GateResult r;
    r.fault = fault;
    r.error = error;
    return r;
}

GateResult FromErrno(int error) {
    return Fault(error == ENOENT || error == ENOTDIR ? GateFault::kMissing : GateFault::kError,
                 error);
}

GateResult WayFaultResult(WayFault way, const std::string& where, int error) {
    switch (way) {
        case WayFault::kNone:
            return GateResult{};
        case WayFault::kForeignFolder:
        case WayFault::kOthersMayWrite:
        case WayFault::kForeignLink: {
            GateResult r = Fault(GateFault::kForeignWay, EACCES);
            r.way = way;
            r.where = where;
            return r;
        }
        case WayFault::kLastIsLink: {
            GateResult r = Fault(GateFault::kLink, ELOOP);
            r.way = way;
            r.where = where;
            return r;
        }
        case WayFault::kLastNotFolder: {
            GateResult r = Fault(GateFault::kNotRegular, ENOTDIR);
            r.way = way;
            r.where = where;
            return r;
        }
        case WayFault::kCannotWalk:
            return FromErrno(error);
    }
    return FromErrno(error);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// A path as the run names its folders: no doubled or trailing separators,
// no "." names, and from the root.
std::string Tidy(const std::string& path) {
    std::string full = path;
    if (full.empty() || full[0] != '/') {
        std::vector<char> current(4096);
        if (::getcwd(current.data(), current.size())) full = Join(current.data(), path);
    }
    std::string out;
    for (size_t at = 0; at < full.size();) {
        size_t end = full.find('/', at);
        if (end == std::string::npos) end = full.size();
        const std::string name = full.substr(at, end - at);
        if (!name.empty() && name != ".") out += "/" + name;
        at = end + 1;
    }
    return out.empty() ? "/" : out;
}

// What is at a name, without following a link and without opening it.
GateResult JudgeOwnFile(const struct stat& st, bool refuseSecondName) {
    if (S_ISLNK(st.st_mode)) return Fault(GateFault::kLink, ELOOP);
    if (!S_ISREG(st.st_mode))
        return Fault(GateFault::kNotRegular, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (!MayOwn(st.st_uid)) return Fault(GateFault::kForeignFile, EACCES);
    if (refuseSecondName && st.st_nlink > 1) return Fault(GateFault::kSecondName, EMLINK);
    return GateResult{};
}

// Another user's file at the end of a settings name that is a link: the
// refusal names the file the link leads to.
void NameTheirFile(const std::string& path, const std::string& file, GateResult& result) {
    struct stat st {};
    if (result.fault == GateFault::kForeignFile && ::lstat(path.c_str(), &st) == 0 &&
        S_ISLNK(st.st_mode))
        result.where = file;
}

// The open descriptor holds the file that was judged at its name.
GateResult JudgeOpened(int fd, const struct stat& judged) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return FromErrno(errno);
    if (!S_ISREG(st.st_mode)) return Fault(GateFault::kNotRegular, EINVAL);
    if (!MayOwn(st.st_uid)) return Fault(GateFault::kForeignFile, EACCES);
    if (st.st_dev != judged.st_dev || st.st_ino != judged.st_ino)
        return Fault(GateFault::kNotRegular, EINVAL);
    return GateResult{};
}

bool ReplacedSinceJudged(int fd, const struct stat& judged) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
           (st.st_dev != judged.st_dev || st.st_ino != judged.st_ino);
}

// Regular files never wait; the flag only kept the open from waiting.
void Blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

int OpenRetrying(int at, const std::string& name, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::openat(at, name.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool Refusal(GateFault fault) {
    return fault != GateFault::kNone && fault != GateFault::kMissing &&
           fault != GateFault::kError && fault != GateFault::kBusy;
}

// A descriptor's own name, for a call that takes a name: the file or
// folder the descriptor holds, with no name resolved again.
std::string NameOfDescriptor(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace gate

using namespace gate;

void ScopedFd::Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool GateResult::refused() const { return Refusal(fault); }

std::string GateResult::Reason() const {
    switch (fault) {
        case GateFault::kNone:
            return "";
        case GateFault::kForeignWay:
            return WayRefusalText(way, where);
        case GateFault::kForeignFile:
            return where.empty() ? "it belongs to another user"
                                 : "it leads to " + where + ", which belongs to another user";
        case GateFault::kNotRegular:
            return way == WayFault::kLastNotFolder ? "not a folder" : "not a regular file";
        case GateFault::kLink:
            return "it is a link";
        case GateFault::kSecondName:
            return "it has another name";
        case GateFault::kFolderMoved:
            return where + " is no longer the folder the run checked";
        case GateFault::kBusy:
            return "another process holds it";
        case GateFault::kMissing:
        case GateFault::kError:
            return std::strerror(error != 0 ? error : EIO);
    }
    return std::strerror(error != 0 ? error : EIO);
}

int GateResult::Errno() const {
    switch (fault) {
        case GateFault::kNone:
            return 0;
        case GateFault::kMissing:
            return error != 0 ? error : ENOENT;
        case GateFault::kError:
            return error != 0 ? error : EIO;
        case GateFault::kBusy:
            return EWOULDBLOCK;
        default:
            return EACCES;
    }
}

std::string ReplaceResult::Reason() const {
    if (gate.fault != GateFault::kNone) return gate.Reason();
    return error != 0 ? std::strerror(error) : "";
}

std::string ReplaceResult::FailureText() const {
    if (gate.fault == GateFault::kNotRegular && error == EISDIR) return std::strerror(EISDIR);
    if (gate.fault == GateFault::kMissing || gate.fault == GateFault::kError)
        return std::strerror(error != 0 ? error : gate.Errno());
    return Reason();
}

}  // namespace pagelark::files
