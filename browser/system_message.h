// The message text of an HRESULT or system error code, for the connector's
// failure logs. A temporary shortcut: the platform layer has no
// FormatMessageA yet, so the texts of the codes the browser and COM layers
// give are kept here; a code without a text gives 0 and an empty buffer.
#pragma once

#include "win32/types.h"

// Copies the code's text, with the CR LF ending system messages carry, into
// buffer (size bytes with its zero). 0 when there is no text or it does not
// fit; otherwise the number of characters copied.
DWORD SystemMessageText(DWORD code, char* buffer, DWORD size);
