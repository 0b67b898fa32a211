// The clipboard: the open and owner rules, formats and their data, text
// formats made from one another, registered names, memory handles; in one
// process (with and without a desktop) and between two processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "desktop_test_support.h"
#include "robustness_support.h"
#include "testkit/testkit.h"
#include "win32/desktop.h"
#include "win32/file_gate.h"
#include "win32/windows.h"

using desktoptest::DesktopScope;
using desktoptest::HandleFrom;
using desktoptest::Peer;

namespace {

HGLOBAL Block(const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!bytes.empty()) std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

std::string Bytes(HANDLE h) {
    if (!h) return "<null>";
    std::string s(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
    GlobalUnlock(h);
    return s;
}

HWND OwnerWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ClipTestOwner";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "ClipTestOwner", "owner", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                           nullptr);
}

bool OpenFromOtherThread() {
    bool opened = true;
    std::thread t([&] {
        opened = OpenClipboard(nullptr) != FALSE;
        if (opened) CloseClipboard();
    });
    t.join();
    return opened;
}

// The same rules hold on the desktop and without one.
class ClipboardRules : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (GetParam()) {
            desk_ = std::make_unique<DesktopScope>();
            ASSERT_TRUE(pagelark::desktop::IsOn());
        } else {
            setenv("PAGELARK_DESKTOP", "off", 1);
            pagelark::desktop::Reopen();
        }
        owner_ = OwnerWindow();
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    void TearDown() override {
        DestroyWindow(owner_);
        desk_.reset();
    }
    std::unique_ptr<DesktopScope> desk_;
    HWND owner_ = nullptr;
};

TEST_P(ClipboardRules, OnlyTheOpenerEmptiesSetsAndReads) {
    // Nothing works on a clipboard that is not open.
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    HGLOBAL spare = Block("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, spare), nullptr);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_FALSE(CloseClipboard());
    GlobalFree(spare);

    ASSERT_TRUE(OpenClipboard(owner_));
    EXPECT_TRUE(OpenClipboard(owner_));   // the opener may open again
    EXPECT_FALSE(OpenFromOtherThread());  // nobody else while it is open
    EXPECT_EQ(GetOpenClipboardWindow(), owner_);
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL text = Block(std::string("hello\0", 6));
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
    EXPECT_EQ(GetClipboardData(CF_TEXT), text);  // the clipboard keeps the handle it took
    EXPECT_TRUE(CloseClipboard());

    EXPECT_TRUE(OpenFromOtherThread());
    EXPECT_EQ(GetClipboardOwner(), owner_);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
}

TEST_P(ClipboardRules, AnOpenerWithoutAWindowEmptiesButCannotSet) {
    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Block(std::string("old\0", 4)));
    CloseClipboard();

    ASSERT_TRUE(OpenClipboard(nullptr));
    // Without emptying, data may be added.
    EXPECT_NE(SetClipboardData(CF_DIB, Block("dib")), nullptr);
    EXPECT_TRUE(EmptyClipboard());
    HGLOBAL h = Block("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), nullptr);  // the owner is now nobody
    GlobalFree(h);
    CloseClipboard();
    EXPECT_EQ(CountClipboardFormats(), 0);
    EXPECT_EQ(GetClipboardOwner(), nullptr);
}

TEST_P(ClipboardRules, FormatsAreListedInOrderWithTheTextFormatsMadeFromText) {
    const UINT html = RegisterClipboardFormatA("HTML Format");
    ASSERT_GE(html, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatA("html format"), html);  // names without case
    char name[64];
    EXPECT_EQ(GetClipboardFormatNameA(html, name, sizeof name), 11);
    EXPECT_STREQ(name, "HTML Format");
    const DWORD before = GetClipboardSequenceNumber();

    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    SetClipboardData(html, Block("<html>"));
    SetClipboardData(CF_TEXT, Block(std::string("Caf\xE9\0", 5)));
    std::vector<UINT> listed;
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) listed.push_back(f);
    EXPECT_EQ(listed, (std::vector<UINT>{html, CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT}));
    EXPECT_EQ(CountClipboardFormats(), 4);
    EXPECT_GT(GetClipboardSequenceNumber(), before);

    // Made from CF_TEXT: UTF-16 with its zero, and the OEM text.
    const std::string wide = Bytes(GetClipboardData(CF_UNICODETEXT));
    EXPECT_EQ(wide, std::string("C\0a\0f\0\xE9\0\0\0", 10));
    EXPECT_EQ(Bytes(GetClipboardData(CF_OEMTEXT)), std::string("Caf?\0", 5));
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    CloseClipboard();

    // And the other way: CF_TEXT from CF_UNICODETEXT.
    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, Block(std::string("A\0\x20\x20\0\0", 6)));  // A and a dagger
    EXPECT_EQ(Bytes(GetClipboardData(CF_TEXT)), std::string("A\x86\0", 3));
    CloseClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(html));
}

TEST_P(ClipboardRules, DataWithoutAZeroKeepsItsSizeAndReadsStopThere) {
    const UINT fmt = RegisterClipboardFormatA("Test Raw");
    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    SetClipboardData(fmt, Block("abc"));  // no terminating zero
    SetClipboardData(CF_TEXT, Block("plain"));
    CloseClipboard();

    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE h = GetClipboardData(fmt);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 3u);
    // A reader that goes to the first zero stops at the data's end.
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), "abc");
    GlobalUnlock(h);
    EXPECT_EQ(GetClipboardData(fmt), h);  // the same handle while nothing changes
    // Text made from text without a zero ends at the data's end too.
    EXPECT_EQ(Bytes(GetClipboardData(CF_UNICODETEXT)), std::string("p\0l\0a\0i\0n\0\0\0", 12));
    CloseClipboard();
}

INSTANTIATE_TEST_SUITE_P(InProcessAndOnTheDesktop, ClipboardRules, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Desktop" : "Process"; });

TEST(GlobalMemory, BlocksKeepTheirSizeAndLockToThemselves) {
    HGLOBAL h = GlobalAlloc(GHND, 5);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 5u);
    char* p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(p, h);
    EXPECT_EQ(std::string(p, 6), std::string(6, '\0'));  // zero-filled, and one zero after
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    h = GlobalReAlloc(h, 10, GMEM_ZEROINIT);
    EXPECT_EQ(GlobalSize(h), 10u);
    EXPECT_EQ(GlobalFree(h), nullptr);
    int notOurs = 0;
    EXPECT_EQ(GlobalFree(&notOurs), &notOurs);
    EXPECT_EQ(GlobalSize(&notOurs), 0u);
    EXPECT_EQ(GlobalLock(&notOurs), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(SystemVersion, TheAnsiRecordReportsNt51) {
    OSVERSIONINFOA info{};
    EXPECT_FALSE(GetVersionExA(&info));  // the size must be set
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(sizeof info, 148u);
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
}

class DesktopClipboard : public ::testing::Test {
  protected:
    DesktopScope desk_;
};

TEST_F(DesktopClipboard, AnotherProcessSetsAndThisOneReads) {
    Peer peer(Peer::Self({"clip-set", "Peer Raw", "from peer"}));
    std::string line = peer.Expect("set ");
    ASSERT_FALSE(line.empty());
    const UINT id = static_cast<UINT>(std::strtoul(line.c_str() + 4, nullptr, 16));
    // The name has the same id in both processes.
    EXPECT_EQ(RegisterClipboardFormatA("Peer Raw"), id);
    HWND owner = HandleFrom(line.substr(line.find("owner")));
    EXPECT_EQ(GetClipboardOwner(), owner);
    EXPECT_TRUE(IsClipboardFormatAvailable(id));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(CountClipboardFormats(), 4);

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(Bytes(GetClipboardData(CF_TEXT)), std::string("from peer\0", 10));
    HANDLE raw = GetClipboardData(id);
    EXPECT_EQ(Bytes(raw), "from peer");
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(raw)), "from peer");
    GlobalUnlock(raw);
    CloseClipboard();
    peer.CloseInput();
    EXPECT_EQ(peer.Wait(), 0);
    // The owner window has gone with its process.
    EXPECT_EQ(GetClipboardOwner(), nullptr);
}

TEST_F(DesktopClipboard, ThisProcessSetsAndAnotherOneReads) {
    HWND owner = OwnerWindow();
    const UINT id = RegisterClipboardFormatA("Mine Raw");
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Block(std::string("to peer\0", 8)));
    SetClipboardData(id, Block("raw"));
    CloseClipboard();
    Peer peer(Peer::Self({"clip-get", "Mine Raw"}));
    EXPECT_EQ(peer.Expect("text "), "text to peer");
    char want[64];
    std::snprintf(want, sizeof want, "format %#x 3 raw", id);
    EXPECT_EQ(peer.Expect("format "), want);
    EXPECT_EQ(peer.Wait(), 0);
    DestroyWindow(owner);
}

TEST_F(DesktopClipboard, AClipboardHeldOpenElsewhereCannotBeOpened) {
    Peer peer(Peer::Self({"clip-hold"}));
    ASSERT_EQ(peer.Expect("held"), "held");
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    peer.CloseInput();
    EXPECT_EQ(peer.Wait(), 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();
}

TEST_F(DesktopClipboard, AClipboardFileThatIsNotOneReadsAsEmpty) {
    pagelark::testkit::WriteFileBytes(desk_.folder() + "/clipboard", "garbage");
    testing::internal::CaptureStderr();
    EXPECT_EQ(CountClipboardFormats(), 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    CloseClipboard();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is not a clipboard file"),
              std::string::npos);
}

// The table of registered names held by another process (another open file
// description's lock): waited for 3 s at most on the layer's clock, then
// said, and no name is registered; once it is let go, names register again.
TEST_F(DesktopClipboard, AFormatTableHeldElsewhereIsWaitedForOnlyWithinItsBound) {
    const std::string table = desk_.folder() + "/clipboard-formats";
    pagelark::testkit::WriteFileBytes(table, "");
    const int held = ::open(table.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    {
        pagelark::testkit::VirtualClock clock;
        const ULONGLONG start = GetTickCount64();
        testing::internal::CaptureStderr();
        EXPECT_EQ(RegisterClipboardFormatA("Held Table"), 0u);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_GE(GetTickCount64() - start, 3000u);
        EXPECT_LT(GetTickCount64() - start, 3100u);
        EXPECT_EQ(err,
                  "tests_platform: cannot open " + table + ": another process holds it past 3 s\n");
    }
    ::close(held);
    EXPECT_NE(RegisterClipboardFormatA("Held Table"), 0u);
}

// A table of registered names that cannot grow (a full disk, here a file
// size limit): no name is registered, and the table is said once, however
// many names are asked for; once it can grow, names register again.
TEST_F(DesktopClipboard, AFormatTableThatCannotGrowIsSaidOnce) {
    const std::string table = desk_.folder() + "/clipboard-formats";
    pagelark::testkit::WriteFileBytes(table, std::string(2048, 'x') + "\n");
    testing::internal::CaptureStderr();
    {
        pagelark::robustness::FileSizeLimit limit(1024);
        EXPECT_EQ(RegisterClipboardFormatA("Full Table One"), 0u);
        EXPECT_EQ(RegisterClipboardFormatA("Full Table Two"), 0u);
        EXPECT_EQ(RegisterClipboardFormatA("Full Table Three"), 0u);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              pagelark::files::ProgramName() + ": cannot write " + table + ": File too large\n");
    EXPECT_NE(RegisterClipboardFormatA("Full Table One"), 0u);
}

}  // namespace
