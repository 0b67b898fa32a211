// Reading a settings file whole, the way every reader of the settings files
// and of the registry store does. Anything at the name that is not a
// regular file (a pipe, a socket, a device, a folder) is read as a missing
// file and said once per name and process on standard error, "NAME is not
// a regular file; it is read as missing"; it is never opened in a way that
// could wait. Links are followed as any read follows them. Any thread.
#pragma once

#include <string>

namespace pagelark::files {

enum class SettingsRead {
    kRead,        // text holds the file's bytes
    kMissing,     // no file there, or one that could not be opened
    kNotRegular,  // something else than a regular file: read as missing, said
};

// Reads the file at path; shownName names it in the line (path when empty).
[[nodiscard]] SettingsRead ReadSettingsFile(const std::string& path, std::string& text,
                                            const std::string& shownName = "");

}  // namespace pagelark::files
