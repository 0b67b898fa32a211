// Built-in site texts of the browser navigator's page step. A rule applies
// when the address of the run's listing page contains its text
// (case-sensitive). Names shared with the connector and the engine are
// the same texts, taken from their headers; the others are set here. The
// texts are configuration and name no real site until set for one.
#pragma once

#include "click_site_rules.h"
#include "connector_site_rules.h"
#include "site_rules.h"

namespace navigator_rules {

// Shared with the engine and the connector.
using ::SiteRule03;                 // "next" element click
using ::SiteRule22;                 // plain anchor click
using click_rules::SiteRule73;      // "Next" span click
using click_rules::SiteRule75;      // "Next >> " anchor; "DisabledLink" is the last page
using click_rules::SiteRule76;      // as SiteRule75
using click_rules::SiteRule81;      // "More..." element click
using click_rules::SiteRule83;      // "Next 25 »" element click
using click_rules::SiteRule88;      // "next.gif" image click
using connector_rules::SiteRule05;  // record-range listing

// Address adjustments.
inline constexpr char SiteRule70[] = "pagelark-rule70.invalid";  // ":80" is dropped
inline constexpr char SiteRule71[] = "pagelark-rule71.invalid";  // root-relative made absolute
// "javascript:void" addresses end the step, unless the page address holds
// the text followed by a full stop (so a host name that starts with it is
// not affected).
inline constexpr char SiteRule72[] = "pagelark-rule72";

// Clicks.
inline constexpr char SiteRule77[] = "pagelark-rule77.invalid";  // posted navigation
// Both texts must be in the page address; posted navigation.
inline constexpr const char* SiteRule78[2] = {"pagelark-rule78a.invalid", "pagelark-rule78b"};
inline constexpr char SiteRule79[] = "pagelark-rule79.invalid";  // "Next >" anchor
inline constexpr char SiteRule80[] = "pagelark-rule80.invalid";  // posted navigation
inline constexpr char SiteRule82[] = "pagelark-rule82.invalid";  // posted navigation
inline constexpr char SiteRule84[] = "pagelark-rule84.invalid";  // posted navigation
inline constexpr char SiteRule85[] = "pagelark-rule85.invalid";  // "Next Page" anchor
inline constexpr char SiteRule87[] = "pagelark-rule87.invalid";  // "›" script anchor
inline constexpr char SiteRule89[] = "pagelark-rule89.invalid";  // "/../source" dropped
inline constexpr char SiteRule91[] = "pagelark-rule91.invalid";  // posted navigation

// Button clicks.
inline constexpr char SiteRule92[] = "pagelark-rule92.invalid";  // markup cut after the name
inline constexpr char SiteRule93[] = "pagelark-rule93.invalid";  // "Displaying" range check

}  // namespace navigator_rules
