// What the Internet layer tells a capture's step record of each request: a
// failure (no answer, a cut body, no whole answer within the exchange's
// bound, a body too large), an error status or a 3xx that sends no client
// on (300, 304, ...), or a redirect (301, 302, 303, 307, 308), which is the
// cause when it is the last answer of a step that found no page (its
// redirects did not end). Any other answer clears the layer's earlier note.
// Internal to the Internet layer; any thread.
#pragma once

#include <string>

#include "win32/types.h"

namespace pagelark::inet {

void NoteAnswer(const std::string& url, int status, const std::string& location);
// `cause`, when not empty, says why in place of the error code's text.
void NoteFailure(const std::string& url, DWORD error, const std::string& cause);

}  // namespace pagelark::inet
