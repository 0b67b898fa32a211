// Helpers of the desktop tests: a desktop folder of the test's own,
// and a peer process (this test binary started again in a peer mode, see
// desktop_test_peer.cpp, or another program) with pipes to its standard
// input and output. Every wait on a peer is bounded in real time.
#pragma once

#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "win32/types.h"

namespace desktoptest {

// Points PAGELARK_DESKTOP at a fresh folder for the scope (the process's
// windows move there), and back to "off" afterwards.
class DesktopScope {
  public:
    DesktopScope();
    explicit DesktopScope(const std::string& folder);
    ~DesktopScope();
    const std::string& folder() const { return folder_; }

  private:
    pagelark::testkit::TempDir dir_;
    std::string folder_;
};

class Peer {
  public:
    // This test binary in a peer mode: the mode and its arguments.
    static std::vector<std::string> Self(std::vector<std::string> args);
    explicit Peer(const std::vector<std::string>& argv);
    ~Peer();
    bool started() const { return pid_ > 0; }
    int pid() const { return pid_; }
    // The next line of its output ("" when none came in time).
    std::string ReadLine(int timeoutMs = 5000);
    // Reads lines until one starts with prefix; returns it ("" on time-out).
    std::string Expect(const std::string& prefix, int timeoutMs = 5000);
    void WriteLine(const std::string& line);
    void CloseInput();
    // Its exit code; -1 when it did not end in time (it is then killed).
    int Wait(int timeoutMs = 5000);
    void Signal(int sig);

  private:
    int pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

HWND HandleFrom(const std::string& text);  // "0x..." or "hwnd 0x..."
std::string HandleText(HWND hwnd);

}  // namespace desktoptest
