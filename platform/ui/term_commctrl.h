// Text renderings of the common controls for the terminal front end: the
// tab control as its row of tabs, the list view as its header and rows
// (columns cut to their widths in character cells, the selected row
// marked), the toolbar as a row of buttons named by their tool tips. Each
// returns the lines to put at the control's place; the front end that
// draws a window calls it for these classes. Safe from the drawing thread
// (it only sends messages to the control).
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"

namespace pagelark::ui {

// True when the class is one of these controls.
bool IsCommonControlClass(const std::string& className);
// The lines of the control, at most `width` cells wide and `height` high.
std::vector<std::string> RenderCommonControl(HWND control, int width, int height);

}  // namespace pagelark::ui
