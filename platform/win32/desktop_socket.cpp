// This process's message socket on the desktop.
#include "win32/desktop_internal.h"

namespace pagelark::desktop::detail {

std::string SocketPath(const std::string& folder, DWORD pid, unsigned long long start) {
    return folder + "/p-" + std::to_string(pid) + "-" + std::to_string(start) + ".sock";
}

void EnsureListener(const std::string&) {}
void RestartListener(const std::string&) {}

}  // namespace pagelark::desktop::detail
