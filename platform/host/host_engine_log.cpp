#include "host/host_engine_log.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "host/host_work_folder.h"
#include "win32/file_gate.h"
#include "win32/terminal_text.h"

namespace pagelark::host {
namespace {

namespace files = pagelark::files;

// A log that merely cannot be opened (no rights on it, a folder in its
// place), as against one that the gate refuses.
bool CannotOpen(const files::GateResult& r) {
    return r.fault == files::GateFault::kError || r.fault == files::GateFault::kMissing ||
           (r.fault == files::GateFault::kNotRegular && r.error == EISDIR);
}

// What the gate makes of the log, opened for appending as the engine opens
// it; a log made here goes again at once, so nothing is left behind.
files::GateResult TryLog(const std::string& log) {
    struct stat st {};
    const bool there = ::lstat(log.c_str(), &st) == 0;
    files::GateResult r;
    files::ScopedFd fd = files::OpenToAppend(log, 0666, files::Existing::kKeep, r);
    if (fd && !there) (void)files::RemoveFile(log);
    return r;
}

}  // namespace

std::string EngineLogRefusal(const std::string& folder) {
    const std::string log = folder + "/" + kLogFileName;
    // Only a name that holds something: a missing log is the engine's to make.
    struct stat st {};
    if (::lstat(log.c_str(), &st) != 0) return "";
    const files::GateResult r = TryLog(log);
    if (r.ok() || CannotOpen(r)) return "";
    return log + " is refused: " + r.Reason();
}

void ReportEngineLog(std::ostream& err, const std::string& folder) {
    const std::string log = folder + "/" + kLogFileName;
    const files::GateResult r = TryLog(log);
    if (r.ok() || !CannotOpen(r)) return;
    const int error = r.fault == files::GateFault::kNotRegular ? EISDIR : r.Errno();
    err << "pagelark-host: the engine's log " << pagelark::text::ForTerminal(log)
        << " cannot be opened: " << std::strerror(error) << "; the capture goes on without it\n";
}

}  // namespace pagelark::host
