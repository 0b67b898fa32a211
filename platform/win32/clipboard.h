// The clipboard and the global memory handles it takes. One clipboard per
// desktop: with the shared desktop on (win32/desktop.h) it lives in the
// desktop's folder and every process of the user sees it; without one it
// lives in the process. Like Windows: only the thread that opened the
// clipboard may empty it, set data or read data; opening fails while another
// thread or process holds it open; EmptyClipboard makes the opening window
// the owner, and SetClipboardData fails after the clipboard was emptied by an
// opener without a window. The clipboard takes the memory handle given to
// SetClipboardData (the caller must not free it); a handle from
// GetClipboardData belongs to the clipboard and stays valid until the
// clipboard's content changes. CF_TEXT, CF_OEMTEXT and CF_UNICODETEXT are
// made from one another when only one of them was set. Any thread.
#pragma once

#include "win32/types.h"

typedef HANDLE HLOCAL;
typedef size_t SIZE_T;

// Standard clipboard formats.
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_UNICODETEXT 13
#define CF_HDROP 15
#define CF_LOCALE 16

#define ERROR_CLIPBOARD_NOT_OPEN 1418L

// Messages to the clipboard's owner.
#define WM_RENDERFORMAT 0x0305
#define WM_RENDERALLFORMATS 0x0306
#define WM_DESTROYCLIPBOARD 0x0307

BOOL OpenClipboard(HWND newOwner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE memory);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
UINT EnumClipboardFormats(UINT format);
UINT RegisterClipboardFormatA(LPCSTR formatName);
int GetClipboardFormatNameA(UINT format, LPSTR name, int maxCount);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
DWORD GetClipboardSequenceNumber();
#define RegisterClipboardFormat RegisterClipboardFormatA
#define GetClipboardFormatName GetClipboardFormatNameA

// Global memory: a handle is the address of its block (so GMEM_FIXED and
// GMEM_MOVEABLE handles both lock to themselves); a block remembers the size
// asked for, and always has a zero byte after it, so text read up to a zero
// never runs past the block.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DDESHARE 0x2000
#define GMEM_SHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);
// Null when freed; the handle itself when it is not a block of ours.
HGLOBAL GlobalFree(HGLOBAL memory);
