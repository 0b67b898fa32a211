// Built-in site texts of the connector's clicks. A rule applies when the
// connector's site address (the listing page of the last click) contains
// its text, case-sensitive; SiteRule94's address text is looked for in the
// clicked element's markup and its title text in browser window titles.
// The texts are configuration and name no real site until set for one.
#pragma once

#include "connector_site_rules.h"
#include "site_rules.h"

namespace click_rules {

using ::SiteRule03;
using connector_rules::SiteRule05;
using connector_rules::SiteRule20;

// Anchor fallbacks and waits.
inline constexpr char SiteRule46[] = "pagelark-rule46.invalid";  // text with "next " is clicked
inline constexpr char SiteRule47[] = "pagelark-rule47.invalid";  // text ">" is clicked
inline constexpr char SiteRule48[] = "pagelark-rule48.invalid";  // 20 s after the anchor walk
inline constexpr char SiteRule49[] = "pagelark-rule49.invalid";  // 2 s with SiteRule20

// Sites of the browser navigator whose clicks rely on the connector.
inline constexpr char SiteRule73[] = "pagelark-rule73.invalid";  // element kind "span"
inline constexpr char SiteRule75[] = "pagelark-rule75.invalid";  // 90 s after a text click
inline constexpr char SiteRule76[] = "pagelark-rule76.invalid";  // 90 s after a text click
inline constexpr char SiteRule81[] = "pagelark-rule81.invalid";  // "value=More..." matches
inline constexpr char SiteRule83[] = "pagelark-rule83.invalid";  // "Next 25" matches
inline constexpr char SiteRule88[] = "pagelark-rule88.invalid";  // element kind "img"

// Wait for a window to close after clicking an element that names this.
inline constexpr char SiteRule94Address[] = "pagelark-rule94.invalid";
inline constexpr char SiteRule94Title[] = "Pagelark rule 94 pending window";

// The one directory page PostToDirectoryPage posts to.
inline constexpr char kDirectoryPostUrl[] = "http://pagelark-directory.invalid/post";

}  // namespace click_rules
