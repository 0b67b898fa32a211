// The answers a browser follows to their Location: 301, 302, 303, 307 and
// 308. It takes any other answer, a 300 or 304 that names a Location too, as
// the page it is; the Internet layer tells a capture of answers by the same
// rule.
#pragma once

namespace pagelark::ie {

inline bool IsFollowedRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace pagelark::ie
