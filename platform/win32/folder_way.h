// The way to a folder, walked name by name as the kernel resolves the path
// (a relative path from the current folder, a link's target in its place,
// ".." after the link before it). Every folder met on the way must belong
// to the effective user or to root, and others may write to it only where
// its sticky bit keeps them from renaming what is not theirs; every link
// met must belong to the effective user or to root. Such a way cannot be
// changed by another user while a run uses it. The folder itself is left
// to the caller's own rules. Reads the file system only, except that it
// can make missing folders (mode 0700) once the way before them has passed.
// Any thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pagelark::files {

enum class WayFault {
    kNone,            // the way passed
    kForeignFolder,   // the folder `where` on the way belongs to another user
    kOthersMayWrite,  // others may write to the folder `where`, which is not sticky
    kForeignLink,     // the link `where` on the way belongs to another user
    kLastIsLink,      // the folder itself is a link
    kLastNotFolder,   // the folder itself is something else than a folder
    kCannotWalk,      // `error` (an errno) at `where` kept the walk from going on
};

enum class MissingFolders { kLeave, kMake };

struct FolderWay {
    WayFault fault = WayFault::kNone;
    std::string where;  // the folder or link at fault, its links resolved
    int error = 0;      // kCannotWalk
    // kNone: the folder with every link on the way resolved, and whether it
    // (or a folder before it) is missing, which only kLeave leaves it.
    std::string real;
    bool missing = false;
};

// Whether the folders and links of a way may belong to owner: the
// effective user's or root's.
bool MayOwn(uid_t owner);

// Whether a group is the effective user's own: the user's primary group or
// one the user is a member of, with no other member and no other user's
// primary group (as on systems that give every user a group of their own).
// Its write bit lets nobody else write, so a folder or file writable by that
// group counts as the user's alone.
bool GroupIsTheUsers(gid_t group);

// What the judgement of a group learns from the group and user databases.
struct GroupFacts {
    std::vector<uid_t> members;    // its members; a name of no user is (uid_t)-1
    std::vector<uid_t> primaryOf;  // the users whose primary group it is
};

// Tests: where the facts of a group come from instead of the system's
// databases (getgrgid_r, getpwnam_r, getpwent); null puts the system's
// back. The facts are kept per group for the process until then.
using GroupFactsSource = GroupFacts (*)(gid_t group);
void SetGroupFactsSourceForTest(GroupFactsSource source);

// The target of the link at path: 0, else the errno of the read (ENOENT
// for an empty target).
int ReadLink(const std::string& path, std::string& target);

[[nodiscard]] FolderWay WalkFolderWay(const std::string& folder, MissingFolders missing);

// The reason of a way that another user could change, for a message:
// "W on its way belongs to another user", "others may write to W" or
// "W on its way is a link of another user"; empty for any other fault.
std::string WayRefusalText(WayFault fault, const std::string& where);

}  // namespace pagelark::files
