// A settings file as the save tests set it up before a program writes it:
// a private file (mode 0600) at its name, or a link at its name to a private
// file in a folder of its own. After the save, ExpectKept checks that it is
// still so: the name is the same kind of thing (the link with its text), the
// file it leads to has mode 0600, and its folder holds nothing else.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/robustness_support.h"
#include "testkit/testkit.h"

namespace pagelark::kept_settings {

enum class Kept { kPrivateFile, kLinkToPrivateFile };
inline constexpr Kept kEveryKind[] = {Kept::kPrivateFile, Kept::kLinkToPrivateFile};

inline const char* Describe(Kept kind) {
    return kind == Kept::kPrivateFile ? "a private file"
                                      : "a link to a private file in another folder";
}

inline bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The text of a link; empty when the name is no link.
inline std::string LinkText(const std::string& path) {
    char text[4096];
    const ssize_t n = ::readlink(path.c_str(), text, sizeof text);
    return n < 0 ? std::string() : std::string(text, static_cast<size_t>(n));
}

// The permission bits of a plain file (not following a link); -1 when the
// name is missing or is not a plain file.
inline int FileModeOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

class KeptSettingsFile {
  public:
    KeptSettingsFile(std::string path, Kept kind, const std::string& bytes)
        : path_(std::move(path)), kind_(kind) {
        const std::string name = path_.substr(path_.rfind('/') + 1);
        target_ = kind_ == Kept::kPrivateFile ? path_ : elsewhere_.Join(name);
        pagelark::testkit::WriteFileBytes(target_, bytes);
        EXPECT_EQ(::chmod(target_.c_str(), 0600), 0) << target_;
        if (kind_ == Kept::kLinkToPrivateFile) {
            EXPECT_EQ(::symlink(target_.c_str(), path_.c_str()), 0) << path_;
        }
    }
    KeptSettingsFile(const KeptSettingsFile&) = delete;
    KeptSettingsFile& operator=(const KeptSettingsFile&) = delete;

    // The file that the name leads to.
    const std::string& target() const { return target_; }
    std::string Text() const { return pagelark::testkit::ReadFileBytes(target_); }

    void ExpectKept() const {
        SCOPED_TRACE(path_ + ", " + Describe(kind_));
        if (kind_ == Kept::kLinkToPrivateFile) {
            EXPECT_EQ(LinkText(path_), target_) << "the link stays, pointing where it did";
            EXPECT_EQ(pagelark::robustness::ListFolder(elsewhere_.path()),
                      std::vector<std::string>{target_.substr(target_.rfind('/') + 1)})
                << "nothing else in the target's folder";
        } else {
            EXPECT_FALSE(IsLink(path_));
        }
        EXPECT_EQ(FileModeOf(target_), 0600) << "the file stays private";
    }

  private:
    std::string path_;
    Kept kind_;
    pagelark::testkit::TempDir elsewhere_;
    std::string target_;
};

}  // namespace pagelark::kept_settings
