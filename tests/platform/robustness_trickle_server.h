// A loopback server for robustness tests that answers one connection slowly:
// it reads the request head, sends the first part of its answer at once and
// then the rest one byte per interval, as a hostile or overloaded server
// does. Every wait is real time and bounded; the destructor stops the thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace pagelark::robustness {

class TrickleServer {
  public:
    TrickleServer(std::string atOnce, std::string trickled, int intervalMs = 1000)
        : atOnce_(std::move(atOnce)), trickled_(std::move(trickled)), intervalMs_(intervalMs) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~TrickleServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    TrickleServer(const TrickleServer&) = delete;
    TrickleServer& operator=(const TrickleServer&) = delete;

    uint16_t Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Bytes of the trickled part sent so far.
    int Sent() const { return sent_; }

  private:
    bool Wait(int fd, short events, int ms) {
        pollfd p{fd, events, 0};
        return ::poll(&p, 1, ms) > 0;
    }

    void Serve() {
        // One connection within 10 s, or none.
        for (int i = 0; i < 100 && !stop_; ++i) {
            if (!Wait(listener_, POLLIN, 100)) continue;
            int conn = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0) return;
            Answer(conn);
            ::close(conn);
            return;
        }
    }

    void Answer(int conn) {
        std::string head;
        char buffer[1024];
        while (!stop_ && head.find("\r\n\r\n") == std::string::npos) {
            if (!Wait(conn, POLLIN, 100)) continue;
            ssize_t n = ::recv(conn, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            head.append(buffer, static_cast<size_t>(n));
        }
        if (!atOnce_.empty() && ::send(conn, atOnce_.data(), atOnce_.size(), MSG_NOSIGNAL) < 0)
            return;
        for (char c : trickled_) {
            // Sleep the interval in short slices, so that stopping is quick.
            for (int waited = 0; waited < intervalMs_ && !stop_; waited += 20)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (stop_ || ::send(conn, &c, 1, MSG_NOSIGNAL) != 1) return;
            ++sent_;
        }
        ::shutdown(conn, SHUT_WR);
    }

    std::string atOnce_;
    std::string trickled_;
    int intervalMs_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> sent_{0};
    std::thread thread_;
};

}  // namespace pagelark::robustness
