// Anchor clicks: the link the engine chose is found in the live page (the
// top document and its frames) by its visible text and address, clicked,
// and the new page is read. When the new page shows no text through the
// browser, the clicked address is fetched over HTTP instead.
#include <optional>

#include "bstr_text.h"
#include "click_site_rules.h"
#include "compared_url.h"
#include "frame_walk.h"
#include "http_connector_ie_open.h"
#include "http_page_fetcher.h"
#include "logging.h"
#include "url_functions.h"

namespace {

// The wanted text of an image link is the image's markup.
bool IsImageLinkText(const CString& text) {
    return text.Find("<IMG") >= 0 || text.Find("<img") >= 0 || text.Find("< IMG") >= 0 ||
           text.Find("< img") >= 0;
}

bool TextsMatch(const CString& anchorText, const CString& wantedText) {
    return CompareLinkText(anchorText, wantedText) == 0;
}

// The charset of the document that holds the element: its anchors' queries
// are written in it. Empty when it cannot be read.
std::string CharsetOfDocument(const IHTMLElementPtr& spElement) {
    IDispatchPtr spDocDisp;
    if (FAILED(spElement->get_document(&spDocDisp)) || !spDocDisp) return {};
    IHTMLDocument2Ptr spDoc(spDocDisp);
    CComBSTR bstrCharset;
    if (!spDoc || FAILED(spDoc->get_charset(&bstrCharset))) return {};
    return std::string(AnsiText(bstrCharset).view());
}

bool AddressesMatch(const CComparedUrl& anchorUrl, const CComparedUrl& wantedUrl) {
    return anchorUrl.SameUrl(wantedUrl) == 0 || anchorUrl.FindUrl(wantedUrl) >= 0 ||
           wantedUrl.FindUrl(anchorUrl) >= 0;
}

}  // namespace

int CHttpConnector_IeOpen::ClickAnchor(const char* pszText, const char* pszUrl,
                                       const char* pszPageUrl, CString& csMarkup, CString& csText) {
    // 1. Nothing attached.
    if (!m_spBrowser) {
        LogMode0("ClickAnchor - invalid input - return 0");
        return 0;
    }
    try {
        // 2. The listing page the site rules test from now on.
        LogMode0("-ClickAnchor-");
        m_csSiteUrl = pszPageUrl != nullptr ? pszPageUrl : "";
        m_spClickedFrame = nullptr;

        // 3. - 5. The walk; the new page is read once it has let go of the
        // old document.
        ClickRead read;
        bool framesFound = false;
        int result = 0;
        {
            ClickReadScope scope(*this, read);
            result = WalkAndClickAnchor(pszText, pszUrl, pszPageUrl, csMarkup, csText, framesFound);
        }
        if (read.due)
            result = ReadAnchorClickPage(read.csReadUrl, read.csClickedUrl, csMarkup, csText);
        if (result == 1 && !framesFound) LogMode0("-End of ClickAnchor, returning TRUE-");
        return result;
    } catch (...) {
        LogMode0("--Catch Entered in Click Anchor---");
        return -1;
    }
}

IHTMLDocument2Ptr CHttpConnector_IeOpen::ClickedDocument() {
    IDispatchPtr spDocDisp;
    m_hrLastStatus = m_spBrowser->get_Document(&spDocDisp);
    IHTMLDocument2Ptr spDoc(spDocDisp);
    if (FAILED(m_hrLastStatus) || !spDoc) {
        if (SUCCEEDED(m_hrLastStatus)) m_hrLastStatus = E_NOINTERFACE;
        LogMode0("ClickAnchor - getDocument failed");
        LogSystemError(m_hrLastStatus);
        return nullptr;
    }
    return spDoc;
}

int CHttpConnector_IeOpen::WalkAndClickAnchor(const char* pszText, const char* pszUrl,
                                              const char* pszPageUrl, CString& csMarkup,
                                              CString& csText, bool& framesFound) {
    // 3. The document.
    IHTMLDocument2Ptr spDoc = ClickedDocument();
    if (!spDoc) return 0;

    // 4. A page of frames: the frame of the page address, the top
    // document, then every frame.
    if (IsFramesFound(spDoc) != 0) {
        framesFound = true;
        if (EnumerateFramesIdentifyAndClickAnchor(spDoc, pszPageUrl, pszText, pszUrl, csMarkup,
                                                  csText) == 1)
            return 1;
        if (FindAnchorCollnAndClick(spDoc, pszText, pszUrl, csMarkup, csText) == 1) return 1;
        return EnumerateFramesNCheckForLink(spDoc, pszText, pszUrl, csMarkup, csText);
    }

    // 5. A plain page.
    return FindAnchorCollnAndClick(spDoc, pszText, pszUrl, csMarkup, csText);
}

int CHttpConnector_IeOpen::EnumerateFramesIdentifyAndClickAnchor(
    IDispatchPtr spDisp, const char* pszPageUrl, const char* pszText, const char* pszUrl,
    CString& csMarkup, CString& csText) {
    try {
        // 1. Nothing to walk.
        LogMode0("EnumerateFramesIdentifyAndClickAnchor - Entered");
        if (!spDisp) return 0;

        // 2. - 3. The frames are the document's embedded objects, one at a time.
        const int walked =
            frame_walk::WalkEmbeddedObjects(spDisp, m_hrLastStatus, [&](IUnknownPtr& spObject) {
                // 3.1 Only frames' browsers.
                IWebBrowser2Ptr spFrame(spObject.GetInterfacePtr());
                if (!spFrame) return frame_walk::kNextObject;

                // 3.2 Quiet, and its document.
                spFrame->put_Silent(1);
                IHTMLDocument2Ptr spFrameDoc = frame_walk::FrameDocument(spFrame, m_hrLastStatus);
                if (!spFrameDoc) return frame_walk::kNextObject;

                // 3.3 The frame of the listing page.
                if (IdentifyFrameFromURL(spFrameDoc, pszPageUrl) == 1 &&
                    FindAnchorCollnAndClick(spFrameDoc, pszText, pszUrl, csMarkup, csText) == 1)
                    return 1;

                // 3.4 Frames within the frame.
                if (IsFramesFound(spFrameDoc) != 0 &&
                    EnumerateFramesIdentifyAndClickAnchor(spFrameDoc, pszPageUrl, pszText, pszUrl,
                                                          csMarkup, csText) == 1)
                    return 1;
                return frame_walk::kNextObject;
            });
        if (walked != frame_walk::kNextObject) return walked;

        // 4. Not clicked here.
        LogMode0("EnumerateFramesIdentifyAndClickAnchor - End");
        return 0;
    } catch (...) {
        LogMode0("--Catch Entered in Enumerate Frames Identify And Click Anchor---");
        return -1;
    }
}

int CHttpConnector_IeOpen::EnumerateFramesNCheckForLink(IDispatchPtr spDisp, const char* pszText,
                                                        const char* pszUrl, CString& csMarkup,
                                                        CString& csText) {
    if (!spDisp) return 0;
    try {
        LogMode0("EnumerateFramesNCheckForLink - Entered");
        const int walked =
            frame_walk::WalkEmbeddedObjects(spDisp, m_hrLastStatus, [&](IUnknownPtr& spObject) {
                // Every frame, whatever its address.
                IWebBrowser2Ptr spFrame(spObject.GetInterfacePtr());
                IHTMLDocument2Ptr spFrameDoc = frame_walk::FrameDocument(spFrame, m_hrLastStatus);
                if (!spFrameDoc) return frame_walk::kNextObject;
                spFrame->put_Silent(1);
                if (FindAnchorCollnAndClick(spFrameDoc, pszText, pszUrl, csMarkup, csText) == 1)
                    return 1;
                if (IsFramesFound(spFrameDoc) != 0 &&
                    EnumerateFramesNCheckForLink(spFrameDoc, pszText, pszUrl, csMarkup, csText) ==
                        1)
                    return 1;
                return frame_walk::kNextObject;
            });
        if (walked != frame_walk::kNextObject) return walked;

        LogMode0("EnumerateFramesNCheckForLink - End");
        return 0;
    } catch (...) {
        LogMode0("--EnumerateFramesNCheckForLink---");
        return -1;
    }
}

int CHttpConnector_IeOpen::FindAnchorCollnAndClick(IHTMLDocument2Ptr spDoc, const char* pszText,
                                                   const char* pszUrl, CString& csMarkup,
                                                   CString& csText) {
    try {
        // 1. - 3. All elements and their number.
        LogMode0("-FindAnchorCollnAndClick - Entered");
        if (!spDoc) {
            LogMode0("invalid AnchorColln ptr - return 0");
            return 0;
        }
        IHTMLElementCollectionPtr spAll;
        m_hrLastStatus = spDoc->get_all(&spAll);
        if (FAILED(m_hrLastStatus) || !spAll) {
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

        // 4. The anchors among them.
        IHTMLElementCollectionPtr spAnchors;
        if (length > 0) {
            IDispatchPtr spTagsDisp;
            m_hrLastStatus = spAll->tags(_variant_t("a"), &spTagsDisp);
            if (FAILED(m_hrLastStatus)) {
                LogMode0("GetAnchorElementCollection tags(getting elemnts of type a)failed");
                LogSystemError(m_hrLastStatus);
                return 0;
            }
            spAnchors = spTagsDisp;
        }
        // The list of every element (one entry per element of the page) has
        // served: it goes before the walk and the click.
        spAll = nullptr;

        // 5. - 6. The walk.
        if (!spAnchors) {
            LogMode0("invalid AnchorColln ptr - return 0");
            return 0;
        }
        return FindAndClickAnchorInColln(spAnchors, pszText, pszUrl, csMarkup, csText);
    } catch (...) {
        LogMode0("--Catch Entered in FindAnchorCollnNClick---");
        return -1;
    }
}

int CHttpConnector_IeOpen::FindAndClickAnchorInColln(IHTMLElementCollectionPtr spAnchors,
                                                     const char* pszText, const char* pszUrl,
                                                     CString& csMarkup, CString& csText) {
    try {
        // 1. - 2. The collection and its length.
        if (!spAnchors) {
            LogMode0("invalid AnchorColln ptr - return 0");
            return 0;
        }
        LogMode0("-FindAndClickAnchorInColln - Entered");
        long length = 0;
        m_hrLastStatus = spAnchors->get_length(&length);
        if (FAILED(m_hrLastStatus)) {
            LogMode0("ClickAnchor get_length failed");
            LogSystemError(m_hrLastStatus);
            return 0;
        }

        const CString csWantedText(pszText != nullptr ? pszText : "");
        const CString csWantedUrl(pszUrl != nullptr ? pszUrl : "");
        const bool imageLink = IsImageLinkText(csWantedText);
        // Decoded once for the whole walk; the site's address does not
        // change during it, nor do its rules.
        const CComparedUrl wantedUrl(csWantedUrl);
        const bool rule46 = SiteRuleApplies(click_rules::SiteRule46);
        const bool rule05 = SiteRuleApplies(click_rules::SiteRule05);
        const bool rule47 = SiteRuleApplies(click_rules::SiteRule47);

        // 3. The anchors in document order, until one is clicked.
        bool clicked = false;
        CString csClickedUrl;
        std::optional<std::string> charset;  // of the anchors' document, read once
        for (long i = 0; i < length && !clicked; ++i) {
            // 3.1 The item.
            IDispatchPtr spItemDisp;
            m_hrLastStatus = spAnchors->item(_variant_t(i), _variant_t(), &spItemDisp);
            if (FAILED(m_hrLastStatus)) {
                LogMode0("ClickAnchor item(getting elements of type anchor) failed");
                LogSystemError(m_hrLastStatus);
                return 0;
            }
            // 3.2 Elements only.
            IHTMLElementPtr spElement(spItemDisp);
            if (!spElement) continue;

            // 3.3 Its text, or its inner markup when it shows none.
            CComBSTR bstrText;
            m_hrLastStatus = spElement->get_innerText(&bstrText);
            if (FAILED(m_hrLastStatus)) {
                LogMode0("FindAndClickAnchor get_innerText failed");
                LogSystemError(m_hrLastStatus);
                return 0;
            }
            CString csAnchorText = AnsiText(bstrText);
            if (csAnchorText.IsEmpty()) {
                CComBSTR bstrHtml;
                if (SUCCEEDED(spElement->get_innerHTML(&bstrHtml)))
                    csAnchorText = AnsiText(bstrHtml);
            }

            // 3.4 Links with an address only.
            IHTMLAnchorElementPtr spAnchor(spItemDisp);
            if (!spAnchor) continue;
            CComBSTR bstrHref;
            if (FAILED(spAnchor->get_href(&bstrHref))) continue;
            const CString csAnchorUrl = AnsiText(bstrHref);
            if (csAnchorUrl.IsEmpty()) continue;

            // 3.5 - 3.8 The tests; the ones on the text also log the text.
            // The anchor's address is decoded once, for all the tests.
            std::optional<CComparedUrl> anchorUrl;
            if (!csWantedUrl.IsEmpty()) {
                if (!charset) charset = CharsetOfDocument(spElement);
                anchorUrl.emplace(csAnchorUrl, *charset);
            }
            bool logText = false;
            bool textOnlyClick = false;
            if (anchorUrl && AddressesMatch(*anchorUrl, wantedUrl) &&
                TextsMatch(csAnchorText, csWantedText)) {
                logText = true;
            } else if (csWantedUrl.IsEmpty()) {
                if (!TextsMatch(csAnchorText, csWantedText)) continue;
                logText = textOnlyClick = true;
            } else {
                if (imageLink && ContainsJavascript(csAnchorText) == 0) {
                    // An image link is known by its address alone.
                    if (anchorUrl->SameUrl(wantedUrl) != 0 &&
                        CompareLinkText(csAnchorUrl, csWantedUrl) != 0)
                        continue;
                } else {
                    // The sites' fallback tests.
                    const bool accepted = (rule46 && csAnchorText.Find("next ") >= 0) ||
                                          (rule05 && csAnchorUrl.Find(csWantedUrl) >= 0) ||
                                          (rule47 && csAnchorText == ">");
                    if (!accepted) continue;
                }
            }

            // The click.
            if (logText) LogMode0("About to click anchor for %s", csAnchorText.GetString());
            LogMode0("About to click anchor for %s", csAnchorUrl.GetString());
            m_hrLastStatus = spElement->click();
            if (FAILED(m_hrLastStatus)) {
                LogMode0("FindAndClickAnchor click failed");
                LogSystemError(m_hrLastStatus);
                return 0;
            }
            clicked = true;
            csClickedUrl = csAnchorUrl;
            NoteClickedFrame(spElement);
            if (textOnlyClick && (SiteRuleApplies(click_rules::SiteRule75) ||
                                  SiteRuleApplies(click_rules::SiteRule76)))
                Sleep(90000);
        }

        // 4. The sites that need time after the walk.
        if (SiteRuleApplies(click_rules::SiteRule48)) Sleep(20000);
        if (SiteRuleApplies(click_rules::SiteRule20) && SiteRuleApplies(click_rules::SiteRule49))
            Sleep(2000);

        // 5. Nothing clicked.
        if (!clicked) {
            LogMode0("FindAndClickAnchor - Did not find anchor or label to click,return 0");
            return 0;
        }

        // 6. - 8. The new page: read here, or by the click that walks.
        const CString csReadUrl = csWantedUrl.IsEmpty() ? csClickedUrl : csWantedUrl;
        if (m_pClickRead != nullptr) {
            m_pClickRead->due = true;
            m_pClickRead->csReadUrl = csReadUrl;
            m_pClickRead->csClickedUrl = csClickedUrl;
            return 1;
        }
        return ReadAnchorClickPage(csReadUrl, csClickedUrl, csMarkup, csText);
    } catch (...) {
        LogMode0("--Catch Entered in FindAndClickAnchorInColln---");
        return -1;
    }
}

int CHttpConnector_IeOpen::ReadAnchorClickPage(const CString& csReadUrl,
                                               const CString& csClickedUrl, CString& csMarkup,
                                               CString& csText) {
    try {
        // 6. The new page, through the browser.
        ForgetReadDocumentIfNotShown();
        LogMode0("FindAndClickAnchor - Call DownloadPageContents to get Internal page");
        DownloadPageContents(csReadUrl, csMarkup, csText);

        // 7. A page that shows no text there is fetched over HTTP.
        if (csText.IsEmpty()) {
            // That markup is a whole page of its own, base and all.
            m_arrReadBases.clear();
            CHttpPageFetcher fetcher;
            fetcher.GetNextPage(csClickedUrl, csMarkup);
            CHttpPageFetcher::HtmlToText(csMarkup, csText);
        }

        // 8. Done.
        m_spClickedFrame = nullptr;
        LogMode0("FindAndClickAnchor - After call to DownloadPageContents");
        return 1;
    } catch (...) {
        LogMode0("--Catch Entered in FindAndClickAnchorInColln---");
        return -1;
    }
}
