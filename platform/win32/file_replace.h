// Whole files that a reader sees whole or not at all, and folders that only
// their owner may change. Both replacements write the bytes into a new file
// of the target's folder and rename it over the name once they are all
// there: a full disk or a kill mid-write leaves the old file (or none).
// ReplaceFileWhole (the files of a capture) replaces a link at the name and
// never follows it; ReplaceSettingsFile (the settings files) changes a file
// as a write in place would leave it: its rights, and a link of the user's
// or root's stays a link.
// Any thread.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace pagelark::files {

struct ReplaceResult {
    int error = 0;         // 0: written; else the errno of the step that failed
    bool created = false;  // the new file could be made (a later step failed)
    bool written = false;  // every byte is in the new file (the rename failed)
};

// Writes all of bytes to fd, going on after a short write or a signal: 0,
// else the errno of the write that failed (EIO when one wrote nothing).
int WriteAll(int fd, std::string_view bytes);

// The file has the mode a newly created file gets (mode less the umask).
[[nodiscard]] ReplaceResult ReplaceFileWhole(const std::string& path, std::string_view bytes,
                                             mode_t mode = 0666);

// The most links a settings file's name may pass through to its file.
inline constexpr int kMostSettingsLinks = 40;

// Replaces the file that path names, through its chain of links, with
// bytes. Only links of the effective user or root are followed, and every
// folder on the way, the file's own folder too, must be the user's or
// root's and changeable by nobody else where it is not sticky
// (win32/settings_file_way.h); else the save fails with EACCES before
// anything is made. The new file is made in the folder of the chain's last
// name and gets the old file's permission bits, and its owner and group
// where the process may give them, before any byte is in it, so a private
// file's text is never open to others; then it is renamed over that last
// name, so the links stay as they were. A missing file (also the missing
// end of a dangling link) is made with the rights a new file gets (0666
// less the umask). A loop of links fails with ELOOP, a missing folder with
// ENOENT, a folder with EISDIR and anything else that is not a plain file
// (a device, a pipe) with EINVAL, before anything is made.
[[nodiscard]] ReplaceResult ReplaceSettingsFile(const std::string& path, std::string_view bytes);

// Why a folder is not one that the process's user alone may change: empty
// when it is a real folder (not a link) of the effective user without any
// of the `forbidden` mode bits, else "not a folder", "it belongs to another
// user", "others have rights on it" (any group or other bit forbidden) or
// "others may write to it" (only write bits forbidden).
std::string OwnFolderRefusal(const struct stat& st, mode_t forbidden);

}  // namespace pagelark::files
