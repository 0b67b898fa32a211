// The browser's texts (BSTR, UTF-16) read as the system's 8-bit text
// (Windows-1252, unmappable characters as "?"), converted in one pass
// straight into the CString's own buffer: a page's markup is not copied
// through an intermediate string on its way to the engine.
#pragma once

#include "afx/afx.h"
#include "com/com.h"

CString AnsiText(BSTR text);
