// Text renderings of the common controls for the terminal front end: the
// tab control as its row of tabs, the list view as its header and rows
// (columns cut to their widths in character cells, the selected row
// marked), the toolbar as a row of buttons named by their tool tips. Each
// returns the lines to put at the control's place; the front end that
// draws a window calls it for these classes. Also where a cell or a button
// stands in those lines and in the control's own pixels, so the front end
// can show a keyboard cursor and act as a mouse would. Called from the
// drawing thread: it only sends messages to the control (and a toolbar's
// tool-tip question to its parent), each with a short time-out.
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"

namespace pagelark::ui {

// True when the class is one of these controls.
bool IsCommonControlClass(const std::string& className);
// The lines of the control, at most `width` cells wide and `height` high.
std::vector<std::string> RenderCommonControl(HWND control, int width, int height);

// A part of a control's rendering: its line and its cells across; line -1
// when the part is not among the lines.
struct Span {
    int line = -1;
    int x = 0;
    int width = 0;
};

// List view: its columns and rows, its selection mark, where cell (row,
// column) stands in a rendering `height` lines high, the cell at a point
// of its client area, and the centre of a cell (below the rows when the
// row does not exist, where a click meets no row).
int ListColumnCount(HWND list);
int ListRowCount(HWND list);
int ListSelectionMark(HWND list);
Span ListCellSpan(HWND list, int row, int column, int height);
bool ListCellAt(HWND list, POINT point, int* row, int* column);
POINT ListCellCentre(HWND list, int row, int column);

// Toolbar: its buttons, whether one is a separator, where button `index`
// stands in the rendering, and its centre in the toolbar's pixels.
int ToolbarButtonCount(HWND toolbar);
bool ToolbarIsSeparator(HWND toolbar, int index);
Span ToolbarButtonSpan(HWND toolbar, int index);
POINT ToolbarButtonCentre(HWND toolbar, int index);

}  // namespace pagelark::ui
