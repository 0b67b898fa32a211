#include "ie/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace pagelark::ie {

void TraceLoad(const std::string& method, const std::string& url, const std::string& result) {
    const char* path = std::getenv("PAGELARK_BROWSER_TRACE");
    if (!path || !*path) return;
    std::string line = method + " " + url + " " + result + "\n";
    // Control bytes of an address would break the one-line form.
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        if (static_cast<unsigned char>(line[i]) < 0x20) line[i] = ' ';
    }
    static std::mutex mu;
    std::lock_guard<std::mutex> lock(mu);
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // One write per line: O_APPEND keeps lines of several processes whole.
    ssize_t ignored = ::write(fd, line.data(), line.size());
    (void)ignored;
    ::close(fd);
}

}  // namespace pagelark::ie
