// CHttpConnector_IeOpen: the engine's connection to one browser tab. It
// attaches to a tab of an open browser window (by window handle, or by a
// cookie of the COM global interface table), waits while a page loads,
// reads the page's markup and text (walking frames) and reads the address
// bar. The connector holds its interfaces in reference-counted smart
// pointers and releases them on detach and destruction. It runs on the
// host's calling thread only, which it initialises for OLE or COM.
//
// The class is written in several files, one concern each:
//   http_connector_ie_open.cpp   life cycle, release, posted data, LogSystemError
//   http_connector_attach.cpp    Init and GetBrowserFromCookie
//   http_connector_initialize.cpp  further initialisers and sub-page reads
//   http_connector_window.cpp    tab titles, address bar, child windows
//   http_connector_wait.cpp      busy, ready and document waits
//   http_connector_download.cpp  page read, the page shown before a click, going back
//   http_connector_frames.cpp    frame tests and the frame walk
//   http_connector_anchor_click.cpp  anchor clicks, in frames too
//   http_connector_element_click.cpp  element clicks, posted navigation
// Anchor clicks, element clicks and posted navigation join the class the
// same way: a section of members here, a file of their own beside these.
#pragma once

#include <memory>
#include <vector>

#include "afx/afx.h"
#include "com/com.h"
#include "ie/ie.h"
#include "registry_key.h"

class CNavigationContext;

// The document a stretch of a page read comes from, known by the address
// its relative links resolve against (its <base href> made absolute, or its
// own address): a page of frames is read as several documents' bodies.
struct CPageBase {
    int nOffset = 0;  // where the document's markup starts in the read
    CString csBase;   // absolute
    // A frame that the step did not navigate (neither the frame of the
    // followed address nor the one the click was made in): when its load
    // failed it shows its error document, as a browser shows it, and the
    // step goes on.
    bool bOtherFrame = false;
};
using CPageBaseArray = std::vector<CPageBase>;

// Writes the system's message text for an HRESULT or system error code as
// one log entry.
void LogSystemError(int code);

class CHttpConnector_IeOpen {
  public:
    CHttpConnector_IeOpen();
    virtual ~CHttpConnector_IeOpen();
    CHttpConnector_IeOpen(const CHttpConnector_IeOpen&) = delete;
    CHttpConnector_IeOpen& operator=(const CHttpConnector_IeOpen&) = delete;

    // Attach and release.
    int Init(HWND hIeWnd);
    int GetBrowserFromCookie(DWORD dwCookie);
    void UnInitialize();
    void UnInitialize1();
    HRESULT GetPostData(CString csText, VARIANT* pvPostData);

    // Further initialisers and sub-page reads.
    int Initialize(int nMode);
    int Initialize(const char* pszWindowTitlePattern, const char* pszExpectedPageText);
    BOOL Initialize1();
    void SetWindowTitlePattern(const char* pszPattern);
    void SetExpectedPageText(const char* pszText);
    HRESULT HideBrowser();
    int OpenSubPages(CString csUrl, CString& csText, CString& csMarkup);
    int OpenSubPages_Post(CString csUrl, CString csPostData, CString& csOut);
    void ListShellWindows();

    // Browser window functions.
    int IsSameTabTitle(CString csWindowTitle, CString csTabTitle);
    int GtIeAdBrUrl(HWND hIeWnd, CString& csUrl);
    HWND FindChildWindowByClass(HWND hParent, CString csClassName);

    // Waits, page read and frames.
    int DownloadPageContents(const char* pszUrl, CString& csMarkup, CString& csText);
    int WaitBusyAndReadyStates(IWebBrowser2Ptr spBrowser);
    int WaitForFrameDownload(IHTMLDocument2Ptr spDoc);
    int EnumerateFramesIdentifyAndDownload(IDispatchPtr spDisp, const char* pszUrl,
                                           CString& csMarkup, CString& csText);
    int IsFramesFound(IHTMLDocument2Ptr spDoc);
    int GetFramesCollection(IHTMLDocument2Ptr spDoc, IHTMLFramesCollection2Ptr& spFrames);
    int IdentifyFrameFromURL(IHTMLDocument2Ptr spFrameDoc, const char* pszUrl);
    int GoBackFromCurrpage();
    int GoBackAndDownload(IWebBrowser2Ptr spBrowser, CString& csMarkup, CString& csText);
    int IsExpectedPage(const char* pszText);
    // The documents the latest page read took its markup from, in markup
    // order; empty when the markup did not come from the browser's tree.
    const CPageBaseArray& GetReadBases() const { return m_arrReadBases; }
    // The address a document's relative links resolve against: its base
    // address, or its own; empty when neither can be had.
    CString DocumentBase(IHTMLDocument2Ptr spDoc);
    // The documents of the page the browser shows, by their offsets in
    // pageText, when pageText is the copy of that page that a select-all
    // gives (the body of the page, then of each frame, depth first) and the
    // page has frames; each frame with its base, the page's own left empty
    // (the copy names it). 1 when found; 0, bases empty, otherwise.
    int FindShownDocuments(const char* pageText, CPageBaseArray& bases);
    // Has the attached browser load the address (GET) and waits for it:
    // the browser then shows the page the engine stands on. 1 when the
    // browser shows a document, 0 otherwise.
    int ShowPage(const char* pszUrl);
    // A copy of the address of the document read last; empty before any
    // page read (http_connector_current_url.cpp).
    CString GetCurrentUrl() const;
    // The page the browser shows now, as a click has to change it to reach
    // a new page: the address and the text (frames included) that the page
    // read gives. The read last serves while the browser still shows its
    // document; otherwise the document is read once, as it stands (no hold
    // time, no wait for the browser). 1 when noted; 0 when there is no
    // document or its body cannot be read.
    int NoteShownPage(CString& csUrl, CString& csText);
    // The same, with the text shared with the connector rather than copied:
    // a page's text is held once while a click compares against it.
    int NoteShownPage(CString& csUrl, std::shared_ptr<const CString>& spText);

    // Anchor clicks (http_connector_anchor_click.cpp).
    int ClickAnchor(const char* pszText, const char* pszUrl, const char* pszPageUrl,
                    CString& csMarkup, CString& csText);
    int EnumerateFramesIdentifyAndClickAnchor(IDispatchPtr spDisp, const char* pszPageUrl,
                                              const char* pszText, const char* pszUrl,
                                              CString& csMarkup, CString& csText);
    int EnumerateFramesNCheckForLink(IDispatchPtr spDisp, const char* pszText, const char* pszUrl,
                                     CString& csMarkup, CString& csText);
    int FindAnchorCollnAndClick(IHTMLDocument2Ptr spDoc, const char* pszText, const char* pszUrl,
                                CString& csMarkup, CString& csText);
    int FindAndClickAnchorInColln(IHTMLElementCollectionPtr spAnchors, const char* pszText,
                                  const char* pszUrl, CString& csMarkup, CString& csText);

    // Element clicks, posted navigation and the window-gone wait
    // (http_connector_element_click.cpp).
    int ClickElement(const char* pszText, const char* pszMarkup, const char* pszPageUrl,
                     CString& csMarkup, CString& csText);
    int EnumerateFramesNCheckForElement(IDispatchPtr spDisp, const char* pszText,
                                        const char* pszMarkup, CString& csMarkup, CString& csText);
    int FindElementCollnAndClick(IHTMLDocument2Ptr spDoc, const char* pszText,
                                 const char* pszMarkup, CString& csMarkup, CString& csText);
    int FindAndClickElementInColln(IHTMLElementCollectionPtr spElements, const char* pszText,
                                   const char* pszMarkup, CString& csMarkup, CString& csText);
    int NavigateWithPost(CString csUrl, CString& csText, CString& csMarkup);
    CString NormaliseLineBreaks(CString csText);
    void CollapseBlanks(CString& csFirst, CString& csSecond);
    // 1 when no browser window's title holds the watched title, 0 while one
    // does, -1 when the shell's window list cannot be had.
    int IsTitledIeWindowGone();
    int IsOffline(IWebBrowser2Ptr spBrowser);
    int SubmitFirstForm();
    int PostToDirectoryPage();
    int FindAndClickAnchor(CString& csText, CString& csUrl, IHTMLElementCollectionPtr spColl,
                           long nIndex);
    int GetMatchIndex();
    void* GetElementFromArray(const CPtrArray& array, int nIndex);

    // Fields, in this order. Public: the connector is one component written
    // in several files, and its owners and tests read its state directly.
    HRESULT m_hrLastStatus;             // result of the latest browser or document call
    HWND m_hIeWnd;                      // window found by Initialize(int)
    CRegistryKey m_RegKey;              // reads the browser version for the address bar
    IShellWindowsPtr m_spShellWindows;  // the shell's open browser windows
    CNavigationContext* m_pNavContext;  // shared navigation context, not owned
    IWebBrowser2Ptr m_spBrowser;        // the attached tab
    int m_bAttached;                    // 1 while a tab was taken from the shell windows
    CString m_csDocumentUrl;            // address of the document read last
    CString m_csWindowTitlePattern;     // title text for the Initialize forms
    CString m_csExpectedPageText;       // marks the page expected after going back
    int m_bOleInit;                     // 1 after OleInitialize by Init or Initialize(int)
    int m_bComInit;                     // 1 after CoInitialize by Initialize1
    CString m_csSiteUrl;                // listing page of the last click
    IUnknownPtr m_spDocumentRead;       // document of the read last, while its text is kept
    std::shared_ptr<const CString> m_spDocumentText;  // text (frames included) of that read
    CPageBaseArray m_arrReadBases;  // documents of the latest page read, by markup offset

    // Helpers shared by the connector's files.
    // Steps of the page read after the waits: the body's markup and text,
    // the document's address, the frames; keeps the document and its text.
    int ReadDocument(IHTMLDocument2Ptr spDoc, const char* pszUrl, CString& csMarkup,
                     CString& csText);
    // Reads the body of a document and appends its outerHTML and outerText;
    // otherFrame: a frame the step did not navigate.
    int AppendBody(IHTMLDocument2Ptr spDoc, CString& csMarkup, CString& csText,
                   bool otherFrame = false);
    // The body's outerHTML and outerText into the texts, appended or in
    // their place; 0 with its log lines when one cannot be read.
    int ReadBodyTexts(IHTMLElementPtr spBody, CString& csMarkup, CString& csText, bool append);
    // Whether the connector's site address contains a site rule's text.
    bool SiteRuleApplies(const char* pszRule) const;

    // The read of the page a click reached. ClickAnchor and ClickElement
    // make it after their walk has let go of the old document, its
    // collections and its frames, so that the old page is not alive while
    // the new one is waited for and read; a walk called on its own reads
    // the page where it clicked.
    struct ClickRead {
        bool due = false;
        CString csReadUrl;                // anchor clicks: the address the read is told
        CString csClickedUrl;             // anchor clicks: fetched when the page shows no text
        const char* pszMarkup = nullptr;  // element clicks: the markup the read is told
    };
    // Points m_pClickRead at a click's read for the time of its walk.
    class ClickReadScope {
      public:
        ClickReadScope(CHttpConnector_IeOpen& connector, ClickRead& read)
            : m_Connector(connector), m_pSaved(connector.m_pClickRead) {
            connector.m_pClickRead = &read;
        }
        ~ClickReadScope() { m_Connector.m_pClickRead = m_pSaved; }
        ClickReadScope(const ClickReadScope&) = delete;
        ClickReadScope& operator=(const ClickReadScope&) = delete;

      private:
        CHttpConnector_IeOpen& m_Connector;
        ClickRead* m_pSaved;
    };
    ClickRead* m_pClickRead = nullptr;  // the read a running click makes after its walk
    // The frame a click was made in, from the click to the read of the page
    // it reached, while the page still holds it; null for a click in the
    // top document, or once the page no longer holds that frame.
    IWebBrowser2Ptr m_spClickedFrame;
    // Notes the frame that holds the clicked element, after the click.
    void NoteClickedFrame(IHTMLElementPtr spElement);
    // Whether the frame's browser is one of the frames the attached
    // browser's page holds, at any depth.
    bool HoldsFrame(IDispatchPtr spDisp, IUnknown* pFrame, int depth);
    // The walks under ClickAnchor and ClickElement, from the document on;
    // framesFound tells whether the page was one of frames.
    // The shown document a click walks, or null with its log lines (both
    // clicks log the same text).
    IHTMLDocument2Ptr ClickedDocument();
    int WalkAndClickAnchor(const char* pszText, const char* pszUrl, const char* pszPageUrl,
                           CString& csMarkup, CString& csText, bool& framesFound);
    int WalkAndClickElement(const char* pszText, const char* pszMarkup, CString& csMarkup,
                            CString& csText, bool& framesFound);
    // The new page after a click, with its log lines; 1, or -1 when it throws.
    int ReadAnchorClickPage(const CString& csReadUrl, const CString& csClickedUrl,
                            CString& csMarkup, CString& csText);
    int ReadElementClickPage(const char* pszMarkup, CString& csMarkup, CString& csText);
    // Lets go of the document read last, and of its text, once the browser
    // shows another document: that text can then never serve again.
    void ForgetReadDocumentIfNotShown();
};
