// What the system says about itself: the version record of GetVersionExA.
// The desktop reports Windows NT 5.1 (Windows XP with service pack 3), so
// the code that tells old systems from new ones takes the new paths. Pure
// function, any thread.
#pragma once

#include "win32/types.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

// The ANSI version record: 148 bytes.
struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
typedef OSVERSIONINFOA* LPOSVERSIONINFOA;
typedef OSVERSIONINFOA OSVERSIONINFO;
typedef LPOSVERSIONINFOA LPOSVERSIONINFO;
static_assert(sizeof(OSVERSIONINFOA) == 148, "the ANSI version record is 148 bytes");

// Fails (ERROR_INSUFFICIENT_BUFFER) unless dwOSVersionInfoSize holds the
// record's size.
BOOL GetVersionExA(LPOSVERSIONINFOA info);
#define GetVersionEx GetVersionExA
