#include "ie/trace.h"

#include <cstdlib>
#include <mutex>

#include "win32/file_gate.h"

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
    // The trace is a file of the program's own, as the log is: never
    // reached through a link, never a second name of another file, never
    // made or appended to on a way another user could change, never
    // waited on.
    namespace files = pagelark::files;
    files::GateResult r;
    files::ScopedFd fd = files::OpenToAppend(path, 0644, files::Existing::kKeep, r);
    if (!fd) {
        files::SayOnce("the browser trace " + std::string(path) +
                       (r.fault == files::GateFault::kMissing || r.fault == files::GateFault::kError
                            ? " cannot be opened: "
                            : " is refused: ") +
                       r.Reason() + "; no line is written to it");
        return;
    }
    // One write per line: O_APPEND keeps lines of several processes whole.
    (void)files::WriteAll(fd.Get(), line);
}

}  // namespace pagelark::ie
