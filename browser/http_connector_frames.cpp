// Frames: whether a document has frames, which frame holds the listing
// (its address contains the address that was followed), and the walk that
// reads either that frame or every frame, depth first, into one page,
// knowing each document by its offset in it and whether the step navigated
// it (the frame a click was made in is noted after the click). Also the
// documents of the shown page in the copy that a select-all gives of it.
#include <string_view>
#include <vector>

#include "bstr_text.h"
#include "connector_site_rules.h"
#include "frame_walk.h"
#include "http_connector_ie_open.h"
#include "logging.h"

namespace {

bool SameObject(IUnknown* pFirst, IUnknown* pSecond) {
    if (pFirst == nullptr || pSecond == nullptr) return false;
    IUnknownPtr spFirst(pFirst), spSecond(pSecond);
    return spFirst && spFirst == spSecond;
}

}  // namespace

int CHttpConnector_IeOpen::AppendBody(IHTMLDocument2Ptr spDoc, CString& csMarkup, CString& csText,
                                      bool otherFrame) {
    // A read begun afresh (the frame of the address replaces what came
    // before) starts its documents afresh.
    if (csMarkup.IsEmpty()) m_arrReadBases.clear();
    m_arrReadBases.push_back({csMarkup.GetLength(), DocumentBase(spDoc), otherFrame});
    IHTMLElementPtr spBody;
    m_hrLastStatus = spDoc->get_body(&spBody);
    if (FAILED(m_hrLastStatus) || !spBody) {
        if (SUCCEEDED(m_hrLastStatus)) m_hrLastStatus = E_FAIL;
        LogMode0("DownloadPageContents get_body failed");
        LogSystemError(m_hrLastStatus);
        return 0;
    }
    return ReadBodyTexts(spBody, csMarkup, csText, true);
}

int CHttpConnector_IeOpen::ReadBodyTexts(IHTMLElementPtr spBody, CString& csMarkup, CString& csText,
                                         bool append) {
    CComBSTR bstrHtml;
    m_hrLastStatus = spBody->get_outerHTML(&bstrHtml);
    if (FAILED(m_hrLastStatus)) {
        LogMode0("DownloadPageContents get_outerHtml failed");
        LogSystemError(m_hrLastStatus);
        return 0;
    }
    // Each text is converted once, from the BSTR straight into the CString;
    // the BSTR (twice the page's size) goes before the text is read. The
    // markup stays when the text cannot be read: the caller finds what was
    // read.
    if (append) {
        csMarkup += AnsiText(bstrHtml);
    } else {
        csMarkup = AnsiText(bstrHtml);
    }
    bstrHtml.Empty();
    CComBSTR bstrText;
    m_hrLastStatus = spBody->get_outerText(&bstrText);
    if (FAILED(m_hrLastStatus)) {
        LogMode0("DownloadPageContents get_outerText failed");
        LogSystemError(m_hrLastStatus);
        return 0;
    }
    if (append) {
        csText += AnsiText(bstrText);
    } else {
        csText = AnsiText(bstrText);
    }
    return 1;
}

CString CHttpConnector_IeOpen::DocumentBase(IHTMLDocument2Ptr spDoc) {
    if (!spDoc) return CString();
    // The first base element with an address decides, as the browser has it.
    IHTMLElementCollectionPtr spAll;
    if (SUCCEEDED(spDoc->get_all(&spAll)) && spAll) {
        IDispatchPtr spTagsDisp;
        IHTMLElementCollectionPtr spBases;
        if (SUCCEEDED(spAll->tags(_variant_t("base"), &spTagsDisp))) spBases = spTagsDisp;
        long length = 0;
        if (spBases && SUCCEEDED(spBases->get_length(&length))) {
            for (long i = 0; i < length; ++i) {
                IDispatchPtr spItem;
                if (FAILED(spBases->item(_variant_t(i), _variant_t(), &spItem))) continue;
                IHTMLElementPtr spBase(spItem);
                if (!spBase) continue;
                _variant_t vHref;
                if (FAILED(spBase->getAttribute(_bstr_t("href"), 0, &vHref)) || vHref.vt != VT_BSTR)
                    continue;
                const CString csHref = AnsiText(vHref.bstrVal);
                if (!csHref.IsEmpty()) return csHref;
            }
        }
    }
    CComBSTR bstrUrl;
    if (FAILED(spDoc->get_URL(&bstrUrl))) return CString();
    return AnsiText(bstrUrl);
}

int CHttpConnector_IeOpen::IsFramesFound(IHTMLDocument2Ptr spDoc) {
    if (!spDoc) return 0;
    try {
        LogMode0("IsFramesFound - Entered");
        IHTMLFramesCollection2Ptr spFrames;
        return GetFramesCollection(spDoc, spFrames) > 0 ? 1 : 0;
    } catch (...) {
        LogMode0("--Catch Entered in Is Frames Found ---");
        return -1;
    }
}

int CHttpConnector_IeOpen::GetFramesCollection(IHTMLDocument2Ptr spDoc,
                                               IHTMLFramesCollection2Ptr& spFrames) {
    try {
        LogMode0("GetFramesCollection - Entered");
        m_hrLastStatus = spDoc->get_frames(&spFrames);
        if (FAILED(m_hrLastStatus) || !spFrames) {
            if (SUCCEEDED(m_hrLastStatus)) m_hrLastStatus = E_FAIL;
            LogMode0("GetFramesCollection -- FrameCollection not found");
            LogSystemError(m_hrLastStatus);
            return 0;
        }
        long length = 0;
        m_hrLastStatus = spFrames->get_length(&length);
        if (FAILED(m_hrLastStatus)) {
            LogMode0("GetFramesCollection -- FrameCollection getlength not found");
            LogSystemError(m_hrLastStatus);
            return 0;
        }
        LogMode0("GetFramesCollection - End");
        return static_cast<int>(length);
    } catch (...) {
        LogMode0("--Catch Entered in GetFramesCollection---");
        return -1;
    }
}

int CHttpConnector_IeOpen::IdentifyFrameFromURL(IHTMLDocument2Ptr spFrameDoc, const char* pszUrl) {
    if (!spFrameDoc || pszUrl == nullptr) return 0;
    try {
        LogMode0("IdentifyFrameFromURL - Entered");
        CComBSTR bstrUrl;
        m_hrLastStatus = spFrameDoc->get_URL(&bstrUrl);
        if (FAILED(m_hrLastStatus)) {
            LogMode0("Get Frame Url Failed");
            LogSystemError(m_hrLastStatus);
            return 0;
        }
        const CString csUrl(bstrUrl.ToAnsi());
        LogMode0("IdentifyFrameFromURL csUrl= %s", csUrl.GetString());
        LogMode0("IdentifyFrameFromURL lpcSourceUrl= %s", pszUrl);
        return csUrl.Find(pszUrl) >= 0 ? 1 : 0;
    } catch (...) {
        LogMode0("--Catch Entered in Identify Frame From URL---");
        return -1;
    }
}

int CHttpConnector_IeOpen::EnumerateFramesIdentifyAndDownload(IDispatchPtr spDisp,
                                                              const char* pszUrl, CString& csMarkup,
                                                              CString& csText) {
    // 1. Nothing to walk.
    if (!spDisp) return 0;
    try {
        LogMode0("Entered EnumerateFramesIdentifyAndDownload");
        const bool rule05 =
            pszUrl != nullptr && CString(pszUrl).Find(connector_rules::SiteRule05) >= 0;

        // 2. - 3. The frames are the document's embedded objects, one at a time.
        const int walked =
            frame_walk::WalkEmbeddedObjects(spDisp, m_hrLastStatus, [&](IUnknownPtr& spObject) {
                // 3.1 Only frames' browsers.
                IWebBrowser2Ptr spFrame(spObject.GetInterfacePtr());
                if (!spFrame) return frame_walk::kNextObject;

                // 3.2 - 3.3 Quiet, then settled.
                spFrame->put_Silent(1);
                if (WaitBusyAndReadyStates(spFrame) == 0 && !rule05)
                    LogMode0("Could not Download Page Contents Successfully");

                // 3.4 The frame's document, complete.
                IHTMLDocument2Ptr spFrameDoc = frame_walk::FrameDocument(spFrame, m_hrLastStatus);
                if (!spFrameDoc) return frame_walk::kNextObject;
                WaitForFrameDownload(spFrameDoc);

                // 3.5 Sites whose top document is the page.
                if (SiteRuleApplies(connector_rules::SiteRule42) ||
                    SiteRuleApplies(connector_rules::SiteRule43) ||
                    SiteRuleApplies(connector_rules::SiteRule20) ||
                    SiteRuleApplies(connector_rules::SiteRule44))
                    return 1;

                // 3.6 The frame of the followed address.
                if (IdentifyFrameFromURL(spFrameDoc, pszUrl) == 1) {
                    if (!rule05) {
                        csMarkup.Empty();
                        csText.Empty();
                    }
                    LogMode0("Getting a Frame - 1");
                    if (AppendBody(spFrameDoc, csMarkup, csText) == 0) return 0;
                    csText.Trim();
                    if (!csText.IsEmpty() && SiteRuleApplies(connector_rules::SiteRule45)) return 1;
                    if (!rule05) {
                        if (IsFramesFound(spFrameDoc))
                            EnumerateFramesIdentifyAndDownload(spFrameDoc, pszUrl, csMarkup,
                                                               csText);
                        return 1;
                    }
                    // SiteRule05: the identified frame is taken once more as an
                    // ordinary frame.
                }

                // 3.7 An ordinary frame: its body, then its own frames. Unless
                // the click was made in it, the step did not navigate it.
                const bool otherFrame = !SameObject(spFrame, m_spClickedFrame);
                if (IsFramesFound(spFrameDoc)) {
                    if (AppendBody(spFrameDoc, csMarkup, csText, otherFrame) == 0) return 0;
                    if (EnumerateFramesIdentifyAndDownload(spFrameDoc, pszUrl, csMarkup, csText) ==
                        1)
                        return 1;
                } else {
                    LogMode0("Getting a Frame 2");
                    if (AppendBody(spFrameDoc, csMarkup, csText, otherFrame) == 0) return 0;
                }
                return frame_walk::kNextObject;
            });
        if (walked != frame_walk::kNextObject) return walked;

        // 4. No frame identified: everything gathered is the page.
        LogMode0("EnumerateFramesIdentifyAndDownload - End");
        return 0;
    } catch (...) {
        LogMode0("--Catch Entered in Enumerate frames identify and download---");
        return -1;
    }
}

void CHttpConnector_IeOpen::NoteClickedFrame(IHTMLElementPtr spElement) {
    m_spClickedFrame = nullptr;
    if (!spElement || !m_spBrowser) return;
    // The browser that shows the element's document: the frame's own, or
    // the attached one for the top document.
    IDispatchPtr spDocDisp;
    if (FAILED(spElement->get_document(&spDocDisp)) || !spDocDisp) return;
    IServiceProviderPtr spServices(spDocDisp);
    IWebBrowser2* pFrame = nullptr;
    if (!spServices ||
        FAILED(spServices->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2,
                                        reinterpret_cast<void**>(&pFrame))) ||
        pFrame == nullptr)
        return;
    IWebBrowser2Ptr spFrame(pFrame, false);
    if (SameObject(spFrame, m_spBrowser)) return;
    // A click that navigated the whole page leaves the frame out of it: it
    // is not held past the click.
    IDispatchPtr spTopDisp;
    if (FAILED(m_spBrowser->get_Document(&spTopDisp)) || !spTopDisp) return;
    if (HoldsFrame(spTopDisp, spFrame, 0)) m_spClickedFrame = spFrame;
}

bool CHttpConnector_IeOpen::HoldsFrame(IDispatchPtr spDisp, IUnknown* pFrame, int depth) {
    // The browser bounds the depth of frames; so does the search.
    constexpr int kDeepest = 16;
    if (!spDisp || depth > kDeepest) return false;
    IOleContainerPtr spContainer(spDisp);
    IEnumUnknown* pEnumRaw = nullptr;
    if (!spContainer || FAILED(spContainer->EnumObjects(OLECONTF_EMBEDDINGS, &pEnumRaw)) ||
        pEnumRaw == nullptr)
        return false;
    IEnumUnknownPtr spEnum(pEnumRaw, false);
    for (;;) {
        IUnknown* pObject = nullptr;
        ULONG fetched = 0;
        if (spEnum->Next(1, &pObject, &fetched) != S_OK) {
            if (pObject != nullptr) pObject->Release();
            return false;
        }
        IUnknownPtr spObject(pObject, false);
        IWebBrowser2Ptr spChild(spObject.GetInterfacePtr());
        if (!spChild) continue;
        if (SameObject(spChild, pFrame)) return true;
        IDispatchPtr spChildDoc;
        if (SUCCEEDED(spChild->get_Document(&spChildDoc)) &&
            HoldsFrame(spChildDoc, pFrame, depth + 1))
            return true;
    }
}

namespace {

// The body's inner markup of a document, as the copy of its page holds it.
bool BodyInnerMarkup(IHTMLDocument2Ptr spDoc, CString& csMarkup) {
    IHTMLElementPtr spBody;
    if (FAILED(spDoc->get_body(&spBody)) || !spBody) return false;
    CComBSTR bstrHtml;
    if (FAILED(spBody->get_innerHTML(&bstrHtml))) return false;
    csMarkup = AnsiText(bstrHtml);
    return true;
}

}  // namespace

int CHttpConnector_IeOpen::FindShownDocuments(const char* pszPageText, CPageBaseArray& bases) {
    bases.clear();
    if (!m_spBrowser || pszPageText == nullptr) return 0;
    try {
        IDispatchPtr spDocDisp;
        if (FAILED(m_spBrowser->get_Document(&spDocDisp))) return 0;
        IHTMLDocument2Ptr spDoc(spDocDisp);
        if (!spDoc) return 0;
        IHTMLFramesCollection2Ptr spFrames;
        long count = 0;
        if (FAILED(spDoc->get_frames(&spFrames)) || !spFrames ||
            FAILED(spFrames->get_length(&count)) || count <= 0)
            return 0;

        // The copy holds the page's body right after the start of its
        // fragment, then each frame's, depth first.
        static const char kFragment[] = "<!--StartFragment-->";
        const std::string_view text(pszPageText);
        const size_t fragment = text.find(kFragment);
        if (fragment == std::string_view::npos) return 0;
        size_t at = fragment + sizeof kFragment - 1;
        CString csBody;
        if (!BodyInnerMarkup(spDoc, csBody) ||
            text.compare(at, csBody.view().size(), csBody.view()) != 0)
            return 0;
        bases.push_back({static_cast<int>(at), CString()});
        at += csBody.view().size();

        // The copy goes eight frames deep.
        constexpr int kCopyDepth = 8;
        struct Level {
            IHTMLFramesCollection2Ptr spFrames;
            long count = 0;
            long next = 0;
        };
        std::vector<Level> levels;
        levels.push_back({spFrames, count, 0});
        while (!levels.empty()) {
            Level& level = levels.back();
            if (level.next >= level.count) {
                levels.pop_back();
                continue;
            }
            _variant_t vIndex(level.next++);
            _variant_t vItem;
            if (FAILED(level.spFrames->item(&vIndex, &vItem)) || vItem.vt != VT_DISPATCH ||
                vItem.pdispVal == nullptr)
                continue;
            IHTMLWindow2Ptr spWindow(vItem.pdispVal);
            IHTMLDocument2* pFrameDoc = nullptr;
            if (!spWindow || FAILED(spWindow->get_document(&pFrameDoc)) || pFrameDoc == nullptr)
                continue;
            IHTMLDocument2Ptr spFrameDoc(pFrameDoc, false);
            if (BodyInnerMarkup(spFrameDoc, csBody)) {
                const size_t found = text.find(csBody.view(), at);
                if (found == std::string_view::npos) {
                    bases.clear();
                    return 0;
                }
                bases.push_back({static_cast<int>(found), DocumentBase(spFrameDoc)});
                at = found + csBody.view().size();
            }
            if (static_cast<int>(levels.size()) < kCopyDepth) {
                IHTMLFramesCollection2Ptr spInner;
                long inner = 0;
                if (SUCCEEDED(spFrameDoc->get_frames(&spInner)) && spInner &&
                    SUCCEEDED(spInner->get_length(&inner)) && inner > 0)
                    levels.push_back({spInner, inner, 0});
            }
        }
        return 1;
    } catch (...) {
        bases.clear();
        return 0;
    }
}
