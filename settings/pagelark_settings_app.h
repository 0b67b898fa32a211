// CPagelarkSettingsApp: the options program's application object. Its
// start-up brings an options dialog that already runs to the front (and
// ends this process), else runs the main dialog modally.
#pragma once

#include "afx/afx.h"

class CPagelarkSettingsApp : public CWinApp {
  public:
    CPagelarkSettingsApp();
    BOOL InitInstance() override;
    // 1 when no earlier instance was found; does not return otherwise.
    int ActivateRunningInstance();
};
