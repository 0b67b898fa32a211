/*
 * Picks the folder a program may keep its own state in: each environment variable in the given
 * order, then the home folder from the password database. UserFolderFault checks one candidate in
 * two steps, first the way to it through WalkFolderWay and then the opened folder's owner and
 * mode, and sorts a failure into a refusal or a plain failure. FindUserFolder keeps one reason for
 * each candidate it passes over and returns them joined with "; " beside the chosen path. Nothing
 * here creates a folder: both the walk and the open use MissingFolders::kLeave.
 */
#include "win32/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "win32/file_gate.h"
#include "win32/folder_way.h"

namespace pagelark::files {
namespace {

// The effective user's home folder in the password database; empty, with
// why, when the user has no entry or the entry no folder.
std::string HomeOfTheUser(std::string& why) {
    const uid_t user = ::geteuid();
    // sysconf returns -1 when it has no size limit to suggest, so 4096 bytes are used as the
    // starting size.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 4096, '\0');
    for (;;) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int e = ::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the entry did not fit: the buffer doubles, up to 1 MiB. Past that size, or
        // on any other error, found stays null and the user is reported as having no entry.
        if (e == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // The returned std::string copies pw_dir, which points into the local buffer.
        if (found && found->pw_dir && found->pw_dir[0] != '\0') return found->pw_dir;
        why = "the user " + std::to_string(static_cast<unsigned long>(user)) +
              (found ? " has no home folder in the password database"
                     : " has no entry in the password database");
        return "";
    }
}

std::string Join(const std::vector<std::string>& parts) {
    std::string text;
    // {"a", "b"} becomes "a; b"; an empty list gives "".
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

std::string Passed(const std::string& what, const std::string& why, bool refused) {
    return what + (refused ? " is refused: " : " cannot be used: ") + why;
}

}  // namespace

std::string UserFolderFault(const std::string& folder, bool& refused) {
    refused = true;
    // refused starts true, and only the cannot-walk, missing and gate missing-or-error paths set
    // it to false. An empty or relative path is refused.
    if (folder.empty() || folder[0] != '/') return "not an absolute path";
    // 1. The way: the user's or root's, and nobody else may change it; a
    //    link at the folder's own name is followed as one on the way.
    FolderWay way = WalkFolderWay(folder, MissingFolders::kLeave);
    // When the last name is a link, the walk runs again on "<folder>/." so that the link is
    // followed like one in the middle of the way (for "/home/u/state" the second walk is on
    // "/home/u/state/.").
    if (way.fault == WayFault::kLastIsLink)
        way = WalkFolderWay(folder + "/.", MissingFolders::kLeave);
    if (way.fault == WayFault::kCannotWalk) {
        refused = false;
        return std::strerror(way.error);
    }
    if (way.fault == WayFault::kLastNotFolder) return "not a folder";
    if (way.fault != WayFault::kNone) return WayRefusalText(way.fault, way.where);
    // A folder missing on the way is a failure (ENOENT), not a refusal, because nothing is
    // created.
    if (way.missing) {
        refused = false;
        return std::strerror(ENOENT);
    }
    // 2. The folder itself: the user's, and others may not write to it.
    GateResult opened;
    struct stat st {};
    // The check opens way.real, the path the walk resolved, not the text it was given.
    const ScopedFd fd = OpenFolder(way.real, MissingFolders::kLeave, opened, st);
    if (!fd) {
        if (TheirsUnopened(way.real, opened)) return "it belongs to another user";
        // Of the gate faults, only a missing folder and an error count as failures; every other
        // one is a refusal.
        refused = opened.fault != GateFault::kMissing && opened.fault != GateFault::kError;
        return opened.Reason();
    }
    // 022 is the group and other write bits. An empty result from here means the folder is
    // accepted, and FindUserFolder reads it that way.
    return OwnFolderRefusal(st, 022);
}

UserFolder FindUserFolder(const std::vector<FromVariable>& variables,
                          const std::string& belowHome) {
    std::vector<std::string> passed;
    // One flag serves every candidate; each UserFolderFault call sets it again before returning.
    bool refused = false;
    for (const FromVariable& from : variables) {
        const char* value = std::getenv(from.variable);
        // A variable that is set but empty counts as unset; a quiet one is skipped without a
        // reason.
        if (!value || value[0] == '\0') {
            if (!from.quiet) passed.push_back(std::string(from.variable) + " is not set");
            continue;
        }
        const std::string why = UserFolderFault(value, refused);
        // below is appended as it is, so it must carry its own leading "/". The reasons gathered
        // so far go back even on success.
        if (why.empty()) return UserFolder{value + from.below, Join(passed)};
        passed.push_back(Passed(std::string(from.variable) + "=" + value, why, refused));
    }
    std::string none;
    const std::string home = HomeOfTheUser(none);
    // When the password database gives no home folder, its reason ends the list and the path stays
    // empty.
    if (home.empty()) {
        passed.push_back(none);
        return UserFolder{"", Join(passed)};
    }
    const std::string why = UserFolderFault(home, refused);
    // belowHome is appended to the home folder in the same way as a variable's below.
    if (why.empty()) return UserFolder{home + belowHome, Join(passed)};
    passed.push_back(Passed("the user's home folder " + home, why, refused));
    return UserFolder{"", Join(passed)};
}

}  // namespace pagelark::files
