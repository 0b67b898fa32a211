// Browser windows on the desktop: pagelark-browser's command line, its
// window found from another process, Ctrl+A and Ctrl+C from here putting
// the page on the clipboard, and this process's live copy of that page
// under the window's handle.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "desktop_test_support.h"
#include "ie_test_util.h"
#include "win32/desktop.h"
#include "win32/windows.h"

using desktoptest::DesktopScope;
using desktoptest::HandleFrom;
using desktoptest::Peer;

namespace {

const std::string kBrowser = std::string(PAGELARK_BIN) + "/pagelark-browser";

std::string Clip(UINT format) {
    std::string s;
    if (!OpenClipboard(nullptr)) return "<closed>";
    if (HANDLE h = GetClipboardData(format)) {
        s.assign(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return s;
}

// The copy reaches the clipboard on the browser's own time: wait until the
// format is there and the browser has closed the clipboard, at most a few
// seconds.
bool WaitForFormat(UINT format) {
    for (int i = 0; i < 500; ++i) {
        if (IsClipboardFormatAvailable(format) && OpenClipboard(nullptr)) {
            CloseClipboard();
            return true;
        }
        Sleep(10);
    }
    return false;
}

void PressCtrl(BYTE key) {
    keybd_event(VK_CONTROL, 0, 0, 0);
    keybd_event(key, 0, 0, 0);
    keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
}

HWND FindEdit(HWND frame) {
    HWND found = nullptr;
    EnumChildWindows(
        frame,
        [](HWND h, LPARAM p) {
            char cls[64];
            GetClassNameA(h, cls, sizeof cls);
            if (std::strcmp(cls, "Edit") != 0) return TRUE;
            *reinterpret_cast<HWND*>(p) = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST(BrowserProgram, HelpAndBadArguments) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* text;
    } cases[] = {{{"--help"}, 0, "usage: pagelark-browser open ADDRESS"},
                 {{}, 2, ""},
                 {{"open"}, 2, ""},
                 {{"close", "x"}, 2, ""},
                 {{"open", "a", "b"}, 2, ""}};
    for (const Case& c : cases) {
        std::vector<std::string> argv{kBrowser};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(none)");
        Peer p(argv);
        if (*c.text) {
            EXPECT_EQ(p.ReadLine(), c.text);
        }
        EXPECT_EQ(p.Wait(), c.code);
    }
}

class DesktopBrowser : public ::testing::Test {
  protected:
    DesktopScope desk_;
};

TEST_F(DesktopBrowser, AnotherProcessCopiesThePageWithCtrlAAndCtrlC) {
    const std::string url = ie_test::FixtureUrl("page2.html");
    Peer browser({kBrowser, "open", url});
    HWND frame = HandleFrom(browser.ReadLine());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(FindWindowA("IEFrame", nullptr), frame);
    EXPECT_EQ(GetForegroundWindow(), frame);  // it came to the front
    pagelark::desktop::Record rec;
    ASSERT_TRUE(pagelark::desktop::FindRecord(frame, &rec));
    EXPECT_EQ(rec.address, url);
    char title[128];
    GetWindowTextA(frame, title, sizeof title);
    EXPECT_STREQ(title, "Page 2 - Windows Internet Explorer");

    // Clear the clipboard, then select all and copy as the helper does.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    const UINT html = RegisterClipboardFormatA("HTML Format");
    SetForegroundWindow(frame);
    PressCtrl('C');  // nothing selected yet: nothing copied
    PressCtrl('A');
    PressCtrl('C');
    ASSERT_TRUE(WaitForFormat(html));
    EXPECT_EQ(GetClipboardOwner(), frame);
    const std::string h = Clip(html);
    EXPECT_EQ(h.compare(0, 12, "Version:0.9\r"), 0) << h;
    EXPECT_NE(h.find("\r\nSourceURL:" + url + "\r\n"), std::string::npos) << h;
    EXPECT_NE(h.find("<!--StartFragment-->"), std::string::npos);
    EXPECT_EQ(h.back(), '\0');  // kept with the zero the browser put there
    const size_t start = std::stoul(h.substr(h.find("StartHTML:") + 10, 10));
    EXPECT_EQ(h.compare(start, 6, "<html>"), 0);
    EXPECT_EQ(Clip(CF_TEXT), std::string("Second page\r\nBack\0", 18));

    // A close from this process ends the program; its record goes.
    EXPECT_TRUE(PostMessageA(frame, WM_CLOSE, 0, 0));
    EXPECT_EQ(browser.Wait(), 0);
    EXPECT_FALSE(IsWindow(frame));
}

TEST_F(DesktopBrowser, AttachingToTheWindowGivesALiveCopyUnderItsHandle) {
    const std::string url = ie_test::FixtureUrl("list.html");
    Peer browser({kBrowser, "open", url});
    HWND frame = HandleFrom(browser.ReadLine());
    ASSERT_NE(frame, nullptr);
    char remoteTitle[260];
    GetWindowTextA(frame, remoteTitle, sizeof remoteTitle);

    OleInitialize(nullptr);
    {
        CComPtr<IShellWindows> windows;
        ASSERT_EQ(windows.CoCreateInstance(CLSID_ShellWindows), S_OK);
        long count = 0;
        windows->get_Count(&count);
        ASSERT_EQ(count, 1);
        CComPtr<IDispatch> item;
        ASSERT_EQ(windows->Item(_variant_t(0L), &item), S_OK);
        CComPtr<IWebBrowser2> tab;
        item->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&tab));
        ASSERT_TRUE(tab);
        SHANDLE_PTR h = 0;
        ASSERT_EQ(tab->get_HWND(&h), S_OK);
        EXPECT_EQ(reinterpret_cast<HWND>(h), frame);  // the copy stands under the handle
        EXPECT_EQ(ie_test::LocationUrl(tab), url);

        // Looked up by its handle, the window is the copy in this process,
        // with the class, title and address bar of the real one.
        DWORD pid = 0;
        GetWindowThreadProcessId(frame, &pid);
        EXPECT_EQ(pid, GetCurrentProcessId());
        char buf[260];
        GetClassNameA(frame, buf, sizeof buf);
        EXPECT_STREQ(buf, "IEFrame");
        GetWindowTextA(frame, buf, sizeof buf);
        EXPECT_STREQ(buf, remoteTitle);
        HWND edit = FindEdit(frame);
        ASSERT_NE(edit, nullptr);
        SendMessageA(edit, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
        EXPECT_EQ(buf, url);
        auto doc = ie_test::DocumentOf(tab);
        ASSERT_TRUE(doc);
        EXPECT_FALSE(ie_test::BodyMarkup(doc).empty());

        // A second look makes no second copy.
        windows->get_Count(&count);
        EXPECT_EQ(count, 1);
        tab.Release();
    }
    // Once the copy is closed, the handle reaches the other process again.
    EXPECT_TRUE(pagelark::ie::CloseBrowserWindow(frame));
    DWORD pid = 0;
    GetWindowThreadProcessId(frame, &pid);
    EXPECT_EQ(pid, static_cast<DWORD>(browser.pid()));
    OleUninitialize();

    // SIGTERM ends the program as a close does.
    browser.Signal(SIGTERM);
    EXPECT_EQ(browser.Wait(), 0);
    EXPECT_EQ(FindWindowA("IEFrame", nullptr), nullptr);
}

}  // namespace
