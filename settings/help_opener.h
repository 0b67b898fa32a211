// Opens the options program's help page with the desktop's opener. The
// address is string resource IDS_HELP_ADDRESS unless PAGELARK_HELP_URL sets
// another; the opener is xdg-open unless PAGELARK_OPENER names another
// program. The opener is started with an argument list (no shell), and the
// call does not wait for it.
#pragma once

#include "afx/cstring.h"

CString HelpPageAddress();
// 1 when the opener was started, 0 when it could not be.
int OpenHelpPage(const CString& address);
