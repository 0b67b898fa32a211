// The helper program's entry and its three modes: switch automatic
// navigation on or off in appdat.ini, forward a capture request to the host
// product's window, or run a test navigation on the page of the foreground
// browser window. One action per process start, on the main thread.
#pragma once

#include "afx/cstring.h"
#include "win32/types.h"

// The message that asks the host product's window to capture its page.
#define WM_CAPTURE_REQUEST 2055  // WM_USER + 1031

#define HELPER_CMD_ENABLE_DISABLE "PagelarkEnableDisable"
#define HELPER_CMD_CAPTURE_REQUEST "CaptureBtnClickRequest"
#define HELPER_TEST_PAGE_FILE "TestNext.html"
#define HELPER_BROWSER_CLASS "IEFrame"

// The program's entry: the command line is the text after the program's
// name. Returns 0 when it returns at all; the test mode ends the process. A
// command line that is neither command runs the test mode after one line on
// standard error that names it.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCode);

// The process's own arguments for the class library's start (set by main).
void SetHelperArguments(int argc, char** argv);

// The modes, for WinMain. A switch that cannot be saved is said on standard
// error with the system's reason; a capture request that goes nowhere says
// why (what appdat.ini, the registry store or the desktop lacks) and what
// the user does about it.
int ToggleAutoNavigate();
int ForwardCaptureRequest();
// The host window of the class: a top-level window of the desktop whose
// class is exactly that class; null for an empty class or none.
HWND FindHostWindow(const CString& windowClass);
[[noreturn]] void RunTestMode(HINSTANCE instance, int showCode);
