// Element clicks and posted navigation: a button, input, image, span or div
// of the live page (top document and frames) is found by its saved markup
// and clicked, and the new page is read; the browser can be sent to an
// address with an HTTP POST; and one site's click waits until a browser
// window of a known title has closed. Also the few connector operations
// the system keeps but does not call.
#include <cstring>

#include "bstr_text.h"
#include "click_site_rules.h"
#include "frame_walk.h"
#include "http_connector_ie_open.h"
#include "logging.h"
#include "url_functions.h"

namespace {

// The longest the click waits for the watched window to close.
constexpr DWORD kWindowGoneLimitMs = 300000;
// The pause before each check of the watched window. With the 300000 ms limit, about 100 checks
// happen before the click gives up.
constexpr DWORD kWindowGonePollMs = 3000;

// Replace removes every occurrence of part, so an empty text stays empty.
void RemoveAll(CString& text, const char* part) { text.Replace(part, ""); }

// Only web and local-file addresses without control bytes go to the
// browser: a CR or LF could end the request line and add headers of its own.
bool IsNavigableAddress(const CString& address) {
    for (const char* p = address.GetString(); *p != '\0'; ++p) {
        // Casting to unsigned char makes bytes of 0x80 and above compare as large values. As
        // signed values they would fall below 0x20 and refuse non-ASCII addresses.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f) return false;
    }
    CString lower(address);
    lower.MakeLower();
    return lower.Find("http://") == 0 || lower.Find("https://") == 0 || lower.Find("file://") == 0;
}

// The source address up to the first "/" after its "//": the part the
// saved markup may name that a new visit of the site can change.
CString SourceUrlHostPart() {
    CString source = GetSourceUrl();
    const int slashes = source.Find("//");
    // Without "//", the whole source address is returned, so the caller replaces all of it.
    if (slashes < 0) return source;
    const int cut = source.Find('/', slashes + 2);
    // With no "/" after the host, the whole address is the host part.
    return cut < 0 ? source : source.Left(cut);
}

}  // namespace

// Returns 0 when there is no browser or nothing to look for, 1 after a click and read, and -1 when
// a plain page's read fails or anything throws. While the walk runs, a click only marks the
// ClickRead, and read.due is tested here after the scope block has ended.
int CHttpConnector_IeOpen::ClickElement(const char* pszText, const char* pszMarkup,
                                        const char* pszPageUrl, CString& csMarkup,
                                        CString& csText) {
    try {
        // 1. - 2. A browser and something to look for.
        LogMode0("-ClickAnchor-");
        if (!m_spBrowser) {
            LogMode0("ClickAnchor - invalid browser pointer");
            return 0;
        }
        // Only both being null refuses. The matching uses pszMarkup alone, so a null markup with a
        // text searches for an empty markup.
        if (pszText == nullptr && pszMarkup == nullptr) {
            LogMode0("ClickAnchor - invalid input - return 0");
            return 0;
        }

        // 3. The listing page the site rules test from now on.
        m_csSiteUrl = pszPageUrl != nullptr ? pszPageUrl : "";
        // This is cleared before the walk so that a frame noted by an earlier click is not taken
        // as this click's frame. NoteClickedFrame sets it again, and ReadElementClickPage clears
        // it after the read.
        m_spClickedFrame = nullptr;

        // 4. - 6. The walk; the new page is read once it has let go of the
        // old document. A plain page whose read fails ends as one where
        // nothing was clicked.
        ClickRead read;
        // WalkAndClickElement sets this only when the top document has frames.
        bool framesFound = false;
        int result = 0;
        {
            ClickReadScope scope(*this, read);
            result = WalkAndClickElement(pszText, pszMarkup, csMarkup, csText, framesFound);
        }
        if (read.due) {
            result = ReadElementClickPage(read.pszMarkup, csMarkup, csText);
            // ReadElementClickPage returns 1 or -1. A plain page's failure gets its own log line
            // and -1; a frames page returns the read's result as it is.
            if (result <= 0 && !framesFound) {
                LogMode0("-End of ClickAnchor, returning -1-");
                return -1;
            }
        }
        // Without a deferred read, this is the walk's result: 1 for clicked, 0 for no document or
        // no click in frames, and -1 otherwise.
        return result;
    } catch (...) {
        LogMode0("--Catch Entered in Click Anchor---");
        return -1;
    }
}

// A plain page that yields no click returns -1, while a frames page that yields none returns 0. A
// -1 from FindElementCollnAndClick fails the "> 0" test and counts as no click.
int CHttpConnector_IeOpen::WalkAndClickElement(const char* pszText, const char* pszMarkup,
                                               CString& csMarkup, CString& csText,
                                               bool& framesFound) {
    // 4. The document.
    IHTMLDocument2Ptr spDoc = ClickedDocument();
    if (!spDoc) return 0;

    // 5. A page of frames: the top document, then every frame.
    if (IsFramesFound(spDoc) != 0) {
        framesFound = true;
        // The top document is searched before its frames, so a match outside the frames wins.
        if (FindElementCollnAndClick(spDoc, pszText, pszMarkup, csMarkup, csText) > 0) return 1;
        return EnumerateFramesNCheckForElement(spDoc, pszText, pszMarkup, csMarkup, csText);
    }

    // 6. A plain page.
    if (FindElementCollnAndClick(spDoc, pszText, pszMarkup, csMarkup, csText) > 0) return 1;
    LogMode0("-End of ClickAnchor, returning -1-");
    return -1;
}

// Searches frames depth first. It returns 1 on a click in a frame or in a frame nested in it, 0
// when none matched, and -1 on an exception.
int CHttpConnector_IeOpen::EnumerateFramesNCheckForElement(IDispatchPtr spDisp, const char* pszText,
                                                           const char* pszMarkup, CString& csMarkup,
                                                           CString& csText) {
    if (!spDisp) return 0;
    try {
        // 1. - 4. The frames are the document's embedded objects, one at a
        //    time, depth first.
        LogMode0("EnumerateFramesNCheckForLink - Entered");
        const int walked =
            frame_walk::WalkEmbeddedObjects(spDisp, m_hrLastStatus, [&](IUnknownPtr& spObject) {
                // Embedded objects that do not give IWebBrowser2 are skipped.
                IWebBrowser2Ptr spFrame(spObject.GetInterfacePtr());
                if (!spFrame) {
                    LogMode0("FrameWnd - GetDocument failed");
                    return frame_walk::kNextObject;
                }
                // A silent browser shows no dialog boxes during the search.
                spFrame->put_Silent(1);
                IHTMLDocument2Ptr spFrameDoc = frame_walk::FrameDocument(spFrame, m_hrLastStatus);
                if (!spFrameDoc) return frame_walk::kNextObject;
                // Only exactly 1 stops the walk. A 0 or -1 from this frame moves on to its own
                // frames and then to its siblings.
                if (FindElementCollnAndClick(spFrameDoc, pszText, pszMarkup, csMarkup, csText) == 1)
                    return 1;
                if (IsFramesFound(spFrameDoc) != 0 &&
                    EnumerateFramesNCheckForElement(spFrameDoc, pszText, pszMarkup, csMarkup,
                                                    csText) == 1)
                    return 1;
                return frame_walk::kNextObject;
            });
        // Any callback value other than kNextObject ends the walk and is handed back unchanged.
        if (walked != frame_walk::kNextObject) return walked;

        // 5. Not clicked here.
        LogMode0("EnumerateFramesNCheckForLink - End");
        return 0;
    } catch (...) {
        LogMode0("--EnumerateFramesNCheckForLink---");
        return -1;
    }
}

// Searches only one tag name per call, so anchors are never searched here. The three site rules
// decide first; otherwise "<button" in the markup picks button, and the default is input. For
// example, "<BUTTON class=next>" lowercases to contain "<button", so "button" is chosen.
int CHttpConnector_IeOpen::FindElementCollnAndClick(IHTMLDocument2Ptr spDoc, const char* pszText,
                                                    const char* pszMarkup, CString& csMarkup,
                                                    CString& csText) {
    try {
        // 1. The kind of element the site's next control is.
        LogMode0("-FindAnchorCollnAndClick - Entered");
        const char* kind = "input";
        CString csLowerMarkup(pszMarkup != nullptr ? pszMarkup : "");
        csLowerMarkup.MakeLower();
        if (SiteRuleApplies(click_rules::SiteRule73))
            kind = "span";
        else if (SiteRuleApplies(click_rules::SiteRule88))
            kind = "img";
        else if (SiteRuleApplies(click_rules::SiteRule03))
            kind = "div";
        else if (csLowerMarkup.Find("<button") >= 0)
            kind = "button";
        if (!spDoc) {
            LogMode0("invalid AnchorColln ptr - return 0");
            return 0;
        }

        // 2. All elements and their number.
        IHTMLElementCollectionPtr spAll;
        m_hrLastStatus = spDoc->get_all(&spAll);
        if (FAILED(m_hrLastStatus) || !spAll) {
            // A success code with a null collection is turned into E_FAIL so that m_hrLastStatus
            // still shows the failure.
            if (SUCCEEDED(m_hrLastStatus)) m_hrLastStatus = E_FAIL;
            LogMode0("GetAnchorElementCollection get_all Elements failed");
            LogSystemError(m_hrLastStatus);
            return 0;
        }
        long length = 0;
        m_hrLastStatus = spAll->get_length(&length);
        if (FAILED(m_hrLastStatus)) {
            LogMode0("GetAnchorElementCollection - get_length failed");
            LogSystemError(m_hrLastStatus);
            return 0;
        }

        // 3. Those of the kind.
        IHTMLElementCollectionPtr spElements;
        // A document with no elements leaves spElements null, and the call returns 0 below without
        // calling tags.
        if (length > 0) {
            IDispatchPtr spTagsDisp;
            m_hrLastStatus = spAll->tags(_variant_t(kind), &spTagsDisp);
            if (FAILED(m_hrLastStatus)) {
                LogMode0("GetAnchorElementCollection tags(getting elemnts of type a)failed");
                LogSystemError(m_hrLastStatus);
                return 0;
            }
            // The assignment queries IHTMLElementCollection; a dispatch without it leaves
            // spElements null.
            spElements = spTagsDisp;
        }
        // The list of every element (one entry per element of the page) has
        // served: it goes before the walk and the click.
        spAll = nullptr;

        // 4. The walk.
        if (!spElements) {
            LogMode0("invalid AnchorColln ptr - return 0");
            return 0;
        }
        return FindAndClickElementInColln(spElements, pszText, pszMarkup, csMarkup, csText);
    } catch (...) {
        LogMode0("--Catch Entered in FindAnchorCollnNClick---");
        return -1;
    }
}

// Clicks the first element, in document order, whose outerHTML passes any of the comparisons
// below. It then waits for the watched window when needed, and then reads the new page or defers
// the read. Returns 1, 0, or -1.
int CHttpConnector_IeOpen::FindAndClickElementInColln(IHTMLElementCollectionPtr spElements,
                                                      const char* /*pszText*/,
                                                      const char* pszMarkup, CString& csMarkup,
                                                      CString& csText) {
    try {
        // 1. The collection and its length.
        if (!spElements) {
            LogMode0("invalid AnchorColln ptr - return 0");
            return 0;
        }
        LogMode0("-FindAndClickAnchorInColln - Entered");
        long length = 0;
        m_hrLastStatus = spElements->get_length(&length);
        if (FAILED(m_hrLastStatus)) {
            LogMode0("ClickAnchor get_length failed");
            LogSystemError(m_hrLastStatus);
            return 0;
        }

        const CString csWanted(pszMarkup != nullptr ? pszMarkup : "");
        // The host part is computed once per collection, not once per item.
        const CString csHostPart = SourceUrlHostPart();

        // 2. The elements in document order, until one matches.
        bool clicked = false;
        CString csClicked;
        // The "!clicked" condition ends the loop right after the first click.
        for (long i = 0; i < length && !clicked; ++i) {
            // 2.1 The item.
            IDispatchPtr spItemDisp;
            // A failed item call ends the whole search with 0 instead of skipping that item.
            m_hrLastStatus = spElements->item(_variant_t(i), _variant_t(), &spItemDisp);
            if (FAILED(m_hrLastStatus)) {
                LogMode0("ClickAnchor item(getting elements of type anchor) failed");
                LogSystemError(m_hrLastStatus);
                return 0;
            }
            IHTMLElementPtr spElement(spItemDisp);
            if (!spElement) continue;

            // 2.2 Both markups with their line breaks and blank runs reduced.
            CComBSTR bstrOuter;
            m_hrLastStatus = spElement->get_outerHTML(&bstrOuter);
            // A failed outerHTML read leaves E empty.
            CString E(SUCCEEDED(m_hrLastStatus) ? AnsiText(bstrOuter) : CString());
            // W is rebuilt from csWanted for every item because CollapseBlanks and RemoveAll below
            // change it in place.
            CString W = NormaliseLineBreaks(csWanted);
            CollapseBlanks(W, E);

            // 2.3 Lower-cased copies, and the wanted markup without the host.
            CString LW(W);
            LW.MakeLower();
            CString LE(E);
            LE.MakeLower();
            CString H(W);
            if (!csHostPart.IsEmpty()) H.Replace(csHostPart, "..");

            // 2.4 Non-breaking blanks do not count.
            RemoveAll(W, "&#160;");
            RemoveAll(W, "&nbsp;");
            RemoveAll(E, "&#160;");
            RemoveAll(E, "&nbsp;");

            // 2.5 The tests.
            const bool match =
                E.CompareNoCase(W) == 0 || (!W.IsEmpty() && E.Find(W) >= 0) ||
                (!H.IsEmpty() && E.Find(H) >= 0) || (!H.IsEmpty() && E.CompareNoCase(H) == 0) ||
                (!LW.IsEmpty() && LE.Find(LW) >= 0) || (!H.IsEmpty() && LE.Find(H) >= 0) ||
                (!H.IsEmpty() && LE.CompareNoCase(H) == 0) ||
                (SiteRuleApplies(click_rules::SiteRule03) &&
                 E.Find("onclick=NavigatorOnNextClick();") >= 0 &&
                 E.Find("onclick=NavigatorOnPreviousClick();") < 0 &&
                 E.Find("DISPLAY: block") >= 0) ||
                (SiteRuleApplies(click_rules::SiteRule81) && E.Find("value=More...") >= 0) ||
                (SiteRuleApplies(click_rules::SiteRule83) && E.Find("Next 25") >= 0);
            if (!match) continue;

            // 2.6 The click.
            LogMode0("About to click anchor for %s", E.GetString());
            // A failed click returns 0 at once, and no later element is tried.
            m_hrLastStatus = spElement->click();
            if (FAILED(m_hrLastStatus)) {
                LogMode0("FindAndClickAnchor click failed");
                LogSystemError(m_hrLastStatus);
                return 0;
            }
            clicked = true;
            // Notes the frame's browser, if a frame held the element. The frame read then treats
            // that frame as the one the step navigated.
            NoteClickedFrame(spElement);
            // The normalised markup of the clicked element is kept for the watched-window test
            // below.
            csClicked = E;
        }

        // 3. Nothing matched.
        if (!clicked) {
            LogMode0("FindAndClickAnchor - Did not find anchor or label to click,return 0");
            return 0;
        }
        LogMode0("FindAndClickAnchor - Call DownloadPageContents to get Internal page");

        // 5. The site whose click opens a window first: wait until it has
        // gone, at most five minutes.
        if (csClicked.Find(click_rules::SiteRule94Address) >= 0) {
            // The unsigned difference GetTickCount() - start stays correct across GetTickCount's
            // wrap. The first check comes after 3000 ms, and the click gives up at the first check
            // where 300000 ms have passed.
            const DWORD start = GetTickCount();
            for (;;) {
                Sleep(kWindowGonePollMs);
                const int gone = IsTitledIeWindowGone();
                // A value of -1 means the shell window list could not be created.
                if (gone < 0) {
                    LogMode0("--Catch Entered in FindAndClickAnchorInColln---");
                    return -1;
                }
                if (gone == 1) break;
                if (GetTickCount() - start >= kWindowGoneLimitMs) {
                    LogMode0("FindAndClickAnchor - window still open, return 0");
                    return 0;
                }
            }
        }

        // 6. - 7. The new page: read here, or by the click that walks.
        if (m_pClickRead != nullptr) {
            m_pClickRead->due = true;
            m_pClickRead->pszMarkup = pszMarkup;
            return 1;
        }
        return ReadElementClickPage(pszMarkup, csMarkup, csText);
    } catch (...) {
        LogMode0("--Catch Entered in FindAndClickAnchorInColln---");
        return -1;
    }
}

// Returns 1 unless something throws, because the result of DownloadPageContents is not checked.
// The clicked frame is cleared only after the read has used it.
int CHttpConnector_IeOpen::ReadElementClickPage(const char* pszMarkup, CString& csMarkup,
                                                CString& csText) {
    try {
        ForgetReadDocumentIfNotShown();
        DownloadPageContents(pszMarkup, csMarkup, csText);
        m_spClickedFrame = nullptr;
        LogMode0("FindAndClickAnchor - After call to DownloadPageContents");
        return 1;
    } catch (...) {
        LogMode0("--Catch Entered in FindAndClickAnchorInColln---");
        return -1;
    }
}

// One pass leaves longer runs. For example, "a\r\n  b" becomes "a   b" and then "a  b", because
// Replace works left to right without overlap.
CString CHttpConnector_IeOpen::NormaliseLineBreaks(CString csText) {
    csText.Replace("\r\n", " ");
    csText.Replace("  ", " ");
    return csText;
}

// Each pass turns a run of n blanks into about half of n, so 8 becomes 4, then 2, then 1. Ten
// passes reduce any run of up to 1024 blanks to one. Tabs are not touched.
void CHttpConnector_IeOpen::CollapseBlanks(CString& csFirst, CString& csSecond) {
    for (int pass = 0; pass < 10; ++pass) {
        csFirst.Replace("  ", " ");
        csSecond.Replace("  ", " ");
    }
}

// Returns 1 only when navigation succeeded and WaitForFrameDownload reports success; a failed busy
// wait is only logged.
int CHttpConnector_IeOpen::ShowPage(const char* pszUrl) {
    if (!m_spBrowser || pszUrl == nullptr || *pszUrl == '\0') return 0;
    try {
        LogMode0("ShowPage %s", pszUrl);
        if (!IsNavigableAddress(pszUrl)) {
            LogMode0("ShowPage - address refused");
            return 0;
        }
        // The flags, target, post data and headers are all empty, so this is a plain navigation.
        _variant_t vEmpty;
        _bstr_t bstrUrl(pszUrl);
        m_hrLastStatus = m_spBrowser->Navigate(bstrUrl, &vEmpty, &vEmpty, &vEmpty, &vEmpty);
        if (FAILED(m_hrLastStatus)) {
            LogSystemError(m_hrLastStatus);
            return 0;
        }
        if (WaitBusyAndReadyStates(m_spBrowser) == 0)
            LogMode0("Could not Download Page Contents Successfully");
        IDispatchPtr spDocDisp;
        m_hrLastStatus = m_spBrowser->get_Document(&spDocDisp);
        IHTMLDocument2Ptr spDoc(spDocDisp);
        if (FAILED(m_hrLastStatus) || !spDoc) return 0;
        return WaitForFrameDownload(spDoc) > 0 ? 1 : 0;
    } catch (...) {
        LogMode0("--Catch Entered in ShowPage---");
        return 0;
    }
}

// csUrl is taken by value, so Trim leaves the caller's string alone. Returns 1 on success, -1 when
// the frames did not load, and 0 for every other failure.
int CHttpConnector_IeOpen::NavigateWithPost(CString csUrl, CString& csText, CString& csMarkup) {
    try {
        // 1. The address.
        csUrl.Trim();
        if (!m_spBrowser || csUrl.IsEmpty()) return 0;
        if (!IsNavigableAddress(csUrl)) {
            LogMode0("NavigateWithPost - address refused");
            return 0;
        }

        // 2. - 3. No posted bytes, and the form content type.
        _variant_t vPostData;
        m_hrLastStatus = GetPostData(CString(), &vPostData);
        if (FAILED(m_hrLastStatus)) return 0;
        // The header line ends in CRLF, as the headers argument of Navigate requires.
        _variant_t vHeaders("Content-Type: application/x-www-form-urlencoded\r\n");
        _variant_t vEmpty;

        // 4. The posted navigation.
        _bstr_t bstrUrl(csUrl.GetString());
        m_hrLastStatus = m_spBrowser->Navigate(bstrUrl, &vEmpty, &vEmpty, &vPostData, &vHeaders);
        // The two-second sleep happens even when Navigate failed, before that failure is checked.
        Sleep(2000);
        if (FAILED(m_hrLastStatus)) return 0;

        // 5. The ready state, polled without pause.
        READYSTATE state = READYSTATE_UNINITIALIZED;
        m_hrLastStatus = m_spBrowser->get_ReadyState(&state);
        if (FAILED(m_hrLastStatus)) return 0;
        // This makes up to 2003 reads in all, with no pause between them. A page still incomplete
        // after that goes on to the document read anyway.
        for (int reads = 0; state != READYSTATE_COMPLETE && reads < 2002; ++reads) {
            m_hrLastStatus = m_spBrowser->get_ReadyState(&state);
            if (FAILED(m_hrLastStatus)) return 0;
        }

        // 6. The document, with its frames loaded.
        IDispatchPtr spDocDisp;
        m_hrLastStatus = m_spBrowser->get_Document(&spDocDisp);
        if (FAILED(m_hrLastStatus)) return 0;
        IHTMLDocument2Ptr spDoc(spDocDisp);
        if (!spDoc) return 0;
        if (WaitForFrameDownload(spDoc) <= 0) return -1;

        // 7. The body's markup and text.
        IHTMLElementPtr spBody;
        m_hrLastStatus = spDoc->get_body(&spBody);
        if (FAILED(m_hrLastStatus) || !spBody) return 0;
        CComBSTR bstrHtml;
        m_hrLastStatus = spBody->get_innerHTML(&bstrHtml);
        if (FAILED(m_hrLastStatus)) return 0;
        csMarkup = AnsiText(bstrHtml);
        // The markup comes from one document, so the offsets table gets a single entry at offset 0
        // holding that document's base.
        m_arrReadBases.clear();
        m_arrReadBases.push_back({0, DocumentBase(spDoc)});
        CComBSTR bstrText;
        m_hrLastStatus = spBody->get_outerText(&bstrText);
        // On this failure csMarkup has already been replaced.
        if (FAILED(m_hrLastStatus)) {
            LogMode0("OpenSubPages_Post - getouterText failed");
            LogSystemError(m_hrLastStatus);
            return 0;
        }
        csText = AnsiText(bstrText);

        // 8. Done.
        return 1;
    } catch (...) {
        LogMode0("--Catch Entered in NavigateWithPost---");
        return 0;
    }
}

// Returns 0 while any shell window of class IEFrame has a title containing SiteRule94Title, 1 when
// none does, and -1 when the window list cannot be created.
int CHttpConnector_IeOpen::IsTitledIeWindowGone() {
    IShellWindowsPtr spWindows;
    if (FAILED(spWindows.CreateInstance(
            CLSID_ShellWindows, nullptr,
            CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER)) ||
        !spWindows)
        return -1;
    const long count = spWindows->GetCount();
    for (long i = 0; i < count; ++i) {
        IWebBrowser2Ptr spItem(spWindows->Item(_variant_t(i)));
        if (!spItem) continue;
        SHANDLE_PTR handle = 0;
        // A window whose handle cannot be read is never counted as the watched one.
        if (FAILED(spItem->get_HWND(&handle))) continue;
        HWND hWnd = reinterpret_cast<HWND>(handle);
        // Starting the buffers empty means a failed class or title read leaves texts that cannot
        // match. Titles longer than the buffer are cut off.
        char className[260] = "";
        char title[260] = "";
        GetClassNameA(hWnd, className, sizeof className);
        GetWindowTextA(hWnd, title, sizeof title);
        if (CString(className).CompareNoCase("IEFrame") == 0 &&
            std::strstr(title, click_rules::SiteRule94Title) != nullptr)
            return 0;
    }
    return 1;
}

int CHttpConnector_IeOpen::IsOffline(IWebBrowser2Ptr spBrowser) {
    // A null browser counts as offline; a failed get_Offline counts as online.
    if (!spBrowser) return 1;
    VARIANT_BOOL offline = VARIANT_FALSE;
    m_hrLastStatus = spBrowser->get_Offline(&offline);
    if (SUCCEEDED(m_hrLastStatus) && offline != VARIANT_FALSE) {
        LogMode0("IE - offline");
        return 1;
    }
    LogMode0("IE Online");
    return 0;
}

// Submits the first item that is a form. Returns 1 even when there is no form or the submit fails,
// and a failed get_length leaves the count at 0.
int CHttpConnector_IeOpen::SubmitFirstForm() {
    if (!m_spBrowser) return 0;
    try {
        IDispatchPtr spDocDisp;
        m_hrLastStatus = m_spBrowser->get_Document(&spDocDisp);
        IHTMLDocument2Ptr spDoc(spDocDisp);
        if (FAILED(m_hrLastStatus) || !spDoc) return 0;
        IHTMLElementCollectionPtr spForms;
        m_hrLastStatus = spDoc->get_forms(&spForms);
        if (FAILED(m_hrLastStatus) || !spForms) return 0;
        long length = 0;
        spForms->get_length(&length);
        for (long i = 0; i < length; ++i) {
            IDispatchPtr spItem;
            if (FAILED(spForms->item(_variant_t(i), _variant_t(), &spItem))) continue;
            IHTMLFormElementPtr spForm(spItem);
            if (!spForm) continue;
            m_hrLastStatus = spForm->submit();
            break;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// Follows the same posted sequence as NavigateWithPost, to a fixed address. The body markup is
// read but thrown away, and only its success decides the 1.
int CHttpConnector_IeOpen::PostToDirectoryPage() {
    if (!m_spBrowser) return 0;
    try {
        _variant_t vPostData;
        m_hrLastStatus = GetPostData(CString(), &vPostData);
        if (FAILED(m_hrLastStatus)) return 0;
        _variant_t vHeaders("Content-Type: application/x-www-form-urlencoded\r\n");
        _variant_t vEmpty;
        _bstr_t bstrUrl(click_rules::kDirectoryPostUrl);
        m_hrLastStatus = m_spBrowser->Navigate(bstrUrl, &vEmpty, &vEmpty, &vPostData, &vHeaders);
        Sleep(2000);
        if (FAILED(m_hrLastStatus)) return 0;
        READYSTATE state = READYSTATE_UNINITIALIZED;
        m_hrLastStatus = m_spBrowser->get_ReadyState(&state);
        if (FAILED(m_hrLastStatus)) return 0;
        for (int reads = 0; state != READYSTATE_COMPLETE && reads < 2002; ++reads) {
            m_hrLastStatus = m_spBrowser->get_ReadyState(&state);
            if (FAILED(m_hrLastStatus)) return 0;
        }
        IDispatchPtr spDocDisp;
        m_hrLastStatus = m_spBrowser->get_Document(&spDocDisp);
        IHTMLDocument2Ptr spDoc(spDocDisp);
        if (FAILED(m_hrLastStatus) || !spDoc) return 0;
        if (WaitForFrameDownload(spDoc) <= 0) return -1;
        IHTMLElementPtr spBody;
        m_hrLastStatus = spDoc->get_body(&spBody);
        if (FAILED(m_hrLastStatus) || !spBody) return 0;
        CComBSTR bstrHtml;
        m_hrLastStatus = spBody->get_innerHTML(&bstrHtml);
        return SUCCEEDED(m_hrLastStatus) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Reads, without clicking, the inner text of item nIndex and, for an anchor, its href. For any
// other element, csUrl keeps its earlier value.
int CHttpConnector_IeOpen::FindAndClickAnchor(CString& csText, CString& csUrl,
                                              IHTMLElementCollectionPtr spColl, long nIndex) {
    if (!spColl) return 0;
    try {
        IDispatchPtr spItemDisp;
        m_hrLastStatus = spColl->item(_variant_t(nIndex), _variant_t(), &spItemDisp);
        IHTMLElementPtr spElement(spItemDisp);
        if (FAILED(m_hrLastStatus) || !spElement) {
            if (SUCCEEDED(m_hrLastStatus)) m_hrLastStatus = E_FAIL;
            LogMode0("ClickAnchor item(getting elements of type anchor) failed");
            LogSystemError(m_hrLastStatus);
            return 0;
        }
        CComBSTR bstrText;
        m_hrLastStatus = spElement->get_innerText(&bstrText);
        if (FAILED(m_hrLastStatus)) {
            LogMode0("FindAndClickAnchor get_innerText failed");
            LogSystemError(m_hrLastStatus);
            return 0;
        }
        csText = AnsiText(bstrText);
        IHTMLAnchorElementPtr spAnchor(spItemDisp);
        if (spAnchor) {
            CComBSTR bstrHref;
            m_hrLastStatus = spAnchor->get_href(&bstrHref);
            if (FAILED(m_hrLastStatus)) {
                LogMode0("FindAndClickAnchor get_href failed");
                LogSystemError(m_hrLastStatus);
                return 0;
            }
            csUrl = AnsiText(bstrHref);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// Always returns 0.
int CHttpConnector_IeOpen::GetMatchIndex() { return 0; }

void* CHttpConnector_IeOpen::GetElementFromArray(const CPtrArray& array, int nIndex) {
    // Only indexes from 0 to GetSize() - 1 return an element; any other index gives nullptr.
    if (nIndex < 0 || nIndex >= array.GetSize()) return nullptr;
    return array.GetAt(nIndex);
}
