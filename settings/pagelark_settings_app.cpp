// Start-up of the options program.
#include "pagelark_settings_app.h"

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
