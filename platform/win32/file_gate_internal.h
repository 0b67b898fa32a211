// What the files of the gate share among themselves, and nobody else: the
// rule's faults, the judging of a name at its place, and where a file of
// the program's own is reached. Callers outside the gate include
// win32/file_gate.h alone.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "win32/file_gate.h"

namespace pagelark::files::gate {

// --- Faults ----------------------------------------------------------------

GateResult Fault(GateFault fault, int error = 0);
// ENOENT and ENOTDIR are kMissing; any other error kError.
GateResult FromErrno(int error);
// A fault of a way as the gate's result, naming where it is.
GateResult WayFaultResult(WayFault way, const std::string& where, int error);
// A fault that the rule refuses (not a missing file, an error or a busy lock).
bool Refusal(GateFault fault);

// --- Names -----------------------------------------------------------------

std::string FolderOf(const std::string& path);
std::string BaseOf(const std::string& path);
std::string Join(const std::string& folder, const std::string& name);
// A path as the run names its folders: no doubled or trailing separators,
// no "." names, and from the root.
std::string Tidy(const std::string& path);
// A descriptor's own name, for a call that takes a name: the file or
// folder the descriptor holds, with no name resolved again.
std::string NameOfDescriptor(int fd);

// --- Judging ---------------------------------------------------------------

// What is at a name, without following a link and without opening it.
GateResult JudgeOwnFile(const struct stat& st, bool refuseSecondName);
// Another user's file at the end of a settings name that is a link: the
// refusal names the file the link leads to.
void NameTheirFile(const std::string& path, const std::string& file, GateResult& result);
// The open descriptor holds the file that was judged at its name.
GateResult JudgeOpened(int fd, const struct stat& judged);
// The open descriptor holds a regular file other than the one judged at its
// name: a save renamed a new file over the name in between. The name is
// then looked at again, up to kLooksAtAReplacedFile times, so a reader that
// meets a save is never told of a refusal.
bool ReplacedSinceJudged(int fd, const struct stat& judged);
inline constexpr int kLooksAtAReplacedFile = 8;

// --- Opening ---------------------------------------------------------------

int OpenRetrying(int at, const std::string& name, int flags, mode_t mode = 0);
// Regular files never wait; the flag only kept the open from waiting.
void Blocking(int fd);
// A settings file at the end of its links: the links of the user or root,
// the way to every name passing the rule.
ScopedFd OpenSettings(const std::string& path, GateResult& result);

// --- Places ----------------------------------------------------------------

// Where a file of the program's own is reached: a held folder's descriptor
// and the name in it, or the folder at the end of a way that passed the
// rule (its own folder judged as one more folder of the way) and AT_FDCWD.
struct Place {
    ScopedFd folder;    // held folder, or none
    std::string name;   // the name relative to folder (or the whole path)
    std::string shown;  // the path as the caller gave it
    int At() const;
};

bool PlaceOwnFile(const std::string& path, Place& place, GateResult& result);

}  // namespace pagelark::files::gate
