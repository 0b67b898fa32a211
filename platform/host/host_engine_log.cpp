#include "host/host_engine_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host_work_folder.h"
#include "win32/terminal_text.h"

namespace pagelark::host {
namespace {

// 0 when the log takes entries, else the errno of the open that fails.
int LogOpenError(const std::string& log) {
    // 1. The log the engine opened is there: opening it again for
    //    appending, as the engine did, writes nothing.
    int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    // 2. None is there: making it as the engine would tells what kept the
    //    engine from it. A file made here goes again at once; that it could
    //    be made leaves no reason to name.
    if (error == ENOENT) {
        fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        error = fd < 0 ? errno : 0;
        if (fd >= 0) ::unlink(log.c_str());
    }
    if (fd >= 0) ::close(fd);
    return error;
}

}  // namespace

void ReportEngineLog(std::ostream& err, const std::string& folder) {
    const std::string log = folder + "/" + kLogFileName;
    if (const int error = LogOpenError(log); error != 0) {
        err << "pagelark-host: the engine's log " << pagelark::text::ForTerminal(log)
            << " cannot be opened: " << std::strerror(error)
            << "; the capture goes on without it\n";
    }
}

}  // namespace pagelark::host
