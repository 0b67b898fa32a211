// The options program's resources: its dialog templates, its toolbar and
// its string table. Templates and the toolbar are registered when the
// program loads; strings are read with LoadResourceString.
#pragma once

#include "afx/cstring.h"

// Copies string resource id (at most maxChars - 1 bytes) into buffer; the
// length copied, 0 when there is no such string (as LoadString).
int LoadResourceString(UINT id, char* buffer, int maxChars);
// The string resource id, or an empty text.
CString LoadResourceString(UINT id);
// The bitmap resource id; null, as for a missing resource: the terminal
// draws no pictures, so the program carries none.
HBITMAP LoadResourceBitmap(UINT id);
