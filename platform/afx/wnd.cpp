// CCmdTarget's map search and CWnd: handle maps, subclassing, the message
// path and the thin wrappers over the window calls.
#include "afx/wnd.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "afx/dialog.h"
#include "win32/window_internal.h"

// ---- CCmdTarget ----

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The table ends with a null-thunk entry, which stops DispatchMapped's entry loop, and the
    // null base pointer ends the chain walk, so this empty map is the root of every map chain.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

// Virtual so a class with its own map can return it; called on a plain CCmdTarget it always yields
// the empty root map.
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

bool CCmdTarget::DispatchMapped(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam,
                                LRESULT* result) {
    // Only command and notify messages, direct or reflected, carry a notification code and control
    // id that an entry must match; for every other message the code and id arguments are ignored.
    const bool withIds = message == WM_COMMAND || message == WM_NOTIFY ||
                         message == WM_REFLECT_BASE + WM_COMMAND ||
                         message == WM_REFLECT_BASE + WM_NOTIFY;
    // Reflected messages come from OnChildNotify with id 0, so the id range test is skipped for
    // them and a reflected entry matches on message and code alone.
    const bool reflected = message >= WM_REFLECT_BASE;
    // Walks from the most-derived map through its bases, so a derived class's handler is tried
    // before a base class's entry for the same message.
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->thunk; ++e) {
            if (e->message != message) continue;
            if (withIds) {
                if (e->code != code) continue;
                // The range e->id..e->lastId is inclusive: an entry for 100..105 takes id 103 and
                // id 105 but not 106.
                if (!reflected && (id < e->id || id > e->lastId)) continue;
            }
            LRESULT r = 0;
            // A thunk that returns false declines the message, and the search goes on through
            // later entries and base maps instead of stopping.
            if (e->thunk(this, wParam, lParam, &r)) {
                // result may be null, as OnCommand passes, and the handler's value is then
                // dropped.
                if (result) *result = r;
                return true;
            }
        }
    }
    return false;
}

// ---- Handle maps ----

namespace {

// Shared by all threads under mu: permanent points at objects that attached themselves and are not
// owned here, while temporary owns wrappers that FromHandle makes on demand.
struct HandleMaps {
    std::mutex mu;
    std::map<HWND, CWnd*> permanent;
    std::map<HWND, std::unique_ptr<CWnd>> temporary;
};

HandleMaps& Maps() {
    // Allocated once and never deleted, so the maps stay valid even while other static objects are
    // being destroyed.
    static auto* m = new HandleMaps;
    return *m;
}

// The message each thread is handling now, for Default().
struct CurrentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// A stack rather than one slot: a handler that sends another message on the same thread nests a
// second AfxWndProc call, and Default() must see the innermost message.
thread_local std::vector<CurrentMessage> tlsCurrent;

}  // namespace

// Only the permanent map is read, so this never creates an object and gives null for a handle no
// object attached.
CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    if (!hwnd) return nullptr;
    std::lock_guard<std::mutex> lock(Maps().mu);
    auto it = Maps().permanent.find(hwnd);
    return it == Maps().permanent.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    // The permanent lookup takes and releases the lock before the lock below is taken, since
    // std::mutex is not recursive.
    if (CWnd* p = FromHandlePermanent(hwnd)) return p;
    std::lock_guard<std::mutex> lock(Maps().mu);
    // Temporary objects of windows that are gone are dropped here.
    for (auto it = Maps().temporary.begin(); it != Maps().temporary.end();) {
        if (!::IsWindow(it->first)) {
            // Clearing m_hWnd first makes the wrapper's destructor skip its own cleanup, which
            // would call FromHandlePermanent and lock mu, already held here.
            it->second->m_hWnd = nullptr;
            it = Maps().temporary.erase(it);
        } else {
            ++it;
        }
    }
    // operator[] inserts an empty slot for a new handle; the returned pointer is freed once its
    // window is gone and a later FromHandle sweeps it, so callers must not keep it.
    auto& slot = Maps().temporary[hwnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

CWnd::CWnd() = default;

CWnd::~CWnd() {
    // Only the object the permanent map lists destroys the window; temporary wrappers and detached
    // objects leave it alone.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // Like MFC, an object that still holds its window destroys it.
        HWND h = m_hWnd;
        // Putting the saved procedure back first lets the control's own procedure handle the
        // destruction messages, since AfxWndProc would find no object after Detach and use
        // DefWindowProcA.
        if (m_pfnSuper && ::IsWindow(h)) {
            SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        }
        // Detaching before destroying means WM_NCDESTROY finds no object, so PostNcDestroy is not
        // called from inside the destructor.
        Detach();
        ::DestroyWindow(h);
    }
}

BOOL CWnd::Attach(HWND hwnd) {
    // Fails on a null handle or when this object already holds one, so a second Attach without
    // Detach returns FALSE; a handle mapped to another object is remapped to this one.
    if (!hwnd || m_hWnd) return FALSE;
    std::lock_guard<std::mutex> lock(Maps().mu);
    m_hWnd = hwnd;
    Maps().permanent[hwnd] = this;
    // Frees any temporary wrapper for the handle, so pointers FromHandle returned for it earlier
    // are no longer valid.
    Maps().temporary.erase(hwnd);
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) {
        std::lock_guard<std::mutex> lock(Maps().mu);
        auto it = Maps().permanent.find(h);
        // Erases only when the map names this object, so detaching a holder that lost the handle
        // leaves the current owner mapped.
        if (it != Maps().permanent.end() && it->second == this) Maps().permanent.erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    // Attach comes first so AfxWndProc can find the object as soon as the procedure is swapped.
    if (!::IsWindow(hwnd) || !Attach(hwnd)) return FALSE;
    auto old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::AfxWndProc)));
    // Saving AfxWndProc as the super would make DefWindowProc call back into AfxWndProc without
    // end, so m_pfnSuper is left null and DefWindowProcA serves instead.
    if (old != &CWnd::AfxWndProc) m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (!parent) return FALSE;
    // The id is looked up among the parent's children; no such child gives FALSE.
    HWND c = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    return c ? SubclassWindow(c) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    // Puts back the procedure SubclassWindow saved before the handle is released; otherwise the
    // window keeps calling AfxWndProc, which falls to DefWindowProcA once no object is mapped.
    if (m_pfnSuper && m_hWnd)
        SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

void CWnd::HookNextCreation() {
    // The lambda captures this, so the object must outlive the creation call until CreateEx clears
    // the hook.
    pagelark::win::SetCreationHook([this](HWND h) { SubclassWindow(h); });
}

// ---- Creation ----

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }
// Called after WM_NCDESTROY has detached the object, and also when PreCreateWindow refuses
// creation.
void CWnd::PostNcDestroy() {}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, LPVOID param) {
    // WS_CHILD is always added, so this form only makes child windows; top-level windows go
    // through CreateEx.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, LPVOID param) {
    // RECT gives edges but the window call wants origin and size: {10, 20, 110, 70} becomes x 10,
    // y 20, width 100, height 50; the id travels in the menu slot.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top,
                    parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, LPVOID param) {
    // An object holds at most one window at a time.
    if (m_hWnd) return FALSE;
    // Brace order follows CREATESTRUCT's fields: params, instance (left null), menu, parent, cy,
    // cx, y, x, style, name, class, ex style.
    CREATESTRUCT cs{
        param,      nullptr,   menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    // PreCreateWindow may edit cs, and the call below reads every field back from cs.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    HookNextCreation();
    HWND h = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName,
                               static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                               cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Cleared whether creation worked or not, so the hook cannot catch a later, unrelated window.
    pagelark::win::SetCreationHook(nullptr);
    // Success needs a handle and the hook having attached it to this object; a window created but
    // not routed here counts as failure and is not destroyed here.
    return h != nullptr && m_hWnd == h;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    HWND h = m_hWnd;
    // Checked before destroying, since the WM_NCDESTROY handling in AfxWndProc detaches a
    // permanent object during the call.
    const bool mine = FromHandlePermanent(h) == this;
    BOOL ok = ::DestroyWindow(h);
    // A window that was only attached (never routed here) is let go.
    if (!mine) Detach();
    return ok;
}

// ---- The message path ----

LRESULT CWnd::AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A window whose object detached gets DefWindowProcA, not its saved procedure.
    CWnd* wnd = FromHandlePermanent(hwnd);
    if (!wnd) return ::DefWindowProcA(hwnd, message, wParam, lParam);
    // Pushed and popped around the call so that Default() inside any handler sees this message,
    // with nested sends stacked on top.
    tlsCurrent.push_back({hwnd, message, wParam, lParam});
    LRESULT r = wnd->WindowProc(message, wParam, lParam);
    tlsCurrent.pop_back();
    // Cleanup runs after WindowProc so the handlers of the last message still see the object
    // attached.
    if (message == WM_NCDESTROY) {
        // The window is gone: let the object go, then its last call.
        if (FromHandlePermanent(hwnd) == wnd) {
            wnd->Detach();
            // Cleared so a later Create or subclass of this object starts without the old
            // procedure.
            wnd->m_pfnSuper = nullptr;
            wnd->PostNcDestroy();
        }
    }
    return r;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // FALSE from OnWndMsg means no handler took the message, and the default procedure runs.
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND) {
        // FALSE lets WindowProc run the default procedure; a handled command always yields result
        // 0.
        if (!OnCommand(wParam, lParam)) return FALSE;
        if (result) *result = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        LRESULT r = 0;
        if (!OnNotify(wParam, lParam, &r)) return FALSE;
        if (result) *result = r;
        return TRUE;
    }
    // Other messages are searched with code and id 0, which DispatchMapped ignores for them.
    return DispatchMapped(message, 0, 0, wParam, lParam, result) ? TRUE : FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // wParam 0x00010064 gives id 100 (0x64) and code 1.
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // A zero lParam (a menu or accelerator command) skips reflection and goes straight to this
    // window's map.
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control) {
        // The control sees its own notification first.
        CWnd* child = FromHandlePermanent(control);
        // The child is offered the notification first, and a child that handles it keeps it from
        // the parent's map; child != this stops a window reflecting to itself.
        if (child && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr))
            return TRUE;
    }
    return DispatchMapped(WM_COMMAND, code, id, wParam, lParam, nullptr) ? TRUE : FALSE;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    // A null lParam counts as not handled.
    if (!nm) return FALSE;
    CWnd* child = FromHandlePermanent(nm->hwndFrom);
    if (child && child != this && child->OnChildNotify(WM_NOTIFY, wParam, lParam, result))
        return TRUE;
    // idFrom is narrowed to UINT for the range test.
    return DispatchMapped(WM_NOTIFY, nm->code, static_cast<UINT>(nm->idFrom), wParam, lParam,
                          result)
               ? TRUE
               : FALSE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    UINT code = 0;
    if (message == WM_COMMAND) {
        code = HIWORD(wParam);
    } else if (message == WM_NOTIFY) {
        // Expects lParam to point at an NMHDR; OnNotify has already checked it is not null.
        code = reinterpret_cast<NMHDR*>(lParam)->code;
    } else {
        // Only commands and notifications are reflected.
        return FALSE;
    }
    // Reflected messages are looked up at WM_REFLECT_BASE plus the original message, with id 0 so
    // id ranges are ignored.
    return DispatchMapped(WM_REFLECT_BASE + message, code, 0, wParam, lParam, result) ? TRUE
                                                                                      : FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A subclassed control falls back to its saved procedure, so it keeps its own behaviour for
    // messages the map does not take.
    if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    // Outside any AfxWndProc call on this thread there is no current message, and 0 is returned.
    if (tlsCurrent.empty()) return 0;
    // Copied, not referenced: DefWindowProc may nest sends that grow the vector and move its
    // entries.
    const CurrentMessage m = tlsCurrent.back();
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg) {
    // Climbs from the target up its parents: for a button in a dialog it offers the button, then
    // the dialog, and stops because the dialog lacks WS_CHILD.
    for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
        CWnd* wnd = FromHandlePermanent(h);
        if (wnd && wnd->PreTranslateMessage(msg)) return TRUE;
        if (h == stop) break;
        if (!(::GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) break;
    }
    return FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}
LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendDlgItemMessageA(m_hWnd, id, message, wParam, lParam);
}

// ---- Data exchange ----

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

// ---- Text ----

void CWnd::SetWindowText(LPCTSTR text) { ::SetWindowTextA(m_hWnd, text); }
int CWnd::GetWindowText(LPTSTR buffer, int maxCount) const {
    return ::GetWindowTextA(m_hWnd, buffer, maxCount);
}
void CWnd::GetWindowText(CString& text) const {
    // The length leaves out the terminating zero, so the buffer gets n + 1: text "abc" gives n 3
    // and a 4-char buffer.
    const int n = ::GetWindowTextLengthA(m_hWnd);
    char* buf = text.GetBuffer(n + 1);
    ::GetWindowTextA(m_hWnd, buf, n + 1);
    text.ReleaseBuffer();
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
void CWnd::SetDlgItemText(int id, LPCTSTR text) { ::SetDlgItemTextA(m_hWnd, id, text); }
int CWnd::GetDlgItemText(int id, LPTSTR buffer, int maxCount) const {
    return static_cast<int>(::GetDlgItemTextA(m_hWnd, id, buffer, maxCount));
}
int CWnd::GetDlgItemText(int id, CString& text) const {
    HWND c = ::GetDlgItem(m_hWnd, id);
    // Emptied first so a missing control yields empty text and 0.
    text.Empty();
    if (!c) return 0;
    // FromHandle may make a temporary wrapper, used only for this call.
    FromHandle(c)->GetWindowText(text);
    return text.GetLength();
}
void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    ::SetDlgItemInt(m_hWnd, id, value, isSigned);
}
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
}
void CWnd::CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
void CWnd::CheckRadioButton(int first, int last, int check) {
    ::CheckRadioButton(m_hWnd, first, last, check);
}
int CWnd::GetCheckedRadioButton(int first, int last) const {
    // The lowest checked id of the range, as a walk over the ids in order finds it.
    int found = 0;
    // Direct children come in z-order, not id order, so the lowest checked id is tracked
    // explicitly.
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(c);
        // Skips ids outside the range and ids not below the best so far: with range 10..12 and 12
        // and 11 checked, 11 is returned whichever comes first.
        if (id < first || id > last || (found && id >= found)) continue;
        // Only BST_CHECKED counts; an indeterminate button is passed over.
        if (::SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED) found = id;
    }
    return found;
}

// ---- State ----

BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
// Returns the window that had focus before, possibly a temporary wrapper, or null.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    // A null insertAfter passes a null handle, which the window call reads as HWND_TOP.
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
    // A null rect does nothing.
    if (rect)
        ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left,
                     rect->bottom - rect->top, repaint);
}
void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
void CWnd::ClientToScreen(LPRECT rect) const {
    if (!rect) return;
    // Both corners are converted, so the rect keeps its width and height and only moves.
    POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
    ::ClientToScreen(m_hWnd, &a);
    ::ClientToScreen(m_hWnd, &b);
    *rect = RECT{a.x, a.y, b.x, b.y};
}
void CWnd::ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
void CWnd::ScreenToClient(LPRECT rect) const {
    if (!rect) return;
    POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
    ::ScreenToClient(m_hWnd, &a);
    ::ScreenToClient(m_hWnd, &b);
    *rect = RECT{a.x, a.y, b.x, b.y};
}
void CWnd::CenterWindow(CWnd*) {}  // the front ends place top-level windows themselves
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
    DWORD s = GetStyle();
    DWORD n = (s & ~remove) | add;
    // Nothing is written when the style would not change: style 0x10000000 with add 0x10000000
    // gives n == s and FALSE.
    if (n == s) return FALSE;
    ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(n));
    return TRUE;
}
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
    DWORD s = GetExStyle();
    DWORD n = (s & ~remove) | add;
    if (n == s) return FALSE;
    ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(n));
    return TRUE;
}
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

// ---- Relations ----

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
int CWnd::SetDlgCtrlID(int id) {
    // Returns the previous id.
    return static_cast<int>(::SetWindowLongPtrA(m_hWnd, GWLP_ID, id));
}
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
CWnd* CWnd::GetWindow(UINT relation) const { return FromHandle(::GetWindow(m_hWnd, relation)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const {
    return FromHandle(::GetNextDlgTabItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
}
// A null wnd gives FALSE.
BOOL CWnd::IsChild(const CWnd* wnd) const { return wnd && ::IsChild(m_hWnd, wnd->m_hWnd); }
CWnd* CWnd::FindWindow(LPCTSTR className, LPCTSTR windowName) {
    return FromHandle(::FindWindowA(className, windowName));
}

// ---- Timers and message boxes ----

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    return ::SetTimer(m_hWnd, id, elapseMs, proc);
}
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

// ---- Default handlers ----

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// Each default handler replays the current message through Default(), so it is only meaningful
// while its own message is being handled; called elsewhere it replays whatever message is current,
// or returns 0.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CWnd*) { Default(); }

// CWnd's own map is empty: every message takes the default path.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    // The map is never freed or erased from, so the name pointers handed to RegisterClassA and
    // returned to callers stay valid for the process.
    static std::mutex mu;
    static auto* names = new std::map<std::string, std::string>;
    char name[96];
    // The name encodes all four arguments, so equal arguments share one class and any difference
    // gets its own.
    std::snprintf(name, sizeof name, "Afx:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
                  static_cast<void*>(background), static_cast<void*>(icon));
    std::lock_guard<std::mutex> lock(mu);
    auto& stored = (*names)[name];
    // operator[] inserts an empty string on first use, and an empty entry marks a class not yet
    // registered.
    if (stored.empty()) {
        stored = name;
        WNDCLASSA wc{};
        wc.style = classStyle;
        // The class runs DefWindowProcA; routing to a CWnd comes from subclassing at creation, not
        // from the class.
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hCursor = cursor;
        wc.hbrBackground = background;
        wc.hIcon = icon;
        wc.lpszClassName = stored.c_str();
        ::RegisterClassA(&wc);
    }
    return stored.c_str();
}
