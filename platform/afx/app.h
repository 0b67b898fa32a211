// CWinApp: the one application object of a program or a shared library.
// Like MFC: the object is static; its constructor makes it the current
// application (AfxGetApp). A program's main calls AfxWinMain, which runs
// InitInstance, then Run (the message loop) when it returned TRUE, and
// ExitInstance. A shared library places AFX_LIBRARY_APP(theApp) after its
// application object: InitInstance then runs when the library is loaded
// and ExitInstance when it is unloaded. m_pszAppName is the program's or
// library's file name without folder and extension unless the
// constructor was given one.
#pragma once

#include "afx/thread.h"
#include "afx/wnd.h"

#define ID_HELP 0xE146

class CWinApp : public CWinThread {
  public:
    explicit CWinApp(LPCTSTR appName = nullptr);
    ~CWinApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    int Run() override;
    afx_msg void OnHelp();

    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszExeName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPTSTR m_lpCmdLine = nullptr;

    // Sets names and the command line from the module; done by AfxWinMain
    // and by the library hook.
    void InitModule(const void* addressInModule, int argc, char** argv);

  private:
    CString appName_;
    CString exeName_;
    CString cmdLine_;
    bool ownName_ = false;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
LPCTSTR AfxGetAppName();
// A message box owned by the main window with the application's name as caption.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
void AfxEnableControlContainer();
BOOL AfxWinInit(HINSTANCE instance, int argc, char** argv);
// The body of a program's main: InitInstance, Run, ExitInstance.
int AfxWinMain(int argc, char** argv);

namespace pagelark::afx {
// Runs the application's InitInstance when constructed and its
// ExitInstance when destroyed (library load and unload).
class LibraryAppEntry {
  public:
    explicit LibraryAppEntry(CWinApp& app);
    ~LibraryAppEntry();
    LibraryAppEntry(const LibraryAppEntry&) = delete;
    LibraryAppEntry& operator=(const LibraryAppEntry&) = delete;

  private:
    CWinApp& app_;
};
}  // namespace pagelark::afx

#define AFX_LIBRARY_APP(theApp) \
    static ::pagelark::afx::LibraryAppEntry pagelarkLibraryAppEntry_##theApp(theApp)
