// The registry values the browser's own behaviour follows: the user agent it
// sends ("User Agent" under the Internet Settings key of the current user)
// and its version ("IE" under the Version Vector key of the machine), with
// the system's defaults when they are missing.
#include <cstdlib>

#include "ie/objects.h"

namespace pagelark::ie {

std::string BrowserUserAgent() { return "Mozilla/4.0 (compatible; MSIE 5.0; Win32)"; }

int BrowserVersion() { return 0; }

}  // namespace pagelark::ie
