// Key state per thread and simulated key strokes.
#include "win32/input.h"

#include <mutex>

#include "win32/window.h"
#include "win32/window_internal.h"

namespace pagelark::input {
namespace {

struct KeyState {
    bool down[256] = {};
    bool toggled[256] = {};
};
thread_local KeyState tlsKeys;

// The last key strokes made by keybd_event/SendInput, for GetAsyncKeyState.
std::mutex gAsyncMu;
bool gAsyncDown[256] = {};

}  // namespace

void NoteKey(int vk, bool down) {
    if (vk < 0 || vk > 255) return;
    if (down && !tlsKeys.down[vk]) tlsKeys.toggled[vk] = !tlsKeys.toggled[vk];
    tlsKeys.down[vk] = down;
    // The side-specific keys move their generic key as well.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) tlsKeys.down[VK_SHIFT] = down;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) tlsKeys.down[VK_CONTROL] = down;
    if (vk == VK_LMENU || vk == VK_RMENU) tlsKeys.down[VK_MENU] = down;
}

char CharOfKey(int vk, bool shift) {
    if (vk >= 'A' && vk <= 'Z') return static_cast<char>(shift ? vk : vk + 32);
    if (vk >= '0' && vk <= '9') {
        static const char shifted[] = ")!@#$%^&*(";
        return shift ? shifted[vk - '0'] : static_cast<char>(vk);
    }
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

SHORT GetKeyState(int vk) {
    using pagelark::input::tlsKeys;
    if (vk < 0 || vk > 255) return 0;
    SHORT r = 0;
    if (tlsKeys.down[vk]) r = static_cast<SHORT>(r | static_cast<SHORT>(0x8000));
    if (tlsKeys.toggled[vk]) r = static_cast<SHORT>(r | 1);
    return r;
}

SHORT GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    std::lock_guard<std::mutex> lock(pagelark::input::gAsyncMu);
    return pagelark::input::gAsyncDown[vk] ? static_cast<SHORT>(0x8000) : 0;
}

// Like a typed key: WM_KEYDOWN/WM_KEYUP (WM_SYSKEY* while Alt is down) to
// the window that has the keyboard focus in the foreground window's thread.
void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR) {
    const bool up = (flags & KEYEVENTF_KEYUP) != 0;
    bool alt;
    {
        std::lock_guard<std::mutex> lock(pagelark::input::gAsyncMu);
        pagelark::input::gAsyncDown[vk] = !up;
        if (vk == VK_LMENU || vk == VK_RMENU) pagelark::input::gAsyncDown[VK_MENU] = !up;
        if (vk == VK_LCONTROL || vk == VK_RCONTROL) pagelark::input::gAsyncDown[VK_CONTROL] = !up;
        if (vk == VK_LSHIFT || vk == VK_RSHIFT) pagelark::input::gAsyncDown[VK_SHIFT] = !up;
        alt = pagelark::input::gAsyncDown[VK_MENU] && vk != VK_MENU;
    }
    UINT message = alt ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
    LPARAM lParam =
        1 | (static_cast<LPARAM>(scan) << 16) | (alt ? (1L << 29) : 0) | (up ? (3L << 30) : 0);
    pagelark::win::PostInput(message, vk, lParam);
}

UINT SendInput(UINT count, LPINPUT inputs, int size) {
    if (!inputs || size != static_cast<int>(sizeof(INPUT))) return 0;
    UINT done = 0;
    for (UINT i = 0; i < count; ++i) {
        if (inputs[i].type != INPUT_KEYBOARD) continue;  // no pointer here
        const KEYBDINPUT& k = inputs[i].ki;
        keybd_event(static_cast<BYTE>(k.wVk), static_cast<BYTE>(k.wScan), k.dwFlags, k.dwExtraInfo);
        ++done;
    }
    return done;
}

UINT MapVirtualKeyA(UINT code, UINT) { return code; }
