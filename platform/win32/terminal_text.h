// Outside text (a path, a title, an argument, a server's message) made fit
// for one line of a terminal or of a program's line-by-line output: its
// control characters are written as visible escapes ("\t", "\n", "\r",
// "\x1B"; a C1 control "\x9B" as a lone byte, "\u009B" in UTF-8), and so are
// the bidirectional format characters of UTF-8 ("\u202E", "\u2066",
// "\u061C"), so that it can neither end nor split the line nor drive or
// reorder what the terminal shows. Everything else,
// text beyond ASCII and "\" included, stays as it is. Addresses are written
// percent-encoded instead, as a browser writes them (ie/url.h). Pure
// function, any thread.
#pragma once

#include <string>
#include <string_view>

namespace pagelark::text {

std::string ForTerminal(std::string_view text);

}  // namespace pagelark::text
