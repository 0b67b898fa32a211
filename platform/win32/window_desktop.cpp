// The window manager on the shared desktop: publishing this process's
// top-level windows, reaching other processes' windows (which messages may
// cross, and how the data of WM_SETTEXT, WM_GETTEXT and WM_COPYDATA is
// copied), and answering the requests that other processes send here.
#include "win32/window_desktop.h"

#include <algorithm>
#include <cstring>

#include "win32/clock.h"
#include "win32/desktop.h"
#include "win32/sync.h"
#include "win32/window_state.h"

namespace pagelark::win::detail {
namespace {

// Per-thread slot that CreateNextWindowAs fills and TakeAliasHandle empties, so a handle set on
// one thread affects at most the next window creation that takes it on that same thread and is
// never seen by other threads.
thread_local HWND tlsAliasHandle = nullptr;

// Top of the keyboard range accepted both by PlainSystemMessage and by the Key request in
// HandleRequest, which refuses anything from WM_KEYDOWN upward that lies past this value.
constexpr UINT kLastKeyMessage = 0x0109;  // WM_SYSDEADCHAR

// Messages below WM_USER whose parameters are plain values, so that they
// can be posted or sent to another process as they are.
bool PlainSystemMessage(UINT m, LPARAM lParam) {
    // The listed messages pass whatever lParam holds. WM_TIMER passes only with lParam 0. Every
    // other message passes only when it falls in one of the two numeric ranges in the default
    // branch. Pointer-carrying messages such as WM_SETTEXT reach the default branch and are
    // refused here; MayCross admits three of them for sends only.
    switch (m) {
        case WM_NULL:
        case WM_DESTROY:
        case WM_MOVE:
        case WM_SIZE:
        case WM_ACTIVATE:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
        case WM_GETTEXTLENGTH:
        case WM_PAINT:
        case WM_CLOSE:
        case WM_QUIT:
        case WM_SHOWWINDOW:
        case WM_COMMAND:
        case WM_SYSCOMMAND:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_CUT:
        case WM_COPY:
        case WM_PASTE:
        case WM_CLEAR:
        case WM_UNDO:
            return true;
        case WM_TIMER:
            return lParam == 0;  // a timer procedure is an address in the sender
        default:
            return (m >= WM_KEYDOWN && m <= kLastKeyMessage) || (m >= 0x0200 && m <= 0x020E);
    }
}

// The layer's own messages never come from outside.
bool LayerPrivate(UINT m) { return m >= 0xFF10 && m <= 0xFFFF; }

}  // namespace

// Reads and clears in one step, so a second call returns null until CreateNextWindowAs sets a
// handle again.
HWND TakeAliasHandle() {
    HWND h = tlsAliasHandle;
    tlsAliasHandle = nullptr;
    return h;
}

// The layer-private range is tested first, so those messages are refused even though they lie
// above WM_USER. Everything else from WM_USER up crosses, with its lParam carried as a plain
// number. WM_SETTEXT, WM_GETTEXT and WM_COPYDATA are admitted only for sends, because only
// SendAcrossProcesses copies the data behind their pointers. For example, posting WM_SETTEXT
// returns false here, and PostAcross then reports 1159.
bool MayCross(UINT message, LPARAM lParam, bool send) {
    if (LayerPrivate(message)) return false;
    if (message >= WM_USER) return true;
    if (send && (message == WM_SETTEXT || message == WM_GETTEXT || message == WM_COPYDATA))
        return true;
    return PlainSystemMessage(message, lParam);
}

// The local table is checked under S().mu first, so a handle known here (alias copies included)
// counts as local and the desktop is never consulted. The lock is released before FindRecord, so
// the shared lookup never runs while S().mu is held.
bool ForeignWindow(HWND hwnd, pagelark::desktop::Record* out) {
    {
        std::lock_guard<std::mutex> lock(S().mu);
        if (FindLocked(hwnd)) return false;
    }
    return pagelark::desktop::FindRecord(hwnd, out);
}

// Fields are copied into the record under the lock and published after it is released. Child
// windows, alias copies, windows being destroyed and windows missing from topLevel are skipped
// without any error.
void PublishTopLevel(HWND hwnd, bool raise) {
    pagelark::desktop::Record r;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        Window* w = FindLocked(hwnd);
        if (!w || w->parent || w->alias || w->destroying) return;
        if (std::find(S().topLevel.begin(), S().topLevel.end(), hwnd) == S().topLevel.end())
            return;  // message-only windows are not on the desktop
        r.className = w->className;
        r.title = w->text;
        r.threadId = w->threadId;
        r.visible = (w->style & WS_VISIBLE) != 0;
    }
    pagelark::desktop::Publish(hwnd, r, raise);
}

// Uses the same admission rule as the receiving side, but with send=false. When Deliver fails, the
// result is false and no error is set here. When the other side refuses, its error code becomes
// the last error.
bool PostAcross(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!MayCross(message, lParam, false)) {
        SetLastError(1159);  // ERROR_MESSAGE_SYNC_ONLY
        return false;
    }
    pagelark::desktop::Request r;
    r.call = pagelark::desktop::Call::Post;
    r.hwnd = hwnd;
    r.message = message;
    r.wParam = wParam;
    r.lParam = lParam;
    pagelark::desktop::Reply reply;
    if (!pagelark::desktop::Deliver(r, &reply, kCrossProcessBoundMs)) return false;
    if (!reply.ok) SetLastError(reply.error);
    return reply.ok;
}

// The timeout is clamped to kCrossProcessBoundMs. For example, 30000 becomes 10000. The receiver
// gets 10000 as its own SendMessageTimeout limit, while this side waits 11000, so the remote
// timeout normally answers before the local wait gives up.
bool SendAcrossProcesses(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs,
                         LRESULT* result) {
    if (!MayCross(message, lParam, true)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    const DWORD bound = std::min<DWORD>(timeoutMs, kCrossProcessBoundMs);
    pagelark::desktop::Request r;
    r.call = pagelark::desktop::Call::Send;
    r.hwnd = hwnd;
    r.message = message;
    r.wParam = wParam;
    r.lParam = lParam;
    r.timeoutMs = bound;
    // The data behind the pointers goes along; the pointers stay here.
    if (message == WM_SETTEXT) {
        // A null text is sent as an empty string. lParam is zeroed so that a local address never
        // reaches the other process.
        r.data = lParam ? reinterpret_cast<const char*>(lParam) : "";
        r.lParam = 0;
    } else if (message == WM_GETTEXT) {
        // Only the buffer size in wParam crosses. The receiver reads into its own buffer, capped
        // at 1 MiB, and returns the text in reply.data.
        r.lParam = 0;
    } else if (message == WM_COPYDATA) {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // A null COPYDATASTRUCT, or a nonzero size with null data, is refused. Zero bytes with
        // null data passes, and the receiver rebuilds it with a null lpData.
        if (!cds || (cds->cbData && !cds->lpData)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        // dwData travels in the lParam slot and the bytes travel in data. The receiver puts both
        // back into a fresh COPYDATASTRUCT.
        r.lParam = static_cast<LPARAM>(cds->dwData);
        r.data.assign(static_cast<const char*>(cds->lpData), cds->cbData);
    }
    pagelark::desktop::Reply reply;
    // While waiting, this thread answers what is sent to it, so that two
    // processes sending to each other do not block each other.
    if (!pagelark::desktop::Deliver(r, &reply, bound + 1000, [] { HandleSentMessages(); }))
        return false;
    if (!reply.ok) {
        SetLastError(reply.error);
        return false;
    }
    *result = reply.result;
    // The text is copied into the caller's buffer, always terminated. For example, a reply of
    // "hello" with wParam 4 gives n = min(5, 3) = 3, so "hel" is written, buf[3] is 0, and the
    // result is 3. With a null lParam or a wParam of 0, nothing is written and the remote result
    // stands.
    if (message == WM_GETTEXT && lParam && wParam > 0) {
        auto* buf = reinterpret_cast<char*>(lParam);
        size_t n = std::min(reply.data.size(), static_cast<size_t>(wParam) - 1);
        std::memcpy(buf, reply.data.data(), n);
        buf[n] = 0;
        *result = static_cast<LRESULT>(n);
    }
    return true;
}

// Carries no message number, only the call kind and wParam (the show command for Show). The result
// is written whenever a reply arrives, even a failed one, provided result is non-null.
bool CallAcross(pagelark::desktop::Call call, HWND hwnd, WPARAM wParam, LRESULT* result) {
    pagelark::desktop::Request r;
    r.call = call;
    r.hwnd = hwnd;
    r.wParam = wParam;
    r.timeoutMs = kCrossProcessBoundMs;
    pagelark::desktop::Reply reply;
    if (!pagelark::desktop::Deliver(r, &reply, kCrossProcessBoundMs + 1000,
                                    [] { HandleSentMessages(); }))
        return false;
    if (result) *result = reply.result;
    if (!reply.ok) SetLastError(reply.error);
    return reply.ok;
}

// No MayCross check is made here. HandleRequest on the receiving side refuses anything outside the
// keyboard range. False covers both a failed delivery and a refusal, and no last error is set
// here.
bool KeyAcross(HWND foreground, UINT message, WPARAM wParam, LPARAM lParam) {
    pagelark::desktop::Request r;
    r.call = pagelark::desktop::Call::Key;
    r.hwnd = foreground;
    r.message = message;
    r.wParam = wParam;
    r.lParam = lParam;
    pagelark::desktop::Reply reply;
    return pagelark::desktop::Deliver(r, &reply, kCrossProcessBoundMs) && reply.ok;
}

// On the window's own thread: what another process asked for.
bool HandleDesktopMessage(HWND hwnd, UINT message, WPARAM wParam, LRESULT* result) {
    // Reached on the window's own thread, because HandleRequest sends these layer-private messages
    // with SendMessageTimeoutA. It returns false for any other message so the caller handles that
    // message normally.
    switch (message) {
        case kDesktopActivate: {
            SetForegroundWindow(hwnd);
            HWND focus = GetFocus();
            // Focus moves to hwnd only when nothing has focus or the focus lies outside hwnd, so a
            // focused child control keeps its focus.
            if (!focus || (focus != hwnd && !IsChild(hwnd, focus))) SetFocus(hwnd);
            *result = 1;
            return true;
        }
        case kDesktopRaise:
            *result = BringWindowToTop(hwnd);
            return true;
        case kDesktopShow:
            *result = ShowWindow(hwnd, static_cast<int>(wParam));
            return true;
        default:
            return false;
    }
}

}  // namespace pagelark::win::detail

namespace pagelark::win {

// Takes effect only for the next window that calls TakeAliasHandle on this thread.
void CreateNextWindowAs(HWND handle) { detail::tlsAliasHandle = handle; }

}  // namespace pagelark::win

namespace pagelark::desktop {

using namespace pagelark::win::detail;

// The window must be known here, not an alias copy and not being destroyed. Its root is found
// under the lock, and the lock is released before any message is sent, so window procedures run
// without S().mu held.
Reply HandleRequest(const Request& r) {
    Reply reply;
    HWND root = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        Window* w = FindLocked(r.hwnd);
        // Only this process's own windows answer; a local copy of another
        // process's window is nobody's business outside.
        if (w && !w->alias && !w->destroying) root = RootLocked(r.hwnd);
    }
    if (!root) {
        reply.error = ERROR_INVALID_WINDOW_HANDLE;
        return reply;
    }
    switch (r.call) {
        case Call::Post:
            // The admission rule is applied again here, because the request came from another
            // process that may not have applied it.
            if (!MayCross(r.message, r.lParam, false)) {
                reply.error = 1159;
                return reply;
            }
            reply.ok = PostMessageA(r.hwnd, r.message, r.wParam, r.lParam) != FALSE;
            break;
        case Call::Send: {
            if (!MayCross(r.message, r.lParam, true)) {
                reply.error = ERROR_ACCESS_DENIED;
                return reply;
            }
            DWORD_PTR result = 0;
            // A zero timeout means the default, and any value is capped. For example, 0 becomes
            // 10000, 500 stays 500, and 60000 becomes 10000.
            const DWORD timeout = std::min<DWORD>(r.timeoutMs ? r.timeoutMs : kCrossProcessBoundMs,
                                                  kCrossProcessBoundMs);
            if (r.message == WM_SETTEXT) {
                // A local copy whose c_str stays valid for the whole send.
                std::string text = r.data;
                reply.ok = SendMessageTimeoutA(r.hwnd, r.message, r.wParam,
                                               reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL,
                                               timeout, &result) != 0;
            } else if (r.message == WM_GETTEXT) {
                // The buffer holds size+1 bytes so a terminator always fits. The reply is cut at
                // the first NUL by c_str. For example, a wParam of 0 gives a 1-byte buffer and an
                // empty reply.
                const size_t size = std::min<size_t>(r.wParam, 1u << 20);
                std::string buf(size + 1, '\0');
                reply.ok = SendMessageTimeoutA(r.hwnd, r.message, size,
                                               reinterpret_cast<LPARAM>(buf.data()), SMTO_NORMAL,
                                               timeout, &result) != 0;
                if (reply.ok) reply.data = std::string(buf.c_str());
            } else if (r.message == WM_COPYDATA) {
                std::string data = r.data;
                COPYDATASTRUCT cds{static_cast<ULONG_PTR>(r.lParam),
                                   static_cast<DWORD>(data.size()),
                                   data.empty() ? nullptr : data.data()};
                reply.ok =
                    SendMessageTimeoutA(r.hwnd, r.message, r.wParam, reinterpret_cast<LPARAM>(&cds),
                                        SMTO_NORMAL, timeout, &result) != 0;
            } else {
                reply.ok = SendMessageTimeoutA(r.hwnd, r.message, r.wParam, r.lParam, SMTO_NORMAL,
                                               timeout, &result) != 0;
            }
            // The result is recorded even on failure, where it stays 0.
            if (!reply.ok) reply.error = GetLastError();
            reply.result = static_cast<LRESULT>(result);
            break;
        }
        case Call::Activate:
        case Call::Raise:
        case Call::Show: {
            // Activate and Raise act on the root window, while Show acts on the requested handle
            // itself.
            const UINT m = r.call == Call::Activate ? kDesktopActivate
                           : r.call == Call::Raise  ? kDesktopRaise
                                                    : kDesktopShow;
            DWORD_PTR result = 0;
            reply.ok = SendMessageTimeoutA(r.call == Call::Show ? r.hwnd : root, m, r.wParam, 0,
                                           SMTO_NORMAL, kCrossProcessBoundMs, &result) != 0;
            if (!reply.ok) reply.error = GetLastError();
            reply.result = static_cast<LRESULT>(result);
            break;
        }
        case Call::Key: {
            // Typed input for the window: its thread's focus when that is in
            // the window, else the window itself.
            HWND target = root;
            {
                std::lock_guard<std::mutex> lock(S().mu);
                Window* w = FindLocked(root);
                Queue* q = w ? QueueIfAnyLocked(w->threadId) : nullptr;
                // The thread's focus wins only when it still exists and is the root or lies under
                // it. Otherwise the key goes to the root.
                if (q && q->focus && FindLocked(q->focus) &&
                    (q->focus == root || IsDescendantLocked(root, q->focus)))
                    target = q->focus;
            }
            // The range is checked only after the target is chosen, but before anything is posted,
            // so a refused key posts nothing.
            if (r.message < WM_KEYDOWN || r.message > kLastKeyMessage) {
                reply.error = ERROR_INVALID_PARAMETER;
                return reply;
            }
            reply.ok = PostMessageA(target, r.message, r.wParam, r.lParam) != FALSE;
            break;
        }
        default:
            // Unknown call kinds are refused with ok left false.
            reply.error = ERROR_INVALID_FUNCTION;
    }
    return reply;
}

}  // namespace pagelark::desktop
