// Starting, feeding and bounding the programs of the helper's tests.
#include "process_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

extern char** environ;

namespace helper_test {

namespace fs = std::filesystem;

std::string BinFolder() { return PAGELARK_BIN; }

ProgramFolderCopy::ProgramFolderCopy(const std::string& engineFolder) {
    auto place = [&](const fs::path& from, const std::string& name) {
        std::error_code error;
        fs::create_hard_link(from, dir_.Join(name), error);
        if (error) fs::copy_file(from, dir_.Join(name), fs::copy_options::overwrite_existing);
    };
    place(fs::path(BinFolder()) / "PagelarkHelper", "PagelarkHelper");
    if (!engineFolder.empty()) {
        place(fs::path(engineFolder) / "Larkcore.dll", "Larkcore.dll");
        // The real engine loads the working-folder library from beside itself.
        if (fs::exists(fs::path(BinFolder()) / "qorvik.dll"))
            place(fs::path(BinFolder()) / "qorvik.dll", "qorvik.dll");
    }
}

std::vector<std::string> ProgramFolderCopy::Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ChildEnvironment::ChildEnvironment()
    : desktop_(dir_.Join("desktop")), registry_(dir_.Join("registry")) {
    fs::create_directory(desktop_);
    fs::permissions(desktop_, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory(dir_.Join("work"));
    vars_["PAGELARK_DESKTOP"] = desktop_;
    vars_["PAGELARK_REGISTRY"] = registry_;
    vars_["PAGELARK_UI"] = "none";
    vars_["PAGELARK_WORKDIR"] = dir_.Join("work");
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildEnvironment& env,
                           ChildClock clock) {
    // The environment: ours with the test's variables over it.
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : const_cast<ChildEnvironment&>(env).vars()) vars[k] = v;
    if (clock == ChildClock::kVirtual) vars["PAGELARK_CLOCK"] = "virtual";
    std::vector<std::string> envText;
    for (const auto& [k, v] : vars) envText.push_back(k + "=" + v);
    std::vector<char*> envp, args;
    for (auto& s : envText) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText(argv);
    for (auto& s : argText) args.push_back(s.data());
    args.push_back(nullptr);

    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
    if (pid_ > 0) pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    for (int fd : {outFd_, errFd_, pidFd_})
        if (fd >= 0) close(fd);
}

void ChildProcess::Signal(int sig) {
    if (pid_ > 0 && !ended_) kill(pid_, sig);
}

// Reads what the child wrote and notes its end, for at most ms.
void ChildProcess::Collect(int ms) {
    pollfd fds[3];
    int n = 0;
    if (outFd_ >= 0) fds[n++] = {outFd_, POLLIN, 0};
    if (errFd_ >= 0) fds[n++] = {errFd_, POLLIN, 0};
    if (pidFd_ >= 0 && !ended_) fds[n++] = {pidFd_, POLLIN, 0};
    // Without a process descriptor the end is looked for every 20 ms.
    const int slice = pidFd_ >= 0 ? ms : std::min(ms, 20);
    if (n > 0) poll(fds, static_cast<nfds_t>(n), slice);
    char buffer[4096];
    for (int i = 0; i < n; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        if (fds[i].fd == pidFd_) continue;
        const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        std::string& into = fds[i].fd == outFd_ ? out_ : err_;
        if (got > 0) {
            into.append(buffer, static_cast<size_t>(got));
        } else if (got == 0) {
            close(fds[i].fd);
            (fds[i].fd == outFd_ ? outFd_ : errFd_) = -1;
        }
    }
    if (!ended_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
}

int ChildProcess::Wait(int ms) {
    if (pid_ <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!ended_ || outFd_ >= 0 || errFd_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        Collect(static_cast<int>(left));
    }
    if (!ended_) {
        timedOut_ = true;
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        ended_ = true;
        return -1;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

bool ChildProcess::WaitFor(const std::string& stream, const std::string& text, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (stream.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0 || (ended_ && outFd_ < 0 && errFd_ < 0))
            return stream.find(text) != std::string::npos;
        Collect(static_cast<int>(std::min<long long>(left, 100)));
    }
    return true;
}

std::string ChildProcess::Output() {
    if (outFd_ >= 0 || errFd_ >= 0) Collect(0);
    return out_;
}

std::string ChildProcess::Errors() {
    if (outFd_ >= 0 || errFd_ >= 0) Collect(0);
    return err_;
}

}  // namespace helper_test
