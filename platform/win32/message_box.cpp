#include "win32/message_box.h"

int MessageBoxA(HWND, LPCSTR, LPCSTR, UINT type) {
    // Nobody to answer yet: the safe answer.
    switch (type & 0xF) {
        case MB_OK: return IDOK;
        case MB_YESNO: return IDNO;
        default: return IDCANCEL;
    }
}
