// Attaching the connector to a browser tab: by the window handle the host
// names (choosing the tab among the shell windows), or by a cookie of the
// COM global interface table under which the host registered its browser.
#include "http_connector_ie_open.h"
#include "logging.h"

namespace {

// Takes the item as the attached browser, in silent mode (no script error
// or security dialogs of its own).
void TakeBrowser(IWebBrowser2Ptr& target, const IWebBrowser2Ptr& item) {
    target = item;
    target->put_Silent(VARIANT_TRUE);
}

}  // namespace

int CHttpConnector_IeOpen::Init(HWND hIeWnd) {
    // 1. A second attach undoes the first.
    LogMode0("Entered CHtCon_IeOpen::Init");
    if (m_bOleInit == 1) UnInitialize();

    // 2. Nothing to attach to.
    if (hIeWnd == nullptr) {
        LogMode0("IE hdle is null");
        return 0;
    }

    // 3. OLE for this thread; its result does not decide anything.
    OleInitialize(nullptr);
    m_bOleInit = 1;

    try {
        // 4. The shell's collection of open browser windows.
        if (FAILED(m_spShellWindows.CreateInstance(
                CLSID_ShellWindows, nullptr,
                CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER))) {
            LogMode0("crt inst fls");
            return 0;
        }

        // 5. The window's own title, compared with each tab's document title.
        m_bAttached = 0;
        int bTitleMatched = 0;
        const long count = m_spShellWindows->GetCount();
        char windowTitle[260] = "";
        GetWindowTextA(hIeWnd, windowTitle, sizeof windowTitle);

        // 6. Preference: title and address match (at once), else the first
        // title match, else the first acceptable window.
        for (long i = 0; i < count; ++i) {
            IDispatchPtr spItem = m_spShellWindows->Item(_variant_t(i));
            IWebBrowser2Ptr spItemBrowser(spItem);
            if (!spItemBrowser) {
                LogMode0("brsr ptr null for itm %d", static_cast<int>(i));
                continue;
            }

            SHANDLE_PTR itemHandle = 0;
            if (FAILED(spItemBrowser->get_HWND(&itemHandle))) {
                LogMode0("prob in get wnd hadl");
                continue;
            }
            HWND hItemWnd = reinterpret_cast<HWND>(itemHandle);
            char className[260] = "";
            GetClassNameA(hItemWnd, className, sizeof className);
            LogMode0("%s", className);
            Sleep(2000);

            const CString csClass(className);
            const bool acceptable = (csClass.CompareNoCase("IEFrame") == 0 && hItemWnd == hIeWnd) ||
                                    csClass.CompareNoCase("CabinetWClass") == 0;
            if (!acceptable) continue;

            IDispatchPtr spDocDisp;
            m_hrLastStatus = spItemBrowser->get_Document(&spDocDisp);
            IHTMLDocument2Ptr spDoc(spDocDisp);
            if (!spDoc) continue;

            CComBSTR bstrTitle;
            CComBSTR bstrUrl;
            spDoc->get_title(&bstrTitle);
            spDoc->get_URL(&bstrUrl);
            const CString csTabTitle(bstrTitle.ToAnsi());
            const CString csDocUrl(bstrUrl.ToAnsi());

            if (IsSameTabTitle(windowTitle, csTabTitle)) {
                CString csBarUrl;
                GtIeAdBrUrl(hIeWnd, csBarUrl);
                if (csBarUrl.CompareNoCase(csDocUrl) == 0) {
                    TakeBrowser(m_spBrowser, spItemBrowser);
                    LogMode0("CHtCon_IeOpen Init - sucs - fnd tb tit and url match ");
                    return 1;
                }
                if (bTitleMatched == 0) {
                    TakeBrowser(m_spBrowser, spItemBrowser);
                    LogMode0("CHtCon_IeOpen Init - sucs - fnd tb tit match");
                    bTitleMatched = 1;
                    m_bAttached = 1;
                }
            } else if (m_bAttached == 0) {
                TakeBrowser(m_spBrowser, spItemBrowser);
                m_bAttached = 1;
                LogMode0("CHtCon_IeOpen Init - sucs - default tb");
            }
        }
    } catch (...) {
        // The collection's wrappers raise an error when a call fails; the
        // attach then fails like one that found no tab.
        LogMode0("--Catch Entered in CHtCon_IeOpen::Init---");
    }

    // 7. A title match or a fallback was taken.
    if (m_bAttached == 1) {
        LogMode0("Init succ - ret 1 - def tab");
        return 1;
    }
    LogMode0("CHtCon_IeOpen::Init - fails");
    return 0;
}

int CHttpConnector_IeOpen::GetBrowserFromCookie(DWORD dwCookie) {
    CoInitialize(nullptr);
    try {
        IGlobalInterfaceTablePtr spTable;
        if (SUCCEEDED(spTable.CreateInstance(CLSID_StdGlobalInterfaceTable, nullptr,
                                             CLSCTX_INPROC_SERVER)) &&
            spTable) {
            IWebBrowser2* pBrowser = nullptr;
            HRESULT hr = spTable->GetInterfaceFromGlobal(dwCookie, IID_IWebBrowser2,
                                                         reinterpret_cast<void**>(&pBrowser));
            if (hr == S_OK && pBrowser != nullptr) {
                m_spBrowser.Attach(pBrowser);
                LogMode0("Web Browser pointer found");
            } else if (pBrowser != nullptr) {
                pBrowser->Release();
            }
        }
    } catch (...) {
        LogMode0("--Catch Entered in GetBrowserFromCookie---");
    }
    return 1;
}
