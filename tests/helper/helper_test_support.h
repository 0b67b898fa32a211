// Shared pieces of the helper's tests: the stand-ins of Larkcore.dll built
// beside the tests, and the trace file they append their calls to.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace helper_test {

// The folder (with its trailing separator) of one stand-in build:
// "full", "no-export-4" or "no-export-2".
inline std::string FakeEngineFolder(const std::string& variant) {
    return std::string(PAGELARK_BIN) + "/helper-fakes/" + variant + "/";
}

// Points the stand-ins' trace at a file of a fresh folder for the scope.
class EngineTrace {
  public:
    EngineTrace() : path_(dir_.Join("engine.trace")) {
        setenv("PAGELARK_FAKE_ENGINE_TRACE", path_.c_str(), 1);
        unsetenv("PAGELARK_FAKE_ENGINE_RESULT");
    }
    ~EngineTrace() {
        unsetenv("PAGELARK_FAKE_ENGINE_TRACE");
        unsetenv("PAGELARK_FAKE_ENGINE_RESULT");
    }
    EngineTrace(const EngineTrace&) = delete;
    EngineTrace& operator=(const EngineTrace&) = delete;

    const std::string& path() const { return path_; }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(pagelark::testkit::ReadFileBytes(path_));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The page file as ordinal 3 found it.
    std::string PageSeen() const { return pagelark::testkit::ReadFileBytes(path_ + ".page"); }

  private:
    pagelark::testkit::TempDir dir_;
    std::string path_;
};

}  // namespace helper_test

#include "win32/desktop.h"

namespace helper_test {

// A desktop (and so a clipboard) of the test's own for the scope.
class DesktopScope {
  public:
    DesktopScope() {
        const char* old = std::getenv("PAGELARK_DESKTOP");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv("PAGELARK_DESKTOP", dir_.path().c_str(), 1);
        pagelark::desktop::Reopen();
    }
    ~DesktopScope() {
        if (hadOld_)
            setenv("PAGELARK_DESKTOP", old_.c_str(), 1);
        else
            unsetenv("PAGELARK_DESKTOP");
        pagelark::desktop::Reopen();
    }
    DesktopScope(const DesktopScope&) = delete;
    DesktopScope& operator=(const DesktopScope&) = delete;
    const std::string& path() const { return dir_.path(); }

  private:
    pagelark::testkit::TempDir dir_;
    std::string old_;
    bool hadOld_ = false;
};

}  // namespace helper_test
