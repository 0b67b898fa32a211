// Window records: classes, creation and destruction, window data, relations
// and searches.
#include <algorithm>
#include <cstring>

#include <unistd.h>

#include "win32/clock.h"
#include "win32/sync.h"
#include "win32/window_desktop.h"
#include "win32/window_state.h"

namespace pagelark::win::detail {

// Creates the one shared State on first use and hands out the same instance to every caller. Each
// function whose name ends in Locked expects the caller to hold S().mu, because they read windows,
// queues, classes or atoms without locking.
State& S() {
    static State* s = [] {
        auto* st = new State;  // never destroyed: threads may outlive statics
        // The process id in the high bits keeps handles unique on the desktop.
        st->nextHandle |= static_cast<uintptr_t>(getpid()) << 32;
        return st;
    }();
    return *s;
}

// Only the bytes A to Z are folded, by adding 32, so "Button" becomes "button" while bytes outside
// ASCII compare with case.
std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// Turns a class name or an atom into the key that S().classes uses. A null name gives an empty
// key. An atom not in atoms gives "#", which finds no class unless one was registered under that
// name.
std::string ClassKeyLocked(LPCSTR name) {
    if (!name) return std::string();
    if (IS_INTRESOURCE(name)) {
        auto it = S().atoms.find(static_cast<ATOM>(reinterpret_cast<uintptr_t>(name)));
        return it == S().atoms.end() ? std::string("#") : it->second;
    }
    return LowerAscii(name);
}

// Only records of this process are found: a foreign handle gives null unless a local copy took it.
// The pointer is valid only while mu stays held.
Window* FindLocked(HWND hwnd) {
    auto it = S().windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == S().windows.end() ? nullptr : it->second.get();
}

// Creates the thread's queue on first use. QueueIfAnyLocked is the read-only form, so lookups
// never leave empty queues behind.
Queue& QueueLocked(DWORD threadId) {
    auto& q = S().queues[threadId];
    if (!q) {
        q = std::make_shared<Queue>();
        q->threadId = threadId;
    }
    return *q;
}

Queue* QueueIfAnyLocked(DWORD threadId) {
    auto it = S().queues.find(threadId);
    return it == S().queues.end() ? nullptr : it->second.get();
}

// Follows parent links only, not owner links. It stops at a parent whose record is gone. An
// unknown handle gives null.
HWND RootLocked(HWND hwnd) {
    Window* w = FindLocked(hwnd);
    while (w && w->parent) {
        Window* p = FindLocked(w->parent);
        if (!p) break;
        w = p;
    }
    return w ? w->hwnd : nullptr;
}

// Checking starts at hwnd's parent, so a window is never its own descendant, and a null parent
// never matches.
bool IsDescendantLocked(HWND parent, HWND hwnd) {
    Window* w = FindLocked(hwnd);
    while (w && w->parent) {
        if (w->parent == parent) return true;
        w = FindLocked(w->parent);
    }
    return false;
}

// Desktop messages in the kDesktopActivate to kDesktopShow range go first to HandleDesktopMessage,
// and when it handles one the window procedure never sees it. The procedure is read under the lock
// but called after the lock is released, so it can call back into the manager without deadlocking
// on mu. A window without a record gives 0, and a null procedure falls back to DefWindowProcA.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= kDesktopActivate && message <= kDesktopShow) {
        LRESULT r = 0;
        if (HandleDesktopMessage(hwnd, message, wParam, &r)) return r;
    }
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        Window* w = FindLocked(hwnd);
        if (!w) return 0;
        proc = w->proc;
    }
    return proc ? proc(hwnd, message, wParam, lParam)
                : DefWindowProcA(hwnd, message, wParam, lParam);
}

namespace {

// There is one pending hook per thread, and the next CreateWindowExA on that thread consumes it.
thread_local CreationHook tlsCreationHook;

// Returns the z-order list that holds w: its parent's children, or topLevel when w has no parent
// or its parent's record is gone.
std::vector<HWND>& SiblingsLocked(Window& w) {
    if (w.parent) {
        if (Window* p = FindLocked(w.parent)) return p->children;
    }
    return S().topLevel;
}

// Removes every copy of hwnd, and does nothing when it is absent.
void RemoveFrom(std::vector<HWND>& list, HWND hwnd) {
    list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
}

// Places a top-level window at the top of its band (top-most windows stay above).
void RaiseTopLevelLocked(HWND hwnd) {
    // Example: z is [T1, T2, A, B], where the T windows are top-most. Raising B removes it, finds
    // A as the first window that is not top-most, and inserts B before it, giving [T1, T2, B, A].
    // A top-most window goes straight to the front.
    auto& z = S().topLevel;
    RemoveFrom(z, hwnd);
    Window* w = FindLocked(hwnd);
    if (w && (w->exStyle & WS_EX_TOPMOST)) {
        z.insert(z.begin(), hwnd);
        return;
    }
    auto pos = std::find_if(z.begin(), z.end(), [](HWND h) {
        Window* o = FindLocked(h);
        return !o || !(o->exStyle & WS_EX_TOPMOST);
    });
    z.insert(pos, hwnd);
}

// A null class or title matches any window. The class goes through ClassKeyLocked, so atoms work,
// which means the caller must hold mu. The title must match as a whole string.
bool TitleMatches(const Window& w, LPCSTR className, LPCSTR title) {
    if (className && ClassKeyLocked(className) != LowerAscii(w.className)) return false;
    if (title && LowerAscii(title) != LowerAscii(w.text)) return false;
    return true;
}

// Walks depth-first in pre-order: each child comes first, then its whole subtree, then its next
// sibling.
void CollectDescendantsLocked(HWND parent, std::vector<HWND>& out) {
    Window* w = FindLocked(parent);
    if (!w) return;
    for (HWND c : w->children) {
        out.push_back(c);
        CollectDescendantsLocked(c, out);
    }
}

}  // namespace

}  // namespace pagelark::win::detail

using namespace pagelark::win::detail;

namespace pagelark::win {

// Replaces any hook still pending on this thread. Passing an empty function clears it.
void SetCreationHook(CreationHook hook) { tlsCreationHook = std::move(hook); }

// An unknown handle is ignored. A caller of GetClassDataPtr holds its own shared_ptr, so the data
// outlives a window destroyed in the meantime.
void SetClassData(HWND hwnd, std::shared_ptr<ClassData> data) {
    std::lock_guard<std::mutex> lock(S().mu);
    if (Window* w = FindLocked(hwnd)) w->classData = std::move(data);
}

std::shared_ptr<ClassData> GetClassDataPtr(HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mu);
    Window* w = FindLocked(hwnd);
    return w ? w->classData : nullptr;
}

unsigned long ChangeCount() {
    std::lock_guard<std::mutex> lock(S().mu);
    return S().changes;
}

// The counter goes up under mu, but the clock is notified only after the lock is released.
void MarkChanged() {
    {
        std::lock_guard<std::mutex> lock(S().mu);
        ++S().changes;
    }
    clock::Notify();
}

// Returns a copy, so callers iterate without holding mu. Entries in it may be destroyed before
// they are used.
std::vector<HWND> TopLevelWindows() {
    std::lock_guard<std::mutex> lock(S().mu);
    return S().topLevel;
}

namespace {
// Copies the record and recurses into its children, skipping any child whose record is gone. One
// focus handle is passed down unchanged, so at most the window that equals it is marked focused.
void ViewLocked(Window& w, WindowView* out, HWND focus) {
    out->hwnd = w.hwnd;
    out->className = w.className;
    out->text = w.text;
    out->style = w.style;
    out->exStyle = w.exStyle;
    out->id = static_cast<int>(w.id);
    out->rect = w.rect;
    out->visible = (w.style & WS_VISIBLE) != 0;
    out->enabled = !(w.style & WS_DISABLED);
    out->focused = focus == w.hwnd;
    out->children.clear();
    for (HWND c : w.children) {
        if (Window* cw = FindLocked(c)) {
            out->children.emplace_back();
            ViewLocked(*cw, &out->children.back(), focus);
        }
    }
}
}  // namespace

// The whole tree is copied under one lock, so the snapshot is consistent. The focus is taken from
// the queue of the viewed window's thread, and a thread with no queue marks nothing focused.
bool ViewWindow(HWND hwnd, WindowView* out) {
    std::lock_guard<std::mutex> lock(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) return false;
    Queue* q = QueueIfAnyLocked(w->threadId);
    ViewLocked(*w, out, q ? q->focus : nullptr);
    return true;
}

}  // namespace pagelark::win

// ---- Classes ----

ATOM RegisterClassA(const WNDCLASSA* wc) {
    // A null struct, a null name or an atom used as the name is rejected. EnsureBuiltinClasses
    // runs before mu is taken and before the duplicate check.
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    EnsureBuiltinClasses();
    std::lock_guard<std::mutex> lock(S().mu);
    std::string key = LowerAscii(wc->lpszClassName);
    // Keys are lower-case, so "MyWnd" and "mywnd" collide and the second registration fails.
    if (S().classes.count(key)) {
        SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
        return 0;
    }
    WindowClass c;
    c.name = wc->lpszClassName;
    c.wc = *wc;
    // A menu given as an integer id is kept only in wc.lpszMenuName.
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) c.menuName = wc->lpszMenuName;
    S().classes[key] = c;
    // The stored WNDCLASSA is pointed at the record's own copy of the name, not at the caller's
    // buffer.
    S().classes[key].wc.lpszClassName = S().classes[key].name.c_str();
    // Each successful registration gets the next atom, which maps to the lower-case key.
    ATOM atom = S().nextAtom++;
    S().atoms[atom] = key;
    return atom;
}

// The instance is ignored. Only the class entry is erased: its atom stays in atoms, and existing
// windows keep their copied class name and procedure.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    if (!className) return FALSE;
    std::lock_guard<std::mutex> lock(S().mu);
    return S().classes.erase(ClassKeyLocked(className)) ? TRUE : FALSE;
}

// The copied lpszClassName points into the registered record.
BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* out) {
    if (!className || !out) return FALSE;
    EnsureBuiltinClasses();
    std::lock_guard<std::mutex> lock(S().mu);
    auto it = S().classes.find(ClassKeyLocked(className));
    if (it == S().classes.end()) return FALSE;
    *out = it->second.wc;
    return TRUE;
}

// The local record is tried first, then the desktop's record of a foreign window. An empty name
// counts as not found. Example: with maxCount 4, "Button" is copied as "But" and 3 is returned.
int GetClassNameA(HWND hwnd, LPSTR buffer, int maxCount) {
    if (!buffer || maxCount <= 0) return 0;
    std::string name;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        if (Window* w = FindLocked(hwnd)) name = w->className;
    }
    pagelark::desktop::Record rec;
    if (name.empty() && ForeignWindow(hwnd, &rec)) name = rec.className;
    if (name.empty()) {
        buffer[0] = 0;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    int n = std::min<int>(static_cast<int>(name.size()), maxCount - 1);
    std::memcpy(buffer, name.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

// ---- Creation and destruction ----

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    // Steps, in order: record the window under the lock, run the creation hook, send WM_NCCREATE
    // and WM_CREATE, publish the window, then show it.
    EnsureBuiltinClasses();
    HWND hwnd = nullptr;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        auto it = S().classes.find(ClassKeyLocked(className));
        if (it == S().classes.end()) {
            SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
            return nullptr;
        }
        const bool child = (style & WS_CHILD) != 0;
        // HWND_MESSAGE has no record, so a WS_CHILD window with HWND_MESSAGE as parent also fails
        // here.
        if (child && !FindLocked(parent)) {
            SetLastError(1406);  // ERROR_TLW_WITH_WSCHILD
            return nullptr;
        }
        if (parent && parent != HWND_MESSAGE && !FindLocked(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        auto w = std::make_shared<Window>();
        // Only non-message top-level windows take the handle set by CreateNextWindowAs. That
        // handle is used only if it is foreign and not yet local; otherwise the window gets a
        // fresh handle.
        HWND alias = child || parent == HWND_MESSAGE ? nullptr : TakeAliasHandle();
        if (alias && !FindLocked(alias) && pagelark::desktop::IsForeignHandle(alias)) {
            hwnd = alias;
            w->alias = true;
        } else {
            hwnd = reinterpret_cast<HWND>(S().nextHandle);
            S().nextHandle += 4;
        }
        w->hwnd = hwnd;
        w->className = it->second.name;
        w->proc = it->second.wc.lpfnWndProc;
        // WS_VISIBLE is removed so the window stays hidden during creation. ShowWindow sets it at
        // the end when the caller asked for it.
        w->style = style & ~static_cast<DWORD>(WS_VISIBLE);
        w->exStyle = exStyle;
        w->instance = instance;
        w->threadId = GetCurrentThreadId();
        // A CW_USEDEFAULT x resets both x and y, so (CW_USEDEFAULT, 50) becomes (0, 0). A
        // CW_USEDEFAULT width likewise zeroes both width and height.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = height = 0;
        w->rect = RECT{x, y, x + width, y + height};
        // For a child, the menu argument becomes its id. An owned top-level window is owned by the
        // root of the given parent, not by the parent itself.
        if (child) {
            w->parent = parent;
            w->id = reinterpret_cast<LONG_PTR>(menu);
        } else if (parent && parent != HWND_MESSAGE) {
            w->owner = RootLocked(parent);
        }
        // The record exists before any message is sent. A new child goes to the end of its
        // parent's children, so GW_CHILD gives the first child created. Message-only windows join
        // no z-order list.
        S().windows[reinterpret_cast<uintptr_t>(hwnd)] = w;
        if (child) {
            FindLocked(parent)->children.push_back(hwnd);
        } else if (parent != HWND_MESSAGE) {
            RaiseTopLevelLocked(hwnd);
        }
        QueueLocked(w->threadId);
        ++S().changes;
    }
    // The hook is cleared before it runs, so a window the hook itself creates does not take it
    // again. It runs outside the lock.
    if (auto hook = std::move(tlsCreationHook)) {
        tlsCreationHook = nullptr;
        hook(hwnd);
    }
    // The CREATESTRUCTA gets the style as passed, with WS_VISIBLE still in it, but the position
    // and size after the CW_USEDEFAULT changes.
    CREATESTRUCTA cs{
        param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    // If WM_NCCREATE returns 0 or WM_CREATE returns -1, the window is destroyed and creation gives
    // null.
    if (!CallProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // If the procedure destroyed the window during creation, null is returned and nothing is
    // published.
    if (!IsWindow(hwnd)) return nullptr;
    PublishTopLevel(hwnd);
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    pagelark::win::MarkChanged();
    return hwnd;
}

namespace {

// Takes a copy of the children under the lock and sends messages without it. WM_DESTROY reaches
// each child before its own children, and the handles are collected after-order, so a window comes
// after all its descendants. The root gets no WM_DESTROY here.
void DestroyTree(HWND hwnd, std::vector<HWND>& order) {
    std::vector<HWND> kids;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        Window* w = FindLocked(hwnd);
        if (!w) return;
        kids = w->children;
    }
    for (HWND c : kids) {
        CallProc(c, WM_DESTROY, 0, 0);
        DestroyTree(c, order);
    }
    order.push_back(hwnd);
}

}  // namespace

// Only the creating thread may destroy a window. The destroying flag makes a repeated call, such
// as one made from a WM_DESTROY handler, return FALSE.
BOOL DestroyWindow(HWND hwnd) {
    std::vector<HWND> owned;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        Window* w = FindLocked(hwnd);
        if (!w || w->destroying) return FALSE;
        if (w->threadId != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        w->destroying = true;
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        // Only windows owned directly by hwnd are collected. Each nested DestroyWindow then takes
        // care of what that window owns in turn.
        for (auto& [h, o] : S().windows)
            if (o->owner == hwnd && !o->destroying) owned.push_back(o->hwnd);
    }
    // Owned windows go first, as in Windows.
    for (HWND o : owned) DestroyWindow(o);

    // The focus leaves a window that is going away.
    HWND focus = GetFocus();
    // The focus is cleared before WM_DESTROY, so no dying window keeps it.
    if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);

    CallProc(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> order;  // children before parents
    DestroyTree(hwnd, order);
    // The root receives WM_NCDESTROY last, after all its descendants.
    for (HWND h : order) CallProc(h, WM_NCDESTROY, 0, 0);

    HWND activateNext = nullptr;
    bool wasAlias = false;
    {
        // For each window removed, this unlinks it from its z-order list and drops its timers. It
        // also clears focus, capture, active and foreground where they pointed at it. The owner is
        // picked for activation only when the root itself was active and the owner still exists.
        // Records are erased only after this bookkeeping.
        std::lock_guard<std::mutex> lock(S().mu);
        if (Window* w = FindLocked(hwnd)) wasAlias = w->alias;
        for (HWND h : order) {
            Window* w = FindLocked(h);
            if (!w) continue;
            RemoveFrom(SiblingsLocked(*w), h);
            if (Queue* q = QueueIfAnyLocked(w->threadId)) {
                q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                               [h](const Timer& t) { return t.hwnd == h; }),
                                q->timers.end());
                if (q->focus == h) q->focus = nullptr;
                if (q->capture == h) q->capture = nullptr;
                if (q->active == h) {
                    q->active = nullptr;
                    if (h == hwnd && w->owner && FindLocked(w->owner)) activateNext = w->owner;
                }
            }
            if (S().foreground == h) S().foreground = nullptr;
        }
        for (HWND h : order) S().windows.erase(reinterpret_cast<uintptr_t>(h));
        ++S().changes;
    }
    // A handle taken from another process stands for that process's window and was never
    // published, so it is not unpublished.
    if (!wasAlias) pagelark::desktop::Unpublish(hwnd);
    if (activateNext) {
        std::lock_guard<std::mutex> lock(S().mu);
        Window* o = FindLocked(activateNext);
        // The owner becomes active only on its own thread. It becomes the foreground window only
        // when there is none.
        if (o && o->threadId == GetCurrentThreadId()) {
            QueueLocked(o->threadId).active = activateNext;
            if (!S().foreground) S().foreground = activateNext;
        }
    }
    pagelark::clock::Notify();
    return TRUE;
}

// A foreign window on the desktop also counts as a window.
BOOL IsWindow(HWND hwnd) {
    {
        std::lock_guard<std::mutex> lock(S().mu);
        if (FindLocked(hwnd)) return TRUE;
    }
    return ForeignWindow(hwnd) ? TRUE : FALSE;
}

// ---- Window data ----

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    // Foreign handles have no record and fail here. GWLP_HWNDPARENT gives the parent of a child
    // and the owner of any other window. Styles are cut to 32 bits and then sign-extended. Any
    // other index reads the extra map, and an unset index gives 0.
    std::lock_guard<std::mutex> lock(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        case GWLP_USERDATA:
            return w->userData;
        case GWLP_ID:
            return w->id;
        case GWL_STYLE:
            return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
        default: {
            auto it = w->extra.find(index);
            return it == w->extra.end() ? 0 : it->second;
        }
    }
}

// Sends no message and does not call ShowWindow, so a GWL_STYLE change to WS_VISIBLE only flips
// the stored bit. GWLP_HWNDPARENT returns the old owner but changes it only for windows without a
// parent. An index not set before returns 0 and creates its entry.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    LONG_PTR old = 0;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        Window* w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        switch (index) {
            case GWLP_WNDPROC:
                old = reinterpret_cast<LONG_PTR>(w->proc);
                w->proc = reinterpret_cast<WNDPROC>(value);
                break;
            case GWLP_HINSTANCE:
                old = reinterpret_cast<LONG_PTR>(w->instance);
                w->instance = reinterpret_cast<HINSTANCE>(value);
                break;
            case GWLP_HWNDPARENT:
                old = reinterpret_cast<LONG_PTR>(w->owner);
                if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
                break;
            case GWLP_USERDATA:
                old = w->userData;
                w->userData = value;
                break;
            case GWLP_ID:
                old = w->id;
                w->id = value;
                break;
            case GWL_STYLE:
                old = static_cast<LONG>(w->style);
                w->style = static_cast<DWORD>(value);
                break;
            case GWL_EXSTYLE:
                old = static_cast<LONG>(w->exStyle);
                w->exStyle = static_cast<DWORD>(value);
                break;
            default:
                old = w->extra[index];
                w->extra[index] = value;
        }
        ++S().changes;
    }
    return old;
}

// The 32-bit forms keep only the low 32 bits of the pointer-sized value.
LONG GetWindowLongA(HWND hwnd, int index) {
    return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}
LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

// The text goes through WM_SETTEXT so that the procedure stores it. A null text is sent as "".
BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE
                                                                                         : FALSE;
}

namespace {
// True only for a local window created by the calling thread.
bool OwnedByCaller(HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mu);
    Window* w = FindLocked(hwnd);
    return w && w->threadId == GetCurrentThreadId();
}
}  // namespace

// The caller's own windows are asked (WM_GETTEXT); another thread's window
// answers from its stored text, so a search never waits on a busy thread.
int GetWindowTextA(HWND hwnd, LPSTR buffer, int maxCount) {
    if (!buffer || maxCount <= 0) return 0;
    // The buffer is emptied first, so an unknown handle leaves it empty and returns 0.
    buffer[0] = 0;
    if (OwnedByCaller(hwnd))
        return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                             reinterpret_cast<LPARAM>(buffer)));
    std::string text;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        if (Window* w = FindLocked(hwnd)) {
            text = w->text;
            found = true;
        }
    }
    pagelark::desktop::Record rec;
    if (!found && ForeignWindow(hwnd, &rec)) text = rec.title;
    // Example: with the text "Open" and maxCount 3, "Op" is copied and 2 is returned.
    int n = std::min<int>(static_cast<int>(text.size()), maxCount - 1);
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

// This follows the same split as GetWindowTextA. An unknown handle gives 0.
int GetWindowTextLengthA(HWND hwnd) {
    if (OwnedByCaller(hwnd)) return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
    {
        std::lock_guard<std::mutex> lock(S().mu);
        if (Window* w = FindLocked(hwnd)) return static_cast<int>(w->text.size());
    }
    pagelark::desktop::Record rec;
    return ForeignWindow(hwnd, &rec) ? static_cast<int>(rec.title.size()) : 0;
}

// A local window reports this process and its creating thread. A foreign one reports the ids in
// its desktop record.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    {
        std::lock_guard<std::mutex> lock(S().mu);
        if (Window* w = FindLocked(hwnd)) {
            if (processId) *processId = GetCurrentProcessId();
            return w->threadId;
        }
    }
    pagelark::desktop::Record rec;
    if (!ForeignWindow(hwnd, &rec)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (processId) *processId = rec.processId;
    return rec.threadId;
}

// Property names are folded to lower case, so "Tag" and "tag" name the same slot, and setting a
// name again overwrites it.
BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
    if (!name) return FALSE;
    std::lock_guard<std::mutex> lock(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) return FALSE;
    w->props[LowerAscii(name)] = data;
    return TRUE;
}

HANDLE GetPropA(HWND hwnd, LPCSTR name) {
    if (!name) return nullptr;
    std::lock_guard<std::mutex> lock(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) return nullptr;
    auto it = w->props.find(LowerAscii(name));
    return it == w->props.end() ? nullptr : it->second;
}

// Returns the stored data and drops the entry. A missing name gives null.
HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
    if (!name) return nullptr;
    std::lock_guard<std::mutex> lock(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) return nullptr;
    auto it = w->props.find(LowerAscii(name));
    if (it == w->props.end()) return nullptr;
    HANDLE h = it->second;
    w->props.erase(it);
    return h;
}

// ---- Relations and searches ----

HWND GetParent(HWND hwnd) {
    // The answer depends on the style bits, not on which links are set: an overlapped window gives
    // null even when it has an owner.
    std::lock_guard<std::mutex> lock(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) return nullptr;
    if (w->style & WS_CHILD) return w->parent;
    if (w->style & WS_POPUP) return w->owner;
    return nullptr;
}

// A null new parent moves the window to the top of its band in topLevel. A new parent gets it at
// the end of its children. The style is not changed, and the old parent, or null, is returned. An
// unknown new parent changes nothing.
HWND SetParent(HWND child, HWND newParent) {
    std::lock_guard<std::mutex> lock(S().mu);
    Window* w = FindLocked(child);
    if (!w || (newParent && !FindLocked(newParent))) return nullptr;
    HWND old = w->parent;
    RemoveFrom(SiblingsLocked(*w), child);
    w->parent = newParent;
    if (newParent) {
        FindLocked(newParent)->children.push_back(child);
    } else {
        RaiseTopLevelLocked(child);
    }
    ++S().changes;
    return old;
}

// Example: with siblings [A, B, C] and hwnd B, NEXT gives C, PREV gives A, FIRST gives A and LAST
// gives C. GW_ENABLEDPOPUP always gives null, and a window missing from its sibling list gives
// null.
HWND GetWindow(HWND hwnd, UINT relation) {
    std::lock_guard<std::mutex> lock(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) return nullptr;
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (relation == GW_OWNER) return w->owner;
    if (relation == GW_ENABLEDPOPUP) return nullptr;
    auto& sib = SiblingsLocked(*w);
    auto it = std::find(sib.begin(), sib.end(), hwnd);
    if (it == sib.end()) return nullptr;
    switch (relation) {
        case GW_HWNDFIRST:
            return sib.front();
        case GW_HWNDLAST:
            return sib.back();
        case GW_HWNDNEXT:
            return (it + 1) == sib.end() ? nullptr : *(it + 1);
        case GW_HWNDPREV:
            return it == sib.begin() ? nullptr : *(it - 1);
        default:
            return nullptr;
    }
}

// With a null handle this gives the front of topLevel, the top of the z-order.
HWND GetTopWindow(HWND hwnd) {
    if (!hwnd) {
        std::lock_guard<std::mutex> lock(S().mu);
        return S().topLevel.empty() ? nullptr : S().topLevel.front();
    }
    return GetWindow(hwnd, GW_CHILD);
}

// Being null, the desktop handle passed as a parent makes FindWindowExA search the top-level list.
HWND GetDesktopWindow() { return nullptr; }

// GA_PARENT gives the stored parent, null for top-level windows. Any flag other than GA_PARENT or
// GA_ROOTOWNER gives the root reached through parents. GA_ROOTOWNER then climbs owners from that
// root while the owner's record exists.
HWND GetAncestor(HWND hwnd, UINT flags) {
    std::lock_guard<std::mutex> lock(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) return nullptr;
    if (flags == GA_PARENT) return w->parent;
    HWND root = RootLocked(hwnd);
    if (flags == GA_ROOTOWNER) {
        Window* r = FindLocked(root);
        while (r && r->owner && FindLocked(r->owner)) r = FindLocked(r->owner);
        return r ? r->hwnd : root;
    }
    return root;
}

BOOL IsChild(HWND parent, HWND hwnd) {
    std::lock_guard<std::mutex> lock(S().mu);
    return IsDescendantLocked(parent, hwnd) ? TRUE : FALSE;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    return FindWindowExA(nullptr, nullptr, className, windowName);
}

namespace {
// Chooses the list to search. HWND_MESSAGE means windows with no parent that are not in topLevel,
// gathered in the map's order. A parent means its children, and null means topLevel. Example: in
// [A, B, C] with childAfter B, only C is checked. A childAfter not in the list finds nothing, and
// windows being destroyed are skipped.
HWND FindLocalWindow(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    std::lock_guard<std::mutex> lock(S().mu);
    const std::vector<HWND>* list = &S().topLevel;
    std::vector<HWND> messageOnly;
    if (parent == HWND_MESSAGE) {
        for (auto& [h, w] : S().windows)
            if (!w->parent &&
                std::find(S().topLevel.begin(), S().topLevel.end(), w->hwnd) == S().topLevel.end())
                messageOnly.push_back(w->hwnd);
        list = &messageOnly;
    } else if (parent) {
        Window* p = FindLocked(parent);
        if (!p) return nullptr;
        list = &p->children;
    }
    bool started = childAfter == nullptr;
    for (HWND h : *list) {
        if (!started) {
            started = h == childAfter;
            continue;
        }
        Window* w = FindLocked(h);
        if (w && !w->destroying && TitleMatches(*w, className, windowName)) return h;
    }
    return nullptr;
}

// Top-level windows of the other processes on the desktop, after this
// process's own (the most recently raised first).
HWND FindForeignWindow(HWND childAfter, LPCSTR className, LPCSTR windowName) {
    // When childAfter is null or not a foreign handle, the search starts at the first foreign
    // record. So after the last local match, a search moves on into other processes' windows.
    std::string classKey;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        if (className) classKey = ClassKeyLocked(className);
    }
    bool started = childAfter == nullptr || !pagelark::desktop::IsForeignHandle(childAfter);
    for (const auto& r : pagelark::desktop::ForeignRecords()) {
        if (!started) {
            started = r.hwnd == childAfter;
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(S().mu);
            if (FindLocked(r.hwnd)) continue;  // a local copy stands for it
        }
        if (className && classKey != LowerAscii(r.className)) continue;
        if (windowName && LowerAscii(windowName) != LowerAscii(r.title)) continue;
        return r.hwnd;
    }
    return nullptr;
}
}  // namespace

// Like Windows, class and title compare without case; a null one matches any.
HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    // A search under any parent, including HWND_MESSAGE, never looks at foreign windows.
    EnsureBuiltinClasses();
    if (HWND h = FindLocalWindow(parent, childAfter, className, windowName)) return h;
    if (parent) return nullptr;
    return FindForeignWindow(childAfter, className, windowName);
}

// The callback runs without the lock on a copy of the list, so it may call back into the manager.
// IsWindow skips windows destroyed during the walk. Foreign windows with a local copy are skipped,
// since the local pass already offered them.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
    if (!proc) return FALSE;
    for (HWND h : pagelark::win::TopLevelWindows())
        if (IsWindow(h) && !proc(h, param)) return FALSE;
    for (const auto& r : pagelark::desktop::ForeignRecords()) {
        {
            std::lock_guard<std::mutex> lock(S().mu);
            if (FindLocked(r.hwnd)) continue;
        }
        if (!proc(r.hwnd, param)) return FALSE;
    }
    return TRUE;
}

// An unknown parent yields no windows and returns TRUE. Descendants at every depth are offered in
// pre-order.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
    if (!proc) return FALSE;
    std::vector<HWND> all;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        CollectDescendantsLocked(parent, all);
    }
    for (HWND h : all)
        if (IsWindow(h) && !proc(h, param)) return FALSE;
    return TRUE;
}

// Only top-level windows of that thread are offered, in z-order. Their children and message-only
// windows are left out.
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM param) {
    if (!proc) return FALSE;
    std::vector<HWND> mine;
    {
        std::lock_guard<std::mutex> lock(S().mu);
        for (HWND h : S().topLevel) {
            Window* w = FindLocked(h);
            if (w && w->threadId == threadId) mine.push_back(h);
        }
    }
    for (HWND h : mine)
        if (IsWindow(h) && !proc(h, param)) return FALSE;
    return TRUE;
}
