// Helpers of the robustness tests: a folder whose files the test thread can
// read but not change or add to, a file the test thread cannot read, and a
// limit on the size of the files the process writes. A test that runs as
// root gets the first two by taking on the file-system identity of an
// unprivileged user for its own thread only (setfsuid is per thread), so the
// other tests of the binary keep their rights.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pagelark::robustness {

constexpr uid_t kNobody = 65534;

// The names in a folder, sorted.
inline std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// While it lives, the calling thread may read the folder and its files but
// neither change them nor add to the folder, as in a protected program
// folder; the modes are put back afterwards.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(std::string folder) : folder_(std::move(folder)) {
        for (const std::string& name : ListFolder(folder_))
            ::chmod((folder_ + "/" + name).c_str(), 0444);
        ::chmod(folder_.c_str(), 0555);
        if (::geteuid() == 0) ::setfsuid(kNobody);
    }
    ~ReadOnlyFolder() {
        if (::geteuid() == 0) ::setfsuid(0);
        ::chmod(folder_.c_str(), 0700);
        for (const std::string& name : ListFolder(folder_))
            ::chmod((folder_ + "/" + name).c_str(), 0644);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  private:
    std::string folder_;
};

// While it lives, the calling thread cannot open the file for reading.
class UnreadableFile {
  public:
    explicit UnreadableFile(std::string folder, std::string file)
        : folder_(std::move(folder)), file_(std::move(file)) {
        ::chmod(folder_.c_str(), 0755);  // another user may look into the folder
        ::chmod(file_.c_str(), 0000);
        if (::geteuid() == 0) ::setfsuid(kNobody);
    }
    ~UnreadableFile() {
        if (::geteuid() == 0) ::setfsuid(0);
        ::chmod(file_.c_str(), 0644);
        ::chmod(folder_.c_str(), 0700);
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

  private:
    std::string folder_;
    std::string file_;
};

// Writes past `bytes` fail with EFBIG for the scope, as on a full disk
// (the signal that would end the process is ignored meanwhile).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        old_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, old_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    sighandler_t old_ = SIG_DFL;
};

}  // namespace pagelark::robustness
