// WindowCopier: copies what a target window shows to the clipboard the way
// a user would: it brings the window to the front and sends it the key
// strokes Ctrl+A and Ctrl+C, or the copy command that a few applications
// take by window class. It does not own the target window. One thread; the
// simulated keys go to the foreground window of the desktop.
#pragma once

#include "win32/types.h"

class WindowCopier {
  public:
    WindowCopier() = default;
    virtual ~WindowCopier() = default;

    void SetWindow(HWND window) { m_hWnd = window; }
    HWND GetWindow() const { return m_hWnd; }

    // Opens the clipboard without owner, empties and closes it.
    void ClearClipboard();
    // 0 without target; else clears the clipboard, sends the copy command, 1.
    int CopyToClipboard();
    // 0 without target; else the target's copy command by its class, 1.
    int SendCopyCommand();
    // Home, then select-all, then CopyToClipboard's result.
    int SelectAllAndCopy();
    // -1 without target; else Home pressed in the target, 1.
    int PressHome();

    // One simulated key event for the virtual key, then 100 ms.
    void SendKeyDown(BYTE virtualKey);
    void SendKeyUp(BYTE virtualKey);
    void PressKey(BYTE virtualKey);
    // Ctrl held around the key, in the target; 1000 ms more after Ctrl+C.
    void PressCtrlKey(BYTE virtualKey);
    // 0 on the Windows 9x line and NT 4.0 or older; else (and on failure) 1.
    int IsNt5OrLater();

  private:
    // The target to the front with the focus.
    void FocusTarget();

    HWND m_hWnd = nullptr;
};

// The window commands of the applications that are copied without keys.
#define COPIER_CMD_EUDORA_COPY 57634  // 0xE122
#define COPIER_CMD_THOR_COPY 119
#define COPIER_CMD_OPUS_COPY 107
#define COPIER_CMD_NOTEPAD_SELECT_ALL 7
