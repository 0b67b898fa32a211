// Window state: visibility, enabling, focus, activation, foreground,
// z-order, position and size.
#include <algorithm>
#include <mutex>
#include <set>

#include "win32/clock.h"
#include "win32/sync.h"
#include "win32/window_desktop.h"
#include "win32/window_state.h"
#include "win32/window_update.h"

using namespace pagelark::win::detail;

namespace {

// Gives the z-order list that holds the window: its parent's children, or the shared top-level
// list. It returns nullptr when the parent no longer resolves, or when a parentless window is not
// in the top-level list. The caller must hold S().mu.
std::vector<HWND>* SiblingListLocked(Window& w) {
    if (w.parent) {
        Window* p = FindLocked(w.parent);
        return p ? &p->children : nullptr;
    }
    auto& z = S().topLevel;
    return std::find(z.begin(), z.end(), w.hwnd) == z.end() ? nullptr : &z;
}

// Moves the window to the front of its sibling list. A top-level window without WS_EX_TOPMOST goes
// in just before the first sibling that is not topmost (or no longer resolves), so topmost windows
// stay above it. Example: [T(topmost), A, B] with B raised becomes [T, B, A]. Children and topmost
// windows go to the very front.
void ToTopLocked(HWND hwnd) {
    Window* w = FindLocked(hwnd);
    if (!w) return;
    auto* sib = SiblingListLocked(*w);
    if (!sib) return;
    // Removing the handle first means the insert below never leaves a duplicate entry.
    sib->erase(std::remove(sib->begin(), sib->end(), hwnd), sib->end());
    auto pos = sib->begin();
    if (!w->parent && !(w->exStyle & WS_EX_TOPMOST)) {
        pos = std::find_if(sib->begin(), sib->end(), [](HWND h) {
            Window* o = FindLocked(h);
            return !o || !(o->exStyle & WS_EX_TOPMOST);
        });
    }
    sib->insert(pos, hwnd);
    ++S().changes;
}

// Appends the window to the end of its sibling list, even past the topmost windows, and counts a
// change.
void ToBottomLocked(HWND hwnd) {
    Window* w = FindLocked(hwnd);
    if (!w) return;
    auto* sib = SiblingListLocked(*w);
    if (!sib) return;
    sib->erase(std::remove(sib->begin(), sib->end(), hwnd), sib->end());
    sib->push_back(hwnd);
    ++S().changes;
}

// Bumps the change counter under the lock, then calls Notify only after the lock scope has ended.
void Changed() {
    {
        std::lock_guard<std::mutex> lock(S().mu);
        ++S().changes;
    }
    pagelark::clock::Notify();
}

// Makes a top-level window of the calling thread its active window, with
// WM_ACTIVATE to the window that loses and the one that gains.
void Activate(HWND root) {
    // The decisions are made under the lock, and the WM_ACTIVATE messages are sent after it is
    // released. A window procedure that reenters this code therefore finds the state already
    // updated.
    HWND old = nullptr;
    bool cameForward = false;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        Window* w = FindLocked(root);
        if (!w || w->threadId != GetCurrentThreadId()) return;
        Queue& q = QueueLocked(w->threadId);
        // Activating a visible top-level window brings it to the foreground
        // (also one that became active while it was still hidden).
        if ((w->style & WS_VISIBLE) && S().foreground != root) {
            S().foreground = root;
            // An alias window takes the local foreground but is not reported to the desktop.
            cameForward = !w->alias;
            ++S().changes;
        }
        if (q.active != root) {
            old = q.active;
            q.active = root;
            ++S().changes;
        } else {
            old = root;  // already active: no WM_ACTIVATE
        }
    }
    if (cameForward) {
        pagelark::desktop::NoteForeground(root);
        PublishTopLevel(root, true);
    }
    if (old == root) return;
    // The old active window may have been destroyed meanwhile. Only a live one gets WA_INACTIVE,
    // and it gets it before the new window gets WA_ACTIVE.
    if (old && IsWindow(old))
        SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(root));
    SendMessageA(root, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
}

}  // namespace

namespace pagelark::win {

// Looks up the queue without creating one, so a thread that never had a queue yields nullptr.
HWND FocusOfThread(DWORD threadId) {
    std::lock_guard<std::mutex> lock(S().mu);
    Queue* q = QueueIfAnyLocked(threadId);
    return q ? q->focus : nullptr;
}

// Reads the desktop's foreground before taking the lock. The desktop window wins only if it is a
// local window; otherwise S().foreground is used. The result is that window's thread focus if the
// focus still exists, else the window itself, or nullptr when neither resolves.
HWND InputTarget() {
    HWND desk = pagelark::desktop::Foreground();
    std::lock_guard<std::mutex> lock(S().mu);
    HWND fg = S().foreground;
    if (desk && FindLocked(desk)) fg = desk;
    Window* w = FindLocked(fg);
    if (!w) return nullptr;
    Queue* q = QueueIfAnyLocked(w->threadId);
    if (q && q->focus && FindLocked(q->focus)) return q->focus;
    return fg;
}

BOOL PostInput(UINT message, WPARAM wParam, LPARAM lParam) {
    // The foreground window of the desktop may be another process's: the
    // key goes there, to its thread's focus.
    HWND desk = pagelark::desktop::Foreground();
    // The input is forwarded to the foreign process, and only the success of that call is
    // returned.
    if (desk && ForeignWindow(desk)) return KeyAcross(desk, message, wParam, lParam) ? TRUE : FALSE;
    HWND target = InputTarget();
    if (!target) return FALSE;
    // The input is posted to the target's queue rather than sent, so it is handled in order with
    // the thread's other queued messages.
    return PostMessageA(target, message, wParam, lParam);
}

}  // namespace pagelark::win

// Returns the previous visibility, not success. A handle that is neither local nor foreign gives
// FALSE. A foreign window gives TRUE only when the cross-process call succeeds and the remote
// result is nonzero.
BOOL ShowWindow(HWND hwnd, int command) {
    bool wasVisible = false;
    const bool show = command != SW_HIDE;
    bool local = false;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        if (Window* w = FindLocked(hwnd)) {
            local = true;
            wasVisible = (w->style & WS_VISIBLE) != 0;
        }
    }
    if (!local) {
        LRESULT r = 0;
        if (!ForeignWindow(hwnd)) return FALSE;
        return CallAcross(pagelark::desktop::Call::Show, hwnd, static_cast<WPARAM>(command), &r) &&
                       r
                   ? TRUE
                   : FALSE;
    }
    // WM_SHOWWINDOW is sent before the style changes, and only when visibility actually flips.
    if (wasVisible != show) SendMessageA(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    bool topLevel = false;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        Window* w = FindLocked(hwnd);
        // The window may be destroyed while handling WM_SHOWWINDOW; the old visibility is still
        // returned.
        if (!w) return wasVisible;
        if (show) {
            w->style |= WS_VISIBLE;
        } else {
            w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        }
        topLevel = !w->parent;
        ++S().changes;
    }
    if (topLevel && wasVisible != show) PublishTopLevel(hwnd);
    // Every show command activates except SW_SHOWNA, SW_SHOWNOACTIVATE and SW_SHOWMINNOACTIVE.
    const bool activate = show && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                          command != SW_SHOWMINNOACTIVE;
    // Only a window that was hidden is raised and activated, so showing an already visible window
    // leaves the z-order alone. Activate ignores windows of other threads.
    if (topLevel && activate && !wasVisible) {
        {
            std::lock_guard<std::mutex> lock(S().mu);
            ToTopLocked(hwnd);
        }
        Activate(hwnd);
    }
    // Hiding takes the focus away when it sits on this window or on one of its descendants.
    if (!show) {
        HWND focus = GetFocus();
        if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
    }
    pagelark::clock::Notify();
    return wasVisible;
}

// Visible when the window and all its parents are.
BOOL IsWindowVisible(HWND hwnd) {
    {
        // A local window counts as visible only if each ancestor found is WS_VISIBLE. A parent
        // handle that no longer resolves ends the walk as visible.
        std::lock_guard<std::mutex> lock(S().mu);
        Window* w = FindLocked(hwnd);
        if (w) {
            while (w) {
                if (!(w->style & WS_VISIBLE)) return FALSE;
                w = w->parent ? FindLocked(w->parent) : nullptr;
            }
            return TRUE;
        }
    }
    // Any other handle is looked up as another process's window, whose recorded visibility is
    // returned.
    pagelark::desktop::Record rec;
    return ForeignWindow(hwnd, &rec) && rec.visible ? TRUE : FALSE;
}

// Returns the previous disabled state; an unknown window gives FALSE.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled = false;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        Window* w = FindLocked(hwnd);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (enable) {
            w->style &= ~static_cast<DWORD>(WS_DISABLED);
        } else {
            w->style |= WS_DISABLED;
        }
        ++S().changes;
    }
    // When nothing changed, no WM_ENABLE is sent and Notify is not called.
    if (wasDisabled == !enable) return wasDisabled;
    // The focus is dropped before WM_ENABLE is sent, so a disabled window or its descendant never
    // keeps the focus.
    if (!enable) {
        HWND focus = GetFocus();
        if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
    }
    SendMessageA(hwnd, WM_ENABLE, enable, 0);
    pagelark::clock::Notify();
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mu);
    Window* w = FindLocked(hwnd);
    return w && !(w->style & WS_DISABLED);
}

// Like SetFocus: only a window of the calling thread can take the focus;
// the old focus gets WM_KILLFOCUS, then the new one WM_SETFOCUS; the
// top-level window of the new focus becomes the active window.
HWND SetFocus(HWND hwnd) {
    // Returns the previous focus. Passing null clears the focus without activating anything and
    // sends only WM_KILLFOCUS.
    const DWORD tid = GetCurrentThreadId();
    HWND old = nullptr;
    HWND root = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        Queue& q = QueueLocked(tid);
        old = q.focus;
        if (hwnd) {
            Window* w = FindLocked(hwnd);
            // An unknown window, or one of another thread, is refused: the focus is left unchanged
            // and nullptr is returned.
            if (!w || w->threadId != tid) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            root = RootLocked(hwnd);
        }
        // Setting the same focus again sends no messages.
        if (old == hwnd) return old;
        q.focus = hwnd;
        ++S().changes;
    }
    // The top-level window is activated first; the focus messages follow, with WM_KILLFOCUS before
    // WM_SETFOCUS.
    if (root) Activate(root);
    if (old && IsWindow(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && IsWindow(hwnd)) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    pagelark::clock::Notify();
    return old;
}

HWND GetFocus() { return pagelark::win::FocusOfThread(GetCurrentThreadId()); }

// The previous active window is read before the lookup. An unknown handle gives nullptr. Activate
// has no effect for another thread's window, yet the old value is still returned.
HWND SetActiveWindow(HWND hwnd) {
    HWND old = GetActiveWindow();
    HWND root = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        root = RootLocked(hwnd);
    }
    if (!root) return nullptr;
    Activate(root);
    return old;
}

HWND GetActiveWindow() {
    std::lock_guard<std::mutex> lock(S().mu);
    Queue* q = QueueIfAnyLocked(GetCurrentThreadId());
    return q ? q->active : nullptr;
}

// The foreground window is the top-level window that receives typed input.
// Another process's window becomes the desktop's foreground window: that
// process activates it and gives it the focus on the window's thread.
BOOL SetForegroundWindow(HWND hwnd) {
    // A local window's root becomes the foreground and is raised whichever thread owns it.
    HWND root = nullptr;
    bool mine = false;
    bool alias = false;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        root = RootLocked(hwnd);
        Window* w = FindLocked(root);
        if (w) {
            mine = w->threadId == GetCurrentThreadId();
            alias = w->alias;
            S().foreground = root;
            ToTopLocked(root);
            // For another thread's window, that thread's active window is set directly, because
            // Activate works only on the calling thread. For the calling thread the value is left
            // for Activate below.
            QueueLocked(w->threadId).active = mine ? QueueLocked(w->threadId).active : root;
        }
    }
    // A handle that does not resolve locally is handed to its process to activate. The call's
    // result is ignored, and TRUE is returned once the window is known as foreign.
    if (!root) {
        if (!ForeignWindow(hwnd)) return FALSE;
        pagelark::desktop::NoteForeground(hwnd);
        CallAcross(pagelark::desktop::Call::Activate, hwnd, 0, nullptr);
        Changed();
        return TRUE;
    }
    if (!alias) {
        pagelark::desktop::NoteForeground(root);
        PublishTopLevel(root, true);
    }
    // Only the calling thread's window receives WM_ACTIVATE here.
    if (mine) Activate(root);
    Changed();
    return TRUE;
}

// Prefers the desktop's foreground when it is a local window. When there is none, or it is not a
// foreign handle, the local foreground is returned if it still exists. Otherwise the foreign
// window is checked outside the lock, with the local foreground as fallback.
HWND GetForegroundWindow() {
    HWND desk = pagelark::desktop::Foreground();
    {
        std::lock_guard<std::mutex> lock(S().mu);
        if (desk && FindLocked(desk)) return desk;
        if (!desk || !pagelark::desktop::IsForeignHandle(desk))
            return FindLocked(S().foreground) ? S().foreground : nullptr;
    }
    if (ForeignWindow(desk)) return desk;
    std::lock_guard<std::mutex> lock(S().mu);
    return FindLocked(S().foreground) ? S().foreground : nullptr;
}

// Moves the window to the top of its siblings (for a child this also moves
// it first in the tab order); a top-level window is also activated.
BOOL BringWindowToTop(HWND hwnd) {
    bool topLevel = false;
    bool local = false;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        if (Window* w = FindLocked(hwnd)) {
            local = true;
            ToTopLocked(hwnd);
            // Activation applies only to a top-level window of the calling thread. Other windows
            // are just raised.
            topLevel = !w->parent && w->threadId == GetCurrentThreadId();
        }
    }
    if (!local) {
        if (!ForeignWindow(hwnd)) return FALSE;
        return CallAcross(pagelark::desktop::Call::Raise, hwnd, 0, nullptr) ? TRUE : FALSE;
    }
    if (topLevel) {
        PublishTopLevel(hwnd, true);
        Activate(hwnd);
    }
    Changed();
    return TRUE;
}

// The move keeps the old size, and the resize keeps the new left and top. Example: {10,10,110,60}
// moved to (50,20) gives {50,20,150,70}, then 200x100 gives {50,20,250,120}.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    {
        std::lock_guard<std::mutex> lock(S().mu);
        Window* w = FindLocked(hwnd);
        if (!w) return FALSE;
        if (!(flags & SWP_NOMOVE)) {
            LONG wdt = w->rect.right - w->rect.left, hgt = w->rect.bottom - w->rect.top;
            w->rect = RECT{x, y, x + wdt, y + hgt};
        }
        if (!(flags & SWP_NOSIZE)) {
            w->rect.right = w->rect.left + cx;
            w->rect.bottom = w->rect.top + cy;
        }
        if (!(flags & SWP_NOZORDER)) {
            // HWND_TOPMOST sets the flag before raising, so the window lands at the very front.
            // HWND_NOTOPMOST clears it first, so the window goes just below the topmost windows.
            if (insertAfter == HWND_TOPMOST) {
                w->exStyle |= WS_EX_TOPMOST;
                ToTopLocked(hwnd);
            } else if (insertAfter == HWND_NOTOPMOST) {
                w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
                ToTopLocked(hwnd);
            } else if (insertAfter == HWND_TOP) {
                ToTopLocked(hwnd);
            } else if (insertAfter == HWND_BOTTOM) {
                ToBottomLocked(hwnd);
            } else if (FindLocked(insertAfter)) {
                auto* sib = SiblingListLocked(*w);
                if (sib) {
                    sib->erase(std::remove(sib->begin(), sib->end(), hwnd), sib->end());
                    auto it = std::find(sib->begin(), sib->end(), insertAfter);
                    // The window goes right after insertAfter. It goes to the end of the list when
                    // insertAfter is not one of its siblings.
                    sib->insert(it == sib->end() ? it : it + 1, hwnd);
                }
            }
        }
        ++S().changes;
    }
    // The show and hide flags change only the style bit; no WM_SHOWWINDOW is sent.
    if (flags & SWP_SHOWWINDOW) {
        std::lock_guard<std::mutex> lock(S().mu);
        if (Window* w = FindLocked(hwnd)) w->style |= WS_VISIBLE;
    }
    if (flags & SWP_HIDEWINDOW) {
        std::lock_guard<std::mutex> lock(S().mu);
        if (Window* w = FindLocked(hwnd)) w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    }
    if (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) PublishTopLevel(hwnd);
    // WM_SIZE is sent whenever sizing is not suppressed, even if the size is unchanged. MAKELPARAM
    // keeps only the low 16 bits of cx and cy.
    if (!(flags & SWP_NOSIZE)) SendMessageA(hwnd, WM_SIZE, 0, MAKELPARAM(cx, cy));
    pagelark::clock::Notify();
    return TRUE;
}

// The repaint flag is ignored, and the z-order is left unchanged.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Adds each ancestor's left and top. Example: child {5,5,25,15} under a top-level parent at
// (100,50) gives {105,55,125,65}.
BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    if (!rect) return FALSE;
    std::lock_guard<std::mutex> lock(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) return FALSE;
    RECT r = w->rect;
    // Children keep their rectangle in the parent's client area.
    for (Window* p = w->parent ? FindLocked(w->parent) : nullptr; p;
         p = p->parent ? FindLocked(p->parent) : nullptr) {
        r.left += p->rect.left;
        r.right += p->rect.left;
        r.top += p->rect.top;
        r.bottom += p->rect.top;
    }
    *rect = r;
    return TRUE;
}

// The client area is the whole window rectangle, moved to the origin.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    if (!rect) return FALSE;
    std::lock_guard<std::mutex> lock(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) return FALSE;
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

// The window's screen origin doubles as the client origin, because the client area covers the
// whole rectangle.
BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    RECT r;
    if (!point || !GetWindowRect(hwnd, &r)) return FALSE;
    point->x += r.left;
    point->y += r.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    RECT r;
    if (!point || !GetWindowRect(hwnd, &r)) return FALSE;
    point->x -= r.left;
    point->y -= r.top;
    return TRUE;
}

namespace {
// Windows that painted and were not invalidated since (a handle is never
// reused, so a destroyed window's entry does no harm).
std::mutex g_paintedMutex;
// Holds handles that have painted. Absence from the set means the window needs painting.
std::set<HWND> g_painted;
}  // namespace

namespace pagelark::window {
void MarkPainted(HWND hwnd) {
    std::lock_guard<std::mutex> lock(g_paintedMutex);
    g_painted.insert(hwnd);
}
// A null handle empties the set, so every window needs painting again.
void MarkNeedsPaint(HWND hwnd) {
    std::lock_guard<std::mutex> lock(g_paintedMutex);
    if (hwnd)
        g_painted.erase(hwnd);
    else
        g_painted.clear();
}
// True for any handle never marked, including unknown ones.
bool NeedsPaint(HWND hwnd) {
    std::lock_guard<std::mutex> lock(g_paintedMutex);
    return g_painted.count(hwnd) == 0;
}
}  // namespace pagelark::window

// The rectangle and erase flag are ignored, so the whole window is invalidated. Null invalidates
// every window.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    if (hwnd && !IsWindow(hwnd)) return FALSE;
    pagelark::window::MarkNeedsPaint(hwnd);
    Changed();
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) return FALSE;
    // WM_PAINT is sent synchronously, and only to a window that is visible and needs painting.
    // TRUE is returned even when nothing is sent.
    if (IsWindowVisible(hwnd) && pagelark::window::NeedsPaint(hwnd))
        SendMessageA(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

// Capture is kept per thread. The handle is stored as given, without a lookup, and the previous
// one is returned.
HWND SetCapture(HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mu);
    Queue& q = QueueLocked(GetCurrentThreadId());
    HWND old = q.capture;
    q.capture = hwnd;
    return old;
}

// Makes the thread's queue if needed and always succeeds.
BOOL ReleaseCapture() {
    std::lock_guard<std::mutex> lock(S().mu);
    QueueLocked(GetCurrentThreadId()).capture = nullptr;
    return TRUE;
}

HWND GetCapture() {
    std::lock_guard<std::mutex> lock(S().mu);
    Queue* q = QueueIfAnyLocked(GetCurrentThreadId());
    return q ? q->capture : nullptr;
}
