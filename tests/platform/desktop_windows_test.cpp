// Windows of two processes on one desktop: finding each other's windows,
// their records, posted and sent messages, the foreground window and typed
// keys across the processes, and the desktop folder's checks.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "desktop_test_support.h"
#include "platform/group_facts_scope.h"
#include "win32/desktop.h"
#include "win32/windows.h"

using desktoptest::DesktopScope;
using desktoptest::HandleFrom;
using desktoptest::Peer;

namespace {

// A window of this process that records what reaches it.
struct Inbox {
    std::vector<UINT> messages;
};
Inbox* gInbox = nullptr;

LRESULT InboxProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
    if (gInbox && m >= WM_USER) gInbox->messages.push_back(m);
    if (m == WM_USER + 4) return static_cast<LRESULT>(w * 10);
    return DefWindowProcA(hwnd, m, w, l);
}

HWND MakeWindow(const char* cls, const char* title) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = InboxProc;
    wc.lpszClassName = cls;
    RegisterClassA(&wc);
    return CreateWindowExA(0, cls, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                           nullptr, nullptr, nullptr);
}

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

class DesktopWindows : public ::testing::Test {
  protected:
    DesktopScope desk_;
};

TEST_F(DesktopWindows, EachProcessFindsTheOthersWindowsWithTheirData) {
    Peer peer(Peer::Self({"window", "PeerClass", "Peer Title"}));
    HWND remote = HandleFrom(peer.Expect("hwnd "));
    ASSERT_NE(remote, nullptr);
    HWND mine = MakeWindow("TestOwnClass", "Own Title");
    ASSERT_NE(mine, nullptr);

    // Handles carry their process, so they differ across the processes.
    EXPECT_EQ(pagelark::desktop::ProcessOfHandle(remote), static_cast<DWORD>(peer.pid()));
    EXPECT_EQ(pagelark::desktop::ProcessOfHandle(mine), GetCurrentProcessId());

    EXPECT_EQ(FindWindowA("PeerClass", nullptr), remote);
    EXPECT_EQ(FindWindowA("peerclass", "PEER TITLE"), remote);  // no case, as in Windows
    EXPECT_EQ(FindWindowA(nullptr, "Peer Title"), remote);
    EXPECT_EQ(FindWindowA("PeerClass", "Other"), nullptr);
    EXPECT_TRUE(IsWindow(remote));
    EXPECT_TRUE(IsWindowVisible(remote));
    char buf[64];
    EXPECT_EQ(GetWindowTextA(remote, buf, sizeof buf), 10);
    EXPECT_STREQ(buf, "Peer Title");
    EXPECT_EQ(GetWindowTextLengthA(remote), 10);
    EXPECT_EQ(GetClassNameA(remote, buf, sizeof buf), 9);
    EXPECT_STREQ(buf, "PeerClass");
    DWORD pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(remote, &pid), 0u);
    EXPECT_EQ(pid, static_cast<DWORD>(peer.pid()));
    struct Search {
        HWND want;
        bool listed;
    } search{remote, false};
    EnumWindows(
        [](HWND h, LPARAM p) {
            auto* s = reinterpret_cast<Search*>(p);
            if (h == s->want) s->listed = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    EXPECT_TRUE(search.listed);

    // A title set from here reaches the other process and its record.
    EXPECT_TRUE(SetWindowTextA(remote, "Renamed"));
    EXPECT_EQ(peer.Expect("settext "), "settext Renamed");
    GetWindowTextA(remote, buf, sizeof buf);
    EXPECT_STREQ(buf, "Renamed");

    // The peer can see this process's window too: it sends back to it.
    LRESULT r = SendMessageA(remote, WM_USER + 3, reinterpret_cast<WPARAM>(mine), 0);
    EXPECT_EQ(r, 71);  // our answer 7 * 10, plus one in the peer

    EXPECT_TRUE(PostMessageA(remote, WM_CLOSE, 0, 0));
    EXPECT_EQ(peer.Expect("close"), "close");
    EXPECT_EQ(peer.Wait(), 0);
    // Its record went with the window.
    EXPECT_FALSE(IsWindow(remote));
    EXPECT_EQ(FindWindowA("PeerClass", nullptr), nullptr);
    DestroyWindow(mine);
}

TEST_F(DesktopWindows, PostedAndSentMessagesCrossWithTheirData) {
    Peer peer(Peer::Self({"window", "PeerMsg", "Msg"}));
    HWND remote = HandleFrom(peer.Expect("hwnd "));
    ASSERT_NE(remote, nullptr);

    // Posted messages arrive in order.
    EXPECT_TRUE(PostMessageA(remote, WM_USER + 2, 1, 10));
    EXPECT_TRUE(PostMessageA(remote, WM_USER + 2, 2, 20));
    EXPECT_TRUE(PostMessageA(remote, WM_COMMAND, 57634, 0));
    EXPECT_EQ(peer.Expect("posted"), "posted 1 10");
    EXPECT_EQ(peer.Expect("posted"), "posted 2 20");
    EXPECT_EQ(peer.Expect("command"), "command 57634");

    // A send waits for the answer.
    EXPECT_EQ(SendMessageA(remote, WM_USER + 1, 4, 2), 4002);
    DWORD_PTR result = 0;
    EXPECT_NE(SendMessageTimeoutA(remote, WM_USER + 1, 5, 3, SMTO_NORMAL, 2000, &result), 0);
    EXPECT_EQ(result, 5003u);

    // WM_COPYDATA's bytes and WM_GETTEXT's text are copied.
    const char bytes[] = {'a', 'b', '\0', 'c'};
    COPYDATASTRUCT cds{42, sizeof bytes, const_cast<char*>(bytes)};
    EXPECT_EQ(SendMessageA(remote, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 77);
    EXPECT_EQ(peer.Expect("copydata"), std::string("copydata 42 ab\0c", 16));
    char text[4] = "xyz";
    EXPECT_EQ(SendMessageA(remote, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 3);
    EXPECT_STREQ(text, "Msg");

    // Messages whose parameters point into this process do not cross.
    struct Case {
        UINT message;
        bool post;
    } refused[] = {{WM_SETTEXT, true},   {WM_COPYDATA, true}, {WM_NOTIFY, false},
                   {WM_DRAWITEM, false}, {WM_GETTEXT, true},  {WM_TIMER, true}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.message);
        const LPARAM pointer = reinterpret_cast<LPARAM>(&cds);
        if (c.post) {
            EXPECT_FALSE(PostMessageA(remote, c.message, 0, pointer));
        } else {
            EXPECT_EQ(
                SendMessageTimeoutA(remote, c.message, 0, pointer, SMTO_NORMAL, 1000, &result), 0);
        }
    }
    PostMessageA(remote, WM_CLOSE, 0, 0);
    EXPECT_EQ(peer.Wait(), 0);
    // A window that is gone takes nothing.
    EXPECT_FALSE(PostMessageA(remote, WM_USER + 2, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(DesktopWindows, ASendToABusyProcessEndsAtItsTimeOut) {
    Peer peer(Peer::Self({"window", "PeerBusy", "Busy"}));
    HWND remote = HandleFrom(peer.Expect("hwnd "));
    ASSERT_NE(remote, nullptr);
    ASSERT_TRUE(PostMessageA(remote, WM_USER + 6, 600, 0));
    ASSERT_EQ(peer.Expect("busy"), "busy");
    DWORD_PTR result = 99;
    EXPECT_EQ(SendMessageTimeoutA(remote, WM_USER + 1, 1, 1, SMTO_NORMAL, 200, &result), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(peer.Expect("free"), "free");

    // A process on the virtual clock waits for the other one for real: its
    // time does not jump while the answer is on its way.
    {
        pagelark::testkit::VirtualClock clock;
        const DWORD before = GetTickCount();
        EXPECT_EQ(SendMessageA(remote, WM_USER + 1, 2, 5), 2005);
        EXPECT_EQ(GetTickCount(), before);
    }
    PostMessageA(remote, WM_CLOSE, 0, 0);
    EXPECT_EQ(peer.Wait(), 0);
}

TEST_F(DesktopWindows, TheForegroundWindowAndTypedKeysCrossProcesses) {
    HWND mine = MakeWindow("TestFront", "Front");
    SetForegroundWindow(mine);
    EXPECT_EQ(GetForegroundWindow(), mine);

    Peer peer(Peer::Self({"window", "PeerKeys", "Keys"}));
    HWND remote = HandleFrom(peer.Expect("hwnd "));
    ASSERT_NE(remote, nullptr);

    // The other process's window comes to the front for the whole desktop.
    EXPECT_TRUE(SetForegroundWindow(remote));
    EXPECT_EQ(GetForegroundWindow(), remote);

    // Key strokes made here go to the foreground window's process, in order,
    // with the key state its thread sees.
    keybd_event(VK_CONTROL, static_cast<BYTE>(MapVirtualKeyA(VK_CONTROL, 0)), 0, 0);
    keybd_event('A', 0, 0, 0);
    keybd_event('A', 0, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
    INPUT in[2]{};
    in[0].type = INPUT_KEYBOARD;
    in[0].ki.wVk = VK_HOME;
    in[1].type = INPUT_KEYBOARD;
    in[1].ki.wVk = VK_HOME;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    EXPECT_EQ(SendInput(2, in, sizeof(INPUT)), 2u);
    const char* want[] = {"down 11 ctrl=1", "down 41 ctrl=1", "up 41 ctrl=1",
                          "up 11 ctrl=0",   "down 24 ctrl=0", "up 24 ctrl=0"};
    for (const char* w : want) EXPECT_EQ(peer.Expect(w[0] == 'd' ? "down" : "up"), w);

    // The peer brings itself to the front again after this process took it.
    SetForegroundWindow(mine);
    EXPECT_EQ(GetForegroundWindow(), mine);
    PostMessageA(remote, WM_USER + 5, 0, 0);
    EXPECT_EQ(peer.Expect("front"), "front");
    EXPECT_EQ(GetForegroundWindow(), remote);
    EXPECT_TRUE(BringWindowToTop(remote));

    PostMessageA(remote, WM_CLOSE, 0, 0);
    EXPECT_EQ(peer.Wait(), 0);
    // With the window gone, the desktop has no foreground window and this
    // process's own is in front again.
    EXPECT_EQ(pagelark::desktop::Foreground(), nullptr);
    EXPECT_EQ(GetForegroundWindow(), mine);
    keybd_event('B', 0, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, mine);
    keybd_event('B', 0, KEYEVENTF_KEYUP, 0);
    Pump();
    DestroyWindow(mine);
}

TEST_F(DesktopWindows, RecordsOfEndedProcessesAreIgnoredAndRemoved) {
    // A process that has ended leaves a record behind (as after a crash).
    pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    HWND stale = reinterpret_cast<HWND>((static_cast<uintptr_t>(child) << 32) | 0x10010);
    char name[64];
    std::snprintf(name, sizeof name, "/w-%016llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(stale)));
    const std::string path = desk_.folder() + name;
    {
        std::ofstream out(path);
        out << "handle=" << (name + 3) << "\nclass=StaleClass\ntitle=Stale\npid=" << child
            << "\nthread=" << child << "\nvisible=1\nraised=1\n";
    }
    ASSERT_EQ(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(FindWindowA("StaleClass", nullptr), nullptr);
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_FALSE(PostMessageA(stale, WM_USER, 0, 0));
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "the stale record is removed";

    // A record of a live process whose start time differs is another
    // process that took the id: stale as well.
    HWND reused = reinterpret_cast<HWND>((static_cast<uintptr_t>(getppid()) << 32) | 0x10010);
    std::snprintf(name, sizeof name, "/w-%016llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(reused)));
    {
        std::ofstream out(desk_.folder() + name);
        out << "handle=" << (name + 3) << "\nclass=ReusedClass\ntitle=R\npid=" << getppid()
            << "\nstart=1\nthread=1\nvisible=1\nraised=1\n";
    }
    EXPECT_EQ(FindWindowA("ReusedClass", nullptr), nullptr);
}

TEST_F(DesktopWindows, APeerOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    // A listening socket in a folder that anybody may reach.
    pagelark::testkit::TempDir dir;
    chmod(dir.path().c_str(), 0777);
    const std::string path = dir.Join("s");
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    chmod(path.c_str(), 0777);
    ASSERT_EQ(listen(listener, 4), 0);
    auto connectAs = [&](uid_t uid) {
        pid_t child = fork();
        if (child == 0) {
            if (uid != 0 && (setgid(65534) != 0 || setuid(uid) != 0)) _exit(3);
            int c = socket(AF_UNIX, SOCK_STREAM, 0);
            if (connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(4);
            char b;
            (void)read(c, &b, 1);  // until the other end closes
            _exit(0);
        }
        int fd = accept(listener, nullptr, nullptr);
        bool allowed = fd >= 0 && pagelark::desktop::PeerAllowed(fd);
        if (fd >= 0) close(fd);
        waitpid(child, nullptr, 0);
        return allowed;
    };
    testing::internal::CaptureStderr();
    EXPECT_FALSE(connectAs(65534));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("a connection of user 65534"), std::string::npos) << err;
    EXPECT_TRUE(connectAs(0));
    close(listener);
}

// The folder must be ours and closed to others; else the desktop is off and
// windows stay in their process.
TEST(DesktopFolder, AFolderOpenToOthersOrOfAnotherUserIsRefused) {
    // Whatever groups the machine has, the test's group has another member.
    pagelark::testkit::GroupFactsScope groups;
    pagelark::testkit::TempDir dir;
    struct Case {
        const char* name;
        mode_t mode;
        bool otherOwner;
        bool refused;
    } cases[] = {{"fresh", 0, false, false},
                 {"closed", 0700, false, false},
                 {"group", 0750, false, true},
                 {"world", 0777, false, true},
                 {"foreign", 0700, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.Join(c.name);
        if (c.mode) {
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            chmod(folder.c_str(), c.mode);
        }
        if (c.otherOwner) {
            if (geteuid() != 0) continue;  // only root can give a folder away
            ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        }
        testing::internal::CaptureStderr();
        {
            DesktopScope scope(folder);
            EXPECT_EQ(pagelark::desktop::IsOn(), !c.refused);
            HWND w = MakeWindow("FolderCheck", "F");
            EXPECT_TRUE(IsWindow(w));
            EXPECT_EQ(FindWindowA("FolderCheck", nullptr), w);  // still seen in the process
            DestroyWindow(w);
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("is refused") != std::string::npos, c.refused) << err;
        if (!c.refused) {
            struct stat st {};
            ASSERT_EQ(stat(folder.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
    }
}

TEST(DesktopFolder, WithoutTheVariableItLivesInTheRuntimeFolder) {
    pagelark::testkit::TempDir runtime;
    const char* oldXdg = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    unsetenv("PAGELARK_DESKTOP");
    pagelark::desktop::Reopen();
    EXPECT_EQ(pagelark::desktop::Folder(), runtime.Join("pagelark-desktop"));
    struct stat st {};
    ASSERT_EQ(stat(runtime.Join("pagelark-desktop").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    if (oldXdg) {
        setenv("XDG_RUNTIME_DIR", savedXdg.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
    setenv("PAGELARK_DESKTOP", "off", 1);
    pagelark::desktop::Reopen();
}

TEST(DesktopFolder, OffKeepsWindowsInTheProcess) {
    setenv("PAGELARK_DESKTOP", "off", 1);
    pagelark::desktop::Reopen();
    EXPECT_FALSE(pagelark::desktop::IsOn());
    EXPECT_EQ(pagelark::desktop::Foreground(), nullptr);
    HWND w = MakeWindow("OffClass", "Off");
    SetForegroundWindow(w);
    EXPECT_EQ(GetForegroundWindow(), w);
    DestroyWindow(w);
}

}  // namespace
