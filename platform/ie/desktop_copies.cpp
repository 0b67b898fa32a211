#include "ie/desktop_copies.h"

#include <algorithm>

#include "ie/ie.h"
#include "win32/desktop.h"
#include "win32/step_record.h"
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
        // The copy's load is the other window's page, not a step of a
        // capture in this process: it must not stand for this capture's
        // latest load (a copy that loads fine would hide a failed one).
        pagelark::step::Unnoted unnoted;
        OpenBrowserWindow(r.address, nullptr, options);
        pagelark::win::CreateNextWindowAs(nullptr);
    }
}

}  // namespace pagelark::ie
