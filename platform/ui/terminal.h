// The terminal front end: while a modal dialog runs and a person sits at
// the terminal, a thread of its own draws the dialog in front with ncurses
// (a dialog unit is a quarter of a character cell across and an eighth
// down, so templates keep their layout) and turns the keys typed into key
// messages for that dialog: Tab and Shift+Tab move, arrows pick in lists,
// Enter and Space press buttons, Escape cancels. Pages inside the dialog
// are drawn at their places, and the tab control, list view and toolbar by
// their text renderings. Where a terminal has no key or no mouse: F6
// (Shift+F6) arrives as Ctrl+Tab (Ctrl+Shift+Tab); in a list view Left and
// Right move a cell cursor and Enter or F2 double-clicks the cell under
// it; a toolbar joins the Tab order, Left and Right move between its
// buttons and Enter or Space clicks one. Only that thread calls ncurses;
// the screen is given back when the last modal dialog ends.
#pragma once

namespace pagelark::ui {

// Installs the front end as the window manager's modal observer (done
// once at load); it acts only when CurrentAnswerer() is the terminal.
void InstallTerminalFrontEnd();

}  // namespace pagelark::ui
