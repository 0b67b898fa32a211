// Painting: BeginPaint and EndPaint, text drawn with DrawTextA in a colour
// and background mode, the standard icons, cursors and system colour
// brushes that window classes name. There is no graphical desktop: a device
// context belongs to one window for the length of one paint, and every text
// drawn is recorded per process (for tests and terminal views). Any thread.
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// Spelled as the balloon tip's drawing flags spell them, so both headers
// can be included together.
#define RGB(r, g, b) ((DWORD)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// DrawText formats.
#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_NOPREFIX 0x0800

// System colours.
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15
#define COLOR_BTNTEXT 18

// Standard icons and cursors (resource numbers of the system).
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF color);
// Draws the text (count -1: to its NUL) in the rectangle; returns the
// height of the text in pixels, 0 for a device context that is not painting.
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
#define DrawText DrawTextA
#define LoadIcon LoadIconA
#define LoadCursor LoadCursorA

namespace pagelark::paint {

// One DrawTextA call as it was made.
struct DrawnText {
    HWND hwnd = nullptr;
    std::string text;
    COLORREF color = 0;
    int backgroundMode = OPAQUE;
    UINT format = 0;
    RECT rect{};
};
std::vector<DrawnText> DrawnTexts();
void ClearDrawnTexts();

}  // namespace pagelark::paint
