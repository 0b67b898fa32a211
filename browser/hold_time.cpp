// Reading the page hold time from navigate.ini.
#include "hold_time.h"

#include "win32/profile.h"

namespace {

// The largest wait the options program lets the user set, in seconds.
constexpr int kMaxHoldSeconds = 1000;

}  // namespace

DWORD ReadHoldTimeMs(const char* iniPath) {
    const int seconds = static_cast<int>(GetPrivateProfileIntA("SETTINGS", "HOLDTIME", 0, iniPath));
    if (seconds <= 0) return 0;
    return static_cast<DWORD>(seconds > kMaxHoldSeconds ? kMaxHoldSeconds : seconds) * 1000u;
}
