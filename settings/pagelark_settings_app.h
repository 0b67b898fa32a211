// CPagelarkSettingsApp: the options program's application object. Its
// start-up brings an options dialog that already runs to the front (and
// ends this process), else runs the main dialog modally. It asks for no
// rights beyond those of the person who starts it (asInvoker).
#pragma once

#include "afx/afx.h"

class CPagelarkSettingsApp : public CWinApp {
  public:
    CPagelarkSettingsApp();
    BOOL InitInstance() override;
    // 1 when no earlier instance was found; does not return otherwise.
    int ActivateRunningInstance();
};
