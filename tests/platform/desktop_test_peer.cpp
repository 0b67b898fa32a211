// The other process of the desktop tests: when PAGELARK_TEST_PEER names a
// mode, this test binary runs that mode instead of its tests and exits.
// Modes (arguments separated by 0x1F):
//   window CLASS TITLE  a top-level window that reports what reaches it
//   clip-set NAME DATA  puts DATA as CF_TEXT (with a zero) and as the
//                       registered format NAME (without one), then exits
//   clip-hold           holds the clipboard open until its input ends
//   clip-get NAME       prints CF_TEXT and the format NAME, then exits
// The window's procedure prints one line per message of interest; sent
// WM_USER+1 answers wParam * 1000 + lParam; sent WM_USER+3 sends WM_USER+4
// back to the window wParam names and answers that answer + 1; posted
// WM_USER+5 brings the window to the front; posted WM_USER+6 keeps the
// window's thread busy for wParam ms.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "win32/windows.h"

namespace {

std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == '\x1f') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

void Say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);  // the line may hold zero bytes
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string Hex(uintptr_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%#llx", static_cast<unsigned long long>(v));
    return buf;
}

LRESULT PeerProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
        case WM_USER + 1:
            Say("sent " + std::to_string(w) + " " + std::to_string(l));
            return static_cast<LRESULT>(w * 1000 + static_cast<WPARAM>(l));
        case WM_USER + 2:
            Say("posted " + std::to_string(w) + " " + std::to_string(l));
            return 0;
        case WM_USER + 3: {
            LRESULT r = SendMessageA(reinterpret_cast<HWND>(w), WM_USER + 4, 7, 0);
            return r + 1;
        }
        case WM_USER + 6:
            Say("busy");
            Sleep(static_cast<DWORD>(w));  // the window's thread answers nothing meanwhile
            Say("free");
            return 0;
        case WM_USER + 5:
            SetForegroundWindow(hwnd);
            SetFocus(hwnd);
            Say("front");
            return 0;
        case WM_COMMAND:
            Say("command " + std::to_string(LOWORD(w)));
            return 0;
        case WM_SETTEXT:
            Say(std::string("settext ") + reinterpret_cast<const char*>(l));
            return DefWindowProcA(hwnd, m, w, l);
        case WM_COPYDATA: {
            auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
            Say("copydata " + std::to_string(cds->dwData) + " " +
                std::string(static_cast<const char*>(cds->lpData), cds->cbData));
            return 77;
        }
        case WM_KEYDOWN:
        case WM_KEYUP: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%s %02X ctrl=%d", m == WM_KEYDOWN ? "down" : "up",
                          static_cast<unsigned>(w), GetKeyState(VK_CONTROL) < 0 ? 1 : 0);
            Say(buf);
            return 0;
        }
        case WM_CLOSE:
            Say("close");
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(hwnd, m, w, l);
    }
}

int RunWindow(const std::string& cls, const std::string& title) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = cls.c_str();
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, cls.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd) return 3;
    Say("hwnd " + Hex(reinterpret_cast<uintptr_t>(hwnd)));
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

HGLOBAL Block(const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

int ClipSet(const std::string& name, const std::string& data) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "PeerClipOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "PeerClipOwner", "owner", 0, 0, 0, 1, 1, nullptr, nullptr,
                                 nullptr, nullptr);
    const UINT id = RegisterClipboardFormatA(name.c_str());
    if (!OpenClipboard(owner)) return 4;
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Block(data + std::string(1, '\0')));
    SetClipboardData(id, Block(data));
    CloseClipboard();
    Say("set " + Hex(id) + " owner " + Hex(reinterpret_cast<uintptr_t>(owner)));
    // Stays until told, so that the owner window lives on.
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) return 0;
    return 0;
}

int ClipHold() {
    if (!OpenClipboard(nullptr)) return 4;
    Say("held");
    char line[16];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    CloseClipboard();
    return 0;
}

int ClipGet(const std::string& name) {
    const UINT id = RegisterClipboardFormatA(name.c_str());
    if (!OpenClipboard(nullptr)) return 4;
    HANDLE t = GetClipboardData(CF_TEXT);
    Say("text " + std::string(t ? static_cast<const char*>(GlobalLock(t)) : "<none>"));
    HANDLE f = GetClipboardData(id);
    if (f) {
        Say("format " + Hex(id) + " " + std::to_string(GlobalSize(f)) + " " +
            std::string(static_cast<const char*>(GlobalLock(f)), GlobalSize(f)));
    } else {
        Say("format " + Hex(id) + " <none>");
    }
    CloseClipboard();
    return 0;
}

int RunPeer(const std::vector<std::string>& a) {
    const std::string& mode = a[0];
    auto arg = [&](size_t i) { return i < a.size() ? a[i] : std::string(); };
    if (mode == "window") return RunWindow(arg(1), arg(2));
    if (mode == "clip-set") return ClipSet(arg(1), arg(2));
    if (mode == "clip-hold") return ClipHold();
    if (mode == "clip-get") return ClipGet(arg(1));
    return 2;
}

const bool peerRan = [] {
    const char* mode = std::getenv("PAGELARK_TEST_PEER");
    if (!mode) return false;
    std::string m = mode;
    unsetenv("PAGELARK_TEST_PEER");
    std::fflush(stdout);
    std::_Exit(RunPeer(Split(m)));
}();

}  // namespace
