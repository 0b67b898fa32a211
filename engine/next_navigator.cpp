#include "next_navigator.h"

#include <utility>
#include <vector>

#include "extra_keyword.h"
#include "html_entities.h"
#include "item_extractor.h"
#include "logging.h"
#include "navigation_context.h"
#include "seq_identifier_factory.h"
#include "site_rules.h"
#include "text_functions.h"
#include "url_functions.h"

namespace {

// The identifier name of alphabetical indexes, which page within a letter
// (through the keyword link or button) before they move to the next one.
constexpr char kAlphaIdentifierName[] = "CNextAlphaIdentifier";
constexpr int kSequencePasses = 3;

int ItemCount(const CPageItemArray& items) { return static_cast<int>(items.GetSize()); }

CPageItem* ItemAt(const CPageItemArray& items, int index) {
    if (index < 0 || index >= ItemCount(items)) return nullptr;
    return items.GetAt(index);
}

// Normalised copy of a text, as the item extractor cleans item texts.
CString Normalised(const CString& text) {
    CString copy(text);
    NormaliseItemText(copy);
    return copy;
}

// The document an address names, as the browser navigator asks for it
// (entities decoded, tabs and line breaks dropped, written as a browser
// writes it), without its fragment: "page.html#top" is the document
// "page.html".
CString DocumentOf(CString url) {
    DecodeHtmlEntities(url);
    RemoveTabsAndLineBreaks(url);
    WriteAsBrowser(url);
    const int hash = url.Find('#');
    return hash >= 0 ? url.Left(hash) : url;
}

// Whether the address names the page the step stands on (the current
// source URL), compared without regard to case as the page address is.
bool IsPageOfStep(const CString& csUrl) {
    const CString csOwn = GetSourceUrl();
    if (csOwn.IsEmpty() || csUrl.IsEmpty()) return false;
    return DocumentOf(csUrl).CompareNoCase(DocumentOf(csOwn)) == 0;
}

}  // namespace

CNextNavigator::CNextNavigator()
    : m_nDuplicateCheck(0), m_nChosenIndex(-1), m_bLinkTried(0), m_bButtonTried(0) {}

CNextNavigator::~CNextNavigator() {
    DeleteNavItems(m_arrLinkItems);
    DeleteNavItems(m_arrButtonItems);
}

int CNextNavigator::NavigateToNextPage(const char* pszPageText, CString csPageUrl,
                                       CString& csNewMarkup, CString& csNewText) {
    try {
        // 1.
        LogMode0("In LK");
        ResetForPage();
        NoteDeclaredBase(pszPageText, csPageUrl);

        // 2: the page items; a page without any ends the step.
        CNavItemExtractor extractor;
        // A page read with its frames holds their documents one after the
        // other: each is parsed as the document it is.
        std::vector<int> documentStarts;
        for (const CPageBase& base : m_arrPageBases) documentStarts.push_back(base.nOffset);
        extractor.SetDocumentStarts(std::move(documentStarts));
        if (!extractor.PopulateNavItems(pszPageText, m_arrLinkItems, m_arrButtonItems)) {
            DeleteNavItems(m_arrLinkItems);
            DeleteNavItems(m_arrButtonItems);
            return 0;
        }

        // 3: the user's per-site template.
        LogMode0("Aft PN Items");
        int nResult = NavigateWithTemplate(csPageUrl, csNewMarkup, csNewText);

        // 4: the page sequence with the keyword next link.
        if (nResult == 0) {
            LogMode0("Aft Nav wit Tmpl Fld");
            nResult = NavigateBySequence(csPageUrl, csNewMarkup, csNewText);
            DeleteNavItems(m_arrLinkItems);
        }

        // 5: the next button, unless a letter pass has clicked it already.
        if (nResult == 0 && m_bButtonTried == 0) {
            LogMode0("Aft Nav NT Lnk Fld");
            nResult = NavigateByNextButton(csPageUrl, csNewMarkup, csNewText);
            DeleteNavItems(m_arrButtonItems);
        }

        // 6.
        LogMode0("Aft all Nav");
        if (nResult != 0) {
            LogMode0("LK - Nav Succ");
            return 1;
        }
        LogMode0("LK - All Nav Faild ");
        return 0;
    } catch (...) {
        LogMode0("--Catch Entered in CNextNavigator::NavigateToNextPage");
        DeleteNavItems(m_arrLinkItems);
        DeleteNavItems(m_arrButtonItems);
        return 0;
    }
}

void CNextNavigator::ResetForPage() {
    DeleteNavItems(m_arrLinkItems);
    DeleteNavItems(m_arrButtonItems);
    m_nChosenIndex = -1;
    m_bLinkTried = 0;
    m_bButtonTried = 0;
    // The options program may have changed the rules since the last step.
    m_RuleList.Clear();
    m_RuleList.LoadFile("customnavigate.ini");
    // The host changes its extra keyword only between two calls.
    RefreshExtraKeyword();
}

int CNextNavigator::NavigateWithTemplate(const CString& csPageUrl, CString& csNewMarkup,
                                         CString& csNewText) {
    // 1-2: the rule whose website occurs in the page address.
    LogMode0("In Nav Wit Tmpl");
    CStringArray arrKeywords;
    CString csType;
    if (!m_RuleList.LookupValueList(csPageUrl, arrKeywords, ",", csType)) return 0;

    // 3.
    csNewMarkup.Empty();
    csNewText.Empty();

    // 4: the button template.
    if (csType.CompareNoCase("button") == 0) {
        CString csMarkup, csText;
        if (!FindTemplateButton(csMarkup, csText, arrKeywords)) return 0;
        if (m_BrowserNavigator.ClickButtonAndVerify(csText, csMarkup, csPageUrl, csNewMarkup,
                                                    csNewText)) {
            LogMode0("Nav thro Tmplate btn sucs");
            return 1;
        }
        return 0;
    }

    // 5: the link template; a link that cannot be followed may still be a
    // control that the browser clicks by its text.
    CString csUrl, csText;
    if (!MatchTemplateLink(csPageUrl, csUrl, csText, arrKeywords)) return 0;
    if (NavigateToUrl(csText, csUrl, csPageUrl, csNewMarkup, csNewText)) return 1;
    if (m_BrowserNavigator.ClickButtonAndVerify(csText, csUrl, csPageUrl, csNewMarkup, csNewText)) {
        LogMode0("Nav thro Tmplate btn sucs");
        return 1;
    }
    return 0;
}

int CNextNavigator::FindTemplateButton(CString& csMarkup, CString& csText,
                                       CStringArray& arrKeywords) {
    int nIndex = FindTemplateButtonIndex(arrKeywords);
    CPageItem* pItem = ItemAt(m_arrButtonItems, nIndex);
    if (!pItem) return 0;
    csMarkup = pItem->GetMarkup();
    csText = pItem->GetText();
    return 1;
}

int CNextNavigator::FindTemplateButtonIndex(CStringArray& arrKeywords) {
    // Pass 1 looks for an exact text, pass 2 for a text that holds the
    // keyword; both from the bottom of the page up. An empty keyword (a rule
    // such as "a,,b") names no control: it would equal an empty text and
    // occur in every text. The keywords are normalised once for all items.
    CStringArray arrNormKeywords;
    for (int k = 0; k < arrKeywords.GetSize(); ++k)
        arrNormKeywords.Add(Normalised(arrKeywords.GetAt(k)));
    for (int nPass = 1; nPass <= 2; ++nPass) {
        for (int i = ItemCount(m_arrButtonItems) - 1; i >= 0; --i) {
            CPageItem* pItem = m_arrButtonItems.GetAt(i);
            if (!pItem) continue;
            const CString& csStored = pItem->GetText();
            const CString& csText = pItem->GetNormalisedText();
            for (int k = 0; k < arrKeywords.GetSize(); ++k) {
                const CString& csKeyword = arrKeywords.GetAt(k);
                if (csKeyword.IsEmpty()) continue;
                if (pItem->GetKind() == kItemImageLink) {
                    if (csStored.Find(csKeyword) >= 0) return i;
                    continue;
                }
                const CString& csNormKeyword = arrNormKeywords.ElementAt(k);
                if (csNormKeyword.IsEmpty()) continue;
                if (nPass == 2 && pItem->GetKind() == kItemButton) {
                    if (csText.Find(csNormKeyword) >= 0) return i;
                } else if (csText.CompareNoCase(csNormKeyword) == 0) {
                    return i;
                }
            }
        }
    }
    return -1;
}

int CNextNavigator::MatchTemplateLink(const CString& csPageUrl, CString& csUrl, CString& csText,
                                      CStringArray& arrKeywords) {
    FindLinkByKeywords(arrKeywords);
    BuildLinkUrl(csPageUrl, csUrl, csText);
    if (!csUrl.IsEmpty()) return 1;
    // Sites whose pages are navigated by the template alone: the browser
    // navigator clicks their own next control.
    return csPageUrl.Find(SiteRule03) >= 0 ? 1 : 0;
}

void CNextNavigator::FindLinkByKeywords(CStringArray& arrKeywords) {
    m_nChosenIndex = -1;
    if (arrKeywords.GetSize() == 0) return;
    for (int i = 0; i < ItemCount(m_arrLinkItems); ++i) {
        CPageItem* pItem = m_arrLinkItems.GetAt(i);
        if (!pItem) continue;
        const CString& csStored = pItem->GetText();
        const CString& csText =
            pItem->GetKind() == kItemTextLink ? pItem->GetNormalisedText() : csStored;
        for (int k = 0; k < arrKeywords.GetSize(); ++k) {
            const CString& csKeyword = arrKeywords.GetAt(k);
            // An empty keyword names no link.
            if (csKeyword.IsEmpty()) continue;
            const bool bMatch = pItem->GetKind() == kItemTextLink
                                    ? csText.CompareNoCase(csKeyword) == 0
                                    : csStored.Find(csKeyword) >= 0;
            if (bMatch) {
                m_nChosenIndex = i;
                return;
            }
        }
    }
}

int CNextNavigator::BuildLinkUrl(const CString& csPageUrl, CString& csUrl, CString& csText) {
    // 1-2.
    CPageItem* pItem = ItemAt(m_arrLinkItems, m_nChosenIndex);
    if (!pItem) return 0;
    const CString csMarkup = pItem->GetMarkup();
    if (pItem->GetKind() == kItemTextLink || pItem->GetKind() == kItemImageLink)
        csText = pItem->GetText();

    // 3-4. The address the page's document has for the link; an item
    // without it is read from its markup.
    csUrl = pItem->HasHref() ? pItem->GetHref() : ExtractHref(csMarkup);
    if (HasNoAlnum(csUrl)) return 0;
    const CString csLink = csUrl;

    // 5: relative addresses are made absolute against the document that
    // holds the link (the page, or its frame), or against the base address
    // that document declares.
    const CString csBase = BaseOfItem(pItem, csPageUrl);
    if (!ContainsJavascript(csUrl) && csUrl.Find("HTTP://") < 0 && csUrl.Find("http://") < 0)
        MakeAbsoluteUrl(csUrl, csBase);

    // 6.
    csUrl = ExtractHref(csUrl);
    csUrl.Trim();

    // 7.
    if (csUrl.Find(SiteRule04) >= 0) csUrl.Replace("../source/", "");

    // An address built with dot segments becomes the one the browser
    // resolves from the link, which its anchors carry: every later step
    // compares, fetches and logs this one.
    // Read in the charset of the bytes of the page that holds the link.
    ResolveAsBrowser(csUrl, csLink, csBase, GetPageCharset(GetSourceUrl()));
    return 1;
}

int CNextNavigator::FindNextLink(const CString& csPageUrl, CString& csUrl, CString& csText) {
    CNextLinkFinder finder;
    m_nChosenIndex = finder.FindBestLink(&m_arrLinkItems);
    BuildLinkUrl(csPageUrl, csUrl, csText);
    if (csUrl.IsEmpty()) return 0;
    if (csPageUrl.Find(SiteRule02) >= 0 && csUrl.Find("javascript:") >= 0) {
        csUrl.Empty();
        csText.Empty();
        return 0;
    }
    return 1;
}

int CNextNavigator::NavigateBySequence(const CString& csPageUrl, CString& csNewMarkup,
                                       CString& csNewText) {
    CString csLinkUrl, csLinkText, csSeqUrl, csSeqText, csName;
    CNavigationContext* pContext = GetNavigationContext();
    CSeqIdentifierFactory* pFactory = GetIdentifierFactory();

    // 1: the keyword next link, kept for the letter pass and the end.
    int bFoundLink = FindNextLink(csPageUrl, csLinkUrl, csLinkText);
    pContext->SetNextLink(bFoundLink, csLinkUrl, csLinkText);

    // 2: the sequence passes.
    for (int nPass = 0; nPass < kSequencePasses; ++nPass) {
        CNextSeqElementIdentifier* pIdentifier = pFactory->GetSequence();
        if (!pIdentifier) break;
        csName = pIdentifier->GetIdentifierName();

        if (csName == kAlphaIdentifierName) {
            // A listing may page within one letter before the next letter.
            csNewMarkup.Empty();
            csNewText.Empty();
            LogMode0("B4 url WL");
            LogMode0("%s", csLinkUrl.GetString());
            LogMode0("Aft url WL");
            m_bLinkTried = 1;
            if (NavigateToUrl(csLinkText, csLinkUrl, csPageUrl, csNewMarkup, csNewText)) {
                LogMode0("Nxt Lnk Succ");
                return 1;
            }
            LogMode0("Aft Nav NT Lnk Fld B4 Alp Seq");
            m_bButtonTried = 1;
            int nButton = NavigateByNextButton(csPageUrl, csNewMarkup, csNewText);
            DeleteNavItems(m_arrButtonItems);
            if (nButton) {
                LogMode0("Nxt Elem Suc");
                return 1;
            }
            LogMode0("Aft Nav NT Ele Fld B4 Alp Seq");
            pContext->SetNextLink(0, CString(), CString());
        }
        m_nChosenIndex = pIdentifier->GetNextElementIndex(&m_arrLinkItems);

        if (m_nChosenIndex == -1) {
            pFactory->OnSequenceFail();
        } else {
            pFactory->OnSequenceSuccess();
            BuildLinkUrl(csPageUrl, csSeqUrl, csSeqText);
        }
        if (!csSeqUrl.IsEmpty()) break;
    }

    // 3. The link items have served: the links still to follow are copies,
    // so the items go before a new page is loaded beside this one.
    LogMode0("%s", csName.GetString());
    pFactory->SafeDelete();
    DeleteNavItems(m_arrLinkItems);

    // 4: the sequence link.
    if (!csSeqUrl.IsEmpty()) {
        LogMode0("%s", csSeqUrl.GetString());
        LogMode0("Aft url WL");
        csNewMarkup.Empty();
        csNewText.Empty();
        if (NavigateToUrl(csSeqText, csSeqUrl, csPageUrl, csNewMarkup, csNewText) == 1) {
            LogMode0("Seq Succ");
            return 1;
        }
    }

    // 5: a letter pass has followed the keyword link already; nothing else
    // is left to reach a new page, so the step fails.
    if (m_bLinkTried) return 0;

    // 6: the keyword next link.
    csNewMarkup.Empty();
    csNewText.Empty();
    LogMode0("%s", csLinkUrl.GetString());
    LogMode0("Aft url WL");
    if (NavigateToUrl(csLinkText, csLinkUrl, csPageUrl, csNewMarkup, csNewText) == 1) {
        LogMode0("Nav Nxt Lnk Succ");
        return 1;
    }

    // 7.
    LogMode0("Al Lnks Failed");
    return 0;
}

int CNextNavigator::NavigateByNextButton(const CString& csPageUrl, CString& csNewMarkup,
                                         CString& csNewText) {
    // 1.
    CNextButtonFinder finder;
    int nIndex = finder.FindNextButton(&m_arrButtonItems);
    if (csPageUrl.Find(SiteRule01) >= 0) nIndex = finder.FindButtonAfterCurrent(&m_arrButtonItems);

    // 2.
    if (nIndex < 0 || nIndex >= ItemCount(m_arrButtonItems)) {
        LogMode0("Nav thro btn fails - no emts");
        return 0;
    }
    CPageItem* pItem = m_arrButtonItems.GetAt(nIndex);
    if (!pItem) {
        LogMode0("Nav thro btn fails - no vld emt");
        return 0;
    }

    // 3.
    CString csMarkup = pItem->GetMarkup();
    if (m_BrowserNavigator.ClickButtonAndVerify(pItem->GetText(), csMarkup, csPageUrl, csNewMarkup,
                                                csNewText)) {
        LogMode0("Nav thro btn sucs");
        return 1;
    }
    LogMode0("Nav thro btn fails - nav flre");
    return 0;
}

int CNextNavigator::NavigateToUrl(CString& csText, CString& csUrl, const CString& csPageUrl,
                                  CString& csNewMarkup, CString& csNewText) {
    // 1.
    if (m_nDuplicateCheck == 1 && !ContainsJavascript(csUrl) && IsVisitedUrl(csUrl)) return 0;
    // 2: the page itself is never the next page: neither the page the step
    // stands on, whatever fragment either address names, nor the run's
    // first page.
    if (csUrl.CompareNoCase(csPageUrl) == 0 || IsPageOfStep(csUrl)) return 0;
    // 3: an address without letters or digits leaves the browser navigator
    // to find the control by its text.
    if (HasNoAlnum(csUrl))
        csUrl.Empty();
    else
        m_arrVisitedUrls.Add(csUrl);
    // 4.
    return m_BrowserNavigator.NavigateTo(csText, csUrl, csPageUrl, csNewMarkup, csNewText) != 0 ? 1
                                                                                                : 0;
}

int CNextNavigator::IsVisitedUrl(const CString& csUrl) {
    for (int i = 0; i < m_arrVisitedUrls.GetSize(); ++i) {
        if (m_arrVisitedUrls.GetAt(i).CompareNoCase(csUrl) == 0) {
            LogMode0("dup url");
            return 1;
        }
    }
    return 0;
}

void CNextNavigator::NoteDeclaredBase(const char* pszPageText, const CString& csPageUrl) {
    // Each page has its own: the one before tells nothing about this one.
    m_csBaseUrl.Empty();
    m_arrPageBases.clear();
    if (const CPageBaseArray* pBases = m_BrowserNavigator.BasesOfPage(pszPageText))
        m_arrPageBases = *pBases;
    // The page's own address, where the redirects ended.
    const CString csOwn = GetSourceUrlFromClip(pszPageText);
    CString csBase = GetDeclaredBaseHref(pszPageText);
    if (!csBase.IsEmpty()) {
        // The base itself may be relative: it is resolved against the
        // address of the page that declares it.
        const CString csAddress = csOwn.IsEmpty() ? csPageUrl : csOwn;
        CString csScheme = csBase.Left(4);
        if (csScheme.CompareNoCase("http") == 0 || MakeAbsoluteUrl(csBase, csAddress) > 0) {
            m_csBaseUrl = csBase;
            return;
        }
    }
    m_csBaseUrl = csOwn;
}

CString CNextNavigator::BaseOfItem(const CPageItem* pItem, const CString& csPageUrl) const {
    // The document whose stretch of the page holds the item.
    const int nOffset = pItem != nullptr ? pItem->GetSourceOffset() : -1;
    if (nOffset >= 0) {
        const CPageBase* pHolder = nullptr;
        for (const CPageBase& base : m_arrPageBases) {
            if (base.nOffset > nOffset) break;
            pHolder = &base;
        }
        if (pHolder != nullptr && !pHolder->csBase.IsEmpty()) return pHolder->csBase;
    }
    return m_csBaseUrl.IsEmpty() ? csPageUrl : m_csBaseUrl;
}

int CNextNavigator::AttachBrowser(HWND hIeWnd) {
    m_arrVisitedUrls.RemoveAll();
    m_csBaseUrl.Empty();
    m_arrPageBases.clear();
    return m_BrowserNavigator.Attach(hIeWnd);
}

int CNextNavigator::AttachBrowserByCookie(DWORD dwCookie) {
    m_arrVisitedUrls.RemoveAll();
    m_csBaseUrl.Empty();
    m_arrPageBases.clear();
    return m_BrowserNavigator.AttachByCookie(dwCookie);
}

void CNextNavigator::DetachBrowser() {
    m_arrVisitedUrls.RemoveAll();
    m_csBaseUrl.Empty();
    m_arrPageBases.clear();
    m_BrowserNavigator.Detach();
}

void CNextNavigator::ResetRunState() { m_BrowserNavigator.ResetRunState(); }

int CNextNavigator::GetUrlFromSequence(const CString& csPageUrl, CString& csUrl, CString& csText) {
    LogMode0("In Url Frm Seq");
    CNavigationContext* pContext = GetNavigationContext();
    CSeqIdentifierFactory* pFactory = GetIdentifierFactory();
    int nResult = 0;
    for (int nPass = 0; nPass < kSequencePasses; ++nPass) {
        CNextSeqElementIdentifier* pIdentifier = pFactory->GetSequence();
        if (!pIdentifier) return 0;
        // With a keyword next link at hand only a letter index is paged.
        if (pIdentifier->GetIdentifierName() != kAlphaIdentifierName &&
            pContext->IsNextLinkFound()) {
            pFactory->OnSequenceFail();
            pFactory->SafeDelete();
            LogMode0("Out Url Frm Seq");
            return 0;
        }
        m_nChosenIndex = pIdentifier->GetNextElementIndex(&m_arrLinkItems);
        if (m_nChosenIndex == -1) {
            pFactory->OnSequenceFail();
            continue;
        }
        pFactory->OnSequenceSuccess();
        if (BuildLinkUrl(csPageUrl, csUrl, csText)) {
            nResult = 1;
            break;
        }
    }
    pFactory->SafeDelete();
    LogMode0("Out Url Frm Seq");
    return nResult;
}
