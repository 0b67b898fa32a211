// CNavManager: the engine object behind the library's exports. It keeps the
// state of one run (current page markup, the run's page address, page count
// and limit, output folder), reads the input page at the first step, has the
// next-page navigator reach the next page and writes every new page as a
// Tempfile<N>.html/.txt pair. During a page step by window handle a
// watchdog thread answers "Server Busy" and closes browser message windows.
// One instance, owned by the application object; the calling thread only,
// except WatchdogProc, which shares nothing with it but atomic flags.
#pragma once

#include "afx/afx.h"
#include "http_connector_ie_open.h"
#include "next_navigator.h"

class CNavigationContext;

class CNavManager {
  public:
    CNavManager();
    virtual ~CNavManager();
    CNavManager(const CNavManager&) = delete;
    CNavManager& operator=(const CNavManager&) = delete;

    // The exports' entries.
    int Init();
    int Nv2NxtPg(const char* pszInputPath, HWND hBrowserWnd, char* pszResult);
    int Nv2NxtPgByCookie(const char* pszInputPath, DWORD dwCookie, char* pszResult);
    int TestNavigation(const char* pszInputPath, HWND hBrowserWnd, char* pszUnused);
    int TestNavigationByCookie(const char* pszInputPath, DWORD dwCookie, char* pszUnused);
    int NoOp(CString csText);

    // The first step of a run: input page read, browser attached.
    int InitialiseProcessData();
    int InitialiseProcessDataByCookie();
    int HasStartSelection(const CString& csPage);
    void ResetCurrentNavigator(CString csInputPath);

    // The watchdog of a page step.
    int StartWatchdog();
    int StopWatchdog();

    // Read access for tests.
    int GetPageCount() const { return m_nPageCount; }
    int GetPageLimit() const { return m_nPageLimit; }
    const CString& GetOutputFolder() const { return m_csOutputFolder; }
    const CString& GetPageUrl() const { return m_csPageUrl; }
    const CString& GetPageMarkup() const { return m_csPageMarkup; }
    CNextNavigator& GetNextNavigator() { return m_NextNavigator; }
    int IsWatchdogRunning() const { return m_pWatchdog != nullptr; }

  private:
    // Starts a run's state afresh where the run before left values that
    // belong to one run only.
    void ResetRunState();
    // A page step of ordinal 2 or 6 after the first-page read: steps 5-15.
    int StepFromPageMarkup(char* pszResult);
    // Tells the watchdog the process of the step's browser window.
    static void WatchBrowserProcess(HWND hBrowserWnd);
    // The start and the loop of the test entries.
    void BeginTestRun();
    int RunTestLoop();

    // Fields, in this order.
    CHttpConnector_IeOpen m_Connector;  // reads the first page again (record-range site)
    CString m_csPageUrl;                // address of the run's first page
    CNextNavigator m_NextNavigator;
    CString m_csPageMarkup;             // markup of the current page
    CString m_csInputPath;              // input page file of the latest call
    CString m_csOutputFolder;           // working folder + "PLNAVFILES" + separator
    int m_nPageCount;                   // pages reached in this run
    int m_nPageLimit;                   // MAXPAGES; 100 until Init read it
    CNavigationContext* m_pNavContext;  // shared, not owned
    HWND m_hBrowserWnd;                 // window of the latest call by handle
    DWORD m_dwBrowserCookie;            // cookie of the latest call by cookie
    CWinThread* m_pWatchdog;            // running watchdog, null when none
};

// The watchdog thread: every 100 ms answers a "Server Busy" window and closes
// a "Windows Internet Explorer" message window, of this process or of the
// attached browser's process only, until the stop flag is set. Returns 1.
UINT WatchdogProc(LPVOID pParam);

// Tests: the process a window belongs to, as the watchdog asks it (null puts
// back GetWindowThreadProcessId), so that a window can pose as another
// program's.
typedef DWORD (*WindowProcessLookup)(HWND hWnd);
void SetWatchdogProcessLookup(WindowProcessLookup lookup);
