#include "host/host_work_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "win32/file_gate.h"
#include "win32/folder_way.h"

namespace pagelark::host {
namespace {

using pagelark::files::MissingFolders;
using pagelark::files::WayFault;

// Group and others may read the folder (an older capture made it 0755), not write to it.
constexpr mode_t kForbiddenRights = 022;

std::string Refused(const std::string& what, const std::string& why) {
    return what + " is refused: " + why;
}

// The way to the folder and the folder itself, checked on the open
// descriptor so that the folder checked is the folder held: the descriptor,
// or -1 with the message in error (an empty one when the folder is missing
// and missing folders are left).
int OpenChecked(const std::string& folder, MissingFolders missing, std::string& error) {
    const std::string name = "the working folder " + folder;
    const std::string cannot =
        (missing == MissingFolders::kMake ? "cannot create the working folder "
                                          : "cannot open the working folder ") +
        folder + ": ";
    // 1. Every folder and link on the way; the missing ones are made.
    const pagelark::files::FolderWay way = pagelark::files::WalkFolderWay(folder, missing);
    switch (way.fault) {
        case WayFault::kNone:
            break;
        case WayFault::kForeignFolder:
        case WayFault::kOthersMayWrite:
        case WayFault::kForeignLink:
            error = Refused(name, pagelark::files::WayRefusalText(way.fault, way.where));
            return -1;
        case WayFault::kLastIsLink:
            error = Refused(name, "it is a link");
            return -1;
        case WayFault::kLastNotFolder:
            error = Refused(name, "not a folder");
            return -1;
        case WayFault::kCannotWalk:
            error = cannot + std::strerror(way.error);
            return -1;
    }
    if (way.missing) return -1;
    // 2. The folder itself, never through a link.
    pagelark::files::GateResult opened;
    struct stat st {};
    pagelark::files::ScopedFd held =
        pagelark::files::OpenFolder(way.real, MissingFolders::kLeave, opened, st);
    if (!held) {
        const int e = opened.error;
        if (opened.fault == pagelark::files::GateFault::kForeignWay) {
            error = Refused(name, opened.Reason());
        } else if (pagelark::files::TheirsUnopened(way.real, opened)) {
            error = Refused(name, "it belongs to another user");
        } else {
            error = e == ENOTDIR || e == ELOOP ? Refused(name, "not a folder")
                                               : cannot + std::strerror(e != 0 ? e : EIO);
        }
        return -1;
    }
    const int fd = held.Release();
    if (const std::string why = pagelark::files::OwnFolderRefusal(st, kForbiddenRights);
        !why.empty()) {
        error = Refused(name, why);
        ::close(fd);
        return -1;
    }
    return fd;
}

// What the engine writes in the held folder: it empties and fills its page
// folder, which must be a real folder of the user's that nobody else may
// write to; it never writes its log through a link, so a link at the log's
// name is refused here rather than leaving the run without a log, and so is
// a pipe, on which the engine would wait at its start, and a file with a
// second name (a hard link), whose other name would take the whole log.
// Empty when both pass.
std::string ContentsRefusal(int fd, const std::string& folder) {
    struct stat st {};
    if (::fstatat(fd, kPageFolderName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        const std::string pages = folder + "/" + kPageFolderName;
        if (S_ISLNK(st.st_mode)) return Refused(pages, "it is a link");
        if (const std::string why = pagelark::files::OwnFolderRefusal(st, kForbiddenRights);
            !why.empty())
            return Refused(pages, why);
    }
    if (::fstatat(fd, kLogFileName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        const std::string log = folder + "/" + kLogFileName;
        if (S_ISLNK(st.st_mode)) return Refused(log, "it is a link");
        // The engine's open of its log would wait for a reader of the pipe.
        if (S_ISFIFO(st.st_mode)) return Refused(log, "it is a pipe");
        if (S_ISREG(st.st_mode) && st.st_nlink > 1) return Refused(log, "it has another name");
    }
    return "";
}

// One capture at a time on a folder: the lock of the lock file in the
// folder itself, reached through the folder's descriptor. Only the user
// may make a file there (a folder others may write to is refused), and the
// file is the user's alone (0600), so nobody else can open it, hold its
// lock or put something in its place, and every capture of the user finds
// it from the folder, whatever its environment. It stays after the run,
// empty: a lock file that goes at the end would let a capture that opened
// it just before lock a file no longer at its name.
bool TakeCaptureLock(int folderFd, const std::string& folder, pagelark::files::ScopedFd& lock,
                     std::string& error) {
    pagelark::files::GateResult taken;
    lock = pagelark::files::TakeLockFileIn(folderFd, kLockFileName, 0, taken, false);
    if (lock) return true;
    error = taken.fault == pagelark::files::GateFault::kBusy
                ? "another capture is using " + folder
                : "cannot lock the working folder " + folder + ": " +
                      pagelark::files::UnmadeText(folder + "/" + kLockFileName, taken);
    return false;
}

}  // namespace

std::string WithoutTrailingSeparators(const std::string& folder) {
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f;
}

WorkFolder::~WorkFolder() {
    for (const std::string& held : held_) pagelark::files::LetGoOfFolder(held);
    if (pagesFd_ >= 0) ::close(pagesFd_);
    if (fd_ >= 0) ::close(fd_);
}

bool WorkFolder::Open(const std::string& folder, PageFolder pages, std::string& error) {
    // 1-2. The way, made where it is missing, and the folder itself.
    const int fd = OpenChecked(folder, MissingFolders::kMake, error);
    if (fd < 0) return false;
    // 3. The page folder and the log, before the lock's file is made in a
    //    folder that is refused.
    if (error = ContentsRefusal(fd, folder); !error.empty()) {
        ::close(fd);
        return false;
    }
    // 4. One capture at a time.
    if (!TakeCaptureLock(fd, folder, lock_, error)) {
        ::close(fd);
        return false;
    }
    // 5. A missing page folder is made here for the user alone, as the
    //    engine would make it with the rights the umask leaves. When it
    //    cannot be made, the engine's own attempt and the run say why.
    if (pages == PageFolder::kMake) (void)pagelark::files::MakeFolderIn(fd, kPageFolderName, 0700);
    fd_ = fd;
    // 6. Both folders are held for the run: every file the run makes in
    //    them is reached through these descriptors, so a folder put at
    //    either name mid-run receives nothing. The page folder is held
    //    only as the folder that was checked.
    pagelark::files::HoldFolder(folder, fd_);
    held_.push_back(folder);
    pagelark::files::GateResult opened;
    struct stat st {};
    pagelark::files::ScopedFd pagesFd =
        pagelark::files::OpenFolderIn(fd_, kPageFolderName, opened, st);
    if (pagesFd && pagelark::files::OwnFolderRefusal(st, kForbiddenRights).empty()) {
        const std::string pagesPath = folder + "/" + kPageFolderName;
        pagesFd_ = pagesFd.Release();
        pagelark::files::HoldFolder(pagesPath, pagesFd_);
        held_.push_back(pagesPath);
    }
    return true;
}

std::string WorkFolderRefusal(const std::string& folder) {
    std::string error;
    const int fd = OpenChecked(folder, MissingFolders::kLeave, error);
    if (fd < 0) return error;
    error = ContentsRefusal(fd, folder);
    ::close(fd);
    return error;
}

}  // namespace pagelark::host
