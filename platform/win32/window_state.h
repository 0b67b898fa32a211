// Inside the window manager: the tables of windows, classes and thread
// queues, guarded by one lock. Window procedures, hooks and clock calls are
// never made while the lock is held. Private to win32/window_*.cpp.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32/window_internal.h"

namespace pagelark::win::detail {

struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT periodMs;
    ULONGLONG dueMs;
    TIMERPROC proc;
};

// What Windows keeps per thread: the queues, the timers, focus and the
// active window of that thread.
struct Queue {
    DWORD threadId = 0;
    bool alive = true;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<Timer> timers;
    bool quitPosted = false;
    int quitCode = 0;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    int inSendDepth = 0;   // > 0 while handling a message sent from another thread
    bool waiting = false;  // inside GetMessage/WaitMessage with nothing to do
};

struct Window {
    HWND hwnd = nullptr;
    std::string className;  // as registered
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;  // child id (GWLP_ID), or the menu handle of a top-level window
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::vector<HWND> children;  // top of the z-order first; creation order unless moved
    RECT rect{};                 // in the parent's client coordinates
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    std::map<int, LONG_PTR> extra;  // window extra bytes and dialog slots by index
    std::map<std::string, HANDLE> props;
    HANDLE font = nullptr;
    DWORD threadId = 0;
    bool destroying = false;
    bool alias = false;  // a local copy under another process's handle
    std::shared_ptr<ClassData> classData;
};

struct WindowClass {
    std::string name;
    WNDCLASSA wc{};
    std::string menuName;
};

struct State {
    std::mutex mu;
    std::map<uintptr_t, std::shared_ptr<Window>> windows;
    std::map<std::string, WindowClass> classes;  // key: name in lower case
    std::map<DWORD, std::shared_ptr<Queue>> queues;
    std::vector<HWND> topLevel;  // z-order, top first
    uintptr_t nextHandle = 0x10010;
    ATOM nextAtom = 0xC001;
    UINT nextRegisteredMessage = 0xC100;
    std::map<std::string, UINT> registeredMessages;
    std::map<ATOM, std::string> atoms;  // class atom -> class key
    HWND foreground = nullptr;
    unsigned long changes = 0;
};

State& S();

// Lookups under the lock (the caller holds S().mu).
Window* FindLocked(HWND hwnd);
Queue& QueueLocked(DWORD threadId);  // made on first use
Queue* QueueIfAnyLocked(DWORD threadId);
HWND RootLocked(HWND hwnd);  // the top-level ancestor
bool IsDescendantLocked(HWND parent, HWND hwnd);
std::string LowerAscii(std::string s);
// The class table key of a class name or atom.
std::string ClassKeyLocked(LPCSTR name);

// Calls the window's procedure on the calling thread (no lock held).
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Registers the built-in classes once.
void EnsureBuiltinClasses();
// Handles the messages sent to this thread by others (no lock held).
bool HandleSentMessages();

}  // namespace pagelark::win::detail

namespace pagelark::win::detail {
// The procedure of the dialog class "#32770".
LRESULT DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Sends WM_COMMAND with the control's id and the code to its parent.
void NotifyParent(HWND control, UINT code);
// Stored text of a window, without asking its procedure.
std::string StoredText(HWND hwnd);
void StoreText(HWND hwnd, const std::string& text);
DWORD StyleOf(HWND hwnd);
}  // namespace pagelark::win::detail
