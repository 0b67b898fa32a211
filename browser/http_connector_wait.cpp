// Waiting for the browser: while it is busy, until its ready state is
// complete, and until a document's readyState text says "complete". The
// waits sleep on the layer's clock and end after their limits without
// failing, so a page that never settles is still read.
#include "bstr_text.h"
#include "connector_site_rules.h"
#include "http_connector_ie_open.h"
#include "logging.h"

int CHttpConnector_IeOpen::WaitBusyAndReadyStates(IWebBrowser2Ptr spBrowser) {
    if (!spBrowser) return 0;
    try {
        LogMode0("Entered WaitBusyAndReadyStates");

        // Busy phase: tight reads, a one-second sleep after each 2001 reads,
        // at most 61 sleeps (12 for SiteRule40). A time-out is no failure.
        int reads = 0;
        int sleeps = 0;
        VARIANT_BOOL busy = VARIANT_FALSE;
        m_hrLastStatus = spBrowser->get_Busy(&busy);
        while (SUCCEEDED(m_hrLastStatus) && busy == VARIANT_TRUE) {
            m_hrLastStatus = spBrowser->get_Busy(&busy);
            if (reads > 2000) {
                reads = 0;
                Sleep(1000);
                ++sleeps;
            }
            if (sleeps > 10 && SiteRuleApplies(connector_rules::SiteRule40)) {
                Sleep(1000);
                break;
            }
            ++reads;
            if (sleeps > 60) {
                LogMode0("DownloadPageContents - Timed out-busy");
                break;
            }
        }

        // Ready phase: one poll a second until READYSTATE_COMPLETE, at most
        // 92 seconds (17 for SiteRule41), then on as if the page were ready.
        READYSTATE state = READYSTATE_UNINITIALIZED;
        m_hrLastStatus = spBrowser->get_ReadyState(&state);
        if (FAILED(m_hrLastStatus)) {
            LogMode0("DownloadPageContents -getreadystate failed");
            LogSystemError(m_hrLastStatus);
            return 0;
        }
        int polls = 0;
        while (SUCCEEDED(m_hrLastStatus) && state != READYSTATE_COMPLETE) {
            m_hrLastStatus = spBrowser->get_ReadyState(&state);
            if (polls > 90) {
                Sleep(1000);
                break;
            }
            if (polls > 15 && SiteRuleApplies(connector_rules::SiteRule41)) {
                Sleep(1000);
                break;
            }
            ++polls;
            Sleep(1000);
        }
        if (FAILED(m_hrLastStatus)) {
            LogMode0("DownloadPageContents - Readystate failed");
            LogSystemError(m_hrLastStatus);
            return 0;
        }

        LogMode0("-- End of WaitBusyAndReadyStates --");
        return 1;
    } catch (...) {
        LogMode0("--Catch entered in Wait busy and ready states---");
        return -1;
    }
}

int CHttpConnector_IeOpen::WaitForFrameDownload(IHTMLDocument2Ptr spDoc) {
    try {
        // A failed read counts as "not complete".
        auto readState = [&spDoc]() {
            CComBSTR bstrState;
            if (!spDoc || FAILED(spDoc->get_readyState(&bstrState))) return CString();
            return AnsiText(bstrState);
        };
        CString csState = readState();
        for (int check = 0; check < 300; ++check) {
            if (csState.Find("complete") >= 0) return 1;
            csState = readState();
            Sleep(1000);
        }
        return -1;
    } catch (...) {
        LogMode0("--Catch Entered in WaitForFrameDownload---");
        return -1;
    }
}
