// Helpers of the options program's tests: an isolated settings folder, the
// windows of the running options dialog found by id at any depth, and the
// input a person gives (keys with Ctrl, clicks and double-clicks in the
// rule list, toolbar buttons) posted as the system would.
#pragma once

#include <string>

#include "afx/afx.h"
#include "pagelark_settings_dlg.h"
#include "settings_files.h"
#include "testkit/testkit.h"
#include "ui/front_end.h"
#include "win32/commctrl.h"
#include "win32/window_internal.h"

namespace settings_test {

// Points the settings files at a fresh folder for the test's scope.
class IsolatedSettings {
  public:
    IsolatedSettings() {
        SetSettingsFolderForTest((dir_.path() + "/").c_str());
        pagelark::ui::ClearRecordedMessageBoxes();
    }
    ~IsolatedSettings() { SetSettingsFolderForTest(""); }
    std::string Path(const std::string& name) const { return dir_.Join(name); }
    std::string Read(const std::string& name) const { return dir_.Read(name); }
    void Write(const std::string& name, const std::string& bytes) const { dir_.Write(name, bytes); }

  private:
    pagelark::testkit::TempDir dir_;
};

// Runs the options dialog modally as the program's main window.
inline INT_PTR RunOptionsDialog() {
    CPagelarkSettingsDlg dialog;
    AfxGetApp()->m_pMainWnd = &dialog;
    const INT_PTR result = dialog.DoModal();
    AfxGetApp()->m_pMainWnd = nullptr;
    return result;
}

inline HWND MainDialog() { return FindWindowA(nullptr, "Pagelark Options"); }

// The first window with that control id below parent, at any depth.
inline HWND Find(HWND parent, int id) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(c) == id) return c;
        if (HWND deeper = Find(c, id)) return deeper;
    }
    return nullptr;
}
inline HWND Control(int id) { return Find(MainDialog(), id); }

// Gives the focus to a control as a click on it would (from the user's thread).
inline void FocusControl(HWND control) {
    PostMessageA(GetParent(control), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

inline std::string Text(HWND hwnd) {
    char buffer[512] = "";
    GetWindowTextA(hwnd, buffer, sizeof buffer);
    return buffer;
}

// Types characters into a control as key strokes would reach it.
inline void TypeChars(HWND control, const std::string& text) {
    for (unsigned char ch : text) PostMessageA(control, WM_CHAR, ch, 1);
}
inline void SelectAll(HWND edit) { PostMessageA(edit, EM_SETSEL, 0, -1); }

// A key pressed with Ctrl held down, into the window that has the focus.
inline void CtrlKey(int vk) {
    pagelark::win::PostInput(WM_KEYDOWN, VK_CONTROL, 1);
    pagelark::win::PostInput(WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
    pagelark::win::PostInput(WM_KEYUP, static_cast<WPARAM>(vk), static_cast<LPARAM>(0xC0000001u));
    pagelark::win::PostInput(WM_KEYUP, VK_CONTROL, static_cast<LPARAM>(0xC0000001u));
}
inline void Key(int vk) {
    pagelark::win::PostInput(WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
    pagelark::win::PostInput(WM_KEYUP, static_cast<WPARAM>(vk), static_cast<LPARAM>(0xC0000001u));
}

inline LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

// The centre of a cell of the rule list, in the list's client coordinates.
inline POINT CellCentre(HWND list, int row, int column) {
    RECT r{LVIR_BOUNDS, column, 0, 0};
    if (!SendMessageA(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row),
                      reinterpret_cast<LPARAM>(&r)))
        return POINT{5, 16 * (row + 1) + 8};  // below the rows
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
inline void ClickAt(HWND hwnd, POINT p) {
    PostMessageA(hwnd, WM_LBUTTONDOWN, 0x0001, Point(p.x, p.y));
    PostMessageA(hwnd, WM_LBUTTONUP, 0, Point(p.x, p.y));
}
inline void DoubleClickAt(HWND hwnd, POINT p) {
    ClickAt(hwnd, p);
    PostMessageA(hwnd, WM_LBUTTONDBLCLK, 0x0001, Point(p.x, p.y));
    PostMessageA(hwnd, WM_LBUTTONUP, 0, Point(p.x, p.y));
}
inline void DoubleClickCell(int row, int column) {
    HWND list = Control(1009);
    DoubleClickAt(list, CellCentre(list, row, column));
}
// Presses the toolbar button of a command.
inline void ToolbarButton(UINT command) {
    HWND bar = Control(0xE800);
    const int index = static_cast<int>(SendMessageA(bar, TB_COMMANDTOINDEX, command, 0));
    RECT r{};
    SendMessageA(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    ClickAt(bar, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

inline int Rows() { return static_cast<int>(SendMessageA(Control(1009), LVM_GETITEMCOUNT, 0, 0)); }
inline std::string Cell(int row, int column) {
    char buffer[512] = "";
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    SendMessageA(Control(1009), LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
    return buffer;
}

inline int SelectedTab() {
    return static_cast<int>(SendMessageA(Control(1000), TCM_GETCURSEL, 0, 0));
}
inline bool ApplyEnabled() { return IsWindowEnabled(Control(1017)) != FALSE; }

// The texts of the message boxes shown so far.
inline std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& r : pagelark::ui::RecordedMessageBoxes()) texts.push_back(r.text);
    return texts;
}

}  // namespace settings_test
