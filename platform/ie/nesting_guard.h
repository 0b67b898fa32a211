// A linear pre-scan of page markup ahead of the HTML parser. libgumbo's time
// grows with the square of the depth of its stack of open elements (every
// tag looks down the stack for an element in scope), so a page nested a
// hundred thousand deep would take minutes (the maintained line, 0.13, as
// 0.10 before it: neither has a depth bound of its own, nor a parse status
// to tell a cut tree by). The scan follows the parser's tree rules (implied
// end tags, scopes, raw text, foreign content, the list of formatting
// elements) closely enough to know that depth, and erring on the deep side.
// Where a tag would open an element past the bound, that tag and the end
// tags that close such elements are blanked out (NUL bytes, which the parser
// drops) in a copy of the same length: every offset of the copy is the
// offset in the source, so element slices stay those of the page's own
// bytes. Pure function; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ie/page.h"

namespace pagelark::ie {

// Deepest stack of open elements the parser is let to build: a little below
// the depth the document takes in, so that all the parser builds (also what
// follows a cut, inside the deepest element kept) stays in the document.
constexpr int kMaxParseDepth = kMaxNesting - 20;
// Formatting elements (b, font, ...) that the parser may have to reopen at
// every text: beyond this many, further ones are blanked.
constexpr int kMaxActiveFormatting = 64;
// Stack steps (tags times the depth they look through) the parser may spend
// on one page; past it, the bound drops to kLowParseDepth, so a huge page
// that stays near the bound still parses in time linear in its size.
constexpr long long kParseWorkBudget = 400'000'000;
constexpr int kLowParseDepth = 64;

struct NestingCut {
    std::string markup;      // the source with the cut tags blanked; same length
    size_t blankedTags = 0;  // start and end tags blanked
    size_t firstOffset = 0;  // offset of the first blanked tag
    int bound = 0;           // the depth bound in force when the first tag was cut
};

// Nothing when the page stays within the bounds (ordinary pages).
std::optional<NestingCut> BoundNesting(std::string_view markup);

// The deepest stack the scan counts for the page, with no bound applied (for
// tests and benchmarks that hold the scan against the parser).
int ScanNestingDepth(std::string_view markup);

}  // namespace pagelark::ie
