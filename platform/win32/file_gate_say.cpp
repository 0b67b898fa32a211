// The terminal, and what the gate says on standard error.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <set>

#include "win32/file_gate_internal.h"
#include "win32/terminal_text.h"

namespace pagelark::files {
using namespace gate;

namespace {

struct SaidSet {
    std::mutex lock;
    std::set<std::string> said;
    std::set<std::string> failedSaves;  // the files whose failed save is said
};

SaidSet& Said() {
    static SaidSet* s = new SaidSet;  // to the end of the process
    return *s;
}

}  // namespace

// --- The terminal -------------------------------------------------------

ScopedFd OpenTerminal(GateResult& result) {
    result = GateResult{};
    ScopedFd fd(OpenRetrying(AT_FDCWD, "/dev/tty", O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        // ENXIO: no controlling terminal.
        result = Fault(GateFault::kMissing, errno);
        return fd;
    }
    if (::isatty(fd.Get()) != 1) {
        result = Fault(GateFault::kNotRegular, ENOTTY);
        return ScopedFd();
    }
    Blocking(fd.Get());
    return fd;
}

// --- Saying ---------------------------------------------------------------

std::string ProgramName() { return program_invocation_short_name; }

void Say(const std::string& text) {
    // The text names files: their names' control characters are escaped.
    std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(),
                 pagelark::text::ForTerminal(text).c_str());
    std::fflush(stderr);
}

void SayOnce(const std::string& text) {
    SaidSet& s = Said();
    {
        std::lock_guard guard(s.lock);
        if (!s.said.insert(text).second) return;
    }
    Say(text);
}

bool FirstFailedSave(const std::string& path) {
    SaidSet& s = Said();
    std::lock_guard guard(s.lock);
    return s.failedSaves.insert(path).second;
}

std::string UnmadeText(const std::string& name, const GateResult& result) {
    return name + (result.refused() ? " is refused: " : " cannot be made: ") + result.Reason();
}

bool TheirsUnopened(const std::string& folder, const GateResult& opened) {
    struct stat there {};
    return opened.error == EACCES && ::lstat(folder.c_str(), &there) == 0 &&
           S_ISDIR(there.st_mode) && there.st_uid != ::geteuid();
}

std::string OwnFolderRefusal(const struct stat& st, mode_t forbidden) {
    if (!S_ISDIR(st.st_mode)) return "not a folder";
    if (st.st_uid != ::geteuid()) return "it belongs to another user";
    mode_t rights = st.st_mode & forbidden;
    // The rights of a group of the user's own are the user's.
    if ((rights & S_IRWXG) != 0 && GroupIsTheUsers(st.st_gid)) rights &= ~S_IRWXG;
    if (rights != 0) {
        return (forbidden & 055) ? "others have rights on it" : "others may write to it";
    }
    return "";
}

}  // namespace pagelark::files
