// One run of the host: hold the working folder, open the browser on the
// address, save the page as the input file there, load the engine and call
// it page after page (or once for a test navigation), printing a line per
// new page on `out` and progress on `err`, and at the end why the run
// stopped: the engine answers 0 for every stop, so the layer's record of the
// step tells a failure from the listing's end. Runs on the calling thread,
// which owns the browser window and calls the engine.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "host/host_options.h"

namespace pagelark::host {

// Exit statuses of pagelark-host: the listing ended, or the page limit or
// the count asked for was reached; anything else; a bad command line.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The name of the saved first page in the working folder.
inline constexpr const char* kInputFileName = "PageInput.html";

// Everything but the command line. An empty enginePath takes Larkcore.dll
// beside the program. beforeSummary, when given, runs just before a run's
// last two lines (why it stopped, how many pages it captured) are written,
// so that nothing another thread reports can follow them.
int RunHost(const HostOptions& options, std::ostream& out, std::ostream& err,
            const std::string& enginePath = "",
            const std::function<void()>& beforeSummary = nullptr);

}  // namespace pagelark::host
