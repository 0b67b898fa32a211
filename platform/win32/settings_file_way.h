// The way from a settings file's name to the file it stands for, as a save
// or the registry store walks it: every folder on the way, the file's own
// folder too, must pass the rules of win32/folder_way.h (the user's or
// root's, and others may write to it only where it is sticky), and a link
// at the name, or at the name a link leads to, is followed only when it
// belongs to the effective user or to root. Such a way cannot be turned by
// another user to a file of their choosing. Reads the file system only,
// except that it can make missing folders (mode 0700) once the way before
// them has passed. Any thread.
#pragma once

#include <string>

#include "win32/folder_way.h"

namespace pagelark::files {

struct SettingsFileWay {
    // kNone, kForeignFolder, kOthersMayWrite, kForeignLink or kCannotWalk.
    WayFault fault = WayFault::kNone;
    std::string where;  // the folder or link at fault
    int error = 0;      // kCannotWalk: an errno (ELOOP past kMostSettingsLinks links)
    // kNone: the name at the end of the links, in its folder with every
    // link resolved; empty when a folder on the way is missing (only
    // MissingFolders::kLeave leaves one missing). The name itself may be
    // missing or anything else than a link.
    std::string file;
};

[[nodiscard]] SettingsFileWay WalkSettingsFileWay(const std::string& path, MissingFolders missing);

// The reason of a refused way for a message, as the working folder's is
// worded ("F on its way belongs to another user", "others may write to F",
// "L on its way is a link of another user"); empty for a way that passed
// or could not be walked.
std::string WayRefusalText(const SettingsFileWay& way);

}  // namespace pagelark::files
