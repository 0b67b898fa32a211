// The working folder of a capture, held for the whole run: made when
// missing (mode 0700, with its missing parents), refused when it is not a
// real folder of the user who runs the capture or others may write to it,
// or when its page folder PLNAVFILES is a link; locked (flock on the
// folder itself, which writes nothing) so a second capture on the same
// folder is refused at once. The lock goes with the object. One thread.
#pragma once

#include <string>

namespace pagelark::host {

// The engine's page folder inside the working folder.
inline constexpr const char* kPageFolderName = "PLNAVFILES";

class WorkFolder {
  public:
    WorkFolder() = default;
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // Makes, checks and locks the folder; false with the message for the
    // user when it is refused (nothing in an existing folder is touched).
    bool Open(const std::string& folder, std::string& error);

  private:
    int fd_ = -1;  // the folder, open for its lock
};

// The folder as the run names it: no trailing separators.
std::string WithoutTrailingSeparators(const std::string& folder);

}  // namespace pagelark::host
