// The browser's rule for local files: a page from the network (http or
// https) never loads, shows or navigates to a file:// address; a local page
// may. The stand-in applies it where a page's own content starts a load:
// its frames, its meta refresh, its links, forms, scripts and DOM calls,
// and where a server redirects to a local file. Navigations of the
// automating program (IWebBrowser2::Navigate) are not the page's and are
// not checked. A refused navigation (not a frame or a refresh, which leave
// the page as it is) is also told to the capture's step record: the page
// it was to reach is not there. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace pagelark::ie {

// True when the page at `page` may not reach the absolute address `target`.
bool RefusedAsLocal(std::string_view page, std::string_view target);
// The trace line of a refused load: "GET <target> refused: ...".
void TraceLocalRefusal(const std::string& page, const std::string& target);
// The trace line and the step record's note of a refused navigation.
void RefuseLocalNavigation(const std::string& page, const std::string& target);

}  // namespace pagelark::ie
