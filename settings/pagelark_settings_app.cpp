// Start-up of the options program.
#include "pagelark_settings_app.h"

#include <cstdio>
#include <cstdlib>

#include "pagelark_settings_dlg.h"
#include "resource.h"

CPagelarkSettingsApp::CPagelarkSettingsApp() = default;

int CPagelarkSettingsApp::ActivateRunningInstance() {
    // The title is the one the main dialog really has, so a second start
    // finds a running options dialog.
    HWND running = FindWindowA(nullptr, PL_OPTIONS_CAPTION);
    if (running) {
        BringWindowToTop(running);
        SetForegroundWindow(running);
        // Said on standard error as well: with nobody at the screen, or a
        // window on another terminal, the start would otherwise end unseen.
        std::fprintf(stderr,
                     "%s: the options are already open (window \"%s\"); not started again\n",
                     m_pszAppName ? m_pszAppName : "PagelarkSettings", PL_OPTIONS_CAPTION);
        std::fflush(stderr);
        std::exit(1);
    }
    return 1;
}

BOOL CPagelarkSettingsApp::InitInstance() {
    // 1.
    ActivateRunningInstance();
    // 2.
    AfxEnableControlContainer();
    // 3.
    CPagelarkSettingsDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // 4.
    return FALSE;
}
