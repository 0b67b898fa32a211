// The entry of the Larkcore library: its one application object and the six
// exports, reachable by ordinal only (they have no names outside this file).
// Each forwards to the application's navigation manager on the caller's
// thread; the library is not re-entrant.
#include "file_class.h"
#include "nav_engine_app.h"
#include "nav_manager.h"

CNavEngineApp theApp;
AFX_LIBRARY_APP(theApp);

namespace {

// After every page step, successful or not, the host's click settings are
// put back: a keyword the host wrote is in force for one page step only.
void ResetClickSettings() {
    const CString csPath = CFileClass::GetModulePath("QVDPagelark.ini");
    WritePrivateProfileStringA("QVDCLICK", "XTRAKEY", "", csPath);
    WritePrivateProfileStringA("QVDCLICK", "SLEEP", "0", csPath);
}

// The exports use the platform's C calling convention: the caller removes
// the arguments.
int NavEngineInit() { return theApp.GetNavManager().Init(); }

int NavEngineNextPage(const char* pszInputPath, HWND hBrowserWnd, char* pszResult) {
    int nResult = theApp.GetNavManager().Nv2NxtPg(pszInputPath, hBrowserWnd, pszResult);
    ResetClickSettings();
    return nResult;
}

int NavEngineTestRun(const char* pszInputPath, HWND hBrowserWnd, char* pszUnused) {
    return theApp.GetNavManager().TestNavigation(pszInputPath, hBrowserWnd, pszUnused);
}

int NavEngineNoOp(const char* pszText) {
    return theApp.GetNavManager().NoOp(pszText ? pszText : "");
}

int NavEngineNextPageByCookie(const char* pszInputPath, DWORD dwCookie, char* pszResult) {
    int nResult = theApp.GetNavManager().Nv2NxtPgByCookie(pszInputPath, dwCookie, pszResult);
    ResetClickSettings();
    return nResult;
}

int NavEngineTestRunByCookie(const char* pszInputPath, DWORD dwCookie, char* pszUnused) {
    return theApp.GetNavManager().TestNavigationByCookie(pszInputPath, dwCookie, pszUnused);
}

}  // namespace

PAGELARK_ORDINAL_TABLE(PAGELARK_ORDINAL(1, NavEngineInit), PAGELARK_ORDINAL(2, NavEngineNextPage),
                       PAGELARK_ORDINAL(3, NavEngineTestRun), PAGELARK_ORDINAL(4, NavEngineNoOp),
                       PAGELARK_ORDINAL(6, NavEngineNextPageByCookie),
                       PAGELARK_ORDINAL(7, NavEngineTestRunByCookie));
