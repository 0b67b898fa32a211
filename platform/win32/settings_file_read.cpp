#include "win32/settings_file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

#include "win32/terminal_text.h"

namespace pagelark::files {
namespace {

// Once per name and process, so that a program reading a file many times
// says it once.
void SayNotRegular(const std::string& name) {
    static std::mutex lock;
    static std::set<std::string>* said = new std::set<std::string>;  // to the end of the process
    {
        std::lock_guard guard(lock);
        if (!said->insert(name).second) return;
    }
    std::fprintf(stderr, "%s is not a regular file; it is read as missing\n",
                 pagelark::text::ForTerminal(name).c_str());
    std::fflush(stderr);
}

SettingsRead NotRegular(const std::string& path, const std::string& shownName) {
    SayNotRegular(shownName.empty() ? path : shownName);
    return SettingsRead::kNotRegular;
}

}  // namespace

SettingsRead ReadSettingsFile(const std::string& path, std::string& text,
                              const std::string& shownName) {
    text.clear();
    // 1. What the name stands for, without opening it: a device is never
    //    opened, since an open may act on it.
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return SettingsRead::kMissing;
    if (!S_ISREG(st.st_mode)) return NotRegular(path, shownName);
    // 2. Opened without waiting, should a pipe have taken the name since;
    //    the open file is what is judged.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return SettingsRead::kMissing;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return NotRegular(path, shownName);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // 3. Every byte to the end.
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return SettingsRead::kRead;
}

}  // namespace pagelark::files
