// The one door through which the programs open, make, lock and rename the
// files outside the process: their settings files and the registry store,
// the files they keep for themselves (the page files, PageInput.html,
// TestNext.html, the logs and the browser trace, the desktop's records and
// clipboard, locks) and the pages they load from files. A caller says what
// it opens (FileKind); the gate picks the flags and holds it to one rule:
//  - every folder on the way belongs to the user or to root, and nobody
//    else may write to one that is not sticky;
//  - a link is followed only when it is the user's or root's;
//  - the file at the end is the user's or root's, and a regular file;
//  - no open waits: a pipe, a socket or a device is never waited on, nor
//    is a device opened at all;
//  - a new file is made with O_EXCL|O_NOFOLLOW and renamed into place, and
//    a save never gives a file to another user.
// A page that the user names or that the browser loads from a file is
// opened whoever owns it (opening it is the job): only the last two points
// hold for it.
// A folder that a run holds (HoldFolder) is used by its descriptor: the
// files named in it are opened, made, renamed and removed relative to it,
// so a folder swapped in at its name mid-run cannot lead them elsewhere,
// and a held folder that is no longer the one at its name is refused.
// A refused read of a settings file or of a file of the program's own is
// said once per name and process on standard error, with the program's
// name before it; a refused save leaves its reason to the caller. Any
// thread.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "win32/folder_way.h"

namespace pagelark::files {

// What a file is to the program that opens it.
enum class FileKind {
    // A settings file or the registry store: links of the user or root are
    // followed, and a save replaces the file at their end, keeping its
    // rights, so the links stay as they were.
    kSettings,
    // A file the program keeps for itself: never reached through a link; a
    // save puts a new file in place of a link at its name.
    kOwn,
    // A page the user names or the browser loads from a file.
    kPage,
};

enum class GateFault {
    kNone,
    kMissing,      // nothing at the name, or a folder on the way is missing
    kNotRegular,   // a pipe, a socket, a device or a folder (error EISDIR) at the name
    kForeignFile,  // the file at the end belongs to another user
    kForeignWay,   // a folder or link on the way that another user could change
    kLink,         // a link at the name of a file never reached through one
    kSecondName,   // a file of the program's own with a second name (a hard link)
    kFolderMoved,  // the held folder is no longer the folder at its name
    kBusy,         // a lock that another process held past the wait
    kError,        // `error`, an errno
};

struct GateResult {
    GateFault fault = GateFault::kNone;
    int error = 0;  // the errno behind the fault where there is one
    // kForeignWay: which rule `where` broke; kForeignWay and kFolderMoved:
    // the folder or link at fault; kForeignFile of a settings name that is
    // a link: the file it leads to.
    WayFault way = WayFault::kNone;
    std::string where;

    bool ok() const { return fault == GateFault::kNone; }
    // A shape the rule refuses, not a failure, a missing file or a held lock.
    bool refused() const;
    // For a message: "F on its way belongs to another user", "others may
    // write to F", "L on its way is a link of another user", "it belongs to
    // another user" ("it leads to F, which belongs to another user" through
    // a link), "not a regular file", "it is a link", "it has another
    // name", "F is no longer the folder the run checked", "another process
    // holds it", else the errno's text.
    std::string Reason() const;
    // The errno a Windows-style caller reports it with: EACCES for a
    // refusal, ENOENT for a missing file, else `error`.
    int Errno() const;
};

// The one owner of a descriptor the gate opened.
class ScopedFd {
  public:
    ScopedFd() = default;
    explicit ScopedFd(int fd) : fd_(fd) {}
    ~ScopedFd() { Reset(); }
    ScopedFd(ScopedFd&& o) noexcept : fd_(o.Release()) {}
    ScopedFd& operator=(ScopedFd&& o) noexcept {
        if (this != &o) {
            Reset();
            fd_ = o.Release();
        }
        return *this;
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    [[nodiscard]] int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset();

  private:
    int fd_ = -1;
};

// --- Reading -------------------------------------------------------------

// Opens the file to read. A refusal of a settings file or an own file is
// said (once per name, reason and process; shownName names it, path when
// empty); a missing file is not.
[[nodiscard]] ScopedFd OpenToRead(const std::string& path, FileKind kind, GateResult& result,
                                  const std::string& shownName = "");

// Every byte of the file, at most `most` of them: a larger file is kError
// with EFBIG and no bytes.
[[nodiscard]] GateResult ReadWholeFile(const std::string& path, FileKind kind, std::string& bytes,
                                       uint64_t most = UINT64_MAX,
                                       const std::string& shownName = "");

// Every byte from an open descriptor to its end: 0, else the errno.
int ReadAll(int fd, std::string& bytes);

enum class SettingsRead {
    kRead,        // text holds the file's bytes
    kMissing,     // no file there, or one that could not be opened
    kNotRegular,  // something else than a regular file: read as missing, said
    kRefused,     // a way or a file that another user could change: read as missing, said
};

// A settings file read whole, as every profile call, the registry store and
// the rule list read theirs.
[[nodiscard]] SettingsRead ReadSettingsFile(const std::string& path, std::string& text,
                                            const std::string& shownName = "");

// --- Appending and locking ------------------------------------------------

enum class Existing { kKeep, kEmpty };

// An append descriptor on a file of the program's own (a log, the trace, a
// table that only grows), made new with the mode (less the umask) when it
// is missing; kEmpty empties it once it is known to be the program's own
// file. A link at the name, a second name and anything but a regular file
// are refused, and a pipe is never waited on.
[[nodiscard]] ScopedFd OpenToAppend(const std::string& path, mode_t mode, Existing existing,
                                    GateResult& result);

// A descriptor to write (read too with `read`) from the start of a file of
// the program's own, held to the rules of OpenToAppend but not appending:
// a missing file is made with the mode (less the umask) when `make`, else
// it is kMissing; kEmpty empties it once it is known to be the program's
// own file.
enum class Making { kMake, kNever };
[[nodiscard]] ScopedFd OpenToWrite(const std::string& path, bool read, Making making,
                                   Existing existing, mode_t mode, GateResult& result);

// A lock file of the program's own, made new (mode 0600 less the umask)
// when missing, never emptied, held to the rule of the file it guards; its
// exclusive lock taken within waitMs (0: at once) on the layer's clock,
// else kBusy. The lock goes with the descriptor.
[[nodiscard]] ScopedFd TakeLockFile(const std::string& path, unsigned waitMs, GateResult& result,
                                    bool write = true);

// TakeLockFile for the file `name` in an open folder, reached through the
// folder's descriptor only.
[[nodiscard]] ScopedFd TakeLockFileIn(int folderFd, const std::string& name, unsigned waitMs,
                                      GateResult& result, bool write = true);

// The exclusive lock of a descriptor the gate opened, within waitMs.
[[nodiscard]] GateResult LockWithin(int fd, unsigned waitMs);

// --- Whole files ----------------------------------------------------------

struct ReplaceResult {
    int error = 0;         // 0: written; else the errno of the step that failed (EACCES: refused)
    bool created = false;  // the new file could be made (a later step failed)
    bool written = false;  // every byte is in the new file (the rename failed)
    GateResult gate;       // why it was refused or failed, for a message

    std::string Reason() const;
    // Why the save failed, for a message that names the file: a refusal as
    // Reason() words it, "not a regular file" for a pipe, a device or a
    // socket at the name, else the system's reason ("Is a directory" for a
    // folder at the name).
    std::string FailureText() const;
};

// Writes all of bytes to fd, going on after a short write or a signal: 0,
// else the errno of the write that failed (EIO when one wrote nothing).
int WriteAll(int fd, std::string_view bytes);

// A file of the program's own replaced whole: the bytes go to a new file
// beside the name (O_EXCL|O_NOFOLLOW, the mode less the umask) that is
// renamed over it once they are all there, so a reader sees the old file or
// the new one, and a link at the name is replaced, never followed. The way
// to its folder must pass the rule.
[[nodiscard]] ReplaceResult ReplaceFileWhole(const std::string& path, std::string_view bytes,
                                             mode_t mode = 0666);

// The most links a settings file's name may pass through to its file.
inline constexpr int kMostSettingsLinks = 40;

// A settings file replaced whole at the end of its links (only links of the
// user or root are followed, and every folder on the way, the file's own
// too, must pass the rule; else EACCES before anything is made). The new
// file gets the old file's permission bits and group before any byte is in
// it, so a private file's text is never open to others, but never another
// user's ownership: another user's file at the end is refused (EACCES). A
// missing file (also the missing end of a dangling link) is made with the
// rights a new file gets (0666 less the umask). A loop of links fails with
// ELOOP, a missing folder with ENOENT, a folder with EISDIR and anything
// else that is not a plain file with EINVAL, before anything is made.
[[nodiscard]] ReplaceResult ReplaceSettingsFile(const std::string& path, std::string_view bytes);

// --- Folders --------------------------------------------------------------

// Opens a folder to hold it (O_DIRECTORY, never through a link at its own
// name) once the way to it has passed the rule; missing folders on the way
// are made (mode 0700) with MissingFolders::kMake, and a missing folder
// itself too. st receives what the descriptor holds, for the caller's own
// judgement of the folder.
[[nodiscard]] ScopedFd OpenFolder(const std::string& path, MissingFolders missing,
                                  GateResult& result, struct stat& st);

// Opens the folder `name` in an open folder, never through a link.
[[nodiscard]] ScopedFd OpenFolderIn(int folderFd, const std::string& name, GateResult& result,
                                    struct stat& st);

// Makes the folder (mode less the umask) once the way to it has passed;
// kError with EEXIST when something is there.
[[nodiscard]] GateResult MakeFolder(const std::string& path, mode_t mode);

// Makes `name` in an open folder.
[[nodiscard]] GateResult MakeFolderIn(int folderFd, const std::string& name, mode_t mode);

// Removes a file (never a folder) of the program's own.
[[nodiscard]] GateResult RemoveFile(const std::string& path);

// Removes an empty folder of the program's own, as RemoveFile a file.
[[nodiscard]] GateResult RemoveFolder(const std::string& path);

// A folder opened to list its names (fdopendir): the held folder at path
// through its descriptor (kFolderMoved when it is no longer the one at its
// name), else the folder at path, whoever owns it, as a listing the user
// asks for reads it. Nothing waits.
[[nodiscard]] ScopedFd OpenFolderToList(const std::string& path, GateResult& result);

// Renames a file of the program's own; kReplace puts it over one that is
// there, kKeep never replaces one (kError with EEXIST).
enum class Replacing { kKeep, kReplace };
[[nodiscard]] GateResult RenameFile(const std::string& from, const std::string& to,
                                    Replacing replacing);

// Holds the folder at path by its descriptor (duplicated; the caller keeps
// its own) until LetGoOfFolder: the gate reaches every file named directly
// in it through the descriptor.
void HoldFolder(const std::string& path, int folderFd);
void LetGoOfFolder(const std::string& path);

// The held folder at path opened anew (its own descriptor, to list it):
// kMissing when no folder is held at path, kFolderMoved when the held
// folder is no longer the one at its name.
[[nodiscard]] ScopedFd OpenHeldFolder(const std::string& path, GateResult& result);

// --- Modules and sockets ---------------------------------------------------

// A module (a shared library the program loads) is held to the rule of a
// settings file: its links the user's or root's, every folder on its way
// and its own folder the user's or root's and closed to others' writes
// (unless sticky), and the file the user's or root's, a regular file that
// nobody else may write to. The loader maps the very file that was judged:
// it is opened once and handed to the loader by its descriptor
// (/proc/self/fd/N), which stays open while the process lives, so the name
// is never resolved a second time. A refusal is the result; the loader's
// own failure is kError with its text in loaderError. flags: dlopen's.
[[nodiscard]] void* LoadModule(const std::string& path, int flags, GateResult& result,
                               std::string& loaderError);

// The module file at path judged by the rule of LoadModule, without loading
// it (a library the loader mapped before the program ran).
[[nodiscard]] GateResult JudgeModule(const std::string& path);

// The path a module was loaded by, for the loader's name of it
// (/proc/self/fd/N); any other name as it is.
std::string ModulePathOf(const std::string& loaderName);

// A local socket's name in a folder of the program's own: bound (rights
// 0600, an old name there removed first) or connected through the folder's
// descriptor, a held folder's or one opened once its way has passed the
// rule and judged as one more folder of the way. A connect reaches only a
// socket of the user's or root's at the name, never a link.
[[nodiscard]] GateResult BindSocket(int socketFd, const std::string& path);
[[nodiscard]] GateResult ConnectSocket(int socketFd, const std::string& path);

// --- The terminal ---------------------------------------------------------

// The process's controlling terminal, to ask the person at it: opened to
// read and write without waiting and without becoming the controlling
// terminal, and only when it is a terminal (then its reads wait for the
// person, which is the job). kMissing when the process has none.
[[nodiscard]] ScopedFd OpenTerminal(GateResult& result);

// --- Saying ---------------------------------------------------------------

// The program's name, as its lines begin.
std::string ProgramName();

// "PROGRAM: text" on standard error; SayOnce says each text once per process.
void Say(const std::string& text);
void SayOnce(const std::string& text);

// A file of the program's own that could not be opened, made or locked,
// for a message: "NAME is refused: WHY" for a shape the rule refuses (a
// link, another user's file or way, a second name, not a regular file),
// else "NAME cannot be made: WHY" for a failure (a full disk, a folder
// without rights, a read-only file system).
std::string UnmadeText(const std::string& name, const GateResult& result);

// True the first time in the process that a save of the file failed: a file
// saved again and again (a window's record, the clipboard, the registry
// store) is said once, whatever its reason, not at every save.
bool FirstFailedSave(const std::string& path);

// Why a folder is not one that the process's user alone may change: empty
// when it is a real folder (not a link) of the effective user without any
// of the `forbidden` mode bits, else "not a folder", "it belongs to another
// user", "others have rights on it" (any group or other bit forbidden) or
// "others may write to it" (only write bits forbidden).
std::string OwnFolderRefusal(const struct stat& st, mode_t forbidden);

// Whether a folder that OpenFolder could not open (`opened`) is a real
// folder of another user that this user may not even open: refused as
// theirs, not as one that could not be opened.
bool TheirsUnopened(const std::string& folder, const GateResult& opened);

}  // namespace pagelark::files
