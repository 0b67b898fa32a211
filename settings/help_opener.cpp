// Starting the desktop's opener on the help page.
#include "help_opener.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "resource.h"
#include "resources.h"

extern char** environ;

CString HelpPageAddress() {
    const char* fromEnv = std::getenv("PAGELARK_HELP_URL");
    if (fromEnv && *fromEnv) return CString(fromEnv);
    return LoadResourceString(IDS_HELP_ADDRESS);
}

int OpenHelpPage(const CString& address) {
    // An address is one argument, never parsed by a shell; one that could
    // pass for an option of the opener is refused.
    if (address.IsEmpty() || address[0] == '-') return 0;
    const char* opener = std::getenv("PAGELARK_OPENER");
    std::string program = opener && *opener ? opener : "xdg-open";
    std::string arg(static_cast<const char*>(address));
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return 0;
    // The opener is reaped in the background so that no zombie stays.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return 1;
}
