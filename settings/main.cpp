// PagelarkSettings: the options program. The application object shows the
// options dialog and the process ends when it closes.
#include "pagelark_settings_app.h"

CPagelarkSettingsApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
