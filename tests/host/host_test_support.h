// Shared set-up of the host tests: an installation copied into a temporary
// folder (pagelark-host, an engine library and qorvik.dll), a child run of
// pagelark-host bounded by a time-out, sample addresses over file:// and the
// loopback server, and readers of the captured pages.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testkit/http_server.h"
#include "testkit/testkit.h"

namespace host_test {

std::string BinPath(const std::string& name);
bool Exists(const std::string& path);

// The real engine is built once engine/larkcore_exports.cpp is there.
bool HaveRealEngine();
inline constexpr const char* kRealEngine = "Larkcore.dll";
inline constexpr const char* kFakeEngine = "FakeLarkcore.dll";

// pagelark-host, the engine (copied as Larkcore.dll) and qorvik.dll in a
// fresh folder, with its own registry, desktop and working folder. Settings
// files go beside the programs.
class Install {
  public:
    explicit Install(const std::string& engine);
    const std::string& Folder() const { return dir_.path(); }
    std::string Join(const std::string& name) const { return dir_.Join(name); }
    void WriteSetting(const std::string& name, const std::string& bytes) const {
        dir_.Write(name, bytes);
    }
    std::string WorkFolder() const { return dir_.Join("work"); }
    std::string OutputFolder() const { return WorkFolder() + "/PLNAVFILES"; }
    bool ok() const { return ok_; }

  private:
    pagelark::testkit::TempDir dir_;
    bool ok_ = false;
};

struct ChildResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;  // -1 when it died of a signal
    std::string out;
    std::string err;
};

// Runs a program with arguments and extra environment settings, waiting at
// most timeoutMs (real time) before the child is killed.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, int timeoutMs = 60000);

// The environment a child run of the installation gets.
std::map<std::string, std::string> ChildEnv(const Install& install);

std::string SampleFolder();
std::string SampleFileUrl(const std::string& site, const std::string& page);

// One line of pagelark-host per new page.
struct PageLine {
    int number = 0;
    std::string address, markupPath, textPath;
};
std::vector<PageLine> ParsePageLines(const std::string& out);

// The "SourceURL:" value of a saved page; empty without one.
std::string SourceUrlOf(const std::string& page);

// "VISIBLE" and "MAXPAGES" of navigate.ini.
std::string NavigateIni(int visible, int maxPages = 100);

// A listing page the engine reads as the keyword road: a title, a line of
// text and a "Next >" link to `next` (no link when it is empty).
std::string ListingPage(const std::string& title, const std::string& next);

// pagelark-host of the installation on `url`, writing in its working
// folder, waited for at most timeoutMs.
ChildResult RunCapture(const Install& install, const std::string& url, int timeoutMs = 120000);

// The summary line of a run that captured `count` pages, up to the folder:
// "pagelark-host: 1 page captured in".
std::string CapturedLine(int count);

// The user a test acts as when it needs another user's files.
inline constexpr uid_t kOtherUser = 65534;
// Runs `work` in a child process as kOtherUser (root only); true when it
// ran there and returned true.
bool AsOtherUser(const std::function<bool()>& work);

// pagelark-host of the installation with args (at most timeoutMs), run by a
// user other than root: as root it runs as kOtherUser through setpriv, and
// the files and folders in `theirs` are given to that user first, with a
// registry of their own and no shared desktop. A result that never started
// when that cannot be set up. Tests check for /usr/bin/setpriv first.
// extra: more environment settings for the run.
ChildResult RunHostAsNonRoot(const Install& install, std::vector<std::string> args,
                             const std::vector<std::string>& theirs, int timeoutMs = 120000,
                             const std::map<std::string, std::string>& extra = {});

// Gives a folder of the test's to a group that has other users in it
// (root gives it to kOtherUser's group, which is no group of root's); false
// when the test's user can give it to none, its own group being the user's
// alone, whose write bit lets nobody else write.
bool InASharedGroup(const std::string& path);

// The names in a folder, sorted; empty when it is missing.
std::vector<std::string> Names(const std::string& folder);
bool IsLink(const std::string& path);
// The mode bits of a file or folder (not following a link); -1 when missing.
int ModeOf(const std::string& path);

// One run of a case in each mode (VISIBLE=1, then 0), over http and, for a
// case that may also run there, over file:// (its `overFile`).
template <class Case>
struct ModeRun {
    const Case* c;
    bool http;
    int visible;
};

template <class Case>
std::vector<ModeRun<Case>> ModeRuns(const std::vector<Case>& cases) {
    std::vector<ModeRun<Case>> runs;
    for (const Case& c : cases) {
        for (int visible : {1, 0}) {
            runs.push_back({&c, true, visible});
            if (c.overFile) runs.push_back({&c, false, visible});
        }
    }
    return runs;
}

template <class Case>
std::string ModeRunName(const ModeRun<Case>& r) {
    return std::string(r.c->name) + (r.http ? "Http" : "File") +
           (r.visible ? "Visible" : "Invisible");
}

template <class Case>
void PrintTo(const ModeRun<Case>& r, std::ostream* os) {
    *os << ModeRunName(r);
}

}  // namespace host_test
