// The browser stand-in as the system's code and the host stand-in use it:
// the automation and document interfaces, and the calls that open and close
// browser windows. A browser window is a top-level window of class "IEFrame"
// titled "<page title> - Windows Internet Explorer"; each of its tabs is a
// browser (IWebBrowser2) listed by the shell windows collection. Its
// address-bar children follow the browser version of the registry:
//   7:     WorkerW > ReBarWindow32 > Address Band Root > ComboBoxEx32 > ComboBox > Edit
//   other: WorkerW > ReBarWindow32 > Address Band Root > Edit
// and the Edit holds the active tab's address; each tab has the chain
// TabWindowClass > Shell DocObject View > Internet Explorer_Server.
// Windows and browsers belong to the thread that opened them.
//
// Pages come from file:// and http(s):// addresses and are parsed by a real
// HTML parser; a page from the network never reaches a file:// address
// (ie/local_files.h). There is no script engine: see ie/script_forms.h for the few
// navigation-only forms that are carried out. Load timing and failures are
// set with the knobs of ie/knobs.h; loads are traced to the file named by
// PAGELARK_BROWSER_TRACE (ie/trace.h).
#pragma once

#include <string>
#include <vector>

#include "ie/browser_interfaces.h"
#include "ie/html_interfaces.h"
#include "ie/knobs.h"
#include "win32/types.h"

namespace pagelark::ie {

struct BrowserWindowOptions {
    bool visible = true;
    // The frame window's class: "IEFrame", or "CabinetWClass" for an
    // Explorer window that shows a page.
    std::string className = "IEFrame";
    // The address-bar layout; 0 takes the browser version of the registry.
    int version = 0;
};

// Opens a browser window with one tab on the address (a path or a typed
// address is made into a URL, as the address bar does) and loads it. The
// tab's browser goes to *tab with a reference for the caller. Null on failure.
HWND OpenBrowserWindow(const std::string& url, IWebBrowser2** tab = nullptr,
                       const BrowserWindowOptions& options = {});
// Opens one more tab in a browser window and makes it the active tab.
HRESULT OpenTab(HWND frame, const std::string& url, IWebBrowser2** tab = nullptr);
HRESULT ActivateTab(HWND frame, int index);
int TabCount(HWND frame);
// Closes the window and quits its tabs (their browsers then answer
// RPC_E_DISCONNECTED).
BOOL CloseBrowserWindow(HWND frame);
// The browser windows this process has open, in the order they were opened.
std::vector<HWND> BrowserWindows();
// The page source of the active tab as the page's own bytes would be copied
// (Windows-1252), for hosts that save the page.
std::string PageSource(IWebBrowser2* browser);

}  // namespace pagelark::ie
