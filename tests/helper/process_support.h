// Programs started by the helper's tests: a copy of the program folder of
// the helper (its program file and an engine library)
// and child processes with their own environment whose output is collected
// and whose every wait is bounded; a child that outlives its bound is killed.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace helper_test {

// A folder that holds PagelarkHelper of the build, and the engine library
// of `engineFolder` (none when empty).
class ProgramFolderCopy {
  public:
    explicit ProgramFolderCopy(const std::string& engineFolder);
    // With its trailing separator.
    std::string Folder() const { return dir_.path() + "/"; }
    std::string Path(const std::string& name) const { return dir_.Join(name); }
    // The names of the files in the folder, sorted.
    std::vector<std::string> Files() const;

  private:
    pagelark::testkit::TempDir dir_;
};

// The environment of one test's programs: a desktop, a registry store and
// a work folder of their own, no terminal dialogs.
class ChildEnvironment {
  public:
    ChildEnvironment();
    std::map<std::string, std::string>& vars() { return vars_; }
    const std::string& desktop() const { return desktop_; }
    const std::string& registry() const { return registry_; }
    std::string Join(const std::string& name) const { return dir_.Join(name); }

  private:
    pagelark::testkit::TempDir dir_;
    std::string desktop_;
    std::string registry_;
    std::map<std::string, std::string> vars_;
};

// The clock a child runs on: real time, or the virtual clock
// (PAGELARK_CLOCK=virtual) on which its own waits cost nothing. A program
// whose waits end on another process's doing (a window owner that lives
// for a time) stays on real time.
enum class ChildClock { kReal, kVirtual };

class ChildProcess {
  public:
    ChildProcess(const std::vector<std::string>& argv, const ChildEnvironment& env,
                 ChildClock clock = ChildClock::kReal);
    ~ChildProcess();  // kills a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Sends the child a signal. It is not reaped here: until a wait, a
    // child that the signal ended stays a zombie.
    void Signal(int sig);
    // Waits up to ms for the child to end: its exit code, -1 when killed
    // on time-out or by a signal.
    int Wait(int ms);
    // Waits up to ms until the child's standard output holds the text.
    bool WaitForOutput(const std::string& text, int ms) { return WaitFor(out_, text, ms); }
    // The same on its standard error.
    bool WaitForErrors(const std::string& text, int ms) { return WaitFor(err_, text, ms); }
    std::string Output();
    std::string Errors();
    bool timedOut() const { return timedOut_; }

  private:
    void Collect(int ms);
    bool WaitFor(const std::string& stream, const std::string& text, int ms);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    int pidFd_ = -1;
    bool ended_ = false;
    bool timedOut_ = false;
    int status_ = 0;
    std::string out_;
    std::string err_;
};

// The build's folder of programs (build/bin).
std::string BinFolder();

}  // namespace helper_test
