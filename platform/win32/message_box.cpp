// MessageBoxA: a dialog of class "#32770" titled with the caption, the
// text and one button per answer, run modally for whoever answers (the
// scripted user or the person at the terminal); with nobody to answer the
// box is not shown and the safe answer comes back at once. Every box is
// recorded with its answer.
#include "win32/message_box.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/front_end.h"
#include "win32/window.h"

namespace {

struct ButtonSpec {
    int id;
    const char* text;
};

std::vector<ButtonSpec> ButtonsOf(UINT type) {
    switch (type & 0xF) {
        case MB_OKCANCEL:
            return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
        case MB_YESNOCANCEL:
            return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO:
            return {{IDYES, "&Yes"}, {IDNO, "&No"}};
        case MB_RETRYCANCEL:
            return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
        default:
            return {{IDOK, "OK"}};
    }
}

constexpr int kTextId = 0xFFFF;

// Escape and the close box give IDCANCEL where the box has Cancel, and
// IDOK on a box with OK alone; elsewhere they do nothing.
INT_PTR MessageBoxProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);  // the box's type
        // The focus starts on the default button, so Enter gives its answer.
        const LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
        if (HIWORD(def) == DC_HASDEFID) SetFocus(GetDlgItem(dlg, LOWORD(def)));
        return FALSE;
    }
    if (message != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam);
    if (id == kTextId) return TRUE;
    if (id == IDCANCEL && !GetDlgItem(dlg, IDCANCEL)) {
        if ((GetWindowLongPtrA(dlg, DWLP_USER) & 0xF) == MB_OK) EndDialog(dlg, IDOK);
        return TRUE;
    }
    if (GetDlgItem(dlg, id)) EndDialog(dlg, id);
    return TRUE;
}

// Lays the box out in dialog units: the text over a row of 50 x 14 buttons.
pagelark::win::DialogTemplate BuildTemplate(const std::string& text, const std::string& caption,
                                            UINT type) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string line =
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    size_t longest = 0;
    for (auto& l : lines) longest = std::max(longest, l.size());
    const auto buttons = ButtonsOf(type);
    const int buttonsWidth = static_cast<int>(buttons.size()) * 56 - 6;
    const int textWidth = std::min(static_cast<int>(longest) * 4, 280);
    const int width = std::max(textWidth, buttonsWidth) + 14;
    const int textHeight = static_cast<int>(lines.size()) * 8;

    pagelark::win::DialogTemplate t;
    t.caption = caption;
    t.cx = width;
    t.cy = textHeight + 14 + 14 + 14;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND;
    t.fontName = "MS Sans Serif";
    pagelark::win::DialogItemTemplate label;
    label.id = kTextId;
    label.className = "Static";
    label.text = text;
    label.x = 7;
    label.y = 7;
    label.cx = width - 14;
    label.cy = textHeight;
    label.style = SS_LEFT | SS_NOPREFIX;
    t.items.push_back(label);
    int x = (width - buttonsWidth) / 2;
    const int defIndex = static_cast<int>((type >> 8) & 0xF);
    for (size_t i = 0; i < buttons.size(); ++i) {
        pagelark::win::DialogItemTemplate b;
        b.id = buttons[i].id;
        b.className = "Button";
        b.text = buttons[i].text;
        b.x = x;
        b.y = textHeight + 14;
        b.cx = 50;
        b.cy = 14;
        b.style = WS_TABSTOP |
                  (static_cast<int>(i) == std::min(defIndex, static_cast<int>(buttons.size()) - 1)
                       ? BS_DEFPUSHBUTTON
                       : BS_PUSHBUTTON);
        if (i == 0) b.style |= WS_GROUP;
        t.items.push_back(b);
        x += 56;
    }
    return t;
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    pagelark::ui::MessageBoxRecord record;
    record.owner = owner;
    record.text = text ? text : "";
    record.caption = caption ? caption : "Error";  // Windows' caption for a box without one
    record.type = type;
    record.answeredBy = pagelark::ui::CurrentAnswerer();
    int answer = pagelark::ui::SafeAnswer(type);
    if (record.answeredBy != pagelark::ui::Answerer::Nobody) {
        auto t = BuildTemplate(record.text, record.caption, type);
        HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
        HWND dlg = pagelark::win::CreateDialogFromTemplate(t, root, MessageBoxProc,
                                                           static_cast<LPARAM>(type));
        if (dlg) {
            INT_PTR r = pagelark::win::RunModalDialog(dlg, root);
            if (IsWindow(dlg)) DestroyWindow(dlg);
            if (r > 0) answer = static_cast<int>(r);
        }
    }
    record.answer = answer;
    pagelark::ui::RecordMessageBox(record);
    return answer;
}
