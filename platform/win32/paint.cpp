// Device contexts of one paint each, and the record of the texts drawn.
#include "win32/paint.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ui/front_end.h"
#include "win32/window.h"
#include "win32/window_update.h"

namespace {

struct DcState {
    HWND hwnd = nullptr;
    int backgroundMode = OPAQUE;
    COLORREF color = 0;
    std::vector<std::string> texts;  // drawn during this paint
};

struct PaintState {
    std::mutex mu;
    std::map<HDC, DcState> dcs;
    std::vector<pagelark::paint::DrawnText> drawn;
};

PaintState& P() {
    static PaintState* state = new PaintState;  // lives to the process's end
    return *state;
}

// Pixels of one line of the system font.
constexpr int kLineHeight = 16;

}  // namespace

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    if (!IsWindow(hwnd) || paint == nullptr) return nullptr;
    std::memset(paint, 0, sizeof *paint);
    // A window has one device context while it paints: its handle's number.
    HDC dc = reinterpret_cast<HDC>(hwnd);
    GetClientRect(hwnd, &paint->rcPaint);
    paint->hdc = dc;
    paint->fErase = TRUE;
    pagelark::window::MarkPainted(hwnd);
    std::lock_guard<std::mutex> lock(P().mu);
    P().dcs[dc] = DcState{hwnd, OPAQUE, 0, {}};
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (paint == nullptr) return FALSE;
    std::vector<std::string> texts;
    {
        std::lock_guard<std::mutex> lock(P().mu);
        auto it = P().dcs.find(paint->hdc);
        if (it != P().dcs.end()) {
            if (!hwnd) hwnd = it->second.hwnd;
            texts = std::move(it->second.texts);
        }
        P().dcs.erase(paint->hdc);
    }
    // There is no screen: what a plain top-level window painted is shown
    // the way this process can show it (a terminal, or a printed line).
    if (!texts.empty() && IsWindow(hwnd) && !GetParent(hwnd) && !GetWindow(hwnd, GW_OWNER)) {
        char title[256] = "";
        GetWindowTextA(hwnd, title, sizeof title);
        pagelark::ui::PresentWindowText(title, texts);
    }
    return TRUE;
}

int SetBkMode(HDC dc, int mode) {
    std::lock_guard<std::mutex> lock(P().mu);
    auto it = P().dcs.find(dc);
    if (it == P().dcs.end() || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int old = it->second.backgroundMode;
    it->second.backgroundMode = mode;
    return old;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    std::lock_guard<std::mutex> lock(P().mu);
    auto it = P().dcs.find(dc);
    if (it == P().dcs.end()) return 0xFFFFFFFFu;  // CLR_INVALID
    const COLORREF old = it->second.color;
    it->second.color = color;
    return old;
}

int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
    if (text == nullptr || rect == nullptr) return 0;
    std::lock_guard<std::mutex> lock(P().mu);
    auto it = P().dcs.find(dc);
    if (it == P().dcs.end()) return 0;
    pagelark::paint::DrawnText drawn;
    drawn.hwnd = it->second.hwnd;
    drawn.text = count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(count));
    drawn.color = it->second.color;
    drawn.backgroundMode = it->second.backgroundMode;
    drawn.format = format;
    drawn.rect = *rect;
    it->second.texts.push_back(drawn.text);
    P().drawn.push_back(drawn);
    return kLineHeight;
}

HICON LoadIconA(HINSTANCE, LPCSTR name) {
    // The system's icons are numbered resources; a name is not loaded.
    return IS_INTRESOURCE(name) ? reinterpret_cast<HICON>(reinterpret_cast<ULONG_PTR>(name))
                                : nullptr;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
    return IS_INTRESOURCE(name)
               ? reinterpret_cast<HCURSOR>(reinterpret_cast<ULONG_PTR>(name) + 0x10000)
               : nullptr;
}

DWORD GetSysColor(int index) {
    switch (index) {
        case COLOR_BTNFACE:
            return RGB(240, 240, 240);
        case COLOR_WINDOW:
            return RGB(255, 255, 255);
        default:
            return RGB(0, 0, 0);
    }
}

HBRUSH GetSysColorBrush(int index) {
    // Stock brushes: the colour index plus one, as a class background names them.
    return reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(index + 1));
}

namespace pagelark::paint {

std::vector<DrawnText> DrawnTexts() {
    std::lock_guard<std::mutex> lock(P().mu);
    return P().drawn;
}

void ClearDrawnTexts() {
    std::lock_guard<std::mutex> lock(P().mu);
    P().drawn.clear();
}

}  // namespace pagelark::paint
