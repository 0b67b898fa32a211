// Whole files that a reader sees whole or not at all, and folders that only
// their owner may change. ReplaceFileWhole writes the bytes into a new file
// of the same folder and renames it over the name once they are all there:
// a full disk or a kill mid-write leaves the old file (or none), and a link
// at the name is replaced, never followed. Any thread.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace pagelark::files {

struct ReplaceResult {
    int error = 0;         // 0: written; else the errno of the step that failed
    bool created = false;  // the new file could be made (a later step failed)
};

// Writes all of bytes to fd, going on after a short write or a signal: 0,
// else the errno of the write that failed (EIO when one wrote nothing).
int WriteAll(int fd, std::string_view bytes);

// The file has the mode a newly created file gets (0666 less the umask).
[[nodiscard]] ReplaceResult ReplaceFileWhole(const std::string& path, std::string_view bytes);

// Why a folder is not one that the process's user alone may change: empty
// when it is a real folder (not a link) of the effective user without any
// of the `forbidden` mode bits, else "not a folder", "it belongs to another
// user", "others have rights on it" (any group or other bit forbidden) or
// "others may write to it" (only write bits forbidden).
std::string OwnFolderRefusal(const struct stat& st, mode_t forbidden);

}  // namespace pagelark::files
