// Names of settings files that hold no regular file: a pipe, a socket, a
// folder, a device, a link to a pipe. The profile reads and the registry
// store read each as a missing file at once (never waiting on a pipe that
// nobody writes), say it once per name on standard error, and a save never
// replaces it. Each case runs in a child process bounded in time, so that a
// read that would wait fails the case instead of holding the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "testkit/testkit.h"
#include "win32/file_gate.h"
#include "win32/profile.h"
#include "win32/registry.h"

namespace {

using pagelark::files::ReadSettingsFile;
using pagelark::files::SettingsRead;
using pagelark::testkit::ReadFileBytes;
using pagelark::testkit::TempDir;

constexpr int kBoundMs = 20000;  // a read that returns at once, on a loaded machine

// Runs work in a child whose standard error goes to errPath: its exit code,
// or -1 when it did not end within the bound (it is killed then).
int RunBounded(const std::function<bool()>& work, const std::string& errPath) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(90);
        ::_exit(work() ? 0 : 1);
    }
    if (child < 0) return -2;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    pollfd ready{pidfd, POLLIN, 0};
    const bool ended = pidfd >= 0 && ::poll(&ready, 1, kBoundMs) == 1;
    if (!ended) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (pidfd >= 0) ::close(pidfd);
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes something that is not a regular file at path.
struct Kind {
    const char* name;
    bool (*make)(const TempDir& dir, const std::string& path);
};

bool MakeSocket(const TempDir&, const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

const Kind kKinds[] = {
    {"a pipe", [](const TempDir&, const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
    {"a link to a pipe",
     [](const TempDir& d, const std::string& p) {
         return ::mkfifo(d.Join("fifo").c_str(), 0600) == 0 &&
                ::symlink(d.Join("fifo").c_str(), p.c_str()) == 0;
     }},
    {"a socket", MakeSocket},
    {"a folder",
     [](const TempDir&, const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }},
    {"a device",
     [](const TempDir&, const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; }},
};

// Said with the program's name before it, as every line of the programs.
std::string Line(const std::string& path) {
    return pagelark::files::ProgramName() + ": " + path +
           " is not a regular file; it is read as missing\n";
}

// Why a save of what the kind makes fails.
std::string NotSaved(const Kind& kind) {
    return std::string(kind.name) == "a folder" ? "Is a directory" : "not a regular file";
}

TEST(SettingsFileRead, ANameWithoutARegularFileReadsAsMissingAndIsSaidOnce) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        TempDir dir;
        const std::string ini = dir.Join("navigate.ini");
        ASSERT_TRUE(kind.make(dir, ini));
        const int code = RunBounded(
            [&] {
                bool ok = true;
                for (int i = 0; i < 3; ++i) {
                    char value[16] = {};
                    SetLastError(0);
                    GetPrivateProfileStringA("SETTINGS", "VISIBLE", "dflt", value, sizeof value,
                                             ini.c_str());
                    ok = ok && std::strcmp(value, "dflt") == 0 &&
                         GetLastError() == static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
                    ok = ok && GetPrivateProfileIntA("SETTINGS", "MAXPAGES", 7, ini.c_str()) == 7;
                }
                // A save never replaces it.
                ok = ok && !WritePrivateProfileStringA("SETTINGS", "VISIBLE", "0", ini.c_str());
                std::string text;
                ok = ok && ReadSettingsFile(ini, text) == SettingsRead::kNotRegular && text.empty();
                return ok;
            },
            dir.Join("stderr"));
        EXPECT_EQ(code, 0) << (code < 0 ? "the read waited" : "a read did not read as missing");
        // The save that failed is said once too.
        EXPECT_EQ(ReadFileBytes(dir.Join("stderr")),
                  Line(ini) + pagelark::files::ProgramName() + ": " + ini +
                      " could not be saved: " + NotSaved(kind) + "\n");
        struct stat st {};
        ASSERT_EQ(::lstat(ini.c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode)) << "it is still what it was";
    }
}

TEST(SettingsFileRead, ARegistryStoreWithoutARegularFileIsAnEmptyRegistry) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        TempDir dir;
        const std::string store = dir.Join("registry");
        ASSERT_TRUE(kind.make(dir, store));
        const int code = RunBounded(
            [&] {
                pagelark::registry::SetStorePath(store);
                HKEY key = nullptr;
                bool ok = RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key) ==
                          ERROR_FILE_NOT_FOUND;
                ok = ok &&
                     RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0,
                                     KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_ACCESS_DENIED;
                return ok && pagelark::registry::StoreRefusal().empty();
            },
            dir.Join("stderr"));
        EXPECT_EQ(code, 0) << (code < 0 ? "the read waited" : "the store was not empty");
        EXPECT_EQ(ReadFileBytes(dir.Join("stderr")),
                  Line(store) + pagelark::files::ProgramName() + ": the registry store " + store +
                      " could not be saved: " + NotSaved(kind) + "\n");
    }
}

TEST(SettingsFileRead, ARegularFileIsReadWholeAndSaysNothing) {
    TempDir dir;
    const std::string text = std::string("[SETTINGS]\r\nVISIBLE=0\r\n") + '\0' + "after";
    dir.Write("navigate.ini", text);
    std::string got;
    EXPECT_EQ(ReadSettingsFile(dir.Join("navigate.ini"), got), SettingsRead::kRead);
    EXPECT_EQ(got, text);
    EXPECT_EQ(ReadSettingsFile(dir.Join("missing.ini"), got), SettingsRead::kMissing);
    EXPECT_EQ(got, "");
}

}  // namespace
