// The load trace: when PAGELARK_BROWSER_TRACE names a file, every page load
// of the browser stand-in appends one line to it: method, address, result
// ("GET http://host/a.html 200", "GET file:///x.html failed: file not
// found"). A page whose nesting had to be cut before parsing adds a line
// "PARSE <address> nesting cut ...", a load whose frames met the bound of
// frame loads "FRAMES <address> frame loads bounded at N: M frames left
// blank" (or of their depth, "FRAMES <address> frames bounded at N deep: M
// frames left blank", or of the bytes of the page with all its frames,
// "FRAMES <address> frames bounded at 64 MB in all: M frames left blank")
// and each such frame "FRAME <frame address> left blank: ...", and a local
// file a network page or a redirect asked for
// "GET <file address> refused: a local file named by the network page
// <address>" (nothing is loaded for it). The file is opened, appended and
// closed per line, so several processes may share it. It goes through the
// file gate as a file of the program's own: a link or a second name at its
// name, anything but a regular file, another user's file or a way another
// user could change is refused, said once, and no line is written. Any
// thread.
#pragma once

#include <string>

namespace pagelark::ie {

void TraceLoad(const std::string& method, const std::string& url, const std::string& result);

}  // namespace pagelark::ie
