// The desktop shared by one user's processes: a folder (PAGELARK_DESKTOP,
// else $XDG_RUNTIME_DIR/pagelark-desktop when that is a folder of the
// user's own, else .cache/pagelark/desktop in the user's home folder of the
// password database, else none)
// of mode 0700 that holds one record per top-level window, one message
// socket per process, the foreground window and the clipboard. A folder
// that exists with another owner or wider rights is refused, and so is one
// whose way another user could change (a folder on it of another user's, or
// open to others' writes without its sticky bit, or another user's link):
// the desktop is then off and windows stay in their process. Its files are
// made new and renamed into place, never written through a link. "off" as
// the variable's value also keeps the desktop off. Window handles carry
// their process id in their high bits, so they are unique across the
// desktop. Records of processes that have ended are ignored and removed.
// Inner face for the window manager, the clipboard and the browser
// stand-in; any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win32/types.h"

namespace pagelark::desktop {

// The desktop's folder, "" when the desktop is off. Resolved on first use
// and again when PAGELARK_DESKTOP has changed since.
std::string Folder();
bool IsOn();
// Resolves the folder again now: this process's windows leave the old
// desktop and are published on the new one (tests point each case at a
// folder of its own).
void Reopen();

// The process a handle was made by (its high bits).
DWORD ProcessOfHandle(HWND hwnd);
// True for a handle made by another process.
bool IsForeignHandle(HWND hwnd);

struct Record {
    HWND hwnd = nullptr;
    std::string className;
    std::string title;
    std::string address;  // a browser window's page address, else ""
    DWORD processId = 0;
    unsigned long long processStart = 0;  // tells a reused process id apart
    DWORD threadId = 0;
    bool visible = false;
    ULONGLONG raised = 0;  // when it last came to the top (ms, real clock)
};

// The live record of another process's window.
bool FindRecord(HWND hwnd, Record* out);
// Live records of other processes' windows, the most recently raised first.
std::vector<Record> ForeignRecords();

// Called by the window manager for this process's top-level windows: the
// snapshot's class, title, thread and visibility; raise marks the window as
// the one most recently brought to the top.
void Publish(HWND hwnd, const Record& snapshot, bool raise);
void Unpublish(HWND hwnd);
void SetAddress(HWND hwnd, const std::string& address);

// The desktop's foreground window (any process), null when none or off.
HWND Foreground();
void NoteForeground(HWND hwnd);

// Requests between the processes of the desktop, carried over the socket of
// the process that owns the window. The peer's user is checked on both ends.
enum class Call : uint32_t {
    Post = 1,      // PostMessage
    Send = 2,      // SendMessage; data: WM_SETTEXT's text, WM_COPYDATA's bytes
    Activate = 3,  // SetForegroundWindow
    Raise = 4,     // BringWindowToTop
    Show = 5,      // ShowWindow, wParam: the show command
    Key = 6,       // typed input for the window: message, virtual key, lParam
};
struct Request {
    Call call = Call::Post;
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD timeoutMs = 0;
    std::string data;
};
struct Reply {
    bool ok = false;
    DWORD error = 0;
    LRESULT result = 0;
    std::string data;  // WM_GETTEXT's text
};

// Delivers the request to the process of the window's record and waits for
// its reply, at most timeoutMs of real time; whileWaiting runs between short
// waits (the sender handles the messages sent to it meanwhile). False with
// the last error set when the window has no live record, the peer is not
// ours, or no reply came in time.
bool Deliver(const Request& request, Reply* reply, DWORD timeoutMs,
             const std::function<void()>& whileWaiting = nullptr);
// Answers a request that reached this process (the window manager's side).
Reply HandleRequest(const Request& request);
// Whether the peer of a connected Unix socket is a process of our user.
bool PeerAllowed(int fd);

}  // namespace pagelark::desktop
