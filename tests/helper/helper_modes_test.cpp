// The helper's modes in the test's own process: the appdat.ini toggle, the
// host lookup through appdat.ini and the registry, the capture request
// reaching the host window (and only a top-level window of exactly the
// host's class, from the host's own installation), and the message windows.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>

#include "app_dat_reader.h"
#include "helper_program.h"
#include "helper_test_support.h"
#include "host/host_window.h"
#include "message_window.h"
#include "testkit/registry_scope.h"
#include "win32/paint.h"
#include "win32/windows.h"

namespace {

using helper_test::DesktopScope;
using pagelark::testkit::ProgramFolderScope;
using pagelark::testkit::RegistryScope;

std::string AppDat(const ProgramFolderScope& program) { return program.Folder() + "appdat.ini"; }

// ToggleAutoNavigate always returns 0, so the result of each toggle is read back from the file
// itself rather than from its return value.
TEST(HelperModes, ToggleSwitchesAutoNavigateAndKeepsTheRest) {
    ProgramFolderScope program;
    const std::string path = AppDat(program);
    // A missing file counts as on: the first toggle writes 0, the next 1.
    for (const char* expected : {"0", "1", "0"}) {
        EXPECT_EQ(ToggleAutoNavigate(), 0);
        char value[16];
        // The default "?" matches none of the expected values, so a run that wrote no AutoNavigate
        // entry fails instead of passing by chance.
        GetPrivateProfileStringA("SETTINGS", "AutoNavigate", "?", value, sizeof value,
                                 path.c_str());
        EXPECT_STREQ(value, expected);
    }
    // Other entries stay as they are; any nonzero value counts as on.
    pagelark::testkit::WriteFileBytes(
        path,
        "[SETTINGS]\r\nAutoNavigate=7\r\nOther=x\r\n[PAGELARK]\r\nActualInfo=SOFTWARE\\Host\r\n");
    // AutoNavigate=7 is nonzero and so counts as on, and the toggle writes 0; the byte-for-byte
    // comparison below also checks that CRLF line ends, the Other entry and the PAGELARK section
    // after it are all left in place.
    EXPECT_EQ(ToggleAutoNavigate(), 0);
    EXPECT_EQ(
        pagelark::testkit::ReadFileBytes(path),
        "[SETTINGS]\r\nAutoNavigate=0\r\nOther=x\r\n[PAGELARK]\r\nActualInfo=SOFTWARE\\Host\r\n");
}

TEST(HelperModes, HostLookupThroughAppDatAndTheRegistry) {
    ProgramFolderScope program;
    RegistryScope registry;
    // One reader is built before anything exists and reused after each change, so these checks
    // show that every call reads the file and the registry afresh instead of at construction.
    AppDatReader reader;
    // Nothing set up: everything reads as "".
    EXPECT_EQ(reader.ReadValue("ActualInfo"), CString(""));
    EXPECT_EQ(reader.GetProductName(), CString(""));
    EXPECT_EQ(reader.GetWindowClass(), CString(""));

    pagelark::testkit::WriteFileBytes(AppDat(program),
                                      "[PAGELARK]\r\nActualInfo=SOFTWARE\\Pellucor\\Capture\r\n");
    EXPECT_EQ(reader.ReadValue("ActualInfo"), CString("SOFTWARE\\Pellucor\\Capture"));
    // ActualInfo now names a key, but the key is not in the registry yet, so the product name
    // still reads as "".
    EXPECT_EQ(reader.GetProductName(), CString("")) << "the key is missing";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucor\\Capture", &key),
              ERROR_SUCCESS);
    // The byte count of 10 is the 9 characters of "HostFrame" plus the terminating NUL.
    RegSetValueExA(key, "WindowClass", 0, REG_SZ, reinterpret_cast<const BYTE*>("HostFrame"), 10);
    // The key now holds only WindowClass, so the product name is still missing while the class
    // already reads back.
    EXPECT_EQ(reader.GetProductName(), CString("")) << "the value is missing";
    EXPECT_EQ(reader.GetWindowClass(), CString("HostFrame"));
    // The byte count of 9 is the 8 characters of "Pellucor" plus its NUL.
    RegSetValueExA(key, "ProductName", 0, REG_SZ, reinterpret_cast<const BYTE*>("Pellucor"), 9);
    EXPECT_EQ(reader.GetProductName(), CString("Pellucor"));
    // A value longer than 259 characters is not read.
    const std::string longName(300, 'n');
    // 300 characters plus the NUL make 301 bytes, which is past the 259-character limit, so the
    // whole value reads as "" and is not cut short.
    RegSetValueExA(key, "ProductName", 0, REG_SZ, reinterpret_cast<const BYTE*>(longName.c_str()),
                   static_cast<DWORD>(longName.size() + 1));
    EXPECT_EQ(reader.GetProductName(), CString(""));
    RegCloseKey(key);
    // ActualInfo is read to 259 characters at most.
    const std::string longPath(400, 'p');
    pagelark::testkit::WriteFileBytes(AppDat(program),
                                      "[PAGELARK]\r\nActualInfo=" + longPath + "\r\n");
    // Unlike the registry value, an overlong ActualInfo is cut down to 259 characters and not
    // dropped: 400 characters in give 259 out.
    EXPECT_EQ(reader.ReadValue("ActualInfo").GetLength(), 259);
}

// A host window published for the test's program folder, pumped on this thread.
struct HostScene {
    DesktopScope desktop;
    ProgramFolderScope program;
    RegistryScope registry;
    pagelark::testkit::VirtualClock clock;
};

TEST(HelperModes, CaptureRequestReachesTheHostWindow) {
    HostScene scene;
    int reported = 0;
    pagelark::host::HostWindowConfig config;
    config.programFolder = scene.program.Folder();
    // The callback captures reported by reference and receives the running request count each time
    // the host handles one.
    pagelark::host::HostWindow host(config, [&](int requests) { reported = requests; });
    ASSERT_TRUE(host.Create());
    // What the host published is what the helper reads.
    AppDatReader reader;
    EXPECT_EQ(reader.ReadValue("ActualInfo"), CString(pagelark::host::kHostRegistryKey));
    EXPECT_EQ(reader.GetWindowClass(), CString(pagelark::host::kHostWindowClass));
    // The published product name must be a substring of the program folder's path; the first case
    // of CaptureRequestGoesNowhereElse breaks exactly this condition.
    EXPECT_NE(scene.program.Folder().find(reader.GetProductName().GetString()), std::string::npos);
    // Creating the host also leaves AutoNavigate at 1 in appdat.ini, and the default of -1 would
    // show a missing entry.
    EXPECT_EQ(GetPrivateProfileIntA("SETTINGS", "AutoNavigate", -1, AppDat(scene.program).c_str()),
              1u);

    // Each forward returns 0, and the two requests are counted only after PumpPending has run the
    // host's pending messages on this thread.
    EXPECT_EQ(ForwardCaptureRequest(), 0);
    EXPECT_EQ(ForwardCaptureRequest(), 0);
    host.PumpPending();
    EXPECT_EQ(host.CaptureRequests(), 2);
    EXPECT_EQ(reported, 2);
}

// The scope's window has a thread of its own: each request is reported as
// it arrives, while the scope's thread is busy elsewhere, with the
// program's name; after Close none is taken any more.
TEST(HelperModes, TheHostsScopeReportsEachRequestAsItArrives) {
    HostScene scene;
    std::ostringstream report;
    pagelark::host::HostWindowScope host(report);
    ASSERT_NE(host.hwnd(), nullptr);
    EXPECT_EQ(AppDatReader().GetWindowClass(), CString(pagelark::host::kHostWindowClass));
    EXPECT_EQ(ForwardCaptureRequest(), 0);
    EXPECT_EQ(ForwardCaptureRequest(), 0);
    // Close comes before the report is read, so both request lines are already written by the time
    // the stream is compared.
    host.Close();
    EXPECT_EQ(report.str(),
              "pagelark-host: capture request (message 2055) 1\n"
              "pagelark-host: capture request (message 2055) 2\n");
    EXPECT_EQ(FindHostWindow(pagelark::host::kHostWindowClass), nullptr) << "gone with Close";
    const std::string before = report.str();
    // With no host window the forward still returns 0; only the unchanged report shows that the
    // request went nowhere.
    EXPECT_EQ(ForwardCaptureRequest(), 0);
    EXPECT_EQ(report.str(), before) << "nothing takes a request after Close";
}

TEST(HelperModes, CaptureRequestGoesNowhereElse) {
    struct Case {
        const char* what;
        std::function<void(HostScene&, pagelark::host::HostWindow&)> arrange;
    };
    const Case cases[] = {
        {"the product name is not part of the helper's folder",
         [](HostScene&, pagelark::host::HostWindow&) {
             HKEY key = nullptr;
             RegOpenKeyExA(HKEY_LOCAL_MACHINE, pagelark::host::kHostRegistryKey, 0, KEY_WRITE,
                           &key);
             // "Elsewhere" is 9 characters, and with its NUL the byte count is 10; it is not part
             // of the test's program folder path.
             RegSetValueExA(key, "ProductName", 0, REG_SZ,
                            reinterpret_cast<const BYTE*>("Elsewhere"), 10);
             RegCloseKey(key);
         }},
        {"no ActualInfo in appdat.ini: no class to look for",
         [](HostScene& s, pagelark::host::HostWindow&) {
             // A null key name removes the whole PAGELARK section, so ActualInfo goes with it.
             WritePrivateProfileStringA("PAGELARK", nullptr, nullptr, AppDat(s.program).c_str());
         }},
        {"the host's key is gone",
         [](HostScene&, pagelark::host::HostWindow&) {
             RegDeleteKeyA(HKEY_LOCAL_MACHINE, pagelark::host::kHostRegistryKey);
         }},
        {"the host window has gone",
         [](HostScene&, pagelark::host::HostWindow& host) { DestroyWindow(host.hwnd()); }},
    };
    // Each case gets a fresh HostScene and host, so the registry and file changes of one case do
    // not carry into the next.
    for (const Case& c : cases) {
        HostScene scene;
        pagelark::host::HostWindowConfig config;
        config.programFolder = scene.program.Folder();
        pagelark::host::HostWindow host(config);
        ASSERT_TRUE(host.Create());
        c.arrange(scene, host);
        EXPECT_EQ(ForwardCaptureRequest(), 0) << c.what;
        host.PumpPending();
        // Even after pumping, the host has counted nothing in any of the four cases.
        EXPECT_EQ(host.CaptureRequests(), 0) << c.what;
    }
}

TEST(HelperModes, OnlyATopLevelWindowOfExactlyTheHostsClass) {
    HostScene scene;
    auto makeClass = [](const char* name) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = name;
        RegisterClassA(&wc);
    };
    makeClass("HostFrame");
    makeClass("Shell");
    // An empty class name finds no window at all.
    EXPECT_EQ(FindHostWindow(""), nullptr) << "no class, no window";
    HWND shell = CreateWindowExA(0, "Shell", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    // A HostFrame window that is a child of the Shell window must not be taken, even though its
    // class matches.
    CreateWindowExA(0, "HostFrame", "", WS_CHILD, 0, 0, 10, 10, shell, nullptr, nullptr, nullptr);
    EXPECT_EQ(FindHostWindow("HostFrame"), nullptr) << "a child window is not the host's";
    EXPECT_EQ(FindHostWindow("Shell"), shell);
    HWND host = CreateWindowExA(0, "HostFrame", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
    EXPECT_EQ(FindHostWindow("HostFrame"), host);
    // The lookup compares the class name case-sensitively: the lowercase spelling of a registered
    // class finds nothing.
    EXPECT_EQ(FindHostWindow("hostframe"), nullptr)
        << "only the class exactly as the host names it";
}

TEST(HelperModes, MessageWindowsShowTheirTextForOneAndAHalfSeconds) {
    struct Case {
        MessageWindow which;
        const char* cls;
        const char* text;
    };
    const Case cases[] = {
        {MessageWindow::Starting, "MyWndClass", "Pagelark testing is starting now. Please wait..."},
        {MessageWindow::Completed, "MyWndClass2", "Pagelark testing is completed"},
    };
    for (const Case& c : cases) {
        DesktopScope desktop;
        // On the virtual clock the message window's display time can be checked as exactly 1500
        // ms.
        pagelark::testkit::VirtualClock clock;
        // Someone looks at the screen half a second in.
        std::atomic<bool> seen{false};
        RECT rect{};
        bool visible = false, front = false;
        std::string title;
        // The watcher looks 500 ms in, while ShowMessageWindow is still blocking this thread, and
        // records the window's geometry, whether it is visible and whether it is in the
        // foreground.
        pagelark::clock::ParticipantThread watcher([&] {
            Sleep(500);
            HWND w = FindWindowA(c.cls, "Pagelark");
            if (!w) return;
            seen = true;
            GetWindowRect(w, &rect);
            visible = IsWindowVisible(w) != FALSE;
            front = GetForegroundWindow() == w;
        });
        const ULONGLONG start = pagelark::clock::NowMs();
        EXPECT_EQ(ShowMessageWindow(nullptr, SW_SHOWNORMAL, c.which), 0);
        // ShowMessageWindow returns only after the full 1500 ms have passed.
        EXPECT_EQ(pagelark::clock::NowMs() - start, 1500u) << c.cls;
        watcher.Join();
        ASSERT_TRUE(seen) << c.cls;
        EXPECT_TRUE(visible && front) << c.cls;
        EXPECT_EQ(rect.left, 300);
        EXPECT_EQ(rect.top, 300);
        EXPECT_EQ(rect.right - rect.left, 350);
        EXPECT_EQ(rect.bottom - rect.top, 75);
        // After the call returns, no window of the class is left.
        EXPECT_EQ(FindWindowA(c.cls, nullptr), nullptr) << "closed again";

        // Its painting: black, transparent, one centred line; a second
        // window of the class registers nothing new but paints the same.
        EXPECT_EQ(ShowMessageWindow(nullptr, SW_SHOWNORMAL, c.which), 0) << "shown twice";
        WNDCLASSA wc{};
        // The class stays registered after its window closes and after a second show, so a window
        // of it can be made here directly.
        ASSERT_TRUE(GetClassInfoA(nullptr, c.cls, &wc));
        // This window uses the same 300,300 position and 350×75 size as the helper's own, so its
        // paint can be compared.
        HWND w = CreateWindowExA(0, c.cls, "Pagelark", WS_OVERLAPPEDWINDOW, 300, 300, 350, 75,
                                 nullptr, nullptr, nullptr, nullptr);
        // Recorded texts are cleared first, so exactly one drawing from this WM_PAINT is counted.
        pagelark::paint::ClearDrawnTexts();
        SendMessageA(w, WM_PAINT, 0, 0);
        const auto drawn = pagelark::paint::DrawnTexts();
        ASSERT_EQ(drawn.size(), 1u) << c.cls;
        EXPECT_EQ(drawn[0].text, c.text);
        EXPECT_EQ(drawn[0].hwnd, w);
        EXPECT_EQ(drawn[0].color, RGB(0, 0, 0));
        EXPECT_EQ(drawn[0].backgroundMode, TRANSPARENT);
        EXPECT_EQ(drawn[0].format, static_cast<UINT>(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
        RECT client{};
        GetClientRect(w, &client);
        // The text rectangle reaches the client area's right and bottom edges, which is what lets
        // DT_CENTER|DT_VCENTER centre the line.
        EXPECT_EQ(drawn[0].rect.right, client.right);
        EXPECT_EQ(drawn[0].rect.bottom, client.bottom);
        DestroyWindow(w);
        MSG msg;
        // Messages left over by the destroyed window are drained so that the next case starts with
        // an empty queue.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }  // the quit message of its destruction
    }
}

}  // namespace
