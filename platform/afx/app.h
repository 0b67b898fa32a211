// CWinApp: the one application object of a program or a shared library.
// Like MFC: the object is static; its constructor makes it the current
// application (AfxGetApp). A program's main calls AfxWinMain, which runs
// InitInstance, then Run (the message loop) when it returned TRUE, and
// ExitInstance. A shared library places AFX_LIBRARY_APP(theApp) after its
// application object: InitInstance then runs when the library is loaded
// and ExitInstance when it is unloaded. m_pszAppName is the program's or
// library's file name without folder and extension unless the
// constructor was given one. As with MFC's module states, AfxGetApp and
// the calls that take the application's name or instance answer with the
// application object of the module the caller's code is in, when that
// module has one, else with the program's: a program and a library it loads
// keep each their own.
#pragma once

#include "afx/thread.h"
#include "afx/wnd.h"
#include "win32/module.h"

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

namespace pagelark::afx {
// The application object that code of the module sees (see above).
CWinApp* AppOfModule(HMODULE module);
HINSTANCE InstanceOfModule(HMODULE module);
LPCTSTR AppNameOfModule(HMODULE module);
int MessageBoxOfModule(HMODULE module, LPCTSTR text, UINT type);
}  // namespace pagelark::afx

// Each module compiles its own copy of these, so they answer for the module
// they are called from.
[[maybe_unused]] static CWinApp* AfxGetApp() {
    return pagelark::afx::AppOfModule(pagelark::module::CurrentModule());
}
[[maybe_unused]] static HINSTANCE AfxGetInstanceHandle() {
    return pagelark::afx::InstanceOfModule(pagelark::module::CurrentModule());
}
[[maybe_unused]] static HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }
[[maybe_unused]] static LPCTSTR AfxGetAppName() {
    return pagelark::afx::AppNameOfModule(pagelark::module::CurrentModule());
}
// A message box owned by the main window with the application's name as caption.
[[maybe_unused]] static int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0) {
    (void)helpId;
    return pagelark::afx::MessageBoxOfModule(pagelark::module::CurrentModule(), text, type);
}
CWnd* AfxGetMainWnd();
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
