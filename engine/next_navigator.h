// CNextNavigator: decides, for one page step, which control of the current
// listing page leads to the next page, and has its browser navigator click
// it or navigate to it. Strategies, in order: the user's per-site template
// of customnavigate.ini, the page sequence (numbers, ranges, letters) with
// the keyword next link, the next-page button. It owns the step's item
// lists, the rule list and the browser navigator (with its connector); one
// instance lives in the navigation manager for the life of the library.
// Engine calling thread only.
#pragma once

#include "afx/afx.h"
#include "browser_navigator.h"
#include "ini_array_manager.h"
#include "keyword_finders.h"
#include "page_item.h"

class CNextNavigator : public CNextElementFinder {
  public:
    CNextNavigator();
    ~CNextNavigator() override;
    CNextNavigator(const CNextNavigator&) = delete;
    CNextNavigator& operator=(const CNextNavigator&) = delete;

    // One page step from the current markup; 1 when a new page was reached
    // and its markup and text are in the result strings, else 0.
    int NavigateToNextPage(const char* pszPageText, CString csPageUrl, CString& csNewMarkup,
                           CString& csNewText);
    // Empties the step's lists and flags and reloads the per-site rules.
    void ResetForPage();

    // The strategies; 1 when the browser reached a new page.
    int NavigateWithTemplate(const CString& csPageUrl, CString& csNewMarkup, CString& csNewText);
    int NavigateBySequence(const CString& csPageUrl, CString& csNewMarkup, CString& csNewText);
    int NavigateByNextButton(const CString& csPageUrl, CString& csNewMarkup, CString& csNewText);
    // Hands one address and the text of its control to the browser
    // navigator, which may clean both in place.
    int NavigateToUrl(CString& csText, CString& csUrl, const CString& csPageUrl,
                      CString& csNewMarkup, CString& csNewText);

    // Searches of the link list.
    int FindNextLink(const CString& csPageUrl, CString& csUrl, CString& csText);
    int MatchTemplateLink(const CString& csPageUrl, CString& csUrl, CString& csText,
                          CStringArray& arrKeywords);
    // Sets the chosen index to the first link that a keyword names, or -1.
    void FindLinkByKeywords(CStringArray& arrKeywords);
    // Address (and text) of the chosen link; 1 when an address was built.
    int BuildLinkUrl(const CString& csPageUrl, CString& csUrl, CString& csText);
    // Takes the address the page's relative links resolve against: the
    // base address the page text declares (<base href>), made absolute
    // against the page's own address, else the page's own address (its
    // "SourceURL:" line); empty when the text tells neither, and the run's
    // page address serves. A page the browser read keeps, beside, the
    // documents it is made of (a page of frames), each with its own base.
    void NoteDeclaredBase(const char* pszPageText, const CString& csPageUrl);
    const CString& GetBaseUrl() const { return m_csBaseUrl; }
    // The address the link item's relative address resolves against.
    CString BaseOfItem(const CPageItem* pItem, const CString& csPageUrl) const;

    // Searches of the button list.
    int FindTemplateButton(CString& csMarkup, CString& csText, CStringArray& arrKeywords);
    int FindTemplateButtonIndex(CStringArray& arrKeywords);

    // 1 when the address was handed to the browser before (case ignored).
    int IsVisitedUrl(const CString& csUrl);

    // Attachment of the browser navigator; each first forgets the visited
    // addresses and the run's base address. A window of 0 only releases the
    // browser.
    int AttachBrowser(HWND hIeWnd);
    int AttachBrowserByCookie(DWORD dwCookie);
    void DetachBrowser();
    // Forgets what the browser navigator keeps from the run before.
    void ResetRunState();

    int IsDuplicateCheckOn() const { return m_nDuplicateCheck; }
    void SetDuplicateCheckOn() { m_nDuplicateCheck = 1; }
    void SetDuplicateCheckOff() { m_nDuplicateCheck = 0; }

    // An older sequence pass that only builds the address; not used by the
    // page step.
    int GetUrlFromSequence(const CString& csPageUrl, CString& csUrl, CString& csText);

    // For the manager and tests.
    CBrowserNavigator& GetBrowserNavigator() { return m_BrowserNavigator; }
    CPageItemArray& GetLinkItems() { return m_arrLinkItems; }
    CPageItemArray& GetButtonItems() { return m_arrButtonItems; }
    CINIArrayManager& GetRuleList() { return m_RuleList; }
    const CStringArray& GetVisitedUrls() const { return m_arrVisitedUrls; }
    int GetChosenIndex() const { return m_nChosenIndex; }
    void SetChosenIndex(int nIndex) { m_nChosenIndex = nIndex; }
    int IsLinkTried() const { return m_bLinkTried; }
    int IsButtonTried() const { return m_bButtonTried; }

  private:
    int m_nDuplicateCheck;            // 1: visited addresses are refused
    CPageItemArray m_arrLinkItems;    // items of kind 0 and 1, page order; owned
    CPageItemArray m_arrButtonItems;  // items of kind 2, page order; owned
    CINIArrayManager m_RuleList;      // per-site templates, reloaded every step
    int m_nChosenIndex;               // link chosen by the latest search, -1 none
    CBrowserNavigator m_BrowserNavigator;
    CStringArray m_arrVisitedUrls;  // addresses handed over since the last attach
    int m_bLinkTried;               // the letter pass tried the keyword link
    int m_bButtonTried;             // the letter pass tried the next button
    CString m_csBaseUrl;            // the current page's base address, absolute; or empty
    CPageBaseArray m_arrPageBases;  // the current page's documents, when the browser read it
};
