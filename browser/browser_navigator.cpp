// CBrowserNavigator: the page step through the browser connector or the
// HTTP page fetcher, with the built-in per-site click rules, the error-page
// check and the written page form.
#include "browser_navigator.h"

#include <cstring>
#include <utility>

#include "bstr_text.h"
#include "com/codepage.h"
#include "html_entities.h"
#include "http_page_fetcher.h"
#include "ie/charset.h"
#include "logging.h"
#include "nav_engine_app.h"
#include "navigator_site_rules.h"
#include "text_functions.h"
#include "url_functions.h"

int CBrowserNavigator::m_bVisibleMode = 1;

namespace {

// What a site's click does in place of the plain anchor click.
enum class ClickKind {
    kAnchor,        // ClickAnchor with the rule's text and address
    kLastOrAnchor,  // "DisabledLink" is the last page, else as kAnchor
    kElement,       // ClickElement with the rule's text and markup
    kPost,          // NavigateWithPost to the address
    kStripSource,   // "/../source" dropped, then as kAnchor
    kRecordRange,   // the record-range rule
};

// One site's click. A null text or address stands for the link's own
// cleaned text or adjusted address.
struct ClickRule {
    const char* site;
    const char* secondSite;  // also required when not null
    ClickKind kind;
    const char* text;
    const char* address;  // the markup, for element clicks
    const char* failure;  // logged when the action fails
};

using namespace navigator_rules;

// Tested in this order; the first site the page address holds decides.
const ClickRule kClickRules[] = {
    {SiteRule73, nullptr, ClickKind::kElement, "Next", "gotonextpage('search_results')",
     "Error - ClickElement"},
    {SiteRule03, nullptr, ClickKind::kElement, "next", "", "Error - ClickElement"},
    {SiteRule75, nullptr, ClickKind::kLastOrAnchor, "Next >> ", "", "Click fails"},
    {SiteRule76, nullptr, ClickKind::kLastOrAnchor, "Next >> ", "", "Click fails"},
    {SiteRule77, nullptr, ClickKind::kPost, nullptr, nullptr, "Error - ClickElement"},
    {SiteRule78[0], SiteRule78[1], ClickKind::kPost, nullptr, nullptr, "Error - nav"},
    {SiteRule79, nullptr, ClickKind::kAnchor, "Next >", "", "Error - ClickElement"},
    {SiteRule80, nullptr, ClickKind::kPost, nullptr, nullptr, "Error - nav"},
    {SiteRule81, nullptr, ClickKind::kElement, "More...", "", "Error - ClickElement"},
    {SiteRule82, nullptr, ClickKind::kPost, nullptr, nullptr, "Error - nav"},
    {SiteRule83, nullptr, ClickKind::kElement, "Next 25 \xBB", "", "Error - ClickElement"},
    {SiteRule84, nullptr, ClickKind::kPost, nullptr, nullptr, "Error - ClickElement"},
    {SiteRule85, nullptr, ClickKind::kAnchor, "Next Page", "", "vis nav fails"},
    {SiteRule22, nullptr, ClickKind::kAnchor, nullptr, nullptr, "vis nav fails"},
    {SiteRule87, nullptr, ClickKind::kAnchor, "\x9B", "javascript:gotoPage('next');",
     "vis nav fails - In ClickAnchor"},
    {SiteRule88, nullptr, ClickKind::kElement, "next", "next.gif", "vis nav fails"},
    {SiteRule89, nullptr, ClickKind::kStripSource, nullptr, nullptr, "vis nav fails"},
    {SiteRule05, nullptr, ClickKind::kRecordRange, nullptr, nullptr, nullptr},
    {SiteRule91, nullptr, ClickKind::kPost, nullptr, nullptr, "vis navpage fails"},
};

// The click when no site rule applies.
const ClickRule kPlainClick = {nullptr, nullptr, ClickKind::kAnchor,
                               nullptr, nullptr, "vis nav fails"};

const ClickRule& RuleFor(const CString& csPageUrl) {
    for (const ClickRule& rule : kClickRules) {
        if (csPageUrl.Find(rule.site) < 0) continue;
        if (rule.secondSite != nullptr && csPageUrl.Find(rule.secondSite) < 0) continue;
        return rule;
    }
    return kPlainClick;
}

// The application's record-range text; empty without an application
// object (the engine code linked into a test program has none).
CString HeldRecordRange() {
    CNavEngineApp* app = GetEngineApp();
    return app != nullptr ? app->GetRecordRangeText() : CString();
}

// Without an application object the range is not kept.
void StoreRecordRange(const CString& csRange) {
    if (CNavEngineApp* app = GetEngineApp()) app->SetRecordRangeText(csRange);
}

// The range a page's text shows: after the first "Rows", up to the line's
// end, after the last '-'. A text without "Rows" or '-' leaves the range
// as it was.
void TakeRowsRange(const CString& csText, CString& csRange) {
    const int rows = csText.Find("Rows");
    if (rows < 0) return;
    CString csRest = csText.Mid(rows + 4);
    const int lineEnd = csRest.Find("\r\n");
    if (lineEnd >= 0) csRest = csRest.Left(lineEnd);
    const int dash = csRest.ReverseFind('-');
    if (dash < 0) return;
    csRange = csRest.Mid(dash + 1);
}

// The address without its fragment: a jump inside a page loads no new one.
CString WithoutFragment(const CString& csUrl) {
    const int hash = csUrl.Find('#');
    return hash >= 0 ? csUrl.Left(hash) : csUrl;
}

// The address of the page a posted navigation loaded: the browser's, or
// the address posted to when the browser tells none.
CString PostedPageUrl(CHttpConnector_IeOpen& connector, CString csPostedUrl) {
    CComBSTR bstrUrl;
    if (connector.m_spBrowser && SUCCEEDED(connector.m_spBrowser->get_LocationURL(&bstrUrl))) {
        CString csLoaded(bstrUrl.ToAnsi());
        if (!csLoaded.IsEmpty()) return csLoaded;
    }
    csPostedUrl.Trim();
    return csPostedUrl;
}

// Whether the markup holds "<frameset", "<frame" or "<iframe", in any case
// (a frameset is named by "<frame" too).
bool NamesFrame(const CString& csMarkup) {
    for (const char* p = std::strchr(csMarkup.GetString(), '<'); p; p = std::strchr(p + 1, '<')) {
        const char* name = p + 1;
        if ((name[0] | 0x20) == 'i') ++name;
        static const char kFrame[] = "frame";
        int i = 0;
        while (kFrame[i] != '\0' && (name[i] | 0x20) == kFrame[i]) ++i;
        if (kFrame[i] == '\0') return true;
    }
    return false;
}

// Whether an element stands inside <noscript>, which the browser, running
// scripts, takes as text.
bool InsideNoscript(IHTMLElementPtr spElement) {
    // The browser bounds the depth of a page's tree; so does the climb.
    constexpr int kDeepest = 4096;
    for (int depth = 0; spElement && depth < kDeepest; ++depth) {
        IHTMLElement* pParent = nullptr;
        if (FAILED(spElement->get_parentElement(&pParent)) || !pParent) return false;
        IHTMLElementPtr spParent(pParent, false);
        CComBSTR bstrTag;
        if (SUCCEEDED(spParent->get_tagName(&bstrTag)) &&
            AnsiText(bstrTag).CompareNoCase("noscript") == 0)
            return true;
        spElement.Attach(spParent.Detach());
    }
    return false;
}

// Whether one of the elements of the tag is a frame that loads a page: it
// names an address other than about:blank, outside <noscript>.
bool HoldsLoadingFrame(IHTMLElementCollectionPtr spAll, const char* pszTag) {
    IDispatchPtr spTagsDisp;
    if (FAILED(spAll->tags(_variant_t(pszTag), &spTagsDisp))) return false;
    IHTMLElementCollectionPtr spFrames(spTagsDisp);
    long length = 0;
    if (!spFrames || FAILED(spFrames->get_length(&length))) return false;
    for (long i = 0; i < length; ++i) {
        IDispatchPtr spItem;
        if (FAILED(spFrames->item(_variant_t(i), _variant_t(), &spItem))) continue;
        IHTMLElementPtr spFrame(spItem);
        if (!spFrame) continue;
        _variant_t vSrc;
        if (FAILED(spFrame->getAttribute(_bstr_t("src"), 0, &vSrc)) || vSrc.vt != VT_BSTR) continue;
        CString csSrc = AnsiText(vSrc.bstrVal);
        csSrc.Trim();
        if (csSrc.IsEmpty() || csSrc.CompareNoCase("about:blank") == 0) continue;
        if (!InsideNoscript(spFrame)) return true;
    }
    return false;
}

// Whether the page shows frames as the browser's parser has it: a
// frameset, or a frame or iframe that loads a page. Only a page that names
// one is parsed for it.
bool IsFramesPage(const CString& csMarkup) {
    if (!NamesFrame(csMarkup)) return false;
    IHTMLDocument2* document = CHttpPageFetcher::WrittenDocument(csMarkup.GetString());
    if (!document) return false;
    IHTMLDocument2Ptr spDoc(document, false);
    IHTMLElementCollectionPtr spAll;
    if (FAILED(spDoc->get_all(&spAll)) || !spAll) return false;
    IDispatchPtr spTagsDisp;
    if (FAILED(spAll->tags(_variant_t("frameset"), &spTagsDisp))) return false;
    IHTMLElementCollectionPtr spSets(spTagsDisp);
    long length = 0;
    if (spSets && SUCCEEDED(spSets->get_length(&length)) && length > 0) return true;
    return HoldsLoadingFrame(spAll, "iframe") || HoldsLoadingFrame(spAll, "frame");
}

}  // namespace

CBrowserNavigator::CBrowserNavigator() : m_bRangeSeen(0) {}

CBrowserNavigator::~CBrowserNavigator() = default;

int CBrowserNavigator::Attach(HWND hIeWnd) {
    ForgetPages();
    const int nResult = m_Connector.Init(hIeWnd);
    return nResult > 0 ? nResult : 0;
}

int CBrowserNavigator::AttachByCookie(DWORD dwCookie) {
    ForgetPages();
    const int nResult = m_Connector.GetBrowserFromCookie(dwCookie);
    return nResult > 0 ? nResult : 0;
}

void CBrowserNavigator::Detach() {
    ForgetPages();
    m_Connector.UnInitialize();
}

void CBrowserNavigator::SetVisibleMode(int nVisible) { m_bVisibleMode = nVisible; }

int CBrowserNavigator::NavigateTo(CString& csText, CString& csUrl, CString csPageUrl,
                                  CString& csMarkupOut, CString& csTextOut) {
    // 1. The address as the page wrote it, entities decoded. Tabs and line
    //    breaks inside it ("&#9;", "&#10;") are dropped, as a browser drops
    //    them when it reads an href as an address, and what the entities
    //    gave beyond ASCII is written as a browser writes it.
    LogMode0("about to nav");
    DecodeHtmlEntities(csUrl);
    RemoveTabsAndLineBreaks(csUrl);
    WriteAsBrowser(csUrl);
    CString csNewUrl;
    bool fetched = false;

    if (LooksLikeUrl(csUrl) == 1 && m_bVisibleMode == 0) {
        // 2. Invisible mode: the page is fetched over HTTP.
        LogMode0("nav inVis");
        // The page's address is where the redirects ended, so that the next
        // step resolves the new page's relative links against it.
        CHttpPageFetcher fetcher;
        if (fetcher.GetNextPage(csUrl, csMarkupOut, csNewUrl) <= 0) {
            LogMode0("inv Nav Fail");
            return 0;
        }
        if (csNewUrl.IsEmpty()) csNewUrl = csUrl;
        if (IsFramesPage(csMarkupOut)) {
            // The frames of a page are part of it, and only the browser
            // loads them: the page is read as the browser shows it, as
            // visible mode reads it.
            if (ReadFramesInBrowser(csMarkupOut, csTextOut, csNewUrl) == 0) return 0;
        } else {
            CHttpPageFetcher::HtmlToText(csMarkupOut, csTextOut);
            // The fetched page carries its own head; the browser stays on
            // the page it showed.
            m_Connector.m_arrReadBases.clear();
            fetched = true;
        }
    } else {
        // 3. Visible mode: the link is clicked in the browser. Its text as
        // the page shows it: one line, blank runs shortened, no entities.
        LogMode0("nav vis");
        if (ShowFetchedPage() == 0) return 0;
        csText.Replace("\r\n", " ");
        csText.Replace("  ", " ");
        DecodeHtmlEntities(csText);
        csText.Trim();

        // 4. The sites' address adjustments.
        if (csPageUrl.Find(SiteRule70) >= 0) {
            csUrl.Replace(":80", "");
        } else if (csPageUrl.Find(SiteRule71) >= 0) {
            csText = "Next ?";
            if (csUrl.GetLength() > 10) {
                const int at = csPageUrl.Find(csUrl.Left(10));
                if (at >= 0) csUrl = csPageUrl.Left(at) + csUrl;
            }
        }
        const CString csRule72Host = CString(SiteRule72) + ".";
        if (csPageUrl.Find(SiteRule72) >= 0 && csPageUrl.Find(csRule72Host) < 0 &&
            csUrl.Find("javascript:void") >= 0)
            return 0;

        // 5. The click the site asks for.
        const ClickRule& rule = RuleFor(csPageUrl);
        if (rule.kind == ClickKind::kRecordRange)
            return RecordRangeStep(csText, csPageUrl, csMarkupOut, csTextOut);
        if (rule.kind == ClickKind::kLastOrAnchor && csUrl.Find("DisabledLink") >= 0) {
            LogMode0("Last Page");
            return 0;
        }
        if (rule.kind == ClickKind::kStripSource) csUrl.Replace("/../source", "");
        const CString csClickText = rule.text != nullptr ? CString(rule.text) : csText;
        const CString csClickAddress = rule.address != nullptr ? CString(rule.address) : csUrl;
        ShownPage before;
        if (rule.kind != ClickKind::kPost) before = NoteShownPage();
        bool clicked = false;
        switch (rule.kind) {
            case ClickKind::kElement:
                clicked = m_Connector.ClickElement(csClickText, csClickAddress, csPageUrl,
                                                   csMarkupOut, csTextOut) > 0;
                break;
            case ClickKind::kPost:
                clicked = m_Connector.NavigateWithPost(csUrl, csTextOut, csMarkupOut) == 1;
                break;
            default:
                clicked = m_Connector.ClickAnchor(csClickText, csClickAddress, csPageUrl,
                                                  csMarkupOut, csTextOut) > 0;
                break;
        }
        // A click after which the browser shows the same page as before (a
        // slider arrow, a "#" or script link, a disabled control, a link
        // that opens another window) reached nothing: it fails as a click
        // that found nothing does, and the next road is tried.
        if (clicked && IsPageAsBefore(before, csTextOut)) clicked = false;
        if (!clicked) {
            LogMode0("%s", rule.failure);
            return 0;
        }

        // 6. The new page is where the browser now is. A posted navigation
        // reads the page without noting its address in the connector, so
        // the address it loaded is taken from the browser itself.
        csNewUrl = rule.kind == ClickKind::kPost ? PostedPageUrl(m_Connector, csUrl)
                                                 : m_Connector.GetCurrentUrl();
    }

    // 7. Completion. The browser shows the new page unless the fetcher
    // read it.
    if (CompleteStep(csMarkupOut, csNewUrl) == 0) return 0;
    m_csFetchedPageUrl = fetched ? csNewUrl : CString();
    return 1;
}

int CBrowserNavigator::RecordRangeStep(const CString& csText, const CString& csPageUrl,
                                       CString& csMarkupOut, CString& csTextOut) {
    // 1. The current page, read again from the browser.
    CString csRange;
    if (m_Connector.DownloadPageContents(csPageUrl, csMarkupOut, csTextOut) < 0) {
        LogMode0("Downld Page fails");
        return 0;
    }

    // 2. A page that shows the held range is the last one.
    TakeRowsRange(csTextOut, csRange);
    if (csRange == HeldRecordRange()) {
        m_bRangeSeen = 1;
        LogMode0("Last Page ret false");
        return 0;
    }

    // 3. The site's own next control.
    if (m_Connector.ClickAnchor(csText, "javascript:paginateNext", csPageUrl, csMarkupOut,
                                csTextOut) <= 0) {
        LogMode0("vis nav fails");
        return 0;
    }

    // 4. - 6. The new page's range; a page without one keeps the range of
    // the page before. The held range is accepted once.
    TakeRowsRange(csTextOut, csRange);
    if (csRange.IsEmpty()) {
        LogMode0("Last Page Not Found ret ");
        return 0;
    }
    if (csRange == HeldRecordRange()) {
        if (m_bRangeSeen != 0) {
            LogMode0("Last Page ret false");
            return 0;
        }
        m_bRangeSeen = 1;
    }

    // 7. Completion, as for every click.
    return CompleteStep(csMarkupOut, m_Connector.GetCurrentUrl());
}

bool CBrowserNavigator::ShowsErrorPage(const CString& csMarkup) const {
    // A page read from the browser is known by its documents; any other
    // markup is one document.
    const CPageBaseArray& bases = m_Connector.GetReadBases();
    const int length = csMarkup.GetLength();
    bool known = !bases.empty() && bases.front().nOffset == 0;
    for (size_t i = 0; known && i < bases.size(); ++i) {
        const int end = i + 1 < bases.size() ? bases[i + 1].nOffset : length;
        known = bases[i].nOffset <= end && end <= length;
    }
    if (!known) return IsErrorPageText(csMarkup) != 0;
    // Only a document the step navigated fails it: the page, the frame of
    // the followed address, the frame the click was made in. Any other
    // frame shows its own error document, as a browser shows it.
    for (size_t i = 0; i < bases.size(); ++i) {
        if (bases[i].bOtherFrame) continue;
        const int end = i + 1 < bases.size() ? bases[i + 1].nOffset : length;
        if (IsErrorPageText(csMarkup.GetString() + bases[i].nOffset, end - bases[i].nOffset) != 0)
            return true;
    }
    return false;
}

int CBrowserNavigator::CompleteStep(CString& csMarkupOut, const CString& csNewUrl) {
    // A browser error page is no new page; a good one gets the written form.
    if (ShowsErrorPage(csMarkupOut)) {
        LogMode0("nav over - fal - Err Pge");
        return 0;
    }
    WrapPage(csMarkupOut, csNewUrl);
    LogMode0("nav sucs");
    return 1;
}

int CBrowserNavigator::ClickButtonAndVerify(CString csText, CString& csMarkup, CString csPageUrl,
                                            CString& csMarkupOut, CString& csTextOut) {
    // 1. The site's button is known by its name alone.
    static const char kNextPageName[] = "name=btnnextpage";
    if (csPageUrl.Find(SiteRule92) >= 0) {
        const int at = csMarkup.Find(kNextPageName);
        if (at >= 0) csMarkup = csMarkup.Left(at + static_cast<int>(sizeof(kNextPageName) - 1));
    }

    // 2. The click, on the page the engine stands on; one that leaves the
    // browser on the same page as before reached nothing, as one that found
    // no element. A page the fetcher read holds its own bytes, in its
    // charset; the browser that shows it has its markup in the system's
    // text, where the control is looked for.
    const CString csCharset = GetPageCharset(GetSourceUrl());
    if (!csCharset.IsEmpty())
        csMarkup = CString(pagelark::com::AnsiFromUtf8(
            pagelark::ie::Utf8FromCharset(csMarkup.view(), csCharset.str())));
    if (ShowFetchedPage() == 0) return 0;
    const ShownPage before = NoteShownPage();
    if (m_Connector.ClickElement(csText, csMarkup, csPageUrl, csMarkupOut, csTextOut) != 1)
        return 0;
    if (IsPageAsBefore(before, csTextOut)) return 0;
    // The browser's error page of a form that answered an error is no new
    // page, as after a link: it is rejected before it can change the range.
    if (ShowsErrorPage(csMarkupOut)) {
        LogMode0("nav over - fal - Err Pge");
        return 0;
    }

    // 3. A page that shows the range held already did not advance.
    const int shown = csTextOut.Find("Currently displaying records");
    if (shown >= 0) {
        CString csRange = csTextOut.Mid(shown);
        csRange.TrimRight();
        if (csRange == HeldRecordRange()) return 0;
        StoreRecordRange(csRange);
    }

    // 4. The site that tells its range after "Displaying".
    if (csPageUrl.Find(SiteRule93) >= 0) {
        CString csRange = TextBetween(csTextOut, "Displaying", "\r\n");
        csRange.TrimRight();
        csRange.TrimLeft();
        if (!csRange.IsEmpty() && csRange == HeldRecordRange()) return 0;
        StoreRecordRange(csRange);
    }

    // 5. A new page, in the written form like every other step's page: the
    // manager saves it as it is and reads its address back at the next step.
    WrapPage(csMarkupOut, m_Connector.GetCurrentUrl());
    return 1;
}

int CBrowserNavigator::WrapPage(CString& csMarkup, CString csUrl) {
    // 1. - 2. Complete body and html wrapping. The body tags hold no
    // "<html", so both tests can look at the markup as it came.
    const bool wrapBody = csMarkup.Find("<body") < 0 && csMarkup.Find("<BODY") < 0;
    const bool wrapHtml = csMarkup.Find("<html") < 0 && csMarkup.Find("<HTML") < 0;
    // 3. The address line the manager reads back at the next step. The
    // page is built once, at its final size: a page of megabytes is copied
    // once, not once for every piece added in front of it.
    CString csWrapped;
    csWrapped.Preallocate(csMarkup.GetLength() + csUrl.GetLength() + 64);
    csWrapped += "SourceURL:";
    WriteAsBrowser(csUrl);
    csWrapped += csUrl;
    csWrapped += "\r\n";
    if (wrapHtml) csWrapped += "<html>";
    if (wrapBody) csWrapped += "<body>";
    const int nContentOffset = csWrapped.GetLength();
    csWrapped += csMarkup;
    if (wrapBody) csWrapped += "</body>";
    if (wrapHtml) csWrapped += "</html>";
    csMarkup = std::move(csWrapped);
    // The documents the markup came from, now at their places in the page.
    m_arrPageBases = m_Connector.GetReadBases();
    for (CPageBase& base : m_arrPageBases) base.nOffset += nContentOffset;
    m_csWrappedUrl = csUrl;
    m_nWrappedLength = csMarkup.GetLength();
    return 1;
}

const CPageBaseArray* CBrowserNavigator::BasesOfPage(const char* pageText) {
    if (pageText == nullptr) return nullptr;
    // The page a run starts on is the browser's copy of the page it shows:
    // a page of frames is known by its documents there.
    if (m_nWrappedLength < 0) {
        if (m_Connector.FindShownDocuments(pageText, m_arrShownBases) != 1) return nullptr;
        return &m_arrShownBases;
    }
    if (m_arrPageBases.empty()) return nullptr;
    if (std::strlen(pageText) != static_cast<size_t>(m_nWrappedLength)) return nullptr;
    if (GetSourceUrlFromClip(pageText) != m_csWrappedUrl) return nullptr;
    return &m_arrPageBases;
}

int CBrowserNavigator::ShowFetchedPage() {
    if (m_bVisibleMode != 0 || m_csFetchedPageUrl.IsEmpty()) return 1;
    LogMode0("nav inVis show pg");
    if (m_Connector.ShowPage(m_csFetchedPageUrl) != 1) {
        LogMode0("inv Nav Fail");
        return 0;
    }
    m_csFetchedPageUrl.Empty();
    return 1;
}

int CBrowserNavigator::ReadFramesInBrowser(CString& csMarkupOut, CString& csTextOut,
                                           CString& csNewUrl) {
    LogMode0("nav inVis frmset");
    if (m_Connector.ShowPage(csNewUrl) != 1) {
        LogMode0("inv Nav Fail");
        return 0;
    }
    csMarkupOut.Empty();
    csTextOut.Empty();
    if (m_Connector.DownloadPageContents(csNewUrl, csMarkupOut, csTextOut) < 0) {
        LogMode0("Downld Page fails");
        return 0;
    }
    const CString csShown = m_Connector.GetCurrentUrl();
    if (!csShown.IsEmpty()) csNewUrl = csShown;
    return 1;
}

CBrowserNavigator::ShownPage CBrowserNavigator::NoteShownPage() {
    ShownPage page;
    page.noted = m_Connector.NoteShownPage(page.csUrl, page.spText) > 0;
    return page;
}

bool CBrowserNavigator::IsPageAsBefore(const ShownPage& before, const CString& csTextOut) const {
    // A page that could not be noted is never taken for the same one.
    if (!before.noted) return false;
    return WithoutFragment(m_Connector.GetCurrentUrl()) == WithoutFragment(before.csUrl) &&
           before.spText && csTextOut == *before.spText;
}

void CBrowserNavigator::ResetRunState() {
    m_bRangeSeen = 0;
    ForgetPages();
}

void CBrowserNavigator::ForgetPages() {
    m_csFetchedPageUrl.Empty();
    m_arrPageBases.clear();
    m_arrShownBases.clear();
    m_csWrappedUrl.Empty();
    m_nWrappedLength = -1;
}
