#include "ie/desktop_copies.h"

#include <algorithm>

#include "ie/ie.h"
#include "win32/desktop.h"
#include "win32/window.h"
#include "win32/window_internal.h"

namespace pagelark::ie {

void CopyForeignBrowsers() {
    for (const auto& r : pagelark::desktop::ForeignRecords()) {
        if (r.address.empty()) continue;
        if (r.className != "IEFrame" && r.className != "CabinetWClass") continue;
        // A window of this handle in this process is the copy made before.
        const std::vector<HWND> mine = BrowserWindows();
        if (std::find(mine.begin(), mine.end(), r.hwnd) != mine.end()) continue;
        BrowserWindowOptions options;
        options.className = r.className;
        options.visible = r.visible;
        pagelark::win::CreateNextWindowAs(r.hwnd);
        OpenBrowserWindow(r.address, nullptr, options);
        pagelark::win::CreateNextWindowAs(nullptr);
    }
}

}  // namespace pagelark::ie
