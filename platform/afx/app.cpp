// CWinApp, the application globals, AfxWinMain and the library hook.
#include "afx/app.h"

#include <dlfcn.h>

#include <string>

namespace {
CWinApp* gApp = nullptr;

CString BaseNameWithoutExtension(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return CString(name.c_str());
}
}  // namespace

CWinApp::CWinApp(LPCTSTR appName) {
    if (appName) {
        appName_ = appName;
        ownName_ = true;
        m_pszAppName = appName_;
    }
    gApp = this;
}

CWinApp::~CWinApp() {
    if (gApp == this) gApp = nullptr;
    m_pMainWnd = nullptr;
}

void CWinApp::InitModule(const void* addressInModule, int argc, char** argv) {
    Dl_info info{};
    std::string path;
    if (addressInModule && dladdr(addressInModule, &info) && info.dli_fname) path = info.dli_fname;
    if (path.empty() && argc > 0 && argv && argv[0]) path = argv[0];
    exeName_ = BaseNameWithoutExtension(path);
    m_pszExeName = exeName_;
    if (!ownName_) {
        appName_ = exeName_;
        m_pszAppName = appName_;
    }
    cmdLine_.Empty();
    for (int i = 1; i < argc && argv; ++i) {
        if (i > 1) cmdLine_ += ' ';
        cmdLine_ += argv[i];
    }
    m_lpCmdLine = cmdLine_.GetBuffer(0);
    m_hInstance = reinterpret_cast<HINSTANCE>(info.dli_fbase);
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }
int CWinApp::Run() { return CWinThread::Run(); }
void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() { return gApp; }

CWnd* AfxGetMainWnd() {
    CWinThread* t = AfxGetThread();
    return t ? t->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle() { return gApp ? gApp->m_hInstance : nullptr; }
HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }
LPCTSTR AfxGetAppName() { return gApp && gApp->m_pszAppName ? gApp->m_pszAppName : ""; }

int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
    CWnd* main = AfxGetMainWnd();
    HWND owner = main && ::IsWindow(main->m_hWnd) ? main->m_hWnd : nullptr;
    return ::MessageBoxA(owner, text, AfxGetAppName(), type);
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
    return ::MessageBoxA(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

void AfxEnableControlContainer() {}

BOOL AfxWinInit(HINSTANCE, int argc, char** argv) {
    if (!gApp) return FALSE;
    gApp->InitModule(nullptr, argc, argv);
    gApp->m_nThreadID = ::GetCurrentThreadId();
    return TRUE;
}

int AfxWinMain(int argc, char** argv) {
    CWinApp* app = gApp;
    if (!app || !AfxWinInit(nullptr, argc, argv)) return -1;
    if (!app->InitInstance()) {
        if (app->m_pMainWnd && ::IsWindow(app->m_pMainWnd->m_hWnd))
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}

namespace pagelark::afx {

LibraryAppEntry::LibraryAppEntry(CWinApp& app) : app_(app) {
    app_.InitModule(&app_, 0, nullptr);
    app_.m_nThreadID = ::GetCurrentThreadId();
    app_.InitInstance();
}

LibraryAppEntry::~LibraryAppEntry() { app_.ExitInstance(); }

}  // namespace pagelark::afx
