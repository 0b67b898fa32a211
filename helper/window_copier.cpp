// Key strokes and copy commands for the window copier.
#include "window_copier.h"

#include <cstring>

#include "afx/cstring.h"
#include "file_class.h"
#include "win32/clipboard.h"
#include "win32/windows.h"

namespace {
constexpr DWORD kKeyEventPauseMs = 100;
constexpr DWORD kAfterCopyPauseMs = 1000;
constexpr BYTE kKeyA = 0x41;
constexpr BYTE kKeyC = 0x43;

// The class name of a window, read into a buffer of the given size.
CString ClassOf(HWND window, int size) {
    char name[261];
    if (size > static_cast<int>(sizeof name)) size = sizeof name;
    name[0] = 0;
    GetClassNameA(window, name, size);
    return CString(name);
}

// The first child of the first child of the first child, or null.
HWND ThirdFirstChild(HWND window) {
    HWND child = window;
    for (int depth = 0; depth < 3 && child != nullptr; ++depth)
        child = ::GetWindow(child, GW_CHILD);
    return child;
}
}  // namespace

void WindowCopier::ClearClipboard() {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    CloseClipboard();
}

int WindowCopier::CopyToClipboard() {
    if (m_hWnd == nullptr) return 0;
    ClearClipboard();
    SendCopyCommand();
    return 1;
}

int WindowCopier::SendCopyCommand() {
    if (m_hWnd == nullptr) return 0;
    SetForegroundWindow(m_hWnd);
    SetFocus(m_hWnd);
    const CString cls = ClassOf(m_hWnd, 256);
    if (cls == "EudoraMainWindow") {
        // The message view's rich-edit control copies itself; the frame's
        // Copy command goes in any case.
        HWND edit = ThirdFirstChild(m_hWnd);
        if (edit != nullptr && ClassOf(edit, 256) == "RICHEDIT") SendMessageA(edit, WM_COPY, 0, 0);
        PostMessageA(m_hWnd, WM_COMMAND, COPIER_CMD_EUDORA_COPY, 0);
    } else if (cls == "ThorBrowserWndClass") {
        PostMessageA(m_hWnd, WM_COMMAND, COPIER_CMD_THOR_COPY, 0);
    } else if (cls == "OpusApp") {
        PostMessageA(m_hWnd, WM_COMMAND, COPIER_CMD_OPUS_COPY, 0);
    } else {
        PressCtrlKey(kKeyC);
    }
    return 1;
}

int WindowCopier::SelectAllAndCopy() {
    // 1. Without target: nothing to copy.
    if (m_hWnd == nullptr) return CopyToClipboard();
    // 2. Trace the target's class.
    const CString cls = ClassOf(m_hWnd, 101);
    CFileClass::AppendLineToTarget(cls);
    // 3. An empty clipboard, the target in front, the caret to the top.
    ClearClipboard();
    FocusTarget();
    PressKey(VK_HOME);
    // 4. Old Notepads select all by their menu command only.
    if (cls.CompareNoCase("Notepad") == 0 && IsNt5OrLater() == 0) {
        SendMessageA(m_hWnd, WM_COMMAND, COPIER_CMD_NOTEPAD_SELECT_ALL, 0);
        return CopyToClipboard();
    }
    // 5. Everyone else: Ctrl+A.
    PressCtrlKey(kKeyA);
    CFileClass::AppendLineToTarget("after ctrl a");
    return CopyToClipboard();
}

int WindowCopier::PressHome() {
    if (m_hWnd == nullptr) return -1;
    FocusTarget();
    PressKey(VK_HOME);
    return 1;
}

void WindowCopier::SendKeyDown(BYTE virtualKey) {
    keybd_event(virtualKey, static_cast<BYTE>(MapVirtualKeyA(virtualKey & 0xFF, 0)), 0, 0);
    Sleep(kKeyEventPauseMs);
}

void WindowCopier::SendKeyUp(BYTE virtualKey) {
    keybd_event(virtualKey, static_cast<BYTE>(MapVirtualKeyA(virtualKey & 0xFF, 0)),
                KEYEVENTF_KEYUP, 0);
    Sleep(kKeyEventPauseMs);
}

void WindowCopier::PressKey(BYTE virtualKey) {
    SendKeyDown(virtualKey);
    SendKeyUp(virtualKey);
}

void WindowCopier::PressCtrlKey(BYTE virtualKey) {
    BringWindowToTop(m_hWnd);
    FocusTarget();
    SendKeyDown(VK_CONTROL);
    SendKeyDown(virtualKey);
    SendKeyUp(virtualKey);
    SendKeyUp(VK_CONTROL);
    // The copy is made by the target's own thread: give it time.
    if ((virtualKey & 0xFF) == kKeyC) Sleep(kAfterCopyPauseMs);
}

int WindowCopier::IsNt5OrLater() {
    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version)) return 1;
    if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return 0;
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion <= 4) return 0;
    return 1;
}

void WindowCopier::FocusTarget() {
    SetForegroundWindow(m_hWnd);
    SetFocus(m_hWnd);
}
