// The navigation manager: run start, the page steps of the exports, the
// test entries and the first-page read.
#include "nav_manager.h"

#include <cstring>
#include <utility>

#include "browser_navigator.h"
#include "connector_site_rules.h"
#include "file_class.h"
#include "html_entities.h"
#include "logging.h"
#include "nav_engine_app.h"
#include "navigate_settings.h"
#include "navigation_context.h"
#include "seq_identifier_factory.h"
#include "url_functions.h"

namespace {

constexpr char kOutputFolderName[] = "PLNAVFILES";
constexpr char kPlIni[] = "Pl.ini";
constexpr char kCurrentNavigatorSection[] = "Current Navigator";
// Size of the caller's result buffer; the path takes at most one less.
constexpr int kResultSize = MAX_PATH;
// Successful navigations in a row that make a test run succeed.
constexpr int kTestRunPages = 5;

CString NavigateIniPath() { return CFileClass::GetModulePath(navigate_settings::kFileName); }

// Copies the path into the caller's buffer: at most 259 bytes, the rest of
// the first 259 bytes zero, and a terminator.
void CopyResultPath(char* pszResult, const CString& csPath) {
    if (!pszResult) return;
    std::strncpy(pszResult, csPath.GetString(), kResultSize - 1);
    pszResult[kResultSize - 1] = '\0';
}

// Writes the text as the whole file. An empty text still leaves an empty
// file, so that every page step that succeeded has both of its files; it
// too takes its name only once made, never through a link.
int WritePageFile(const CString& csPath, const CString& csText) {
    if (!csText.IsEmpty()) return CFileClass::WriteWholeFile(csPath, csText);
    return CFileClass::ReplaceWholeFile(csPath, "", 0);
}

}  // namespace

CNavManager::CNavManager()
    : m_nPageCount(0),
      m_nPageLimit(navigate_settings::kMaxPagesDefault),
      m_pNavContext(GetNavigationContext()),
      m_hBrowserWnd(nullptr),
      m_dwBrowserCookie(0),
      m_pWatchdog(nullptr) {}

CNavManager::~CNavManager() {
    // A watchdog left running would outlive the flags it reads.
    if (m_pWatchdog) StopWatchdog();
    m_NextNavigator.DetachBrowser();
}

void CNavManager::ResetRunState() {
    // What the engine keeps between page steps but belongs to one run: the
    // sequence followed last, the kind of sequence chosen, the browser
    // navigator's last-range mark and the record range it compares with.
    m_pNavContext->ResetRunState();
    GetIdentifierFactory()->ResetRunState();
    m_NextNavigator.ResetRunState();
    if (CNavEngineApp* app = GetEngineApp()) app->m_recordRangeText.Empty();
}

int CNavManager::Init() {
    // 1.
    LogMode0("nv mgr init");
    // 2. A new run, attached to no browser.
    m_nPageCount = 0;
    m_csPageMarkup.Empty();
    m_csPageUrl.Empty();
    m_csInputPath.Empty();
    m_hBrowserWnd = nullptr;
    m_NextNavigator.AttachBrowser(nullptr);
    ResetRunState();
    // 3. Navigation mode.
    const CString csIni = NavigateIniPath();
    CBrowserNavigator::SetVisibleMode(static_cast<int>(
        GetPrivateProfileIntA(navigate_settings::kSection, navigate_settings::kVisible,
                              navigate_settings::kVisibleDefault, csIni)));
    // 4. The output folder, created and emptied.
    CString csFolder = CFileClass::GetDataPath(kOutputFolderName);
    csFolder.TrimRight(PATH_SEP);
    CreateDirectoryA(csFolder, nullptr);
    CFileClass::ClearFolder(csFolder);
    m_csOutputFolder = csFolder + PATH_SEP_STR;
    // 5. Page limit: at most 100; 0 or less sets none.
    m_nPageLimit = static_cast<int>(
        GetPrivateProfileIntA(navigate_settings::kSection, navigate_settings::kMaxPages,
                              navigate_settings::kMaxPagesDefault, csIni));
    if (m_nPageLimit > navigate_settings::kMaxPagesLimit)
        m_nPageLimit = navigate_settings::kMaxPagesLimit;
    // 6.
    LogMode0("end of nv mgr init");
    return 1;
}

int CNavManager::Nv2NxtPg(const char* pszInputPath, HWND hBrowserWnd, char* pszResult) {
    // 1.
    LogMode0("In Nv2NxtPg");
    StartWatchdog();
    // 2-3.
    LogMode0("nav t n pg begin");
    GetIdentifierFactory();
    m_csInputPath = pszInputPath ? pszInputPath : "";
    m_hBrowserWnd = hBrowserWnd;
    WatchBrowserProcess(hBrowserWnd);
    int nResult = 0;
    // 4. The first page of a run.
    if (m_nPageCount == 0) {
        LogMode0("pg 1 init p dat");
        if (InitialiseProcessData() == 0) {
            LogMode0("in p da faild");
            StopWatchdog();
            return 0;
        }
    }
    // 5-15.
    nResult = StepFromPageMarkup(pszResult);
    StopWatchdog();
    return nResult;
}

int CNavManager::Nv2NxtPgByCookie(const char* pszInputPath, DWORD dwCookie, char* pszResult) {
    // As the step by window handle, without the watchdog.
    LogMode0("In Nv2NxtPg");
    LogMode0("nav t n pg begin");
    GetIdentifierFactory();
    m_csInputPath = pszInputPath ? pszInputPath : "";
    m_dwBrowserCookie = dwCookie;
    if (m_nPageCount == 0) {
        LogMode0("pg 1 init p dat");
        if (InitialiseProcessDataByCookie() == 0) {
            LogMode0("in p da faild");
            return 0;
        }
    }
    return StepFromPageMarkup(pszResult);
}

int CNavManager::StepFromPageMarkup(char* pszResult) {
    // 5.
    if (m_csPageMarkup.IsEmpty()) {
        LogMode0("input len 0");
        return 0;
    }
    // 6-7.
    SetSourceUrl(m_csPageMarkup);
    ResetCurrentNavigator(m_csInputPath);
    // 8. The limit counts the host's own first page.
    if (m_nPageLimit > 0 && m_nPageCount >= m_nPageLimit - 1) {
        LogMode0("max pgs exed");
        return 0;
    }
    // 9-10.
    m_pNavContext->SetReattach(1);
    CString csNewMarkup;
    CString csNewText;
    if (m_NextNavigator.NavigateToNextPage(m_csPageMarkup, m_csPageUrl, csNewMarkup, csNewText) ==
        0) {
        LogMode0("Nav faild");
        return 0;
    }
    // 11-12. The markup file; without it the host has no page to read, so
    //        the step fails and the count stays.
    CString csNumber;
    csNumber.Format("%d", m_nPageCount + 1);
    const CString csHtmlPath = m_csOutputFolder + "Tempfile" + csNumber + ".html";
    if (WritePageFile(csHtmlPath, csNewMarkup) <= 0) {
        LogMode0("wrt fl faild %s", csHtmlPath.GetString());
        return 0;
    }
    ++m_nPageCount;
    CopyResultPath(pszResult, csHtmlPath);
    // 13. The text file.
    const CString csTextPath = m_csOutputFolder + "Tempfile" + csNumber + ".txt";
    if (WritePageFile(csTextPath, csNewText) <= 0)
        LogMode0("wrt fl faild %s", csTextPath.GetString());
    // 14-15. The new page becomes the current one; the markup moves, a
    //        page's worth of memory not copied.
    m_csPageMarkup = std::move(csNewMarkup);
    return 1;
}

// The start of both test entries: a test run reads the page afresh, without
// re-attaching, always in the browser.
void CNavManager::BeginTestRun() {
    // 1-2.
    LogMode0("TESTING\n*********");
    m_pNavContext->SetReattach(0);
    m_nPageCount = 0;
    m_csPageMarkup.Empty();
    m_csPageUrl.Empty();
    m_csInputPath.Empty();
}

int CNavManager::TestNavigation(const char* pszInputPath, HWND hBrowserWnd, char* /*pszUnused*/) {
    BeginTestRun();
    m_hBrowserWnd = hBrowserWnd;
    CBrowserNavigator::SetVisibleMode(1);
    // 3-4.
    LogMode0("nav t n pg begin");
    m_csInputPath = pszInputPath ? pszInputPath : "";
    LogMode0("pg 1 init p dat");
    if (InitialiseProcessData() == 0) {
        LogMode0("in p da faild");
        return 0;
    }
    return RunTestLoop();
}

int CNavManager::TestNavigationByCookie(const char* pszInputPath, DWORD dwCookie,
                                        char* /*pszUnused*/) {
    BeginTestRun();
    m_dwBrowserCookie = dwCookie;
    CBrowserNavigator::SetVisibleMode(1);
    LogMode0("nav t n pg begin");
    m_csInputPath = pszInputPath ? pszInputPath : "";
    LogMode0("pg 1 init p dat");
    if (InitialiseProcessDataByCookie() == 0) {
        LogMode0("in p da faild");
        return 0;
    }
    return RunTestLoop();
}

int CNavManager::RunTestLoop() {
    // 5.
    if (m_csPageMarkup.IsEmpty()) {
        LogMode0("input len 0");
        return 0;
    }
    // 6.
    SetSourceUrl(m_csPageMarkup);
    ResetCurrentNavigator(m_csInputPath);
    // 7. Five navigations in a row; nothing is written.
    for (;;) {
        CString csNewMarkup;
        CString csNewText;
        if (m_NextNavigator.NavigateToNextPage(m_csPageMarkup, m_csPageUrl, csNewMarkup,
                                               csNewText) == 0) {
            LogMode0("Nav faild");
            return 0;
        }
        if (++m_nPageCount == kTestRunPages) {
            LogMode0("Nav test suc");
            return 1;
        }
        m_csPageMarkup = std::move(csNewMarkup);
    }
}

int CNavManager::NoOp(CString csText) {
    CString csCopy = csText;
    return 1;
}

int CNavManager::InitialiseProcessData() {
    // 1-2.
    LogMode0("In InitialiseProcessData Fun");
    if (CFileClass::ReadWholeFile(m_csInputPath, m_csPageMarkup) <= 0) return 0;
    // 3.
    m_csPageUrl = GetSourceUrlFromClip(m_csPageMarkup);
    // 4. The record-range site: the first page is read again from the live
    //    browser, whose text tells the record range.
    CString csText;
    if (m_csPageUrl.Find(connector_rules::SiteRule05) >= 0) {
        if (m_Connector.Init(m_hBrowserWnd) <= 0) {
            LogMode0("IEInit Fld ret false");
            return 0;
        }
        m_Connector.DownloadPageContents(m_csPageUrl, m_csPageMarkup, csText);
    }
    // 5. "... selected <range> found ..." gives the record range.
    int nSelected = csText.Find("selected");
    if (nSelected >= 0) {
        csText = csText.Mid(nSelected + static_cast<int>(std::strlen("selected")));
        int nFound = csText.Find("found");
        if (nFound >= 0) {
            if (CNavEngineApp* app = GetEngineApp()) app->m_recordRangeText = csText.Left(nFound);
        }
    }
    // 6. A page copied with its selection markers holds UTF-8 text.
    if (HasStartSelection(m_csPageMarkup)) Utf8ToCharRefs(m_csPageMarkup);
    // 7.
    m_NextNavigator.AttachBrowser(m_hBrowserWnd);
    return 1;
}

int CNavManager::InitialiseProcessDataByCookie() {
    if (CFileClass::ReadWholeFile(m_csInputPath, m_csPageMarkup) <= 0) return 0;
    m_csPageUrl = GetSourceUrlFromClip(m_csPageMarkup);
    if (HasStartSelection(m_csPageMarkup)) Utf8ToCharRefs(m_csPageMarkup);
    m_NextNavigator.AttachBrowserByCookie(m_dwBrowserCookie);
    return 1;
}

int CNavManager::HasStartSelection(const CString& csPage) {
    CString csHead = csPage.Left(500);
    csHead.MakeLower();
    return csHead.Find("startselection") >= 0 ? 1 : 0;
}

void CNavManager::ResetCurrentNavigator(CString csInputPath) {
    // A host that hands back the previous output file keeps the section.
    if (csInputPath.Find(kOutputFolderName) >= 0) return;
    const CString csPlIni = CFileClass::GetModuleFolder() + kPlIni;
    WritePrivateProfileSectionA(kCurrentNavigatorSection, nullptr, csPlIni);
}
