// CWinApp, the application globals, AfxWinMain and the library hook.
#include "afx/app.h"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <vector>

#include "win32/file_gate.h"
#include "win32/module.h"

namespace {

// Every live application object with the module that holds it. Like MFC's
// module states: code in a library that has its own application object
// sees that object; the program and the layer see the program's (an object
// on the stack or the heap counts as the program's).
// (The module of an object is looked up when asked: while a library's
// constructors run, the loader may not answer for it yet.)
std::mutex gAppsMutex;
std::vector<CWinApp*> gApps;

HMODULE ProgramModule() { return GetModuleHandleA(nullptr); }

// The application object seen by code of that module.
CWinApp* AppFor(HMODULE module) {
    const HMODULE program = ProgramModule();
    std::lock_guard<std::mutex> lock(gAppsMutex);
    CWinApp* programApp = nullptr;
    for (auto it = gApps.rbegin(); it != gApps.rend(); ++it) {
        HMODULE own = pagelark::module::ModuleFromAddress(*it);
        if (module && module != program && own == module) return *it;
        if (!programApp && (!own || own == program)) programApp = *it;
    }
    if (programApp) return programApp;
    return gApps.empty() ? nullptr : gApps.back();
}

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
    std::lock_guard<std::mutex> lock(gAppsMutex);
    gApps.push_back(this);
}

CWinApp::~CWinApp() {
    {
        std::lock_guard<std::mutex> lock(gAppsMutex);
        for (auto it = gApps.begin(); it != gApps.end(); ++it) {
            if (*it == this) {
                gApps.erase(it);
                break;
            }
        }
    }
    m_pMainWnd = nullptr;
}

void CWinApp::InitModule(const void* addressInModule, int argc, char** argv) {
    Dl_info info{};
    std::string path;
    // A module the file gate loaded is known to the loader by its descriptor.
    if (addressInModule && dladdr(addressInModule, &info) && info.dli_fname)
        path = pagelark::files::ModulePathOf(info.dli_fname);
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

namespace pagelark::afx {
CWinApp* AppOfModule(HMODULE module) { return AppFor(module); }
}  // namespace pagelark::afx

CWnd* AfxGetMainWnd() {
    CWinThread* t = AfxGetThread();
    return t ? t->m_pMainWnd : nullptr;
}

namespace pagelark::afx {
HINSTANCE InstanceOfModule(HMODULE module) {
    CWinApp* app = AppFor(module);
    return app ? app->m_hInstance : nullptr;
}
LPCTSTR AppNameOfModule(HMODULE module) {
    CWinApp* app = AppFor(module);
    return app && app->m_pszAppName ? app->m_pszAppName : "";
}
}  // namespace pagelark::afx

namespace pagelark::afx {
int MessageBoxOfModule(HMODULE module, LPCTSTR text, UINT type) {
    LPCTSTR caption = AppNameOfModule(module);
    CWnd* main = AfxGetMainWnd();
    HWND owner = main && ::IsWindow(main->m_hWnd) ? main->m_hWnd : nullptr;
    return ::MessageBoxA(owner, text, caption, type);
}
}  // namespace pagelark::afx

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
    return ::MessageBoxA(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

void AfxEnableControlContainer() {}

BOOL AfxWinInit(HINSTANCE, int argc, char** argv) {
    CWinApp* app = AppFor(ProgramModule());
    if (!app) return FALSE;
    app->InitModule(nullptr, argc, argv);
    app->m_nThreadID = ::GetCurrentThreadId();
    return TRUE;
}

int AfxWinMain(int argc, char** argv) {
    CWinApp* app = AppFor(ProgramModule());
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
