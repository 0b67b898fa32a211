// The engine's log DIR/Larkcore.log, as the host sees it. The engine opens
// it at its load (appending, creating it when missing) through the file
// gate, which refuses a link, a second name, anything but a regular file
// and another user's file at its name, and goes on without a log when it
// cannot open it; the host refuses a run whose log is such a file before
// the engine loads, and says why a log that exists could not be opened.
// One thread.
#pragma once

#include <ostream>
#include <string>

namespace pagelark::host {

// Empty when whatever is at the log's name in folder may be the engine's
// log (or nothing is there); else the refusal ("DIR/Larkcore.log is
// refused: not a regular file"), for a device or a socket there, or
// another user's file. What cannot be opened for other reasons (a folder
// at the name, no rights on it) is not refused: the capture goes on
// without a log, and ReportEngineLog names it. Nothing is made and nothing
// waits.
std::string EngineLogRefusal(const std::string& folder);

// Writes one line to err when the log of the engine working in folder
// cannot be opened, naming the system's reason; nothing when it can, nor
// when the gate refused it (the engine said that itself).
void ReportEngineLog(std::ostream& err, const std::string& folder);

}  // namespace pagelark::host
