// Helpers shared by the common-control window procedures: per-window data
// and WM_NOTIFY to the parent. Private to win32/commctrl_*.cpp.
#pragma once

#include <memory>

#include "win32/commctrl.h"
#include "win32/window_internal.h"

namespace pagelark::win::commctrl {

template <typename T>
std::shared_ptr<T> DataOf(HWND hwnd) {
    auto d = GetClassData<T>(hwnd);
    if (!d) {
        d = std::make_shared<T>();
        SetClassData(hwnd, d);
    }
    return d;
}

// Fills the header and sends WM_NOTIFY to the control's parent.
inline LRESULT Notify(HWND control, NMHDR* header, UINT code) {
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header->code = code;
    HWND parent = GetParent(control);
    if (!parent) return 0;
    return SendMessageA(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

void RegisterTabControl();
void RegisterListView();
void RegisterToolbar();

}  // namespace pagelark::win::commctrl
