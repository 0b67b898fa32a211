// The window manager's inner face for the rest of the layer (the MFC
// layer, the dialog manager, the front ends, the scripted user): creation
// hooks, per-window extra data of the built-in classes, the per-thread
// state that Windows keeps in a queue (focus, active window), and a view
// of a window tree for drawing. Not for the system's code.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win32/window.h"

namespace pagelark::win {

// Called on the creating thread once the window exists and before
// WM_NCCREATE, so that a wrapper can attach and subclass it. One pending
// hook per thread; it is taken by the next window created on that thread.
using CreationHook = std::function<void(HWND)>;
void SetCreationHook(CreationHook hook);

// Extra data that a window class keeps per window (the items of a combo
// box, the undo text of an edit). Owned by the window; freed with it.
struct ClassData {
    virtual ~ClassData() = default;
};
void SetClassData(HWND hwnd, std::shared_ptr<ClassData> data);
std::shared_ptr<ClassData> GetClassDataPtr(HWND hwnd);
template <typename T>
std::shared_ptr<T> GetClassData(HWND hwnd) {
    return std::dynamic_pointer_cast<T>(GetClassDataPtr(hwnd));
}

// The next top-level window made on the calling thread takes this handle of
// another process's window: a local copy that stands for that window in
// this process (the handle then reaches the copy; it is not published).
void CreateNextWindowAs(HWND handle);

// The focus window of the given thread's queue (GetFocus for that thread).
HWND FocusOfThread(DWORD threadId);
// Posts a message as typed input: it goes to the focus window of the
// foreground window's thread, or to the foreground window itself.
BOOL PostInput(UINT message, WPARAM wParam, LPARAM lParam);
// The foreground window's thread's focus window, or the foreground window.
HWND InputTarget();

// True while the thread waits for messages with none queued (like input
// idle); a thread without a queue counts as idle. WaitThreadIdle waits on
// the clock for that state; it must not be called under another lock.
bool ThreadIdle(DWORD threadId);
bool WaitThreadIdle(DWORD threadId, DWORD timeoutMs);

// Told when a modal loop starts and ends (the front ends watch these).
class ModalObserver {
  public:
    virtual ~ModalObserver() = default;
    virtual void ModalStarted(HWND dialog) = 0;
    virtual void ModalEnded(HWND dialog) = 0;
};
void SetModalObserver(ModalObserver* observer);

// A snapshot of one window, for drawing and for tests.
struct WindowView {
    HWND hwnd = nullptr;
    std::string className;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    RECT rect{};  // in the parent's client coordinates (screen for top-level)
    bool visible = false;
    bool enabled = true;
    bool focused = false;
    std::vector<WindowView> children;
};
bool ViewWindow(HWND hwnd, WindowView* out);

// Top-level windows from the top of the z-order down.
std::vector<HWND> TopLevelWindows();

// Change counter: raised by every change that a drawing may show.
unsigned long ChangeCount();
void MarkChanged();

// Layer-private messages in the range Windows leaves to registered
// messages, so that no program's own messages can collide with them.
constexpr UINT kUserSelect = 0xFF10;   // combo/list box: select index wParam as a user would
constexpr UINT kUserTextFor = 0xFF11;  // edit: replace the whole text as typed (lParam text)

}  // namespace pagelark::win
