// Message maps: a class lists the messages, commands and notifications it
// handles between BEGIN_MESSAGE_MAP and END_MESSAGE_MAP; each entry holds
// a small typed thunk that calls the member function, so a handler's
// signature is checked by the compiler. Maps chain to the base class's map.
// Reflected entries (..._REFLECT) are offered to the control that sent a
// notification before its parent sees it.
#pragma once

#include "win32/window.h"

// Only declared here: every thunk takes a CCmdTarget* and casts it to the class that holds the
// map.
class CCmdTarget;

// Offset of reflected messages: a control sees its own WM_COMMAND and
// WM_NOTIFY as WM_REFLECT_BASE + the message.
#define WM_REFLECT_BASE 0xBC00

// A table ends with an all-zero entry whose thunk is null, written by END_MESSAGE_MAP. Single-id
// forms set id and lastId to the same id; plain window messages and reflected entries leave both
// ids zero.
struct AFX_MSGMAP_ENTRY {
    UINT message;  // WM_ message; WM_COMMAND / WM_NOTIFY entries also give code and ids
    UINT code;     // notification code
    UINT id;       // first control or command id
    UINT lastId;   // last id of the range
    // Calls the handler; false when the handler declined (the _EX forms).
    bool (*thunk)(CCmdTarget* self, WPARAM wParam, LPARAM lParam, LRESULT* result);
};

// One per class: lpEntries points at the first entry of the class's table, and pfnGetBaseMap
// yields the base class's map.
struct AFX_MSGMAP {
    // A function rather than a map pointer: each map is a function-local static, built on first
    // call, so chaining does not depend on the order of static initialization between source
    // files.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#ifndef afx_msg
#define afx_msg
#endif

// Goes inside the class body and leaves the access at protected for what follows it. The override
// only compiles when a base class declares a virtual GetMessageMap.
#define DECLARE_MESSAGE_MAP()                     \
  protected:                                      \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens GetThisMessageMap and its entries array; the entry macros that follow each end in a comma.
// ThisClass is the type the thunks cast to, and TheBaseClass names the map to chain to, so
// END_MESSAGE_MAP must close it in the same source file.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const AFX_MSGMAP_ENTRY entries[] = {
// Writes the terminating entry, closes the array and builds the static map linked to the base's
// GetThisMessageMap; the base class must therefore have a message map of its own.
#define END_MESSAGE_MAP()                                                          \
    { 0, 0, 0, 0, nullptr }                                                        \
    }                                                                              \
    ;                                                                              \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, &entries[0]}; \
    return &map;                                                                   \
    }

// The thunk bodies: `self` is the object, `wParam`/`lParam` the message.
#define PL_AFX_THUNK(body)                                                                  \
    [](CCmdTarget* pl_self, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam, \
       [[maybe_unused]] LRESULT* pl_result) -> bool {                                       \
        [[maybe_unused]] ThisClass* self = static_cast<ThisClass*>(pl_self);                \
        body;                                                                               \
        return true;                                                                        \
    }
// Plain window-message entries match by message alone: code and both ids are zero.
#define PL_AFX_ENTRY(msg, body) {msg, 0, 0, 0, PL_AFX_THUNK(body)},

// Commands and control notifications (WM_COMMAND).
#define ON_COMMAND(id, fn) {WM_COMMAND, 0, (UINT)(id), (UINT)(id), PL_AFX_THUNK(self->fn())},
// The handler gets the control id from the low word of wParam; for example, id 1003 within
// 1000..1005 calls fn(1003).
#define ON_COMMAND_RANGE(id, idLast, fn) \
    {WM_COMMAND, 0, (UINT)(id), (UINT)(idLast), PL_AFX_THUNK(self->fn((UINT)LOWORD(wParam)))},
// Matches one notification code from one control; the handler takes no arguments.
#define ON_CONTROL(code, id, fn) \
    {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), PL_AFX_THUNK(self->fn())},
#define ON_CONTROL_RANGE(code, id, idLast, fn)             \
    {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(idLast), \
     PL_AFX_THUNK(self->fn((UINT)LOWORD(wParam)))},
// These aliases are ON_CONTROL with the named notification code.
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_BN_SETFOCUS(id, fn) ON_CONTROL(BN_SETFOCUS, id, fn)
#define ON_BN_KILLFOCUS(id, fn) ON_CONTROL(BN_KILLFOCUS, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_DBLCLK(id, fn) ON_CONTROL(CBN_DBLCLK, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_EDITUPDATE(id, fn) ON_CONTROL(CBN_EDITUPDATE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_SELENDCANCEL(id, fn) ON_CONTROL(CBN_SELENDCANCEL, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)

// Notifications (WM_NOTIFY): void fn(NMHDR*, LRESULT*); the _EX forms
// return BOOL and let the search go on when they return FALSE.
#define ON_NOTIFY(code, id, fn)                       \
    {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id), \
     PL_AFX_THUNK(self->fn(reinterpret_cast<NMHDR*>(lParam), pl_result))},
// Here the id passed to the handler comes from the NMHDR's idFrom, not from wParam.
#define ON_NOTIFY_RANGE(code, id, idLast, fn)                               \
    {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(idLast),                   \
     PL_AFX_THUNK(self->fn((UINT) reinterpret_cast<NMHDR*>(lParam)->idFrom, \
                           reinterpret_cast<NMHDR*>(lParam), pl_result))},
// Written without PL_AFX_THUNK because the result must come from the handler: BOOL fn(UINT id,
// NMHDR*, LRESULT*), where a nonzero return makes the thunk return true and FALSE makes it return
// false. The id is passed even in this single-id form.
#define ON_NOTIFY_EX(code, id, fn)                                                          \
    {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id),                                       \
     [](CCmdTarget* pl_self, WPARAM, LPARAM lParam, LRESULT* pl_result) -> bool {           \
         auto* nm = reinterpret_cast<NMHDR*>(lParam);                                       \
         return static_cast<ThisClass*>(pl_self)->fn((UINT)nm->idFrom, nm, pl_result) != 0; \
     }},
// The same as ON_NOTIFY_EX over the range of ids.
#define ON_NOTIFY_EX_RANGE(code, id, idLast, fn)                                            \
    {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(idLast),                                   \
     [](CCmdTarget* pl_self, WPARAM, LPARAM lParam, LRESULT* pl_result) -> bool {           \
         auto* nm = reinterpret_cast<NMHDR*>(lParam);                                       \
         return static_cast<ThisClass*>(pl_self)->fn((UINT)nm->idFrom, nm, pl_result) != 0; \
     }},

// Reflected notifications, handled by the control itself.
#define ON_CONTROL_REFLECT(code, fn) \
    {WM_REFLECT_BASE + WM_COMMAND, (UINT)(code), 0, 0, PL_AFX_THUNK(self->fn())},
// Reflected entries leave both ids zero, so only the offset message and the code identify them.
#define ON_NOTIFY_REFLECT(code, fn)                   \
    {WM_REFLECT_BASE + WM_NOTIFY, (UINT)(code), 0, 0, \
     PL_AFX_THUNK(self->fn(reinterpret_cast<NMHDR*>(lParam), pl_result))},
// These aliases are ON_CONTROL_REFLECT with the named code.
#define ON_CBN_SELCHANGE_REFLECT(fn) ON_CONTROL_REFLECT(CBN_SELCHANGE, fn)
#define ON_EN_CHANGE_REFLECT(fn) ON_CONTROL_REFLECT(EN_CHANGE, fn)
#define ON_EN_KILLFOCUS_REFLECT(fn) ON_CONTROL_REFLECT(EN_KILLFOCUS, fn)
#define ON_BN_CLICKED_REFLECT(fn) ON_CONTROL_REFLECT(BN_CLICKED, fn)

// Any message: LRESULT fn(WPARAM, LPARAM).
#define ON_MESSAGE(msg, fn) PL_AFX_ENTRY(msg, *pl_result = self->fn(wParam, lParam))

// Window messages with their usual handler signatures.
#define ON_WM_CREATE() \
    PL_AFX_ENTRY(WM_CREATE, *pl_result = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)))
// Handlers that return void leave *pl_result as the caller set it.
#define ON_WM_DESTROY() PL_AFX_ENTRY(WM_DESTROY, self->OnDestroy())
#define ON_WM_NCDESTROY() PL_AFX_ENTRY(WM_NCDESTROY, self->OnNcDestroy())
#define ON_WM_CLOSE() PL_AFX_ENTRY(WM_CLOSE, self->OnClose())
#define ON_WM_PAINT() PL_AFX_ENTRY(WM_PAINT, self->OnPaint())
// The timer id arrives in wParam.
#define ON_WM_TIMER() PL_AFX_ENTRY(WM_TIMER, self->OnTimer((UINT_PTR)wParam))
#define ON_WM_SHOWWINDOW() \
    PL_AFX_ENTRY(WM_SHOWWINDOW, self->OnShowWindow((BOOL)wParam, (UINT)lParam))
// The new width is the low word of lParam and the height the high word, both unsigned.
#define ON_WM_SIZE() \
    PL_AFX_ENTRY(WM_SIZE, self->OnSize((UINT)wParam, (int)LOWORD(lParam), (int)HIWORD(lParam)))
// wParam holds the window that lost the focus, wrapped by CWnd::FromHandle.
#define ON_WM_SETFOCUS() \
    PL_AFX_ENTRY(WM_SETFOCUS, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))))
#define ON_WM_KILLFOCUS() \
    PL_AFX_ENTRY(WM_KILLFOCUS, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))))
// lParam is passed through whole.
#define ON_WM_SYSCOMMAND() PL_AFX_ENTRY(WM_SYSCOMMAND, self->OnSysCommand((UINT)wParam, lParam))
// The handler's icon handle becomes the message result.
#define ON_WM_QUERYDRAGICON() \
    PL_AFX_ENTRY(WM_QUERYDRAGICON, *pl_result = reinterpret_cast<LRESULT>(self->OnQueryDragIcon()))
// The low word of lParam is the repeat count and the high word the scan code and flags.
#define ON_WM_KEYDOWN()      \
    PL_AFX_ENTRY(WM_KEYDOWN, \
                 self->OnKeyDown((UINT)wParam, (UINT)LOWORD(lParam), (UINT)HIWORD(lParam)))
#define ON_WM_KEYUP() \
    PL_AFX_ENTRY(WM_KEYUP, self->OnKeyUp((UINT)wParam, (UINT)LOWORD(lParam), (UINT)HIWORD(lParam)))
#define ON_WM_CHAR() \
    PL_AFX_ENTRY(WM_CHAR, self->OnChar((UINT)wParam, (UINT)LOWORD(lParam), (UINT)HIWORD(lParam)))
// The handler's dialog code becomes the message result.
#define ON_WM_GETDLGCODE() PL_AFX_ENTRY(WM_GETDLGCODE, *pl_result = self->OnGetDlgCode())
// The cast through short keeps coordinates left of or above the origin negative: a low word of
// 0xFFFB gives -5, not 65531.
#define PL_AFX_POINT CPoint((int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam))
#define ON_WM_LBUTTONDOWN() \
    PL_AFX_ENTRY(WM_LBUTTONDOWN, self->OnLButtonDown((UINT)wParam, PL_AFX_POINT))
#define ON_WM_LBUTTONUP() PL_AFX_ENTRY(WM_LBUTTONUP, self->OnLButtonUp((UINT)wParam, PL_AFX_POINT))
#define ON_WM_LBUTTONDBLCLK() \
    PL_AFX_ENTRY(WM_LBUTTONDBLCLK, self->OnLButtonDblClk((UINT)wParam, PL_AFX_POINT))
#define ON_WM_RBUTTONDOWN() \
    PL_AFX_ENTRY(WM_RBUTTONDOWN, self->OnRButtonDown((UINT)wParam, PL_AFX_POINT))
#define ON_WM_MOUSEMOVE() PL_AFX_ENTRY(WM_MOUSEMOVE, self->OnMouseMove((UINT)wParam, PL_AFX_POINT))
// The low word of wParam is the scroll code, the high word the position, and lParam the scroll bar
// control, if any.
#define ON_WM_HSCROLL()                                                                  \
    PL_AFX_ENTRY(WM_HSCROLL, self->OnHScroll((UINT)LOWORD(wParam), (UINT)HIWORD(wParam), \
                                             CWnd::FromHandle(reinterpret_cast<HWND>(lParam))))
#define ON_WM_VSCROLL()                                                                  \
    PL_AFX_ENTRY(WM_VSCROLL, self->OnVScroll((UINT)LOWORD(wParam), (UINT)HIWORD(wParam), \
                                             CWnd::FromHandle(reinterpret_cast<HWND>(lParam))))
