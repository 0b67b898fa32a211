// CBrowserNavigator: carries out one page step of a run, once the
// next-page navigator has chosen it: follows a link, clicks a button, or in
// invisible mode fetches the next page over HTTP. It owns the browser
// connector of the run and applies the engine's built-in per-site click
// rules; every page it reaches is checked for a browser error page and put
// into the written page form ("SourceURL:" line, <html>/<body> wrapping).
// One instance lives in the next-page navigator for the life of the
// library; it runs on the host's calling thread only, without locks.
#pragma once

#include "afx/afx.h"
#include "http_connector_ie_open.h"

class CBrowserNavigator {
  public:
    CBrowserNavigator();
    virtual ~CBrowserNavigator();
    CBrowserNavigator(const CBrowserNavigator&) = delete;
    CBrowserNavigator& operator=(const CBrowserNavigator&) = delete;

    // Attaches the connector to the browser window; 0 when that fails.
    int Attach(HWND hIeWnd);
    // Attaches the connector to the browser object behind a cookie of the
    // COM global interface table; 0 when that fails.
    int AttachByCookie(DWORD dwCookie);
    // Releases the connector's browser.
    void Detach();
    // 1: pages are reached through the browser; 0: addresses that look
    // like URLs are fetched over HTTP instead.
    static void SetVisibleMode(int nVisible);

    // Follows a link (text and address are cleaned and adjusted in place)
    // from the listing page csPageUrl; 1 when a new page was reached and
    // read into csMarkupOut and csTextOut, 0 otherwise. A click after which
    // the browser shows the page it showed before (same address without
    // fragment, same text) reached no new page.
    int NavigateTo(CString& csText, CString& csUrl, CString csPageUrl, CString& csMarkupOut,
                   CString& csTextOut);
    // Clicks a button given by its text and markup (the markup may be cut
    // in place); 1 when it was clicked, the browser left the page it showed
    // before, the new page is no browser error page, and it shows a new
    // record range or none (the page then in the written form), 0 otherwise.
    int ClickButtonAndVerify(CString csText, CString& csMarkup, CString csPageUrl,
                             CString& csMarkupOut, CString& csTextOut);
    // Puts the markup into the written page form. Always 1.
    int WrapPage(CString& csMarkup, CString csUrl);

    // Forgets what belongs to one run (the range-seen flag): a new run
    // starts without the last page of the run before in mind.
    void ResetRunState();

    // The documents of the page text that the latest step wrapped, by
    // their offsets in it, when pageText is that page (its address and
    // length); null for any other text and for a page the fetcher read,
    // which carries its own base in its head. Before any step, the
    // documents of the page of frames the browser shows, when pageText is
    // its copy.
    const CPageBaseArray* BasesOfPage(const char* pageText);

    // Fields, in this order. Public: the next-page navigator and the tests
    // read the connector and the flag directly.
    CHttpConnector_IeOpen m_Connector;  // the browser connector of the run
    int m_bRangeSeen;                   // 1 once a page showed the held record range

    // The visible-mode flag of the whole library; 1 at load.
    static int m_bVisibleMode;

  private:
    // The page the browser showed before a click: its address and text.
    struct ShownPage {
        bool noted = false;  // false when the browser had no readable page
        CString csUrl;
        std::shared_ptr<const CString> spText;  // shared with the connector
    };
    ShownPage NoteShownPage();
    // Whether the page read after a click (the connector's address, the
    // text out) is the one noted before it: the same address without its
    // fragment and the same text.
    bool IsPageAsBefore(const ShownPage& before, const CString& csTextOut) const;

    // The record-range rule's click, after the address adjustments.
    int RecordRangeStep(const CString& csText, const CString& csPageUrl, CString& csMarkupOut,
                        CString& csTextOut);
    // The error-page check and the written form of a reached page.
    int CompleteStep(CString& csMarkupOut, const CString& csNewUrl);
    // Whether the markup of a reached page is the browser's error page in
    // a document the step navigated.
    bool ShowsErrorPage(const CString& csMarkup) const;
    // Invisible mode: a page that the fetcher read is not what the browser
    // shows. Before the browser acts on it (a form, a link it clicks), it
    // is loaded there; 1 when the browser shows it (or showed it already).
    int ShowFetchedPage();
    // Invisible mode: a fetched page that shows frames (a frameset, a frame
    // or iframe that loads a page) is read again as the browser has it,
    // frames and all, as visible mode reads it.
    int ReadFramesInBrowser(CString& csMarkupOut, CString& csTextOut, CString& csNewUrl);
    // Forgets the pages of the run: what the browser shows, what was wrapped.
    void ForgetPages();

    CString m_csFetchedPageUrl;      // invisible mode: the fetched page the browser does not show
    CPageBaseArray m_arrPageBases;   // documents of the page wrapped last, by offset in it
    CPageBaseArray m_arrShownBases;  // documents of the copy of the page shown, by offset in it
    CString m_csWrappedUrl;          // that page's address line
    int m_nWrappedLength = -1;       // its length; -1 when no page of the browser is kept
};
