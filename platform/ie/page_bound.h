// The most bytes of one page that the browser takes, and of a page with all
// its frames (a frame that would pass it stays blank); the engine's own
// fetcher, through the Internet layer, takes no more. A larger page fails
// its load with the cause PageTooLargeCause() gives.
#pragma once

#include <cstddef>
#include <string>

namespace pagelark::ie {

inline constexpr size_t kMaxPageBytes = size_t{64} << 20;

// "the page is larger than 64 MB"
inline std::string PageTooLargeCause() {
    return "the page is larger than " + std::to_string(kMaxPageBytes >> 20) + " MB";
}

}  // namespace pagelark::ie
