// The dialog manager: templates, dialog creation, the dialog class's
// default handling, keyboard navigation (IsDialogMessage) and the modal loop.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "win32/clock.h"
#include "win32/sync.h"
#include "win32/window_state.h"

namespace pagelark::win {
namespace {

// Allocated once and never freed, so the mutex and the map survive static destruction at exit.
std::mutex& TemplatesMu() {
    static auto* m = new std::mutex;
    return *m;
}
std::map<int, DialogTemplate>& Templates() {
    static auto* t = new std::map<int, DialogTemplate>;
    return *t;
}

// Per-dialog state. EndDialog sets ended and result, which DialogEnded and the modal loop read.
// lastFocus is saved on deactivation and restored on WM_SETFOCUS.
struct DialogData : ClassData {
    bool ended = false;
    INT_PTR result = 0;
    HWND lastFocus = nullptr;
};

// Attaches a fresh DialogData when the window has none. As a result, EndDialog and WM_SETFOCUS
// work even on a dialog that was not made by CreateDialogFromTemplate.
std::shared_ptr<DialogData> DialogDataOf(HWND dlg) {
    auto d = GetClassData<DialogData>(dlg);
    if (!d) {
        d = std::make_shared<DialogData>();
        SetClassData(dlg, d);
    }
    return d;
}

// Dialog units become pixels by integer division, which truncates. For example, x = 10 gives 10 *
// kBaseUnitX / 4, and y = 10 gives 10 * kBaseUnitY / 8.
int ToPxX(int dlu) { return dlu * kBaseUnitX / 4; }
int ToPxY(int dlu) { return dlu * kBaseUnitY / 8; }

// Only the window's own style is checked, so a control inside a hidden parent can still qualify.
bool IsTabCandidate(HWND h) {
    DWORD style = detail::StyleOf(h);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Direct children only, in GetWindow order. Grandchildren are not included.
std::vector<HWND> ChildrenOf(HWND dlg) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
}

bool IsControlParent(HWND h) { return (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0; }

// The controls that Tab walks, in order: the dialog's children, where a
// visible and enabled child with WS_EX_CONTROLPARENT (a page inside the
// dialog) stands for its own controls, as the dialog manager recurses
// into such children.
void AppendNavigationOrder(HWND parent, std::vector<HWND>* out) {
    // A hidden or disabled control parent contributes nothing, neither itself nor its controls. A
    // control parent never appears in the list itself, only its controls do.
    for (HWND c : ChildrenOf(parent)) {
        if (IsControlParent(c)) {
            if (IsTabCandidate(c)) AppendNavigationOrder(c, out);
            continue;
        }
        out->push_back(c);
    }
}

// The dialog whose navigation a key in `dlg` takes part in: a page that is
// a control parent inside another dialog belongs to the outer one.
HWND NavigationRoot(HWND dlg) {
    // Climbs while the window is a child, a control parent and has a parent. For example, a page
    // inside a control-parent tab inside a dialog yields the dialog.
    HWND root = dlg;
    while ((detail::StyleOf(root) & WS_CHILD) && IsControlParent(root) && GetParent(root))
        root = GetParent(root);
    return root;
}

// Takes the first direct child whose WM_GETDLGCODE reports DLGC_DEFPUSHBUTTON, and null when there
// is none.
HWND DefaultButton(HWND dlg) {
    for (HWND c : ChildrenOf(dlg)) {
        if (SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return c;
    }
    return nullptr;
}

// A null control is ignored. Controls reporting DLGC_HASSETSEL get all their text selected, as the
// dialog manager does on Tab.
void FocusControl(HWND control) {
    if (!control) return;
    SetFocus(control);
    if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageA(control, EM_SETSEL, 0, -1);
}

// Read once at the start and once at the end of each modal loop. If it changes in between,
// ModalStarted and ModalEnded go to different observers.
std::atomic<ModalObserver*> gModalObserver{nullptr};

}  // namespace

void SetModalObserver(ModalObserver* observer) { gModalObserver = observer; }

void RegisterDialogTemplate(const DialogTemplate& tmpl) {
    std::lock_guard<std::mutex> lock(TemplatesMu());
    // A template with an existing id replaces the earlier one.
    Templates()[tmpl.id] = tmpl;
}

// Takes a copy under the lock. A null out only tests whether the id exists.
bool FindDialogTemplate(int id, DialogTemplate* out) {
    std::lock_guard<std::mutex> lock(TemplatesMu());
    auto it = Templates().find(id);
    if (it == Templates().end()) return false;
    if (out) *out = it->second;
    return true;
}

// A window without DialogData counts as ended only once it is destroyed. result is written only
// when ended is set.
bool DialogEnded(HWND dialog, INT_PTR* result) {
    auto d = GetClassData<DialogData>(dialog);
    if (!d) return !IsWindow(dialog);
    if (d->ended && result) *result = d->result;
    return d->ended;
}

HWND CreateDialogFromTemplate(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM param) {
    // 1. The dialog window, hidden until it is initialised.
    DWORD style = static_cast<DWORD>(tmpl.style) & ~static_cast<DWORD>(WS_VISIBLE);
    // DS_CONTROL turns the dialog into a child window, such as a page inside another dialog.
    if (style & DS_CONTROL) style = (style & ~static_cast<DWORD>(WS_POPUP)) | WS_CHILD;
    HWND dlg = CreateWindowExA(tmpl.exStyle | ((style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0),
                               "#32770", tmpl.caption.c_str(), style, ToPxX(tmpl.x), ToPxY(tmpl.y),
                               ToPxX(tmpl.cx), ToPxY(tmpl.cy), owner, nullptr, nullptr, nullptr);
    if (!dlg) return nullptr;
    // The data is attached before the procedure is set. Messages sent during CreateWindowExA find
    // no DWLP_DLGPROC and go straight to DefDlgProcA.
    DialogDataOf(dlg);
    SetWindowLongPtrA(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));

    // 2. The controls, in template order (which is also the tab order).
    for (const auto& item : tmpl.items) {
        DWORD itemStyle = item.style | WS_CHILD | (item.hidden ? 0 : WS_VISIBLE);
        HWND c = CreateWindowExA(item.exStyle, item.className.c_str(), item.text.c_str(), itemStyle,
                                 ToPxX(item.x), ToPxY(item.y), ToPxX(item.cx), ToPxY(item.cy), dlg,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), nullptr,
                                 nullptr);
        // With DS_NOFAILCREATE, a control that fails to be created is skipped. Otherwise the whole
        // dialog is destroyed and null is returned.
        if (!c && !(tmpl.style & DS_NOFAILCREATE)) {
            DestroyWindow(dlg);
            return nullptr;
        }
    }

    // 3. WM_INITDIALOG; TRUE gives the focus to the first tab stop.
    HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    // The first tab stop is computed before WM_INITDIALOG and passed in wParam. The procedure may
    // destroy the dialog during the message, hence the IsWindow check that follows.
    LRESULT focusDefault = SendMessageA(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(dlg)) return nullptr;
    // A nonzero reply focuses the first tab stop. A procedure that set focus itself returns FALSE,
    // as DialogWindowProc then passes on.
    if (focusDefault && first && IsWindow(first)) FocusControl(first);

    // 4. Shown now when the template says so.
    if (tmpl.style & WS_VISIBLE) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        if (tmpl.style & DS_SETFOREGROUND) SetForegroundWindow(dlg);
    }
    return dlg;
}

INT_PTR RunModalDialog(HWND dlg, HWND owner, const std::function<bool(MSG*)>& preTranslate) {
    if (!IsWindow(dlg)) return -1;
    // The owner is disabled only if it was enabled, and it is re-enabled afterwards only in that
    // case.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    INT_PTR result = -1;
    // A dialog already ended, for example by EndDialog inside WM_INITDIALOG, is never shown, and
    // its result is returned at once.
    if (!DialogEnded(dlg, &result)) {
        if (!IsWindowVisible(dlg)) ShowWindow(dlg, SW_SHOWNORMAL);
        if (IsWindow(dlg) && (detail::StyleOf(dlg) & (DS_SETFOREGROUND | DS_SYSMODAL)))
            SetForegroundWindow(dlg);
        if (ModalObserver* o = gModalObserver.load()) o->ModalStarted(dlg);
        MSG msg;
        while (IsWindow(dlg) && !DialogEnded(dlg, &result)) {
            if (!GetMessageA(&msg, nullptr, 0, 0)) {
                // WM_QUIT ends the dialog with -1 and is reposted so that the enclosing loop stops
                // as well.
                PostQuitMessage(static_cast<int>(msg.wParam));  // the outer loop sees it too
                result = -1;
                break;
            }
            // A given preTranslate replaces IsDialogMessageA entirely. IsDialogMessageA dispatches
            // every message of the dialog's windows itself, so only messages for other windows
            // reach the dispatch below.
            if (preTranslate ? preTranslate(&msg) : IsDialogMessageA(dlg, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (ModalObserver* o = gModalObserver.load()) o->ModalEnded(dlg);
    }
    if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    return result;
}

}  // namespace pagelark::win

using namespace pagelark::win;

namespace pagelark::win::detail {

// The dialog class: the dialog procedure first; what it leaves gets the
// dialog manager's default handling.
LRESULT DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // When the procedure returns nonzero, the listed messages use that return value as their
    // result, and every other message uses DWLP_MSGRESULT. For example, a procedure that stores 5
    // in DWLP_MSGRESULT and returns TRUE for WM_COMMAND yields 5.
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hwnd, DWLP_DLGPROC));
    if (proc) {
        INT_PTR r = proc(hwnd, message, wParam, lParam);
        if (r) {
            switch (message) {
                case WM_INITDIALOG:
                case WM_CTLCOLORMSGBOX:
                case WM_CTLCOLOREDIT:
                case WM_CTLCOLORLISTBOX:
                case WM_CTLCOLORBTN:
                case WM_CTLCOLORDLG:
                case WM_CTLCOLORSTATIC:
                case WM_QUERYDRAGICON:
                    return r;
                default:
                    return GetWindowLongPtrA(hwnd, DWLP_MSGRESULT);
            }
        }
        // A zero reply to WM_INITDIALOG is kept as FALSE, so no default focus is set. Any other
        // zero reply falls through to the default handling.
        if (message == WM_INITDIALOG) return FALSE;
    }
    return DefDlgProcA(hwnd, message, wParam, lParam);
}

}  // namespace pagelark::win::detail

// Default handling for dialogs. With no procedure at all, WM_INITDIALOG answers TRUE, so
// CreateDialogFromTemplate focuses the first tab stop.
LRESULT DefDlgProcA(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_CLOSE:
            // Closing becomes an IDCANCEL click. lParam is the cancel button, or null when the
            // dialog has none.
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
            return 0;
        case DM_GETDEFID: {
            HWND def = DefaultButton(dlg);
            // The id goes in the low word and DC_HASDEFID in the high word. When there is no
            // default button, the reply is 0.
            return def ? MAKELONG(GetDlgCtrlID(def), DC_HASDEFID) : 0;
        }
        case DM_SETDEFID: {
            // Every push-button child is restyled. Only the one whose id equals wParam becomes
            // default, so an id that matches no button leaves all of them plain.
            for (HWND c : ChildrenOf(dlg)) {
                LRESULT code = SendMessageA(c, WM_GETDLGCODE, 0, 0);
                if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) continue;
                const bool makeDefault = GetDlgCtrlID(c) == static_cast<int>(wParam);
                SendMessageA(c, BM_SETSTYLE, makeDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
            }
            return TRUE;
        }
        case WM_NEXTDLGCTL: {
            HWND target;
            // A nonzero lParam means wParam is the control's handle. Otherwise wParam chooses the
            // direction, with nonzero meaning previous.
            if (lParam) {
                target = reinterpret_cast<HWND>(wParam);
            } else {
                target = GetNextDlgTabItem(dlg, GetFocus(), wParam != 0);
            }
            FocusControl(target);
            return 0;
        }
        case WM_SETFOCUS: {
            auto d = DialogDataOf(dlg);
            // The saved control is restored only while it is still a child. Otherwise focus goes
            // to the first tab stop.
            HWND to = d->lastFocus && IsChild(dlg, d->lastFocus)
                          ? d->lastFocus
                          : GetNextDlgTabItem(dlg, nullptr, FALSE);
            if (to) FocusControl(to);
            return 0;
        }
        case WM_ACTIVATE:
            // The focused child is remembered on deactivation. The message returns 0 without
            // reaching DefWindowProcA.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND f = GetFocus();
                if (f && IsChild(dlg, f)) DialogDataOf(dlg)->lastFocus = f;
            }
            return 0;
        case WM_GETDLGCODE:
            return 0;
        default:
            return DefWindowProcA(dlg, message, wParam, lParam);
    }
}

HWND CreateDialogParamA(HINSTANCE, LPCSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM initParam) {
    DialogTemplate t;
    // Only integer template ids are looked up. Named templates and unknown ids fail with 1814, and
    // the instance handle is ignored.
    if (!IS_INTRESOURCE(templateName) ||
        !FindDialogTemplate(static_cast<int>(reinterpret_cast<uintptr_t>(templateName)), &t)) {
        SetLastError(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND
        return nullptr;
    }
    return CreateDialogFromTemplate(t, parent, proc, initParam);
}

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM initParam) {
    DialogTemplate t;
    if (!IS_INTRESOURCE(templateName) ||
        !FindDialogTemplate(static_cast<int>(reinterpret_cast<uintptr_t>(templateName)), &t)) {
        SetLastError(1814);
        return -1;
    }
    // The owner is the root of parent, so a control passed as parent still disables its top-level
    // window.
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    // WS_VISIBLE is stripped here so that RunModalDialog shows the dialog only after its ended
    // check.
    t.style &= ~static_cast<DWORD>(WS_VISIBLE);  // the modal loop shows it
    HWND dlg = CreateDialogFromTemplate(t, owner, proc, initParam);
    if (!dlg) return -1;
    INT_PTR r = RunModalDialog(dlg, owner);
    // The procedure may already have destroyed the dialog, hence the IsWindow check.
    if (IsWindow(dlg)) DestroyWindow(dlg);
    return r;
}

BOOL EndDialog(HWND dlg, INT_PTR result) {
    if (!IsWindow(dlg)) return FALSE;
    auto d = DialogDataOf(dlg);
    d->ended = true;
    d->result = result;
    // The owner is enabled before the dialog is hidden.
    HWND owner = GetWindow(dlg, GW_OWNER);
    if (owner) EnableWindow(owner, TRUE);
    // Hidden without WM_SHOWWINDOW, as Windows does.
    SetWindowPos(dlg, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Ending takes effect only when the modal loop next checks DialogEnded. This post makes sure
    // GetMessageA returns.
    PostMessageA(dlg, WM_NULL, 0, 0);  // wakes the modal loop
    return TRUE;
}

// Like IsDialogMessage: Tab and Shift+Tab move between tab stops, arrows
// within a group, Enter presses the focused push button or the default
// one (IDOK when there is none), Escape sends IDCANCEL; every other
// message of the dialog's windows is translated and dispatched here.
BOOL IsDialogMessageA(HWND dlg, LPMSG msg) {
    // Messages outside the dialog's tree return FALSE. All others return TRUE, whether handled as
    // navigation or dispatched below.
    if (!msg || !dlg || (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd))) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        // The control receives the message itself in lParam. DLGC_WANTALLKEYS or DLGC_WANTMESSAGE
        // lets the key reach it without any navigation.
        const LRESULT code =
            SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
            HWND focus = GetFocus();
            switch (msg->wParam) {
                case VK_TAB:
                    if (code & DLGC_WANTTAB) break;
                    FocusControl(
                        GetNextDlgTabItem(NavigationRoot(dlg), focus, GetKeyState(VK_SHIFT) < 0));
                    return TRUE;
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN: {
                    if (code & DLGC_WANTARROWS) break;
                    const bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
                    HWND next = GetNextDlgGroupItem(dlg, focus, back);
                    if (next && next != focus) {
                        FocusControl(next);
                        // An auto radio button is clicked on arrival, so moving with the arrows
                        // also selects it.
                        if ((SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) &&
                            (detail::StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                            SendMessageA(next, BM_CLICK, 0, 0);
                    }
                    return TRUE;
                }
                case VK_RETURN: {
                    int id = IDOK;
                    HWND button = nullptr;
                    // A focused push button answers with its own id. Otherwise the default id is
                    // used, or IDOK when there is none, in which case the button handle may be
                    // null. For example, with focus in an edit and default id 1002, WM_COMMAND
                    // goes out with 1002 and BN_CLICKED.
                    if (focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
                        button = focus;
                        id = GetDlgCtrlID(focus);
                    } else {
                        LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
                        if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
                        button = GetDlgItem(dlg, id);
                    }
                    // A disabled target button swallows the key without sending a command.
                    if (button && !IsWindowEnabled(button)) return TRUE;
                    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(button));
                    return TRUE;
                }
                case VK_ESCAPE: {
                    HWND cancel = GetDlgItem(dlg, IDCANCEL);
                    if (cancel && !IsWindowEnabled(cancel)) return TRUE;
                    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(cancel));
                    return TRUE;
                }
                default:
                    break;
            }
        }
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

HWND GetDlgItem(HWND dlg, int id) {
    // Direct children only, first match. Controls inside a control-parent page are not found.
    for (HWND c : ChildrenOf(dlg))
        if (GetDlgCtrlID(c) == id) return c;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) { return static_cast<int>(GetWindowLongPtrA(hwnd, GWLP_ID)); }

BOOL SetDlgItemTextA(HWND dlg, int id, LPCSTR text) {
    HWND c = GetDlgItem(dlg, id);
    return c ? SetWindowTextA(c, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dlg, int id, LPSTR buffer, int maxCount) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) {
        // A missing control still leaves an empty string in the buffer.
        if (buffer && maxCount > 0) buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(c, buffer, maxCount));
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
    // 24 bytes hold any 32-bit value in either form. When signed, the value is reinterpreted, so
    // 0xFFFFFFFF prints as "-1".
    char buf[24];
    if (isSigned) {
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
    } else {
        std::snprintf(buf, sizeof buf, "%u", value);
    }
    return SetDlgItemTextA(dlg, id, buf);
}

UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
    char buf[64];
    // The text is read into a 64-byte buffer, so anything past 63 characters is cut off before
    // parsing.
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    const char* p = buf;
    while (*p == ' ') ++p;
    bool neg = false;
    // A minus sign is accepted only when isSigned is set. A plus sign or any other leading
    // character fails.
    if (isSigned && *p == '-') {
        neg = true;
        ++p;
    }
    if (!(*p >= '0' && *p <= '9')) {
        if (translated) *translated = FALSE;
        return 0;
    }
    unsigned long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + static_cast<unsigned>(*p++ - '0');
        // The magnitude is checked after every digit, so overlong input fails before it can wrap.
        if (v > 0xFFFFFFFFull) {
            if (translated) *translated = FALSE;
            return 0;
        }
    }
    while (*p == ' ') ++p;
    if (*p) {
        if (translated) *translated = FALSE;
        return 0;
    }
    if (translated) *translated = TRUE;
    // Negative values wrap into the unsigned result. For example, "-5" gives v = 5 and returns
    // 4294967291. Input such as "12a" fails with 0 and *translated set to FALSE.
    return neg ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

LRESULT SendDlgItemMessageA(HWND dlg, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dlg, id);
    return c ? SendMessageA(c, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return FALSE;
    // The button's reply is ignored. TRUE means only that the control exists.
    SendMessageA(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    return c ? static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
    if (!dlg) return FALSE;
    // Every direct child whose id lies in [first, last] gets BM_SETCHECK, whatever its kind. A
    // check id outside the range unchecks them all.
    for (HWND c : ChildrenOf(dlg)) {
        const int id = GetDlgCtrlID(c);
        if (id < first || id > last) continue;
        SendMessageA(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dlg, HWND control, BOOL previous) {
    std::vector<HWND> kids;
    AppendNavigationOrder(dlg, &kids);
    std::vector<HWND> stops;
    for (HWND c : kids)
        if (IsTabCandidate(c) && (detail::StyleOf(c) & WS_TABSTOP)) stops.push_back(c);
    // With no tab stops at all, the control is returned unchanged.
    if (stops.empty()) return control;
    // A window inside a control (an in-place editor) counts as that control.
    auto pos = kids.end();
    // Walks up from the control until it meets a window in the order, stopping at dlg, so an
    // editor inside a list control resolves to that control.
    for (HWND h = control; h && h != dlg && pos == kids.end(); h = GetParent(h))
        pos = std::find(kids.begin(), kids.end(), h);
    // A null or unknown control yields the first stop, or the last when moving backward.
    if (!control || pos == kids.end()) return previous ? stops.back() : stops.front();
    // Walk from the control's place in the order, wrapping around.
    const size_t n = kids.size();
    size_t i = static_cast<size_t>(pos - kids.begin());
    for (size_t k = 1; k <= n; ++k) {
        // Indices wrap around. For example, with kids [A, B, C], stops A and C and control B,
        // forward gives j = 2 (C) and backward gives j = 0 (A). Since k reaches n, a control that
        // is the only stop returns itself.
        size_t j = previous ? (i + n - k) % n : (i + k) % n;
        HWND c = kids[j];
        if (IsTabCandidate(c) && (detail::StyleOf(c) & WS_TABSTOP)) return c;
    }
    return control;
}

// Works on direct children only, and the control must be one of them, or it is returned unchanged.
HWND GetNextDlgGroupItem(HWND dlg, HWND control, BOOL previous) {
    std::vector<HWND> kids = ChildrenOf(dlg);
    auto pos = std::find(kids.begin(), kids.end(), control);
    if (pos == kids.end()) return control;
    // The group: from the nearest WS_GROUP at or before the control up to
    // the next WS_GROUP.
    size_t i = static_cast<size_t>(pos - kids.begin());
    size_t first = i;
    while (first > 0 && !(detail::StyleOf(kids[first]) & WS_GROUP)) --first;
    size_t last = i + 1;
    while (last < kids.size() && !(detail::StyleOf(kids[last]) & WS_GROUP)) ++last;
    const size_t n = last - first;
    // The search skips the control itself and wraps within the group. For example, with kids [R1
    // (group), R2, R3, OK (group)] and control R3, first = 0, last = 3 and n = 3, so forward gives
    // k = 1 and j = (2 + 1) % 3 = 0, which is R1. If no candidate is found, the control is
    // returned.
    for (size_t k = 1; k < n; ++k) {
        size_t off = i - first;
        size_t j = first + (previous ? (off + n - k) % n : (off + k) % n);
        if (IsTabCandidate(kids[j])) return kids[j];
    }
    return control;
}

// The window is ignored. It uses the same fixed base units and truncating division as ToPxX and
// ToPxY.
BOOL MapDialogRect(HWND, LPRECT rect) {
    if (!rect) return FALSE;
    rect->left = rect->left * kBaseUnitX / 4;
    rect->right = rect->right * kBaseUnitX / 4;
    rect->top = rect->top * kBaseUnitY / 8;
    rect->bottom = rect->bottom * kBaseUnitY / 8;
    return TRUE;
}

// The horizontal unit is in the low word and the vertical unit in the high word.
LONG GetDialogBaseUnits() { return MAKELONG(kBaseUnitX, kBaseUnitY); }
