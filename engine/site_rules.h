// Texts of the engine's built-in per-site rules. Each rule is a
// case-sensitive substring test of a page address (or, for SiteRule03, of
// the page markup); the texts are configuration and name no real site
// until set for one.
#pragma once

// Next button: take the item after the disabled input that marks the
// current page instead of the keyword button.
inline constexpr char SiteRule01[] = "pagelark-rule01.invalid";
// A keyword next link that is a "javascript:" address is not followed.
inline constexpr char SiteRule02[] = "pagelark-rule02.invalid";
// Pages navigated by the per-site template alone: no items are extracted.
inline constexpr char SiteRule03[] = "<!-- pagelark-template-only -->";
// Built addresses lose every "../source/".
inline constexpr char SiteRule04[] = "pagelark-rule04.invalid/listing";
// Item texts are not converted from UTF-8 to character references.
inline constexpr char SiteRule20[] = "pagelark-rule20.invalid";
// Sequence runs of more than 27 elements are ignored.
inline constexpr char SiteRule21[] = "pagelark-rule21.invalid";
// The user is never asked to pick a sequence element.
inline constexpr char SiteRule22[] = "pagelark-rule22.invalid";
