// The way to the desktop folder and the files in it: a desktop whose way
// another user could change is refused before anything is made (windows
// stay in their process), and no file the desktop writes is ever reached
// through a link at its name or at a temporary name beside it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "desktop_test_support.h"
#include "platform/group_facts_scope.h"
#include "win32/desktop.h"
#include "win32/file_gate.h"
#include "win32/windows.h"

using desktoptest::DesktopScope;

namespace {

constexpr uid_t kOtherUser = 65534;

HWND MakeWindow(const char* cls, const char* title) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = cls;
    RegisterClassA(&wc);
    return CreateWindowExA(0, cls, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                           nullptr, nullptr, nullptr);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Folders of each kind below the test's base folder {B}: the user's own,
// open to others' writes with and without the sticky bit, another user's
// (with one of ours inside), and links of ours and of the other user.
class DesktopWay : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const auto& [name, mode] : {std::pair<const char*, mode_t>{"mine", 0700},
                                         {"open", 0777},
                                         {"group", 0770},
                                         {"sticky", 01777}}) {
            ASSERT_EQ(mkdir(At(name).c_str(), 0700), 0) << name;
            ASSERT_EQ(chmod(At(name).c_str(), mode), 0) << name;
        }
        ASSERT_EQ(symlink(At("mine").c_str(), At("tomine").c_str()), 0);
        if (geteuid() != 0) return;
        ASSERT_EQ(mkdir(At("theirs").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(At("theirs/mine").c_str(), 0700), 0);
        ASSERT_EQ(chown(At("theirs").c_str(), kOtherUser, kOtherUser), 0);
        ASSERT_EQ(symlink(At("mine").c_str(), At("theirlink").c_str()), 0);
        ASSERT_EQ(lchown(At("theirlink").c_str(), kOtherUser, kOtherUser), 0);
        ASSERT_EQ(symlink(At("theirs/mine").c_str(), At("totheirs").c_str()), 0);
    }
    std::string At(const std::string& name) const { return base_.Join(name); }
    std::string Expand(std::string text) const {
        for (size_t at; (at = text.find("{B}")) != std::string::npos;)
            text.replace(at, 3, base_.path());
        return text;
    }

    // Whatever groups the machine has, the test's group has another member.
    pagelark::testkit::GroupFactsScope groups_;
    pagelark::testkit::TempDir base_;
};

TEST_F(DesktopWay, AWayAnotherUserCouldChangeIsRefusedBeforeAnythingIsMade) {
    struct Case {
        const char* desktop;  // PAGELARK_DESKTOP below {B}
        const char* reason;   // in the refusal's parentheses; "" when taken
        const char* made;     // where the folder is made when it is taken
        bool needsRoot;
    };
    const Case cases[] = {
        {"{B}/open/desk", "others may write to {B}/open", "", false},
        {"{B}/group/desk", "others may write to {B}/group", "", false},
        {"{B}/open/../mine/desk", "others may write to {B}/open", "", false},
        {"{B}/theirs/desk", "{B}/theirs on its way belongs to another user", "", true},
        {"{B}/theirs/mine/desk", "{B}/theirs on its way belongs to another user", "", true},
        {"{B}/theirlink/desk", "{B}/theirlink on its way is a link of another user", "", true},
        {"{B}/totheirs/desk", "{B}/theirs on its way belongs to another user", "", true},
        // Another user's link at the desktop's own name.
        {"{B}/theirlink", "it is a link of another user", "", true},
        // As /tmp/desk-books: nobody can rename what is ours in a sticky folder.
        {"{B}/sticky/desk", "", "{B}/sticky/desk", false},
        {"{B}/tomine/desk", "", "{B}/mine/desk", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        if (c.needsRoot && geteuid() != 0) continue;
        const std::string folder = Expand(c.desktop);
        const bool refused = *c.reason != 0;
        testing::internal::CaptureStderr();
        {
            DesktopScope scope(folder);
            EXPECT_EQ(pagelark::desktop::IsOn(), !refused);
            // Windows work all the same, within the process when refused.
            HWND w = MakeWindow("WayCheck", "W");
            EXPECT_TRUE(IsWindow(w));
            EXPECT_EQ(FindWindowA("WayCheck", nullptr), w);
            SetForegroundWindow(w);
            EXPECT_EQ(GetForegroundWindow(), w);
            DestroyWindow(w);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        if (refused) {
            EXPECT_NE(err.find("pagelark desktop: the folder " + folder + " is refused (" +
                               Expand(c.reason) + "); windows stay in this process\n"),
                      std::string::npos)
                << err;
        } else {
            EXPECT_EQ(err.find("is refused"), std::string::npos) << err;
            struct stat st {};
            ASSERT_EQ(lstat(Expand(c.made).c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
        // Nothing was made on a way that was refused.
        for (const char* never : {"open/desk", "group/desk", "theirs/desk", "theirs/mine/desk"})
            EXPECT_FALSE(Exists(At(never))) << never;
    }
}

// Every name the desktop writes holds a link to a file of the user's
// outside: the fixed names and the temporary names the files were once
// written under (predictable from the process and thread). The file stays
// as it was; the desktop's files take the links' places or are refused.
TEST(DesktopFiles, ALinkAtANameTheDesktopWritesIsNeverFollowed) {
    pagelark::testkit::TempDir outside;
    const std::string target = outside.Join("private");
    const std::string kept = "kept as it was\n";
    outside.Write("private", kept);
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    DesktopScope desk;
    const std::string f = desk.folder();
    const std::string suffix = ".tmp" + std::to_string(getpid()) + "-" +
                               std::to_string(static_cast<unsigned long>(GetCurrentThreadId()));
    auto plant = [&](const std::string& name) {
        unlink((f + "/" + name).c_str());
        ASSERT_EQ(symlink(target.c_str(), (f + "/" + name).c_str()), 0) << name;
    };
    auto isFile = [&](const std::string& name) {
        struct stat st {};
        return lstat((f + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    };

    // 1. The foreground record.
    for (const std::string& name : {std::string("foreground"), "foreground" + suffix}) plant(name);
    HWND w = MakeWindow("LinkCheck", "Title and address");
    ASSERT_TRUE(pagelark::desktop::IsOn());
    SetForegroundWindow(w);
    EXPECT_TRUE(isFile("foreground"));

    // 2. The window's record.
    char record[32];
    std::snprintf(record, sizeof record, "w-%016llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(w)));
    for (const std::string& name : {std::string(record), record + suffix}) plant(name);
    SetWindowTextA(w, "Another title");
    EXPECT_TRUE(isFile(record));
    EXPECT_NE(pagelark::testkit::ReadFileBytes(f + "/" + record).find("title=Another title"),
              std::string::npos);

    // 3. The clipboard's lock: the clipboard cannot be opened.
    plant("clipboard.lock");
    EXPECT_FALSE(OpenClipboard(w));
    ASSERT_EQ(unlink((f + "/clipboard.lock").c_str()), 0);

    // 4. The clipboard's content.
    for (const std::string& name : {std::string("clipboard"), "clipboard" + suffix}) plant(name);
    ASSERT_TRUE(OpenClipboard(w));
    EXPECT_TRUE(EmptyClipboard());
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
    std::memcpy(GlobalLock(text), "hello", 6);
    GlobalUnlock(text);
    EXPECT_NE(SetClipboardData(CF_TEXT, text), nullptr);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(isFile("clipboard"));
    EXPECT_TRUE(isFile("clipboard.lock"));

    // 5. The table of registered formats: no format can be registered.
    plant("clipboard-formats");
    testing::internal::CaptureStderr();
    EXPECT_EQ(RegisterClipboardFormatA("Link Check Format"), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("tests_platform: " + f + "/clipboard-formats is refused: it is a link\n"),
              std::string::npos)
        << err;
    DestroyWindow(w);

    EXPECT_EQ(pagelark::testkit::ReadFileBytes(target), kept);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left behind: what holds ".tmp" is a planted link,
    // and no new file beside a name (".NAME.<random>.part") is left.
    DIR* d = opendir(f.c_str());
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        const size_t tmp = name.find(".tmp");
        if (tmp != std::string::npos) {
            EXPECT_EQ(name.substr(tmp), suffix) << name;
        }
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    }
    closedir(d);
}

// A file of the desktop that cannot be saved (the foreground record, a
// window's record, the clipboard) is said once, with its file and reason,
// however often it is saved.
TEST(DesktopFiles, AFileThatCannotBeSavedIsSaidOnce) {
    struct Case {
        const char* file;  // {W}: the window's record
        const char* line;  // {P}: the program, {F}: the file, {H}: the window's handle
        std::function<void(HWND)> save;
    };
    auto copy = [](HWND w) {
        ASSERT_TRUE(OpenClipboard(w));
        EmptyClipboard();
        HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
        std::memcpy(GlobalLock(text), "hello", 6);
        GlobalUnlock(text);
        SetClipboardData(CF_TEXT, text);
        CloseClipboard();
    };
    const Case cases[] = {
        {"foreground", "{P}: {F} could not be saved: Is a directory\n",
         [](HWND w) { SetForegroundWindow(w); }},
        {"{W}", "pagelark desktop: cannot write the record of window {H}: Is a directory\n",
         [](HWND w) {
             SetWindowTextA(w, "Another title");
             SetWindowTextA(w, "A third title");
         }},
        {"clipboard", "{P}: cannot write {F}: Is a directory\n", copy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DesktopScope desk;
        HWND w = MakeWindow("SaveCheck", "Save check");
        ASSERT_TRUE(pagelark::desktop::IsOn());
        char handle[32];
        std::snprintf(handle, sizeof handle, "%016llx",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(w)));
        const std::string name = std::string(c.file) == "{W}" ? "w-" + std::string(handle) : c.file;
        const std::string file = desk.folder() + "/" + name;
        unlink(file.c_str());
        ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
        testing::internal::CaptureStderr();
        c.save(w);
        c.save(w);
        c.save(w);
        const std::string err = testing::internal::GetCapturedStderr();
        std::string line = c.line;
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"{P}", pagelark::files::ProgramName()},
              {"{F}", file},
              {"{H}", handle}})
            if (const size_t at = line.find(from); at != std::string::npos)
                line.replace(at, from.size(), to);
        const size_t at = err.find(line);
        EXPECT_NE(at, std::string::npos) << err;
        EXPECT_EQ(err.find(line, at + 1), std::string::npos) << "said once\n" << err;
        DestroyWindow(w);
        rmdir(file.c_str());
    }
}

// A record of another process's window that has a second name (a hard
// link) is refused as every other file of the desktop's own: read as
// missing and said; the same record with one name is seen.
TEST(DesktopFiles, AHardLinkAtAWindowRecordIsRefused) {
    DesktopScope desk;
    const std::string f = desk.folder();
    const std::string handle = "00000000fedc0001";
    const std::string text = "handle=" + handle + "\nclass=HardLinked\ntitle=T\naddress=\npid=" +
                             std::to_string(getppid()) +
                             "\nstart=0\nthread=1\nvisible=1\nraised=1\n";
    const std::string record = f + "/w-" + handle;
    FILE* out = std::fopen(record.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs(text.c_str(), out);
    std::fclose(out);
    ASSERT_EQ(chmod(record.c_str(), 0600), 0);
    EXPECT_NE(FindWindowA("HardLinked", nullptr), nullptr) << "one name: seen";
    ASSERT_EQ(link(record.c_str(), (f + "/second").c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(FindWindowA("HardLinked", nullptr), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(record + " is refused: it has another name; it is read as missing\n"),
              std::string::npos)
        << err;
    unlink((f + "/second").c_str());
    unlink(record.c_str());
}

}  // namespace
