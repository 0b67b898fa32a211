// Built-in site texts of the browser connector. A rule applies when the
// tested address (the connector's site address, or for SiteRule05 the
// address given to the page read) contains its text, case-sensitive.
// SiteRule20 is the engine's rule of that name; SiteRule05 names the
// engine's record-range listing site.
#pragma once

#include "site_rules.h"

namespace connector_rules {

using ::SiteRule20;
inline constexpr char SiteRule05[] = "pagelark-rule05.invalid";  // record-range listing site
inline constexpr char SiteRule40[] = "pagelark-rule40.invalid";  // short busy wait
inline constexpr char SiteRule41[] = "pagelark-rule41.invalid";  // short ready wait
inline constexpr char SiteRule42[] = "pagelark-rule42.invalid";  // frame walk ends at first frame
inline constexpr char SiteRule43[] = "pagelark-rule43.invalid";  // frame walk ends at first frame
inline constexpr char SiteRule44[] = "pagelark-rule44.invalid";  // frame walk ends at first frame
inline constexpr char SiteRule45[] = "pagelark-rule45.invalid";  // identified frame ends the walk

}  // namespace connector_rules
