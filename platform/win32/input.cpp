// Key state per thread and simulated key strokes.
#include "win32/input.h"

#include <mutex>

#include "win32/window.h"
#include "win32/window_internal.h"

namespace pagelark::input {
namespace {

// Down and toggle flags for each of the 256 virtual keys, indexed by the key code; GetKeyState
// reads them.
struct KeyState {
    bool down[256] = {};
    bool toggled[256] = {};
};
// Each thread has its own copy, so NoteKey on one thread never changes what GetKeyState reports on
// another.
thread_local KeyState tlsKeys;

// The last key strokes made by keybd_event/SendInput, for GetAsyncKeyState.
std::mutex gAsyncMu;
// Shared by all threads and written only by keybd_event, unlike tlsKeys; gAsyncMu guards every
// read and write.
bool gAsyncDown[256] = {};

}  // namespace

// Codes outside 0..255 are ignored. The toggle flips only on an up-to-down change, so repeated
// downs without an up between them flip it once. Example: down, down, up, down leaves toggled set,
// then cleared.
void NoteKey(int vk, bool down) {
    if (vk < 0 || vk > 255) return;
    if (down && !tlsKeys.down[vk]) tlsKeys.toggled[vk] = !tlsKeys.toggled[vk];
    tlsKeys.down[vk] = down;
    // The side-specific keys move their generic key as well.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) tlsKeys.down[VK_SHIFT] = down;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) tlsKeys.down[VK_CONTROL] = down;
    if (vk == VK_LMENU || vk == VK_RMENU) tlsKeys.down[VK_MENU] = down;
}

// Returns 0 for a key with no character. Unshifted letters add 32 to reach lower case, so 'A' (65)
// gives 'a' (97). Shifted digits index the table by digit, so shift with '2' gives '@'.
char CharOfKey(int vk, bool shift) {
    if (vk >= 'A' && vk <= 'Z') return static_cast<char>(shift ? vk : vk + 32);
    if (vk >= '0' && vk <= '9') {
        static const char shifted[] = ")!@#$%^&*(";
        return shift ? shifted[vk - '0'] : static_cast<char>(vk);
    }
    // Numpad digits ignore shift and always give the plain digit.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return static_cast<char>('0' + vk - VK_NUMPAD0);
    switch (vk) {
        case VK_SPACE:
            return ' ';
        case VK_RETURN:
            return '\r';
        case VK_BACK:
            return '\b';
        case VK_TAB:
            return '\t';
        case VK_ESCAPE:
            return 0x1B;
        case 0xBA:
            return shift ? ':' : ';';
        case 0xBB:
            return shift ? '+' : '=';
        case 0xBC:
            return shift ? '<' : ',';
        case 0xBD:
            return shift ? '_' : '-';
        case 0xBE:
            return shift ? '>' : '.';
        case 0xBF:
            return shift ? '?' : '/';
        case VK_MULTIPLY:
            return '*';
        case VK_ADD:
            return '+';
        case VK_SUBTRACT:
            return '-';
        case VK_DECIMAL:
            return '.';
        case VK_DIVIDE:
            return '/';
        default:
            return 0;
    }
}

}  // namespace pagelark::input

// Bit 15 (0x8000) reports the key down and bit 0 reports the toggle, from the calling thread's own
// state only.
SHORT GetKeyState(int vk) {
    using pagelark::input::tlsKeys;
    if (vk < 0 || vk > 255) return 0;
    SHORT r = 0;
    if (tlsKeys.down[vk]) r = static_cast<SHORT>(r | static_cast<SHORT>(0x8000));
    if (tlsKeys.toggled[vk]) r = static_cast<SHORT>(r | 1);
    return r;
}

// Reports only the down bit, never the toggle, and only for strokes made through keybd_event or
// SendInput.
SHORT GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    std::lock_guard<std::mutex> lock(pagelark::input::gAsyncMu);
    return pagelark::input::gAsyncDown[vk] ? static_cast<SHORT>(0x8000) : 0;
}

// Like a typed key: WM_KEYDOWN/WM_KEYUP (WM_SYSKEY* while Alt is down) to
// the window that has the keyboard focus in the foreground window's thread.
void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR) {
    // vk is a BYTE, so indexing gAsyncDown needs no range check.
    const bool up = (flags & KEYEVENTF_KEYUP) != 0;
    bool alt;
    {
        // The lock covers only the shared table; it is released before PostInput so posting does
        // not run under gAsyncMu.
        std::lock_guard<std::mutex> lock(pagelark::input::gAsyncMu);
        pagelark::input::gAsyncDown[vk] = !up;
        if (vk == VK_LMENU || vk == VK_RMENU) pagelark::input::gAsyncDown[VK_MENU] = !up;
        if (vk == VK_LCONTROL || vk == VK_RCONTROL) pagelark::input::gAsyncDown[VK_CONTROL] = !up;
        if (vk == VK_LSHIFT || vk == VK_RSHIFT) pagelark::input::gAsyncDown[VK_SHIFT] = !up;
        // Pressing Left Alt itself counts as Alt held, so its own down goes out as WM_SYSKEYDOWN.
        // A plain VK_MENU stroke is excluded and goes out as WM_KEYDOWN/WM_KEYUP.
        alt = pagelark::input::gAsyncDown[VK_MENU] && vk != VK_MENU;
    }
    UINT message = alt ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
    // Repeat count 1 in bit 0, the scan code in bits 16-23, bit 29 while Alt is held, and bits
    // 30-31 on release. Example: scan 0x1E down without Alt gives 0x001E0001; its release gives
    // 0xC01E0001.
    LPARAM lParam =
        1 | (static_cast<LPARAM>(scan) << 16) | (alt ? (1L << 29) : 0) | (up ? (3L << 30) : 0);
    pagelark::win::PostInput(message, vk, lParam);
}

UINT SendInput(UINT count, LPINPUT inputs, int size) {
    // A wrong struct size or null array returns 0 and sends nothing.
    if (!inputs || size != static_cast<int>(sizeof(INPUT))) return 0;
    UINT done = 0;
    for (UINT i = 0; i < count; ++i) {
        // Only keyboard entries are sent and counted, so the result can be lower than count with
        // nothing having failed.
        if (inputs[i].type != INPUT_KEYBOARD) continue;  // no pointer here
        const KEYBDINPUT& k = inputs[i].ki;
        keybd_event(static_cast<BYTE>(k.wVk), static_cast<BYTE>(k.wScan), k.dwFlags, k.dwExtraInfo);
        ++done;
    }
    return done;
}

namespace {

// Scan codes of a US keyboard (set 1) by virtual key; where two keys share
// a scan code, the first one listed is what the scan code maps back to.
struct KeyScan {
    UINT vk;
    UINT scan;
};
// Lookups scan the table in order, so the order of entries decides which key a shared scan code
// maps back to.
constexpr KeyScan kScans[] = {
    {VK_ESCAPE, 0x01},
    {'1', 0x02},
    {'2', 0x03},
    {'3', 0x04},
    {'4', 0x05},
    {'5', 0x06},
    {'6', 0x07},
    {'7', 0x08},
    {'8', 0x09},
    {'9', 0x0A},
    {'0', 0x0B},
    {0xBD, 0x0C},
    {0xBB, 0x0D},
    {VK_BACK, 0x0E},
    {VK_TAB, 0x0F},
    {'Q', 0x10},
    {'W', 0x11},
    {'E', 0x12},
    {'R', 0x13},
    {'T', 0x14},
    {'Y', 0x15},
    {'U', 0x16},
    {'I', 0x17},
    {'O', 0x18},
    {'P', 0x19},
    {0xDB, 0x1A},
    {0xDD, 0x1B},
    {VK_RETURN, 0x1C},
    {VK_CONTROL, 0x1D},
    {VK_LCONTROL, 0x1D},
    {VK_RCONTROL, 0x1D},
    {'A', 0x1E},
    {'S', 0x1F},
    {'D', 0x20},
    {'F', 0x21},
    {'G', 0x22},
    {'H', 0x23},
    {'J', 0x24},
    {'K', 0x25},
    {'L', 0x26},
    {0xBA, 0x27},
    {0xDE, 0x28},
    {0xC0, 0x29},
    {VK_SHIFT, 0x2A},
    {VK_LSHIFT, 0x2A},
    {0xDC, 0x2B},
    {'Z', 0x2C},
    {'X', 0x2D},
    {'C', 0x2E},
    {'V', 0x2F},
    {'B', 0x30},
    {'N', 0x31},
    {'M', 0x32},
    {0xBC, 0x33},
    {0xBE, 0x34},
    {0xBF, 0x35},
    {VK_DIVIDE, 0x35},
    {VK_RSHIFT, 0x36},
    {VK_MULTIPLY, 0x37},
    {VK_MENU, 0x38},
    {VK_LMENU, 0x38},
    {VK_RMENU, 0x38},
    {VK_SPACE, 0x39},
    {VK_CAPITAL, 0x3A},
    {VK_F1, 0x3B},
    {VK_F1 + 1, 0x3C},
    {VK_F1 + 2, 0x3D},
    {VK_F1 + 3, 0x3E},
    {VK_F1 + 4, 0x3F},
    {VK_F1 + 5, 0x40},
    {VK_F1 + 6, 0x41},
    {VK_F1 + 7, 0x42},
    {VK_F1 + 8, 0x43},
    {VK_F1 + 9, 0x44},
    {VK_NUMLOCK, 0x45},
    {VK_SCROLL, 0x46},
    {VK_HOME, 0x47},
    {VK_UP, 0x48},
    {VK_PRIOR, 0x49},
    {VK_SUBTRACT, 0x4A},
    {VK_LEFT, 0x4B},
    {VK_CLEAR, 0x4C},
    {VK_RIGHT, 0x4D},
    {VK_ADD, 0x4E},
    {VK_END, 0x4F},
    {VK_DOWN, 0x50},
    {VK_NEXT, 0x51},
    {VK_INSERT, 0x52},
    {VK_DELETE, 0x53},
    {VK_NUMPAD0 + 7, 0x47},
    {VK_NUMPAD0 + 8, 0x48},
    {VK_NUMPAD0 + 9, 0x49},
    {VK_NUMPAD0 + 4, 0x4B},
    {VK_NUMPAD0 + 5, 0x4C},
    {VK_NUMPAD0 + 6, 0x4D},
    {VK_NUMPAD0 + 1, 0x4F},
    {VK_NUMPAD0 + 2, 0x50},
    {VK_NUMPAD0 + 3, 0x51},
    {VK_NUMPAD0, 0x52},
    {VK_DECIMAL, 0x53},
    {VK_F1 + 10, 0x57},
    {VK_F12, 0x58},
    {VK_LWIN, 0x5B},
    {VK_RWIN, 0x5C},
    {VK_APPS, 0x5D},
};

// The side-specific keys read as their generic key, except for MAPVK_VSC_TO_VK_EX.
UINT Generic(UINT vk) {
    // Lets a scan code that first lists a side-specific key still read back as the generic key.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) return VK_SHIFT;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) return VK_CONTROL;
    if (vk == VK_LMENU || vk == VK_RMENU) return VK_MENU;
    return vk;
}

}  // namespace

// Like MapVirtualKey on a US keyboard: virtual key to scan code (0), scan
// code to virtual key (1, and 3 with left and right told apart), virtual key
// to its unshifted character (2); 0 when there is no mapping.
UINT MapVirtualKeyA(UINT code, UINT mapType) {
    switch (mapType) {
        case MAPVK_VK_TO_VSC:
            for (const KeyScan& k : kScans)
                if (k.vk == code) return k.scan;
            return 0;
        case MAPVK_VSC_TO_VK:
        case MAPVK_VSC_TO_VK_EX:
            for (const KeyScan& k : kScans) {
                // Only the low byte of the scan code is compared, so higher bits in code are
                // ignored.
                if (k.scan != (code & 0xFF)) continue;
                if (mapType == MAPVK_VSC_TO_VK) return Generic(k.vk);
                // A shared scan code whose first entry is the generic key reads back as the left
                // key. Example: 0x2A gives VK_SHIFT for mapType 1 and VK_LSHIFT for 3, while 0x36
                // gives VK_SHIFT and VK_RSHIFT.
                if (k.vk == VK_SHIFT) return VK_LSHIFT;
                if (k.vk == VK_CONTROL) return VK_LCONTROL;
                if (k.vk == VK_MENU) return VK_LMENU;
                return k.vk;
            }
            return 0;
        case MAPVK_VK_TO_CHAR: {
            // CharOfKey is asked without shift, and the checks below override its result for
            // letters and for keys it does not map.
            char c = pagelark::input::CharOfKey(static_cast<int>(code), false);
            if (code >= 'A' && code <= 'Z') return code;  // letters map to their capital
            if (code == 0xC0) return '`';
            if (code == 0xDB) return '[';
            if (code == 0xDC) return '\\';
            if (code == 0xDD) return ']';
            if (code == 0xDE) return '\'';
            // The cast keeps a character with its high bit set from sign-extending; no mapping
            // stays 0.
            return static_cast<unsigned char>(c);
        }
        default:
            return 0;
    }
}
