// Which windows have something to paint: a window needs painting from its
// creation until it paints, and again after InvalidateRect. UpdateWindow
// sends WM_PAINT to a visible window that needs it, as Windows does with a
// non-empty update region. Any thread.
#pragma once

#include "win32/types.h"

namespace pagelark::window {

// BeginPaint: the window's update region is now empty.
void MarkPainted(HWND hwnd);
// InvalidateRect: the window (null: every window) needs painting again.
void MarkNeedsPaint(HWND hwnd);
bool NeedsPaint(HWND hwnd);

}  // namespace pagelark::window
