// Opens the options program's help page in the web browser. The address is
// string resource IDS_HELP_ADDRESS unless PAGELARK_HELP_URL sets another;
// ShellExecuteA hands it to the desktop's opener (PAGELARK_OPENER, else
// xdg-open) as one argument, and the call does not wait for it.
#pragma once

#include "afx/cstring.h"

CString HelpPageAddress();
// 1 when the opener was started, 0 when it could not be (or the address
// could pass for an option of the opener).
int OpenHelpPage(const CString& address);
