// Reading the attached browser's page: the hold time of the settings, the
// waits, an optional re-attach to the browser's window, the body's markup
// and text, and the frame walk for pages made of frames; the page shown
// before a click, as that read gives it. Also going back to the previous
// page and checking it is the one expected.
#include "bstr_text.h"
#include "file_class.h"
#include "hold_time.h"
#include "http_connector_ie_open.h"
#include "logging.h"
#include "navigation_context.h"

int CHttpConnector_IeOpen::DownloadPageContents(const char* pszUrl, CString& csMarkup,
                                                CString& csText) {
    // 1. Nothing attached.
    if (!m_spBrowser) {
        LogMode0("DownloadPageContents - invalid input - return 0");
        return 0;
    }
    try {
        // 2. The shared record of the run.
        LogMode0("--DownloadPageContents --");
        m_pNavContext = GetNavigationContext();

        // 3. The wait the user set for every page.
        const DWORD holdMs = ReadHoldTimeMs(CFileClass::GetModulePath("navigate.ini"));
        if (holdMs > 0) Sleep(holdMs);

        // 4. Wait for the browser; the read goes on whatever the wait says.
        if (WaitBusyAndReadyStates(m_spBrowser) == 0)
            LogMode0("Could not Download Page Contents Successfully");

        // 5. Navigation may have moved the page to another tab of the same
        // window: choose the tab afresh.
        if (m_pNavContext != nullptr && m_pNavContext->GetReattach() != 0) {
            SHANDLE_PTR handle = 0;
            m_hrLastStatus = m_spBrowser->get_HWND(&handle);
            Init(reinterpret_cast<HWND>(handle));
            if (!m_spBrowser) {
                LogMode0("--Catch Entered in Download Page Contents---");
                return -1;
            }
        }

        // 6. The document.
        IDispatchPtr spDocDisp;
        m_hrLastStatus = m_spBrowser->get_Document(&spDocDisp);
        if (FAILED(m_hrLastStatus)) {
            LogMode0("DownloadPageContents getDocument failed");
            LogSystemError(m_hrLastStatus);
            return 0;
        }
        IHTMLDocument2Ptr spDoc(spDocDisp);
        if (!spDoc) {
            LogMode0("DownloadPageContents invlaid Document dispatch, return 0");
            return 0;
        }

        // 7. The document must finish loading.
        if (WaitForFrameDownload(spDoc) <= 0) {
            LogMode0("DownloadPageContents- WaitForFrameDownload failed, return -1");
            return -1;
        }

        // 8. - 12. The body, its address and the frames.
        return ReadDocument(spDoc, pszUrl, csMarkup, csText);
    } catch (...) {
        LogMode0("--Catch Entered in Download Page Contents---");
        return -1;
    }
}

int CHttpConnector_IeOpen::ReadDocument(IHTMLDocument2Ptr spDoc, const char* pszUrl,
                                        CString& csMarkup, CString& csText) {
    // Until the text is read, no document's text is at hand.
    m_spDocumentRead = nullptr;
    m_spDocumentText.reset();

    // 8. The body.
    LogMode0("DownloadPageContents - GetBody");
    IHTMLElementPtr spBody;
    m_hrLastStatus = spDoc->get_body(&spBody);
    if (FAILED(m_hrLastStatus) || !spBody) {
        if (SUCCEEDED(m_hrLastStatus)) m_hrLastStatus = E_FAIL;
        LogMode0("DownloadPageContents get_body failed");
        LogSystemError(m_hrLastStatus);
        return 0;
    }

    // 9. The address of what is read, and the document its markup is from.
    CComBSTR bstrUrl;
    if (SUCCEEDED(spDoc->get_URL(&bstrUrl))) m_csDocumentUrl = AnsiText(bstrUrl);
    m_arrReadBases.clear();
    m_arrReadBases.push_back({0, DocumentBase(spDoc)});

    // 10. Markup and text of the body.
    if (ReadBodyTexts(spBody, csMarkup, csText, false) == 0) return 0;

    // 11. A page of frames: pick out the frame of the address, or gather all.
    int result = 1;
    if (IsFramesFound(spDoc) != 0) {
        LogMode0("DownloadPageContents - Frames Found");
        result = EnumerateFramesIdentifyAndDownload(spDoc, pszUrl, csMarkup, csText);
    } else {
        // 12. Done.
        LogMode0("-- End of DownloadPageContents --");
    }

    // What was read stays at hand for the click that starts from this page.
    m_spDocumentRead = spDoc.GetInterfacePtr();
    m_spDocumentText = std::make_shared<const CString>(csText);
    return result;
}

int CHttpConnector_IeOpen::NoteShownPage(CString& csUrl, CString& csText) {
    std::shared_ptr<const CString> spText;
    const int noted = NoteShownPage(csUrl, spText);
    if (noted == 1 && spText) csText = *spText;
    return noted;
}

int CHttpConnector_IeOpen::NoteShownPage(CString& csUrl, std::shared_ptr<const CString>& spText) {
    if (!m_spBrowser) return 0;
    try {
        IDispatchPtr spDocDisp;
        m_hrLastStatus = m_spBrowser->get_Document(&spDocDisp);
        IHTMLDocument2Ptr spDoc(spDocDisp);
        if (FAILED(m_hrLastStatus) || !spDoc) return 0;

        // The document read last is still shown: its text is at hand.
        IUnknownPtr spShown(spDoc.GetInterfacePtr());
        if (!m_spDocumentRead || spShown.GetInterfacePtr() != m_spDocumentRead.GetInterfacePtr()) {
            // Otherwise it is read as it stands: the browser showed it
            // settled before the click, so no hold time and no wait.
            CString csMarkup;
            CString csReadText;
            if (ReadDocument(spDoc, nullptr, csMarkup, csReadText) < 0 || !m_spDocumentRead)
                return 0;
        }
        csUrl = m_csDocumentUrl;
        spText = m_spDocumentText;
        return 1;
    } catch (...) {
        return 0;
    }
}

void CHttpConnector_IeOpen::ForgetReadDocumentIfNotShown() {
    if (!m_spDocumentRead || !m_spBrowser) return;
    IDispatchPtr spDocDisp;
    if (FAILED(m_spBrowser->get_Document(&spDocDisp))) return;
    IHTMLDocument2Ptr spDoc(spDocDisp);
    IUnknownPtr spShown(spDoc.GetInterfacePtr());
    if (spShown.GetInterfacePtr() == m_spDocumentRead.GetInterfacePtr()) return;
    // A document that is no longer shown is never shown again (a return to
    // its address loads a new one), so neither it nor its text can serve.
    m_spDocumentRead = nullptr;
    m_spDocumentText.reset();
}

int CHttpConnector_IeOpen::GoBackFromCurrpage() {
    LogMode0("Entered GoBackFromCurrpage");
    CString csMarkup;
    CString csText;
    return GoBackAndDownload(m_spBrowser, csMarkup, csText);
}

int CHttpConnector_IeOpen::GoBackAndDownload(IWebBrowser2Ptr spBrowser, CString& csMarkup,
                                             CString& csText) {
    if (!spBrowser) return 0;
    try {
        m_hrLastStatus = spBrowser->GoBack();
        if (FAILED(m_hrLastStatus)) {
            LogMode0("GoBack failed");
            LogSystemError(m_hrLastStatus);
            return 0;
        }
        LogMode0("GoBack - Call DownloadPageContents to get Back page");
        DownloadPageContents(nullptr, csMarkup, csText);
        LogMode0("GoBack - After call to DownloadPageContents");
        if (IsExpectedPage(csText)) return 1;
        LogMode0("Did not get correct back page - try once more");
        DownloadPageContents(nullptr, csMarkup, csText);
        return IsExpectedPage(csText) ? 1 : 0;
    } catch (...) {
        LogMode0("--Catch Entered in GoBackAndDownload---");
        return 0;
    }
}

int CHttpConnector_IeOpen::IsExpectedPage(const char* pszText) {
    if (pszText == nullptr || *pszText == '\0') {
        LogMode0("Did not get correct page - No contents");
        return 0;
    }
    if (CString(pszText).Find(m_csExpectedPageText) >= 0) {
        LogMode0("Correct page found");
        return 1;
    }
    LogMode0("Did not get correct page");
    return 0;
}
