// Opening the help page with ShellExecuteA.
#include "help_opener.h"

#include <cstdint>
#include <cstdlib>

#include "resource.h"
#include "resources.h"
#include "win32/shell.h"
#include "win32/window.h"

CString HelpPageAddress() {
    const char* fromEnv = std::getenv("PAGELARK_HELP_URL");
    if (fromEnv && *fromEnv) return CString(fromEnv);
    return LoadResourceString(IDS_HELP_ADDRESS);
}

int OpenHelpPage(const CString& address) {
    // An address that could pass for an option of the opener is never handed on.
    if (address.IsEmpty() || address[0] == '-') return 0;
    HINSTANCE started =
        ShellExecuteA(nullptr, "open", "iexplore.exe", address, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<intptr_t>(started) > 32 ? 1 : 0;
}
