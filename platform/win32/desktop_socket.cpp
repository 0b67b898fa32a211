// This process's message socket on the desktop: a listener thread that
// takes connections of our user's processes only, one request and its reply
// per connection, each answered on a thread of its own (an answer may wait
// for a window's thread); and the sending side of Deliver.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "win32/clock.h"
#include "win32/desktop_internal.h"
#include "win32/file_gate.h"
#include "win32/files.h"
#include "win32/terminal_text.h"

namespace pagelark::desktop {
namespace detail {

std::string SocketPath(const std::string& folder, DWORD pid, unsigned long long start) {
    return folder + "/p-" + std::to_string(pid) + "-" + std::to_string(start) + ".sock";
}

}  // namespace detail

using namespace detail;

namespace {

constexpr uint32_t kMaxData = 64u << 20;  // a request's or reply's data, at most
constexpr int kServeTimeoutMs = 15000;    // a peer that stops talking is dropped

// Waits until the descriptor is ready, at most deadlineMs of real time
// from now; whileWaiting runs between slices.
bool WaitReady(int fd, short events, ULONGLONG deadline,
               const std::function<void()>& whileWaiting) {
    for (;;) {
        ULONGLONG now = RealMs();
        if (now >= deadline) return false;
        int slice = whileWaiting ? 5 : static_cast<int>(std::min<ULONGLONG>(deadline - now, 1000));
        pollfd p{fd, events, 0};
        int n = poll(&p, 1, slice);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
        if (whileWaiting) whileWaiting();
    }
}

bool WriteAll(int fd, const std::string& data, ULONGLONG deadline) {
    size_t done = 0;
    while (done < data.size()) {
        if (!WaitReady(fd, POLLOUT, deadline, nullptr)) return false;
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, char* out, size_t size, ULONGLONG deadline,
             const std::function<void()>& whileWaiting) {
    size_t done = 0;
    while (done < size) {
        if (!WaitReady(fd, POLLIN, deadline, whileWaiting)) return false;
        ssize_t n = recv(fd, out + done, size - done, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void Put(std::string& s, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
uint64_t Get(const char* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

// Request: call, message, hwnd, wParam, lParam, timeout, data length, data.
constexpr size_t kRequestHead = 4 + 4 + 8 + 8 + 8 + 4 + 4;
std::string EncodeRequest(const Request& r) {
    std::string s;
    Put(s, static_cast<uint32_t>(r.call), 4);
    Put(s, r.message, 4);
    Put(s, reinterpret_cast<uintptr_t>(r.hwnd), 8);
    Put(s, r.wParam, 8);
    Put(s, static_cast<uint64_t>(r.lParam), 8);
    Put(s, r.timeoutMs, 4);
    Put(s, r.data.size(), 4);
    return s + r.data;
}

// Reply: ok, error, result, data length, data.
constexpr size_t kReplyHead = 4 + 4 + 8 + 4;
std::string EncodeReply(const Reply& r) {
    std::string s;
    Put(s, r.ok ? 1 : 0, 4);
    Put(s, r.error, 4);
    Put(s, static_cast<uint64_t>(r.result), 8);
    Put(s, r.data.size(), 4);
    return s + r.data;
}

struct Listener {
    std::mutex mu;
    std::string folder;  // where it listens, "" when it does not
    std::string path;
    int fd = -1;
    int wake[2] = {-1, -1};
    std::thread thread;
    bool exitHook = false;
};

Listener& L() {
    static Listener* l = new Listener;
    return *l;
}

void Serve(int fd) {
    const ULONGLONG deadline = RealMs() + kServeTimeoutMs;
    char head[kRequestHead];
    Reply reply;
    if (ReadAll(fd, head, sizeof head, deadline, nullptr)) {
        Request r;
        r.call = static_cast<Call>(Get(head, 4));
        r.message = static_cast<UINT>(Get(head + 4, 4));
        r.hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(Get(head + 8, 8)));
        r.wParam = static_cast<WPARAM>(Get(head + 16, 8));
        r.lParam = static_cast<LPARAM>(Get(head + 24, 8));
        r.timeoutMs = static_cast<DWORD>(Get(head + 32, 4));
        const uint32_t size = static_cast<uint32_t>(Get(head + 36, 4));
        if (size <= kMaxData) {
            r.data.resize(size);
            if (size == 0 || ReadAll(fd, r.data.data(), size, deadline, nullptr)) {
                reply = HandleRequest(r);
                WriteAll(fd, EncodeReply(reply), RealMs() + kServeTimeoutMs);
            }
        }
    }
    close(fd);
}

void Listen(int listenFd, int wakeFd) {
    for (;;) {
        pollfd p[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        int n = poll(p, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (p[1].revents & (POLLIN | POLLHUP | POLLERR))) return;
        if (!(p[0].revents & POLLIN)) continue;
        int c = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        if (!PeerAllowed(c)) {
            close(c);
            continue;
        }
        std::thread(Serve, c).detach();
    }
}

void StopLocked(Listener& l) {
    if (l.fd < 0) return;
    if (write(l.wake[1], "x", 1) < 0) {
        // The listener also ends when the pipe closes.
    }
    close(l.wake[1]);
    if (l.thread.joinable()) l.thread.join();
    close(l.wake[0]);
    close(l.fd);
    (void)pagelark::files::RemoveFile(l.path);
    l.fd = -1;
    l.wake[0] = l.wake[1] = -1;
    l.folder.clear();
    l.path.clear();
}

void StartLocked(Listener& l, const std::string& folder) {
    const std::string path = SocketPath(folder, static_cast<DWORD>(getpid()), OwnStart());
    if (path.size() >= sizeof(sockaddr_un::sun_path)) {
        if (pagelark::files::FirstFailedSave(path))
            std::fprintf(stderr,
                         "pagelark desktop: the socket path %s is too long; other processes "
                         "cannot send to this one\n",
                         pagelark::text::ForTerminal(path).c_str());
        return;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // The gate makes the name anew through the desktop folder's descriptor,
    // once that folder passed as every desktop file's folder does; its
    // rights are set on that name, never on what a link would lead to.
    const pagelark::files::GateResult bound = pagelark::files::BindSocket(fd, path);
    if (!bound.ok() || listen(fd, 64) != 0) {
        // Tried again at each window the process publishes; said once.
        const std::string why = bound.ok() ? std::strerror(errno) : bound.Reason();
        if (pagelark::files::FirstFailedSave(path))
            std::fprintf(stderr, "pagelark desktop: cannot listen on %s: %s\n",
                         pagelark::text::ForTerminal(path).c_str(), why.c_str());
        close(fd);
        if (bound.ok()) (void)pagelark::files::RemoveFile(path);
        return;
    }
    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0) {
        close(fd);
        (void)pagelark::files::RemoveFile(path);
        return;
    }
    l.fd = fd;
    l.wake[0] = wake[0];
    l.wake[1] = wake[1];
    l.folder = folder;
    l.path = path;
    l.thread = std::thread(Listen, fd, wake[0]);
}

// At exit the process leaves the desktop: its socket goes (the records go
// with the windows, or are cleaned as stale by the others).
void LeaveAtExit() {
    Listener& l = L();
    std::lock_guard<std::mutex> lock(l.mu);
    if (l.fd >= 0) (void)pagelark::files::RemoveFile(l.path);
}

}  // namespace

namespace detail {

void EnsureListener(const std::string& folder) {
    Listener& l = L();
    std::lock_guard<std::mutex> lock(l.mu);
    if (!l.exitHook) {
        l.exitHook = true;
        std::atexit(LeaveAtExit);
    }
    if (l.fd >= 0 && l.folder == folder) return;
    StopLocked(l);
    if (!folder.empty()) StartLocked(l, folder);
}

void RestartListener(const std::string& folder) {
    Listener& l = L();
    std::lock_guard<std::mutex> lock(l.mu);
    StopLocked(l);
    if (!folder.empty()) StartLocked(l, folder);
}

}  // namespace detail

bool PeerAllowed(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    if (cred.uid != geteuid()) {
        std::fprintf(stderr, "pagelark desktop: a connection of user %u (process %d) is refused\n",
                     static_cast<unsigned>(cred.uid), static_cast<int>(cred.pid));
        return false;
    }
    return true;
}

bool Deliver(const Request& request, Reply* reply, DWORD timeoutMs,
             const std::function<void()>& whileWaiting) {
    Record rec;
    if (!FindRecord(request.hwnd, &rec)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    const std::string path = SocketPath(Folder(), rec.processId, rec.processStart);
    if (path.size() >= sizeof(sockaddr_un::sun_path)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // Real I/O: virtual time does not jump while this thread waits here.
    pagelark::clock::Busy busy;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Only a socket of the user's in a folder that passes, never a link.
    bool ok = pagelark::files::ConnectSocket(fd, path).ok();
    if (!ok) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        close(fd);
        return false;
    }
    if (!PeerAllowed(fd)) {
        SetLastError(ERROR_ACCESS_DENIED);
        close(fd);
        return false;
    }
    const ULONGLONG deadline = RealMs() + timeoutMs;
    char head[kReplyHead];
    ok = WriteAll(fd, EncodeRequest(request), deadline) &&
         ReadAll(fd, head, sizeof head, deadline, whileWaiting);
    if (ok) {
        reply->ok = Get(head, 4) != 0;
        reply->error = static_cast<DWORD>(Get(head + 4, 4));
        reply->result = static_cast<LRESULT>(Get(head + 8, 8));
        const uint32_t size = static_cast<uint32_t>(Get(head + 16, 4));
        ok = size <= kMaxData;
        if (ok) {
            reply->data.resize(size);
            ok = size == 0 || ReadAll(fd, reply->data.data(), size, deadline, whileWaiting);
        }
    }
    close(fd);
    if (!ok) {
        SetLastError(ERROR_TIMEOUT);
        return false;
    }
    return true;
}

}  // namespace pagelark::desktop
