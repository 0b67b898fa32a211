// CBrowserNavigator: the page step through the browser connector or the
// HTTP page fetcher, with the built-in per-site click rules, the error-page
// check and the written page form.
#include "browser_navigator.h"

#include <cstring>
#include <utility>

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

// Whether the markup holds "<frameset", in any case.
bool NamesFrameset(const CString& csMarkup) {
    static const char kName[] = "frameset";
    for (const char* p = std::strchr(csMarkup.GetString(), '<'); p; p = std::strchr(p + 1, '<')) {
        int i = 0;
        while (kName[i] != '\0' && (p[1 + i] | 0x20) == kName[i]) ++i;
        if (kName[i] == '\0') return true;
    }
    return false;
}

// Whether the page is a frameset as the browser's parser has it: only a
// page that names one is parsed for it.
bool IsFramesetPage(const CString& csMarkup) {
    if (!NamesFrameset(csMarkup)) return false;
    IHTMLDocument2* document = CHttpPageFetcher::WrittenDocument(csMarkup.GetString());
    if (!document) return false;
    IHTMLDocument2Ptr spDoc(document, false);
    IHTMLElementCollectionPtr spAll;
    if (FAILED(spDoc->get_all(&spAll)) || !spAll) return false;
    IDispatchPtr spTagsDisp;
    if (FAILED(spAll->tags(_variant_t("frameset"), &spTagsDisp))) return false;
    IHTMLElementCollectionPtr spSets(spTagsDisp);
    long length = 0;
    return spSets && SUCCEEDED(spSets->get_length(&length)) && length > 0;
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
        if (IsFramesetPage(csMarkupOut)) {
            // A frameset shows nothing of its own: its frames are the page,
            // and only the browser loads them.
            if (ReadFramesetInBrowser(csMarkupOut, csTextOut, csNewUrl) == 0) return 0;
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

int CBrowserNavigator::CompleteStep(CString& csMarkupOut, const CString& csNewUrl) {
    // A browser error page is no new page; a good one gets the written form.
    if (IsErrorPageText(csMarkupOut) != 0) {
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
    if (IsErrorPageText(csMarkupOut) != 0) {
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

const CPageBaseArray* CBrowserNavigator::BasesOfPage(const char* pageText) const {
    if (pageText == nullptr || m_nWrappedLength < 0 || m_arrPageBases.empty()) return nullptr;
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

int CBrowserNavigator::ReadFramesetInBrowser(CString& csMarkupOut, CString& csTextOut,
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
    m_csWrappedUrl.Empty();
    m_nWrappedLength = -1;
}
