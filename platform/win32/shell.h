// ShellExecuteA, for opening an address or a document on the desktop. Like
// the Windows call, "open" hands the document to the program that opens
// such things (here the desktop's opener: PAGELARK_OPENER, else xdg-open)
// and returns at once; a result above 32 means it was started. Naming the
// web browser as the file ("iexplore.exe") opens the parameters as the
// address. The opener is started with an argument list, never through a
// shell, and a document that could pass for an option ("-...") is refused.
// Any thread may call it.
#pragma once

#include "win32/types.h"

// The errors ShellExecute reports with their Windows values.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int showCommand);
#define ShellExecute ShellExecuteA
