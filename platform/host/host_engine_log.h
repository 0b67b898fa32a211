// Whether the engine, once loaded, could open its log DIR/Larkcore.log. The
// engine opens it at its load (appending, creating it when missing, never
// through a link) and goes on without a log when it cannot; the host then
// says why on its standard error. One thread.
#pragma once

#include <ostream>
#include <string>

namespace pagelark::host {

// Writes one line to err when the log of the engine working in folder
// cannot be opened, naming the system's reason; nothing when it can.
void ReportEngineLog(std::ostream& err, const std::string& folder);

}  // namespace pagelark::host
