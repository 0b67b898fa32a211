// Registration of the common-control classes, once per process.
#include <cstring>
#include <mutex>

#include "win32/commctrl_common.h"

void InitCommonControls() {
    static std::once_flag once;
    std::call_once(once, [] {
        pagelark::win::commctrl::RegisterTabControl();
        pagelark::win::commctrl::RegisterListView();
        pagelark::win::commctrl::RegisterToolbar();
    });
}

namespace pagelark::win {
int TextWidthPixels(const char* text) { return text ? static_cast<int>(std::strlen(text)) * 8 : 0; }
}  // namespace pagelark::win

namespace {
// Registered at load, so that dialog templates can name the classes.
const bool registeredAtLoad = (InitCommonControls(), true);
}  // namespace
