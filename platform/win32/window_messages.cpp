// Message queues: sent messages (direct on the owning thread, queued and
// waited for across threads), posted messages, WM_QUIT, timers on the
// layer's clock, and the default window procedure.
#include <algorithm>
#include <cstring>

#include "win32/clock.h"
#include "win32/sync.h"
#include "win32/window_desktop.h"
#include "win32/window_state.h"

namespace pagelark::win::detail {
namespace {

// Marks the thread's queue dead when the thread ends, so that senders
// waiting on it are released instead of waiting for ever.
struct QueueOwner {
    // Runs when the owning thread ends, because the object is thread_local. It does nothing unless
    // NoteQueueOwner recorded an id, so threads that never touched the message functions leave
    // queues alone.
    ~QueueOwner() {
        if (!id) return;
        {
            std::lock_guard<std::mutex> lock(S().mu);
            // QueueIfAnyLocked can return null, and no queue is created here for a thread that
            // never had one.
            if (Queue* q = QueueIfAnyLocked(id)) {
                q->alive = false;
                // Every pending sender is marked done with its result untouched, so each
                // SendAcross wait on this queue ends. Clearing the list stops the messages from
                // ever running.
                for (auto& m : q->sent) m->done = true;
                q->sent.clear();
            }
        }
        // Called after the lock is released so the woken waiters can take the mutex and see done
        // or alive false.
        pagelark::clock::Notify();
    }
    DWORD id = 0;
};
thread_local QueueOwner tlsQueueOwner;

void NoteQueueOwner() {
    // Only the first call records the id, so repeated calls from GetOrPeek and HandleSentMessages
    // are cheap.
    if (!tlsQueueOwner.id) tlsQueueOwner.id = GetCurrentThreadId();
}

bool Matches(const MSG& m, HWND filter, UINT lo, UINT hi) {
    // A range of 0,0 means no range. Otherwise both ends are inclusive: lo 0x100 and hi 0x108
    // accept 0x100 through 0x108.
    if (lo || hi) {
        if (m.message < lo || m.message > hi) return false;
    }
    if (!filter) return true;
    // A filter of -1 selects only thread messages, those posted with no window.
    if (filter == reinterpret_cast<HWND>(-1)) return m.hwnd == nullptr;
    // A message for any descendant of the filter window matches too, so filtering on a parent also
    // yields its children's messages.
    return m.hwnd == filter || IsDescendantLocked(filter, m.hwnd);
}

// Takes the first matching posted message, WM_QUIT or due timer.
bool TakeMessageLocked(Queue& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove,
                       ULONGLONG now) {
    // Posted messages are scanned in queue order, so the oldest match wins. The order of checks
    // gives posted messages priority over WM_QUIT, and WM_QUIT priority over timers.
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!Matches(*it, filter, lo, hi)) continue;
        *out = *it;
        if (remove) q.posted.erase(it);
        return true;
    }
    // WM_QUIT is synthesized from a flag rather than queued, and is returned only when no range
    // filter is given.
    if (q.quitPosted && (!lo && !hi)) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, static_cast<DWORD>(now),
                   {0, 0}};
        if (remove) q.quitPosted = false;
        return true;
    }
    Timer* due = nullptr;
    for (auto& t : q.timers) {
        // Timers not yet due are skipped. Among due timers that match, the one due earliest is
        // chosen.
        if (t.dueMs > now) continue;
        // A probe message lets timers go through the same window and range filter as posted ones.
        MSG probe{t.hwnd, WM_TIMER, t.id, 0, 0, {0, 0}};
        if (!Matches(probe, filter, lo, hi)) continue;
        if (!due || t.dueMs < due->dueMs) due = &t;
    }
    if (due) {
        *out = MSG{due->hwnd,
                   WM_TIMER,
                   due->id,
                   reinterpret_cast<LPARAM>(due->proc),
                   static_cast<DWORD>(now),
                   {0, 0}};
        // A timer does not pile up ticks it missed: the next one is a period away.
        if (remove) due->dueMs = now + due->periodMs;
        return true;
    }
    return false;
}

// Milliseconds until the next timer of the queue is due (INFINITE: none).
DWORD NextTimerWaitLocked(const Queue& q, ULONGLONG now) {
    // ~0ull stands for no timer at all. Timers are counted even if they belong to a window the
    // caller filters out.
    ULONGLONG next = ~0ull;
    for (auto& t : q.timers) next = std::min(next, t.dueMs);
    if (next == ~0ull) return INFINITE;
    // Example: timers due at 1500 and 1200 with now at 1000 gives 200. An overdue timer gives 0.
    // Long waits are capped at 0x7FFFFFFF so the value can never equal INFINITE.
    return next <= now ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(next - now, 0x7FFFFFFF));
}

bool HasWorkLocked(DWORD tid) {
    Queue* q = QueueIfAnyLocked(tid);
    // Due timers are not counted here, so waiters rely on the timeout from NextTimerWaitLocked to
    // wake for them.
    return q && (!q->sent.empty() || !q->posted.empty() || q->quitPosted);
}

void SetWaiting(DWORD tid, bool waiting) {
    {
        std::lock_guard<std::mutex> lock(S().mu);
        QueueLocked(tid).waiting = waiting;
    }
    // Entering the wait notifies observers, so WaitThreadIdle can see the thread become idle.
    if (waiting) pagelark::clock::Notify();
}

BOOL GetOrPeek(LPMSG msg, HWND filter, UINT lo, UINT hi, bool wait, bool remove) {
    if (!msg) return FALSE;
    NoteQueueOwner();
    const DWORD tid = GetCurrentThreadId();
    for (;;) {
        // Sent messages are run before anything is taken, as the owner must handle cross-thread
        // sends even while it only peeks.
        HandleSentMessages();
        const ULONGLONG now = pagelark::clock::NowMs();
        DWORD waitMs;
        bool took = false, pending = false;
        {
            std::lock_guard<std::mutex> lock(S().mu);
            Queue& q = QueueLocked(tid);
            // A send that arrived after HandleSentMessages returned is found here. The loop then
            // goes round to run it before any posted message is returned.
            pending = !q.sent.empty();
            if (!pending) took = TakeMessageLocked(q, msg, filter, lo, hi, remove, now);
            waitMs = NextTimerWaitLocked(q, now);
        }
        if (pending) continue;
        if (took) {
            // The key state follows the key messages as the thread takes them.
            const UINT m = msg->message;
            // Key state is updated only when the message is removed, so peeking without PM_REMOVE
            // does not record a key twice.
            if (remove &&
                (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP))
                pagelark::input::NoteKey(static_cast<int>(msg->wParam),
                                         m == WM_KEYDOWN || m == WM_SYSKEYDOWN);
            // GetMessage reports WM_QUIT as FALSE to end the loop. PeekMessage reports it as TRUE.
            return m == WM_QUIT && wait ? FALSE : TRUE;
        }
        if (!wait) return FALSE;
        SetWaiting(tid, true);
        // The wait lasts until work arrives or the next timer is due. The loop then re-checks
        // everything from the top.
        pagelark::clock::WaitUntil(
            [tid] {
                std::lock_guard<std::mutex> lock(S().mu);
                return HasWorkLocked(tid);
            },
            waitMs);
        SetWaiting(tid, false);
    }
}

}  // namespace

// Runs every message other threads have sent to this thread, in arrival order, and returns whether
// any ran. Each message is popped under the lock, but the procedure runs without it, so it may
// itself send or post.
bool HandleSentMessages() {
    NoteQueueOwner();
    const DWORD tid = GetCurrentThreadId();
    bool any = false;
    for (;;) {
        std::shared_ptr<SentMessage> m;
        {
            std::lock_guard<std::mutex> lock(S().mu);
            Queue* q = QueueIfAnyLocked(tid);
            if (!q || q->sent.empty()) return any;
            m = q->sent.front();
            q->sent.pop_front();
            // The depth is raised before the call, so InSendMessage is true inside the procedure.
            // It counts nesting when a procedure waits in SendAcross and handles further sends.
            ++q->inSendDepth;
        }
        any = true;
        LRESULT r = CallProc(m->hwnd, m->message, m->wParam, m->lParam);
        {
            std::lock_guard<std::mutex> lock(S().mu);
            m->result = r;
            m->done = true;
            // The queue is looked up again because it might no longer exist once the procedure
            // returns.
            if (Queue* q = QueueIfAnyLocked(tid)) --q->inSendDepth;
        }
        // Wakes the sender waiting in SendAcross so it sees done.
        pagelark::clock::Notify();
    }
}

}  // namespace pagelark::win::detail

using namespace pagelark::win::detail;

namespace pagelark::win {

bool WaitThreadIdle(DWORD threadId, DWORD timeoutMs) {
    return pagelark::clock::WaitUntil(
        [threadId] {
            std::lock_guard<std::mutex> lock(S().mu);
            Queue* q = QueueIfAnyLocked(threadId);
            // A thread counts as idle when it has no queue, its thread has ended, or it is blocked
            // in GetMessage with nothing queued. Returns false if timeoutMs passes first.
            return !q || !q->alive || (q->waiting && !HasWorkLocked(threadId));
        },
        timeoutMs);
}

bool ThreadIdle(DWORD threadId) {
    std::lock_guard<std::mutex> lock(S().mu);
    Queue* q = QueueIfAnyLocked(threadId);
    return !q || !q->alive || (q->waiting && !HasWorkLocked(threadId));
}

}  // namespace pagelark::win

namespace {

// Sends to another thread's window and waits, handling the messages that
// other threads send to this one meanwhile (so two threads sending to each
// other do not block each other). timeoutMs INFINITE waits for ever.
bool SendAcross(HWND hwnd, DWORD targetThread, UINT message, WPARAM wParam, LPARAM lParam,
                DWORD timeoutMs, LRESULT* result) {
    // Sender and target share the message through shared_ptr, so the target can still write the
    // result after the sender has timed out and gone.
    auto m = std::make_shared<SentMessage>(SentMessage{hwnd, message, wParam, lParam});
    {
        std::lock_guard<std::mutex> lock(S().mu);
        Queue& q = QueueLocked(targetThread);
        // A dead queue would never run the message, so the send fails at once.
        if (!q.alive) return false;
        q.sent.push_back(m);
    }
    pagelark::clock::Notify();
    const DWORD self = GetCurrentThreadId();
    const ULONGLONG start = pagelark::clock::NowMs();
    for (;;) {
        DWORD left = INFINITE;
        if (timeoutMs != INFINITE) {
            ULONGLONG spent = pagelark::clock::NowMs() - start;
            if (spent >= timeoutMs) break;
            // Each wait is given only the time left. Example: a 500 ms timeout with 320 spent
            // waits at most 180.
            left = static_cast<DWORD>(timeoutMs - spent);
        }
        pagelark::clock::WaitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(S().mu);
                Queue* mine = QueueIfAnyLocked(self);
                // Waking on this thread's own incoming sends is what keeps two threads sending to
                // each other from blocking forever.
                return m->done || (mine && !mine->sent.empty());
            },
            left);
        HandleSentMessages();
        std::lock_guard<std::mutex> lock(S().mu);
        if (m->done) {
            *result = m->result;
            return true;
        }
    }
    // Timed out: withdraw the message if it has not been taken yet.
    std::lock_guard<std::mutex> lock(S().mu);
    // If the target has already popped the message, it cannot be withdrawn. A result that arrived
    // in the meantime still counts as success.
    if (Queue* q = QueueIfAnyLocked(targetThread)) {
        auto it = std::find(q->sent.begin(), q->sent.end(), m);
        if (it != q->sent.end()) q->sent.erase(it);
    }
    if (m->done) {
        *result = m->result;
        return true;
    }
    return false;
}

}  // namespace

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    // SMTO_NORMAL and an INFINITE timeout make this wait until the target handles the message. The
    // flags argument is ignored by SendMessageTimeoutA anyway.
    SendMessageTimeoutA(hwnd, message, wParam, lParam, SMTO_NORMAL, INFINITE, &result);
    return static_cast<LRESULT>(result);
}

LRESULT SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT,
                            UINT timeoutMs, DWORD_PTR* result) {
    // An owner of 0 means the handle is not one of this process's windows.
    DWORD owner = 0;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        if (Window* w = FindLocked(hwnd)) owner = w->threadId;
    }
    LRESULT r = 0;
    // Returns 1 on success and 0 on failure, as SendMessageTimeout does. The result slot is zeroed
    // first so a failed send leaves no stale value.
    if (!owner) {
        // Another process's window on the desktop, or none.
        if (result) *result = 0;
        if (!ForeignWindow(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (!SendAcrossProcesses(hwnd, message, wParam, lParam, timeoutMs, &r)) return 0;
        if (result) *result = static_cast<DWORD_PTR>(r);
        return 1;
    }
    if (owner == GetCurrentThreadId()) {
        // Sending to a window of the calling thread calls the procedure directly, without queuing.
        r = CallProc(hwnd, message, wParam, lParam);
    } else if (!SendAcross(hwnd, owner, message, wParam, lParam, timeoutMs, &r)) {
        SetLastError(ERROR_TIMEOUT);
        if (result) *result = 0;
        return 0;
    }
    if (result) *result = static_cast<DWORD_PTR>(r);
    return 1;
}

BOOL InSendMessage() {
    std::lock_guard<std::mutex> lock(S().mu);
    Queue* q = QueueIfAnyLocked(GetCurrentThreadId());
    return q && q->inSendDepth > 0;
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window posts a thread message to the caller's own thread.
    if (!hwnd) return PostThreadMessageA(GetCurrentThreadId(), message, wParam, lParam);
    bool local = false;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        if (Window* w = FindLocked(hwnd)) {
            local = true;
            Queue& q = QueueLocked(w->threadId);
            if (!q.alive) return FALSE;
            // The message goes to the queue of the thread that owns the window, not the caller's.
            // Its time and point are left zero.
            q.posted.push_back(MSG{hwnd, message, wParam, lParam, 0, {0, 0}});
        }
    }
    if (!local) {
        // Another process's window on the desktop, or none.
        if (!ForeignWindow(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        return PostAcross(hwnd, message, wParam, lParam) ? TRUE : FALSE;
    }
    // Notify comes after the lock is released, so the woken receiver can take the mutex.
    pagelark::clock::Notify();
    return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        std::lock_guard<std::mutex> lock(S().mu);
        // QueueLocked yields a queue reference even where QueueIfAnyLocked would give null. The
        // alive check then refuses threads that have already ended.
        Queue& q = QueueLocked(threadId);
        if (!q.alive) return FALSE;
        q.posted.push_back(MSG{nullptr, message, wParam, lParam, 0, {0, 0}});
    }
    pagelark::clock::Notify();
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    {
        std::lock_guard<std::mutex> lock(S().mu);
        Queue& q = QueueLocked(GetCurrentThreadId());
        // Posting twice keeps one quit flag with the last exit code.
        q.quitPosted = true;
        q.quitCode = exitCode;
    }
    pagelark::clock::Notify();
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    return GetOrPeek(msg, hwnd, filterMin, filterMax, true, true);
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    // Only PM_REMOVE is looked at. Other flag bits in removeFlags are ignored.
    return GetOrPeek(msg, hwnd, filterMin, filterMax, false, (removeFlags & PM_REMOVE) != 0);
}

BOOL WaitMessage() {
    MSG m;
    const DWORD tid = GetCurrentThreadId();
    for (;;) {
        // The peek also runs pending sent messages. TRUE comes back as soon as a posted message,
        // WM_QUIT or due timer is available, and nothing is removed.
        if (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
        DWORD waitMs;
        {
            std::lock_guard<std::mutex> lock(S().mu);
            waitMs = NextTimerWaitLocked(QueueLocked(tid), pagelark::clock::NowMs());
        }
        pagelark::clock::WaitUntil(
            [tid] {
                std::lock_guard<std::mutex> lock(S().mu);
                return HasWorkLocked(tid);
            },
            waitMs);
    }
}

// Like TranslateMessage: a key that makes a character posts WM_CHAR, which
// the next GetMessage returns.
BOOL TranslateMessage(const MSG* msg) {
    // Only WM_KEYDOWN is translated. WM_SYSKEYDOWN and key-up messages post nothing.
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    char ch = pagelark::input::CharOfKey(static_cast<int>(msg->wParam), shift);
    if (!ch) return FALSE;
    // Ctrl maps letters to control codes: Ctrl+c and Ctrl+C both become 3. Ctrl with a non-letter
    // posts nothing.
    if (ctrl) {
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 1);
        else if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 1);
        else
            return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(S().mu);
        Queue& q = QueueLocked(GetCurrentThreadId());
        // Pushed to the front so the character comes before any other posted messages. It keeps
        // the key message's lParam, time and point.
        q.posted.push_front(MSG{msg->hwnd, WM_CHAR,
                                static_cast<WPARAM>(static_cast<unsigned char>(ch)), msg->lParam,
                                msg->time, msg->pt});
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    // A timer message carries its callback in lParam, put there by TakeMessageLocked. When there
    // is one, the callback runs instead of the window procedure.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, static_cast<UINT_PTR>(msg->wParam), GetTickCount());
        return 0;
    }
    // Thread messages have no window procedure to go to, so they are dropped with a result of 0.
    if (!msg->hwnd) return 0;
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT RegisterWindowMessageA(LPCSTR name) {
    // A null or empty name gets 0, which is the failure value.
    if (!name || !*name) return 0;
    std::lock_guard<std::mutex> lock(S().mu);
    // Names are compared in lower case, so "Foo" and "FOO" share one id. Each new name takes the
    // next number from the shared counter.
    auto key = LowerAscii(name);
    auto it = S().registeredMessages.find(key);
    if (it != S().registeredMessages.end()) return it->second;
    UINT id = S().nextRegisteredMessage++;
    S().registeredMessages[key] = id;
    return id;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam)
                : DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
            // The name is copied only when it is a real string and not an integer resource id.
            // Returning TRUE lets creation go on.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
                std::lock_guard<std::mutex> lock(S().mu);
                if (Window* w = FindLocked(hwnd)) w->text = cs->lpszName;
            }
            return TRUE;
        }
        case WM_SETTEXT: {
            {
                std::lock_guard<std::mutex> lock(S().mu);
                Window* w = FindLocked(hwnd);
                if (!w) return FALSE;
                // A null lParam clears the text. The changes counter and PublishTopLevel pass the
                // new title on to observers.
                w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
                ++S().changes;
            }
            PublishTopLevel(hwnd);
            pagelark::clock::Notify();
            return TRUE;
        }
        case WM_GETTEXT: {
            auto* buf = reinterpret_cast<char*>(lParam);
            if (!buf || wParam == 0) return 0;
            std::lock_guard<std::mutex> lock(S().mu);
            Window* w = FindLocked(hwnd);
            if (!w) {
                buf[0] = 0;
                return 0;
            }
            // At most wParam-1 characters are copied, leaving room for the terminator. Example: a
            // buffer of 5 and text "hello world" stores "hell" and returns 4.
            size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
            std::memcpy(buf, w->text.data(), n);
            buf[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH: {
            std::lock_guard<std::mutex> lock(S().mu);
            Window* w = FindLocked(hwnd);
            return w ? static_cast<LRESULT>(w->text.size()) : 0;
        }
        case WM_SETFONT: {
            std::lock_guard<std::mutex> lock(S().mu);
            if (Window* w = FindLocked(hwnd)) w->font = reinterpret_cast<HANDLE>(wParam);
            return 0;
        }
        case WM_GETFONT: {
            std::lock_guard<std::mutex> lock(S().mu);
            Window* w = FindLocked(hwnd);
            return w ? reinterpret_cast<LRESULT>(w->font) : 0;
        }
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of wParam are masked off before comparing, so SC_CLOSE is
            // recognized with any of them set. It closes through WM_CLOSE, so the window procedure
            // can veto it.
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case WM_NOTIFYFORMAT:
            return 1;  // NFR_ANSI
        case WM_MOUSEACTIVATE:
            return 1;  // MA_ACTIVATE
        default:
            return 0;
    }
}

// ---- Timers ----

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    if (elapseMs < 10) elapseMs = 10;  // the smallest period Windows allows
    const ULONGLONG now = pagelark::clock::NowMs();
    {
        std::lock_guard<std::mutex> lock(S().mu);
        DWORD tid = GetCurrentThreadId();
        if (hwnd) {
            Window* w = FindLocked(hwnd);
            if (!w) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return 0;
            }
            tid = w->threadId;
        }
        Queue& q = QueueLocked(tid);
        // Thread timers ignore the id passed in and take a fresh one from a process-wide counter,
        // bumped under the lock.
        if (!hwnd) {
            static UINT_PTR nextThreadTimer = 0x7F00;
            id = ++nextThreadTimer;
        }
        auto it = std::find_if(q.timers.begin(), q.timers.end(),
                               [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        // The first tick is one period from now. Setting an existing id again replaces its period,
        // callback and due time.
        Timer t{hwnd, id, elapseMs, now + elapseMs, proc};
        if (it != q.timers.end()) {
            *it = t;
        } else {
            q.timers.push_back(t);
        }
    }
    pagelark::clock::Notify();
    // A window timer with id 0 reports 1 so success is never mistaken for the failure value 0.
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    std::lock_guard<std::mutex> lock(S().mu);
    // Every thread's queue is searched, because a window timer lives on the owning thread's queue,
    // not the caller's. Only the first match is removed.
    for (auto& [tid, q] : S().queues) {
        auto it = std::find_if(q->timers.begin(), q->timers.end(),
                               [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        if (it != q->timers.end()) {
            q->timers.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}
