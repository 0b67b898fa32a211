/*
 * Gives the desktop tests a desktop folder of their own and a child process to talk to.
 * DesktopScope points PAGELARK_DESKTOP at a folder and reopens the desktop, then sets it to "off"
 * and reopens again when the scope ends. Peer forks and execs a program with pipes on its standard
 * input and output. ReadLine keeps unread output in buffer_ between calls, and Expect is built on
 * it. Wait reaps the child or kills it, and HandleText and HandleFrom write and parse window
 * handles in the peer's hex form.
 */
#include "desktop_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win32/desktop.h"

namespace desktoptest {
namespace {

// Uses the steady clock, so a change of the wall clock cannot move a deadline.
long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// dir_ is declared before folder_, so it is built first, and Join already has a folder to name.
DesktopScope::DesktopScope() : folder_(dir_.Join("desktop")) {
    setenv("PAGELARK_DESKTOP", folder_.c_str(), 1);
    pagelark::desktop::Reopen();
}

DesktopScope::DesktopScope(const std::string& folder) : folder_(folder) {
    setenv("PAGELARK_DESKTOP", folder_.c_str(), 1);
    pagelark::desktop::Reopen();
}

DesktopScope::~DesktopScope() {
    setenv("PAGELARK_DESKTOP", "off", 1);
    pagelark::desktop::Reopen();
}

// The constructor treats this path as the sign that the peer is this test binary.
std::vector<std::string> Peer::Self(std::vector<std::string> args) {
    args.insert(args.begin(), "/proc/self/exe");
    return args;
}

Peer::Peer(const std::vector<std::string>& argv) {
    int toChild[2], fromChild[2];
    // O_CLOEXEC keeps these pipe ends out of the exec'd child; dup2 gives the child descriptors 0
    // and 1 without the flag. After any early return pid_ stays -1, so started() is false.
    if (pipe2(toChild, O_CLOEXEC) != 0) return;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return;
    }
    // The peer mode is named by the environment, so gtest never sees it.
    std::string mode;
    // For example, {exe, "clip-set", "N", "D"} becomes "clip-set\x1fN\x1fD", which the peer's
    // Split takes apart again.
    for (size_t i = 1; i < argv.size(); ++i) mode += (i > 1 ? "\x1f" : "") + argv[i];
    std::string exe = argv[0];
    if (exe == "/proc/self/exe") {
        char buf[4096];
        // readlink does not add a terminator, so only n bytes are taken.
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) exe.assign(buf, static_cast<size_t>(n));
    }
    const bool self = argv[0] == "/proc/self/exe";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        if (self) {
            setenv("PAGELARK_TEST_PEER", mode.c_str(), 1);
            execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        } else {
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(exe.c_str(), args.data());
        }
        // Reached only when exec fails; _exit skips the parent's stdio buffers and exit handlers.
        _exit(127);
    }
    // Without these closes, the pipes would never report end of input to either side.
    close(toChild[0]);
    close(fromChild[1]);
    if (pid < 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return;
    }
    pid_ = pid;
    in_ = toChild[1];
    out_ = fromChild[0];
}

Peer::~Peer() {
    // A zero wait kills a peer that is still running and reaps it.
    if (pid_ > 0) Wait(0);
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
}

std::string Peer::ReadLine(int timeoutMs) {
    const long long deadline = NowMs() + timeoutMs;
    for (;;) {
        size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        long long left = deadline - NowMs();
        if (left <= 0 || out_ < 0) return "";
        pollfd p{out_, POLLIN, 0};
        // A poll that times out or is interrupted goes round again, and the deadline check ends
        // the loop.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[4096];
        ssize_t n = read(out_, buf, sizeof buf);
        // On end of output or an error, out_ is marked closed, so the next turn returns "". A last
        // line with no newline is never returned.
        if (n <= 0) {
            close(out_);
            out_ = -1;
            continue;
        }
        buffer_.append(buf, static_cast<size_t>(n));
    }
}

std::string Peer::Expect(const std::string& prefix, int timeoutMs) {
    const long long deadline = NowMs() + timeoutMs;
    for (;;) {
        long long left = deadline - NowMs();
        if (left <= 0) return "";
        std::string line = ReadLine(static_cast<int>(left));
        if (line.compare(0, prefix.size(), prefix) == 0) return line;
        if (line.empty() && out_ < 0 && buffer_.empty()) return "";
    }
}

void Peer::WriteLine(const std::string& line) {
    if (in_ < 0) return;
    std::string l = line + "\n";
    if (write(in_, l.data(), l.size()) < 0) {
        close(in_);
        in_ = -1;
    }
}

void Peer::CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
}

int Peer::Wait(int timeoutMs) {
    if (pid_ <= 0) return -1;
    int status = 0;
    // A process descriptor becomes readable when the process ends.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        poll(&p, 1, timeoutMs);
        close(pidfd);
    }
    if (waitpid(pid_, &status, WNOHANG) != pid_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return -1;
    }
    pid_ = -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A peer killed by SIGTERM (15) gives 143.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void Peer::Signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
}

HWND HandleFrom(const std::string& text) {
    size_t p = text.find("0x");
    if (p == std::string::npos) return nullptr;
    // strtoull with base 16 accepts the "0x" prefix, so "hwnd 0x1a2b" gives 0x1a2b.
    return reinterpret_cast<HWND>(
        static_cast<uintptr_t>(std::strtoull(text.c_str() + p, nullptr, 16)));
}

std::string HandleText(HWND hwnd) {
    char buf[32];
    // "%#llx" prints a null handle as "0", which has no "0x", so HandleFrom turns it back into
    // nullptr.
    std::snprintf(buf, sizeof buf, "%#llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hwnd)));
    return buf;
}

}  // namespace desktoptest
