// The version record: Windows NT 5.1, build 2600, service pack 3.
#include "win32/desktop_system.h"

#include <cstring>

#include "win32/files.h"

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    // A null record fails the same way as a wrong size, and nothing is written to the record on
    // either failure.
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // Clearing all 128 bytes first leaves none of the caller's old bytes after the copied text's
    // terminator.
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    std::strcpy(info->szCSDVersion, "Service Pack 3");
    return TRUE;
}
