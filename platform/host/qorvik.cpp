// Stand-in for the installation's qorvik.dll: reports the product's working
// folder from the setting PAGELARK_WORKDIR, or an empty text when it is not
// set. The key names the product; the stand-in has one folder for all keys.
// A folder that pagelark-host would refuse for a capture (its way, the
// folder, its page folder or its log) is not reported, and standard error
// says why: the engine then keeps to its program folder, as without a
// working folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host_work_folder.h"
#include "win32/terminal_text.h"

extern "C" {

__attribute__((visibility("default"))) int QvGetWorkingDirectory(const char* /*key*/, char* buffer,
                                                                 int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    const char* dir = std::getenv("PAGELARK_WORKDIR");
    if (!dir || !*dir) return 0;
    size_t n = std::strlen(dir);
    if (n + 1 > static_cast<size_t>(size)) return 0;
    const std::string refusal =
        pagelark::host::WorkFolderRefusal(pagelark::host::WithoutTrailingSeparators(dir));
    if (!refusal.empty()) {
        std::fprintf(stderr, "qorvik.dll: %s; no working folder is reported\n",
                     pagelark::text::ForTerminal(refusal).c_str());
        return 0;
    }
    std::memcpy(buffer, dir, n + 1);
    return 1;
}

__attribute__((visibility("default"))) int QvIsWin2k() { return 0; }
}
