// The options program's application object in the test binary, so that
// message boxes have the main window as owner and the program's name as
// caption, as in the program. Its start-up is not run here.
#include "pagelark_settings_app.h"

CPagelarkSettingsApp theApp;
