// The zero-delay refresh that a browser follows: a page whose
// <meta http-equiv="refresh" content="0; url=..."> (outside <noscript>, as
// scripting is on) names an address is left for the page at that address at
// once, at most kMaxMetaRefresh times in a row from one navigation. A refresh
// to the address that was asked for stays on the page, and so does one from
// a network page to a local file, which is refused. The browser's loads and
// the engine's fetcher follow it by the same rule. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace pagelark::ie {

class Page;

inline constexpr int kMaxMetaRefresh = 5;

// The address that the page's zero-delay refresh names, resolved against
// the page; empty when it names none.
std::string ZeroDelayRefresh(const Page& page);

// Where a navigation goes on after the page it reached, asked for as
// `requested`, on its refresh hop `hop` (0 for the first page): the address
// the page's zero-delay refresh names, or empty when it stays on the page.
// A refresh refused as a local file leaves its address in `refused`.
std::string RefreshStep(const Page& page, const std::string& requested, int hop,
                        std::string* refused = nullptr);

// The same for a page whose bytes came from `url`, read in `charset` (or as
// their byte order mark or <meta> tells, when it is empty): the bytes are
// parsed only when they can name a refresh at all.
std::string RefreshStep(std::string_view bytes, const std::string& url, const std::string& charset,
                        const std::string& requested, int hop, std::string* refused = nullptr);

}  // namespace pagelark::ie
