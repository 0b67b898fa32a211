// The options program's application object in the test binary, so that
// message boxes have the main window as owner and the program's name as
// caption, as in the program. Its start-up is not run here.
#include "pagelark_settings_app.h"

CPagelarkSettingsApp theApp;

namespace {
// As AfxWinMain does in the program: the names from the program file.
const bool appNamed = (theApp.InitModule(&theApp, 0, nullptr), true);
}  // namespace
