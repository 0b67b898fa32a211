// Window-level helpers of the attach: matching a browser window's title with
// a tab's document title, reading the address bar of a browser frame window
// and finding a direct child window by class.
#include <cstdio>

#include "http_connector_ie_open.h"
#include "logging.h"

int CHttpConnector_IeOpen::IsSameTabTitle(CString csWindowTitle, CString csTabTitle) {
    // 1. The frame window's title carries the browser's name after the page's.
    csWindowTitle.Replace(" - Windows Internet Explorer", "");
    csWindowTitle.Replace(" - Internet Explorer provided by Dell", "");
    csWindowTitle.Replace(" - Microsoft Internet Explorer", "");

    // 2. Window titles are cut short; compare only what both can hold.
    const int kTitleLimit = 93;
    if (csWindowTitle.GetLength() > kTitleLimit) {
        csWindowTitle = csWindowTitle.Left(kTitleLimit);
        csTabTitle = csTabTitle.Left(kTitleLimit);
    }

    // 3. Case counts.
    return csTabTitle == csWindowTitle ? 1 : 0;
}

int CHttpConnector_IeOpen::GtIeAdBrUrl(HWND hIeWnd, CString& csUrl) {
    try {
        // 1. No window, no address.
        if (hIeWnd == nullptr) {
            csUrl = "";
            return 0;
        }

        // 2. The installed browser version decides the address bar's layout.
        float fVersion = 0;
        CString csVersion;
        DWORD type = 0;
        if (m_RegKey.Open(HKEY_LOCAL_MACHINE,
                          "SOFTWARE\\Microsoft\\Internet Explorer\\Version Vector", KEY_READ,
                          FALSE) &&
            m_RegKey.QueryString("IE", &type, csVersion)) {
            if (std::sscanf(csVersion, "%f", &fVersion) != 1) fVersion = 0;
        }

        // 3. The chain of child classes down to the address text.
        static const char* const kPath7[] = {"WorkerW",      "ReBarWindow32", "Address Band Root",
                                             "ComboBoxEx32", "ComboBox",      "Edit"};
        static const char* const kPath8[] = {"WorkerW", "ReBarWindow32", "Address Band Root",
                                             "Edit"};
        const char* const* path = nullptr;
        int pathLength = 0;
        if (fVersion == 7) {
            path = kPath7;
            pathLength = 6;
        } else if (fVersion == 8) {
            path = kPath8;
            pathLength = 4;
        }

        // 4. Every layout starts at the frame's "WorkerW" child.
        HWND hWnd = FindChildWindowByClass(hIeWnd, "WorkerW");
        if (hWnd == nullptr) return 0;

        // 5. Down the chain; a missing link leaves nothing for the rest.
        for (int i = 1; i < pathLength; ++i) hWnd = FindChildWindowByClass(hWnd, path[i]);

        // 6. Nothing at the end of the chain.
        if (hWnd == nullptr) {
            csUrl = "";
            return 0;
        }

        // 7. The address as the bar shows it.
        SetFocus(hWnd);
        char text[260] = "";
        SendMessageA(hWnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        text[sizeof text - 1] = '\0';
        csUrl = text;
        return 1;
    } catch (...) {
        LogMode0(" -- GtIeAdBrUrl -- Exception Raised -- ");
        return 0;
    }
}

HWND CHttpConnector_IeOpen::FindChildWindowByClass(HWND hParent, CString csClassName) {
    if (hParent == nullptr || csClassName.IsEmpty()) return nullptr;
    for (HWND hChild = GetWindow(hParent, GW_CHILD); hChild != nullptr;
         hChild = GetWindow(hChild, GW_HWNDNEXT)) {
        char className[261] = "";
        GetClassNameA(hChild, className, 260);
        if (csClassName.CompareNoCase(className) == 0) return hChild;
    }
    return nullptr;
}
