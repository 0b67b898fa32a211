// The window manager's side of the shared desktop (win32/desktop.h): the
// calls that reach another process's window and the publishing of this
// process's top-level windows. Private to win32/window_*.cpp; any thread.
#pragma once

#include "win32/desktop.h"
#include "win32/window_internal.h"

namespace pagelark::win::detail {

// A cross-process send or request waits at most this long for its answer.
constexpr DWORD kCrossProcessBoundMs = 10000;

// Layer-private messages that carry another process's request to the
// window's own thread.
constexpr UINT kDesktopActivate = 0xFF20;
constexpr UINT kDesktopRaise = 0xFF21;
constexpr UINT kDesktopShow = 0xFF22;  // wParam: the show command
bool HandleDesktopMessage(HWND hwnd, UINT message, WPARAM wParam, LRESULT* result);

// The handle the next window made on this thread takes (see
// CreateNextWindowAs), null when none.
HWND TakeAliasHandle();

// Whether the message may go to another process (posted or sent).
bool MayCross(UINT message, LPARAM lParam, bool send);
// True, with the record, for a window of another process (a local window
// of that handle, a copy, wins).
bool ForeignWindow(HWND hwnd, pagelark::desktop::Record* out = nullptr);
// Writes the window's record when it is a top-level window of this process.
void PublishTopLevel(HWND hwnd, bool raise = false);

bool PostAcross(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool SendAcrossProcesses(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs,
                         LRESULT* result);
bool CallAcross(pagelark::desktop::Call call, HWND hwnd, WPARAM wParam, LRESULT* result);
bool KeyAcross(HWND foreground, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace pagelark::win::detail
