// A browser's document holds no NUL byte: its HTML parser drops a NUL from
// text that the tree builder takes in as HTML, and puts U+FFFD in its place
// in tags and their attribute values, in comments, in raw text (script,
// style, title, textarea ...) and in foreign content (SVG, MathML). The page
// the stand-in keeps, and whose slices it hands out as markup, is its source
// changed in just that way, so no slice carries a NUL to a reader that takes
// text up to the first one. Pure function; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pagelark::ie {

// The UTF-8 markup with each NUL byte dropped or turned into U+FFFD as the
// parser treats it; nothing when it holds no NUL (ordinary pages, which
// stay as they are).
std::optional<std::string> MarkupWithoutNul(std::string_view utf8);

}  // namespace pagelark::ie
