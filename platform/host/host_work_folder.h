// The working folder of a capture, held for the whole run. Every folder on
// the way to it must be the user's or root's and changeable by nobody else
// (win32/folder_way.h); missing ones are made (mode 0700). The folder itself
// must be a real folder of the user who runs the capture that others may
// not write to; so must its page folder PLNAVFILES, and its log must be
// neither a link nor a pipe. It is locked so a second capture of the user
// on the same folder is refused at once, whatever its environment: the lock
// is the file .pagelark-lock in the folder, of the user's alone (0600), so
// no other user can make it first, hold it or swap it; it stays, empty. The
// folder and its page folder are held by their descriptors for the run
// (win32/file_gate.h): what the run writes in them goes to the folders that
// were checked, and a folder put in the place of either is refused. The
// lock and the hold go with the object. One thread.
#pragma once

#include <string>
#include <vector>

#include "win32/file_gate.h"

namespace pagelark::host {

// The engine's page folder and log inside the working folder.
inline constexpr const char* kPageFolderName = "PLNAVFILES";
inline constexpr const char* kLogFileName = "Larkcore.log";
// The capture's lock in the working folder.
inline constexpr const char* kLockFileName = ".pagelark-lock";

// Whether a missing page folder is made for the engine to fill (a run that
// captures pages), or left missing (a test navigation writes no pages).
enum class PageFolder { kLeave, kMake };

class WorkFolder {
  public:
    WorkFolder() = default;
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // Makes, checks and locks the folder; false with the message for the
    // user when it is refused (nothing in an existing folder is touched).
    bool Open(const std::string& folder, PageFolder pages, std::string& error);

  private:
    int fd_ = -1;                     // the folder
    pagelark::files::ScopedFd lock_;  // the capture's lock
    int pagesFd_ = -1;                // its page folder, when there is one
    std::vector<std::string> held_;   // the folders held by the file gate
};

// Why the folder would be refused by WorkFolder::Open, found without making
// or locking anything; empty when it passes or is not there yet (the part
// of its way that is there has passed).
std::string WorkFolderRefusal(const std::string& folder);

// The folder as the run names it: no trailing separators.
std::string WithoutTrailingSeparators(const std::string& folder);

}  // namespace pagelark::host
