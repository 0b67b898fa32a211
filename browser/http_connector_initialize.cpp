// Further ways to attach (by the title of the only or the first matching
// browser window, or by starting an own invisible browser) and the reads of
// sub-pages in a pop-up window or by a posted navigation. Nothing in the
// engine calls them; they keep the connector's full set of operations.
#include "bstr_text.h"
#include "http_connector_ie_open.h"
#include "logging.h"

// Attaches to a browser window from the shell's list by its title. Returns 1 when an IEFrame
// window's title holds m_csWindowTitlePattern, -1 when mode 1 finds more than one IEFrame window,
// and 0 on a failed step, on no match, or on any exception.
int CHttpConnector_IeOpen::Initialize(int nMode) {
    try {
        // 1. Start afresh.
        LogMode0("CHtCon_IeOpen::Initialize");
        // A second call first lets go of the browser, the document and the shell windows and
        // undoes the earlier OleInitialize, so OLE initialisations and uninitialisations stay
        // paired on this thread.
        if (m_bOleInit == 1) UnInitialize();

        // 2. OLE for this thread.
        LogMode0("about to call OleInit");
        HRESULT hr = OleInitialize(nullptr);
        m_bOleInit = 1;
        if (FAILED(hr)) {
            LogMode0("OleInit Failed");
            return 0;
        }

        // 3. The shell windows.
        LogMode0("About to call CreateInstance");
        if (FAILED(m_spShellWindows.CreateInstance(
                CLSID_ShellWindows, nullptr,
                CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER))) {
            LogMode0("CreateInstance failed");
            return 0;
        }
        // The flag now tells UnInitialize to release m_spShellWindows, even when no window matches
        // below; the destructor calls UnInitialize while it is 1.
        m_bAttached = 1;

        // 4. How many.
        const long count = m_spShellWindows->GetCount();
        LogMode0("Count of Windows = %d", static_cast<int>(count));

        // 5. Mode 1 wants exactly one browser window.
        if (nMode == 1) {
            // Only top-level browser frames are counted: items with no browser interface, no
            // handle or another window class are passed over. Example: three shell windows of
            // which two are IEFrame give frames 2, so the call returns -1.
            int frames = 0;
            for (long i = 0; i < count; ++i) {
                IWebBrowser2Ptr spItem(m_spShellWindows->Item(_variant_t(i)).GetInterfacePtr());
                SHANDLE_PTR handle = 0;
                if (!spItem || FAILED(spItem->get_HWND(&handle))) continue;
                char className[260] = "";
                GetClassNameA(reinterpret_cast<HWND>(handle), className, sizeof className);
                if (CString(className).CompareNoCase("IEFrame") != 0) continue;
                char title[260] = "";
                GetWindowTextA(reinterpret_cast<HWND>(handle), title, sizeof title);
                ++frames;
                LogMode0("Window %d Title : %s", frames, title);
            }
            if (frames > 1) {
                LogMode0("More than One IE Open - return -1");
                return -1;
            }
        }

        // 6. The first browser window whose title holds the pattern.
        for (long i = 0; i < count; ++i) {
            // Windows are tried in the shell's list order and the first match wins; a later window
            // whose title also holds the pattern is never looked at.
            LogMode0("Ctr = %d", static_cast<int>(i));
            LogMode0("about to call item");
            IDispatchPtr spDisp = m_spShellWindows->Item(_variant_t(i));
            LogMode0("after call to item");
            if (!spDisp) {
                LogMode0("Dispatch null");
                continue;
            }
            IWebBrowser2Ptr spItem(spDisp);
            if (!spItem) continue;
            LogMode0("about to get window handle");
            SHANDLE_PTR handle = 0;
            if (FAILED(spItem->get_HWND(&handle))) {
                LogMode0("get_hwnd failed");
                continue;
            }
            HWND hWnd = reinterpret_cast<HWND>(handle);
            if (hWnd == nullptr) {
                LogMode0("invalid window handle");
                continue;
            }
            LogMode0("about to call getclassname");
            char className[260] = "";
            GetClassNameA(hWnd, className, sizeof className);
            if (CString(className).CompareNoCase("IEFrame") != 0) continue;
            LogMode0("about to call getwindowtext");
            char title[260] = "";
            GetWindowTextA(hWnd, title, sizeof title);
            // The match is a case-sensitive substring test on the title read by GetWindowTextA,
            // which gives at most 259 characters of it.
            if (CString(title).Find(m_csWindowTitlePattern) < 0) continue;
            m_spBrowser = spItem;
            m_hIeWnd = hWnd;
            m_bAttached = 1;
            // Silent mode keeps the browser from raising dialog boxes that would stop the thread
            // while it drives the page.
            m_spBrowser->put_Silent(VARIANT_TRUE);
            LogMode0("CHttpConnector_IeOpen::Initialize() -- Success");
            return 1;
        }

        // 7. None.
        LogMode0("- CHttpConnector_IeOpen::Initialize => Return 0 -");
        return 0;
    } catch (...) {
        LogMode0("--Catch Entered in CHtCon_IeOpen::Initialize---");
        return 0;
    }
}

// Stores both texts for later use, then attaches to the first IEFrame window whose title holds the
// pattern, without counting windows. Unlike Initialize(int), it sets neither m_hIeWnd nor
// m_bOleInit, and it returns only 1 or 0.
int CHttpConnector_IeOpen::Initialize(const char* pszWindowTitlePattern,
                                      const char* pszExpectedPageText) {
    // Null arguments give 0 before anything is stored or initialised.
    if (pszWindowTitlePattern == nullptr || pszExpectedPageText == nullptr) return 0;
    try {
        SetWindowTitlePattern(pszWindowTitlePattern);
        SetExpectedPageText(pszExpectedPageText);
        OleInitialize(nullptr);
        if (FAILED(m_spShellWindows.CreateInstance(
                CLSID_ShellWindows, nullptr,
                CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER)))
            return 0;
        m_bAttached = 1;
        const long count = m_spShellWindows->GetCount();
        for (long i = 0; i < count; ++i) {
            IWebBrowser2Ptr spItem(m_spShellWindows->Item(_variant_t(i)).GetInterfacePtr());
            SHANDLE_PTR handle = 0;
            // A zero handle is skipped in the same test that skips missing browsers and failed
            // handle reads.
            if (!spItem || FAILED(spItem->get_HWND(&handle)) || handle == 0) continue;
            HWND hWnd = reinterpret_cast<HWND>(handle);
            char className[260] = "";
            GetClassNameA(hWnd, className, sizeof className);
            if (CString(className).CompareNoCase("IEFrame") != 0) continue;
            char title[260] = "";
            GetWindowTextA(hWnd, title, sizeof title);
            if (CString(title).Find(m_csWindowTitlePattern) < 0) continue;
            m_spBrowser = spItem;
            m_spBrowser->put_Silent(VARIANT_TRUE);
            LogMode0("CHttpConnector_IeOpen::Initialize() -- Success");
            return 1;
        }
        LogMode0("- CHttpConnector_IeOpen::Initialize => Return 0 -");
        return 0;
    } catch (...) {
        LogMode0("--Catch Entered in CHtCon_IeOpen::Initialize---");
        return 0;
    }
}

// Starts a browser instance of its own rather than attaching to an open one: COM for the thread
// first, then the browser object, made silent and hidden. Returns TRUE on success and FALSE on any
// failure or exception.
BOOL CHttpConnector_IeOpen::Initialize1() {
    try {
        // Each failure below logs, adds the system text and gives FALSE.
        auto fail = [this](const char* text) {
            LogMode0("%s", text);
            LogSystemError(m_hrLastStatus);
            return FALSE;
        };
        m_hrLastStatus = CoInitialize(nullptr);
        // Set before the result is checked, so from here on the destructor calls UnInitialize1,
        // and with it CoUninitialize.
        m_bComInit = 1;
        if (FAILED(m_hrLastStatus)) return fail("Initialize1 - CoInitialize failed");

        m_hrLastStatus = m_spBrowser.CreateInstance(CLSID_InternetExplorer, nullptr,
                                                    CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER);
        if (FAILED(m_hrLastStatus)) return fail("Initialize1 - CoCreateInstance failed");
        // A success code with no interface gives FALSE without a log line.
        if (!m_spBrowser) return FALSE;

        m_hrLastStatus = m_spBrowser->put_Silent(VARIANT_TRUE);
        if (FAILED(m_hrLastStatus)) return fail("Initialize1 - putSilent failed");
        // Hidden, the instance loads pages with no window on screen; HideBrowser repeats this step
        // on whatever browser is attached.
        m_hrLastStatus = m_spBrowser->put_Visible(VARIANT_FALSE);
        if (FAILED(m_hrLastStatus)) return fail("Initialize1 - putVisible failed");

        LogMode0("Initialize1 - success");
        return TRUE;
    } catch (...) {
        LogMode0("Entered catch all in Initialize1");
        return FALSE;
    }
}

void CHttpConnector_IeOpen::SetWindowTitlePattern(const char* pszPattern) {
    m_csWindowTitlePattern = pszPattern;
}

void CHttpConnector_IeOpen::SetExpectedPageText(const char* pszText) {
    m_csExpectedPageText = pszText;
}

HRESULT CHttpConnector_IeOpen::HideBrowser() {
    // With no browser the result is E_POINTER; in either case the result is also kept in
    // m_hrLastStatus.
    if (!m_spBrowser) return m_hrLastStatus = E_POINTER;
    return m_hrLastStatus = m_spBrowser->put_Visible(VARIANT_FALSE);
}

// Opens the address in a new pop-up window from the attached page's document, waits for it, and
// returns the pop-up body's markup and text. Returns 1 on success, 0 on a failed step, and -1 when
// the pop-up's page does not load or on an exception.
int CHttpConnector_IeOpen::OpenSubPages(CString csUrl, CString& csText, CString& csMarkup) {
    try {
        // 1. Blanks are not allowed in an address.
        csUrl.Replace(" ", "%20");
        LogMode0("- OpenSubPages -");
        // Needs both a browser and m_bAttached, so a browser started by Initialize1 without an
        // attach is turned away here.
        if (!m_spBrowser || m_bAttached == 0) {
            LogMode0("- OpenSubPages - return 0");
            return 0;
        }
        // csText is emptied on every path past this point, failures included; csMarkup keeps its
        // old value until step 6.
        csText.Empty();

        // 2. The current document.
        IDispatchPtr spDocDisp;
        m_hrLastStatus = m_spBrowser->get_Document(&spDocDisp);
        if (FAILED(m_hrLastStatus)) {
            LogMode0("- OpenSubPages get_Document failed -");
            return 0;
        }
        IHTMLDocument2Ptr spDoc(spDocDisp);
        if (!spDoc) {
            LogMode0("- OpenSubPages spHTML invalid -");
            return 0;
        }

        // 3. A pop-up window on the address.
        IDispatchPtr spWndDisp;
        _bstr_t bstrUrl(csUrl.GetString());
        // document.open with an address and the name "_blank" opens a new window rather than
        // writing into this document; the features string asks for one without bars, and the
        // window comes back through spWndDisp.
        m_hrLastStatus = spDoc->open(
            bstrUrl, _variant_t("_blank"),
            _variant_t("toolbar = 0,menubar = 0,status = 0,directories = 0,fullscreen = 0,"
                       "titlebar = 0"),
            _variant_t(false), &spWndDisp);
        if (FAILED(m_hrLastStatus)) {
            LogMode0("- OpenSubPages open failed-");
            return 0;
        }
        IHTMLWindow2Ptr spWnd(spWndDisp);
        // A missing window is taken as a blocked pop-up: a modal message box waits for the user's
        // OK, and the call then returns 0 without trying again.
        if (!spWnd) {
            MessageBoxA(nullptr,
                        "Vantoria found pop ups being blocked in your system, Please disable all "
                        "the pop ups and then click OK",
                        "", MB_OK);
            LogMode0("-OpenSubPages spDispWnd invalid-");
            return 0;
        }

        // 4. Out of the way, then loaded.
        if (FAILED(spWnd->moveTo(800, 800)))
            LogMode0("- OpenSubPages spHTMLWindow->moveTo failed -");
        // Each early return below, though not the catch, closes the pop-up first, so a failed read
        // leaves no window open.
        IHTMLDocument2Ptr spPopupDoc;
        m_hrLastStatus = spWnd->get_document(&spPopupDoc);
        if (FAILED(m_hrLastStatus) || !spPopupDoc) {
            LogMode0("- OpenSubPages spHTMLWindow->get_document failed -");
            spWnd->close();
            return 0;
        }
        // Only a result of exactly 1 counts as loaded; any other result closes the window and
        // gives -1, logged with the address.
        if (WaitForFrameDownload(spPopupDoc) != 1) {
            spWnd->close();
            LogMode0("%s--Could not get page--", csUrl.GetString());
            return -1;
        }

        // 5. The pop-up's browser, brought to the front and told to go on.
        LogMode0("-OpenSubPage _Get browser from window -");
        IWebBrowser2Ptr spPopupBrowser;
        // The window is asked for its top-level browser through its service provider; Attach takes
        // over the reference that QueryService returned, so it is released once, when
        // spPopupBrowser goes.
        IServiceProviderPtr spProvider(spWnd.GetInterfacePtr());
        if (spProvider) {
            IWebBrowser2* pBrowser = nullptr;
            if (SUCCEEDED(spProvider->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2,
                                                   reinterpret_cast<void**>(&pBrowser))) &&
                pBrowser != nullptr) {
                spPopupBrowser.Attach(pBrowser);
                LogMode0("-OpenSubPage _Get browser from window success-");
            }
        }
        LogMode0("-OpenSubPage end of Get browser from window -");
        if (spPopupBrowser) {
            LogMode0("about to get window handle");
            SHANDLE_PTR handle = 0;
            HRESULT hr = spPopupBrowser->get_HWND(&handle);
            if (FAILED(hr)) LogMode0("get_hwnd failed");
            HWND hPopup = reinterpret_cast<HWND>(handle);
            LogMode0("About to call SetForegroundWindow");
            SetForegroundWindow(hPopup);
            // Logs the system text for the result of get_HWND, whether that call failed or not.
            LogSystemError(hr);
            // The pause lets the window come to the front before the command is sent to it.
            Sleep(1000);
            // The window's enabled pop-up, or the window itself when it has none.
            HWND hLast = nullptr;
            // With no handle nothing is sent and "not hwnd" is logged; the content is still read
            // below.
            if (hPopup != nullptr) {
                hLast = GetWindow(hPopup, GW_ENABLEDPOPUP);
                if (hLast == nullptr) hLast = hPopup;
            }
            if (hLast != nullptr)
                SendMessageA(hLast, WM_COMMAND, 4, 0);
            else
                LogMode0("not hwnd");
            LogMode0("After SendMessage");
        }

        // 6. The pop-up's content.
        IHTMLElementPtr spBody;
        if (FAILED(spPopupDoc->get_body(&spBody)) || !spBody) {
            spWnd->close();
            LogMode0("- OpenSubPages spHTMLWnd->get_body failed -");
            return 0;
        }
        CComBSTR bstrHtml;
        if (FAILED(spBody->get_innerHTML(&bstrHtml))) {
            spWnd->close();
            LogMode0("- OpenSubPages spHTMLElement->get_innerHTML failed -");
            return 0;
        }
        // csMarkup is written before the text is read, so a failing innerText leaves csMarkup
        // holding the new markup while the call returns 0.
        csMarkup = AnsiText(bstrHtml);
        CComBSTR bstrText;
        if (FAILED(spBody->get_innerText(&bstrText))) {
            spWnd->close();
            LogMode0("- OpenSubPages spHTMLElement->get_innerText failed -");
            return 0;
        }
        csText = AnsiText(bstrText);

        // 7. Closed again.
        spWnd->close();
        LogMode0("-OpenSubPage -closed window ");
        LogMode0("- End of OpenSubPages -");
        return 1;
    } catch (...) {
        LogMode0("--Catch Entered in OpenSubPages---");
        return -1;
    }
}

// Posts form data to an address in the attached browser itself, not in a pop-up, and returns the
// new page's body text in csOut. Returns 1 on success, 0 with no browser or on a failed step, and
// -1 when the frame wait gives less than 1 or on an exception.
int CHttpConnector_IeOpen::OpenSubPages_Post(CString csUrl, CString csPostData, CString& csOut) {
    // 1. Nothing attached.
    if (!m_spBrowser) return 0;
    try {
        LogMode0("--OpenSubpage_Post--");

        // 2. The posted bytes.
        _variant_t vPostData;
        // GetPostData copies the strlen bytes of csPostData into a VT_UI1 array; the _variant_t
        // frees that array when it leaves scope, after Navigate has used it.
        m_hrLastStatus = GetPostData(csPostData, &vPostData);
        if (FAILED(m_hrLastStatus)) {
            LogMode0("OpenSubPages_Post - GetPostData faield");
            LogSystemError(m_hrLastStatus);
            return 0;
        }

        // 3. The posted navigation.
        _variant_t vEmpty;
        // Navigate posts when post data is given; the header marks the body as form-encoded, and
        // csPostData is sent as it is, so it has to be encoded already.
        _variant_t vHeaders("Content-Type: application/x-www-form-urlencoded\r\n");
        _bstr_t bstrUrl(csUrl.GetString());
        m_hrLastStatus = m_spBrowser->Navigate(bstrUrl, &vEmpty, &vEmpty, &vPostData, &vHeaders);
        if (FAILED(m_hrLastStatus)) {
            LogMode0("OpenSubPages_Post - Navigate failed");
            LogSystemError(m_hrLastStatus);
            return 0;
        }

        // 4. Poll the ready state: tight reads, a 100 ms sleep after each
        // 2001, at most 11 sleeps.
        READYSTATE state = READYSTATE_UNINITIALIZED;
        // A failed first read gives 0 before any polling.
        m_hrLastStatus = m_spBrowser->get_ReadyState(&state);
        if (FAILED(m_hrLastStatus)) {
            LogMode0("OpenSubPages_Post - getreadystate failed");
            return 0;
        }
        int polls = 0;
        int sleeps = 0;
        // The loop ends on READYSTATE_COMPLETE or after the eleventh sleep, which comes after 11 ×
        // 2001 = 22,011 reads and 1.1 s of sleeping. In the second case the document is taken as
        // it stands and handed to WaitForFrameDownload.
        while (state != READYSTATE_COMPLETE) {
            m_hrLastStatus = m_spBrowser->get_ReadyState(&state);
            if (FAILED(m_hrLastStatus)) {
                LogMode0("OpenSubPages_Post - Readystate failed");
                return 0;
            }
            if (++polls > 2000) {
                polls = 0;
                Sleep(100);
                if (++sleeps > 10) break;
            }
        }

        // 5. The new document, loaded.
        IDispatchPtr spDocDisp;
        m_hrLastStatus = m_spBrowser->get_Document(&spDocDisp);
        if (FAILED(m_hrLastStatus)) {
            LogMode0("OpenSubPages_Post - getDoc failed");
            return 0;
        }
        IHTMLDocument2Ptr spDoc(spDocDisp);
        if (!spDoc) return 0;
        // The body is read only when that wait gives 1 or more; anything less gives -1, as for a
        // page that did not load.
        if (WaitForFrameDownload(spDoc) < 1) return -1;

        // 6. Its text.
        IHTMLElementPtr spBody;
        m_hrLastStatus = spDoc->get_body(&spBody);
        if (FAILED(m_hrLastStatus) || !spBody) {
            LogMode0("OpenSubPages_Post - getbody failed");
            return 0;
        }
        CComBSTR bstrText;
        m_hrLastStatus = spBody->get_outerText(&bstrText);
        if (FAILED(m_hrLastStatus)) {
            LogMode0("OpenSubPages_Post - getouterHTML failed");
            return 0;
        }
        // csOut is written only here, so every failure leaves the caller's string as it was.
        csOut = AnsiText(bstrText);
        LogMode0("OpenSubPages_Post returning success");
        return 1;
    } catch (...) {
        LogMode0("--Catch Entered in OpenSubPages_Post---");
        return -1;
    }
}

// Shows each shell window's location name, and the title of its document when that document is
// HTML, each in its own modal message box. It changes no member and reports failures only through
// the catch's log line.
void CHttpConnector_IeOpen::ListShellWindows() {
    try {
        OleInitialize(nullptr);
        // The list is local, so m_spShellWindows and the attached browser are left as they are.
        IShellWindowsPtr spWindows;
        if (FAILED(spWindows.CreateInstance(
                CLSID_ShellWindows, nullptr,
                CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER)))
            return;
        const long count = spWindows->GetCount();
        for (long i = 0; i < count; ++i) {
            // Items that are not browsers are skipped; for the rest, a document that is not HTML
            // skips only the title box.
            IWebBrowserPtr spItem(spWindows->Item(_variant_t(i)).GetInterfacePtr());
            if (!spItem) continue;
            CComBSTR bstrName;
            spItem->get_LocationName(&bstrName);
            MessageBoxA(nullptr, bstrName.ToAnsi().c_str(), "", MB_OK);
            IDispatchPtr spDocDisp;
            spItem->get_Document(&spDocDisp);
            IHTMLDocument2Ptr spDoc(spDocDisp);
            if (!spDoc) continue;
            CComBSTR bstrTitle;
            spDoc->get_title(&bstrTitle);
            const CString csTitle = CString("Title: ") + AnsiText(bstrTitle);
            MessageBoxA(nullptr, csTitle, "", MB_OK);
        }
    } catch (...) {
        LogMode0("--Catch Entered in ListShellWindows---");
    }
}
