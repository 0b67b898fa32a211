// A browser's document holds no NUL byte: its HTML parser drops a NUL from
// text that the tree builder takes in as HTML, and puts U+FFFD in its place
// in tags and their attribute values, in comments, in raw text (script,
// style, title, textarea ...) and in foreign content (SVG, MathML). The page
// the stand-in keeps, and whose slices it hands out as markup, is its source
// changed in just that way, so no slice carries a NUL to a reader that takes
// text up to the first one; its tree is the parser's of the page's own
// bytes. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pagelark::ie {

// Where the offsets of a page's own bytes land in the markup kept for it:
// each edit moves the offsets past its place.
class OffsetShifts {
  public:
    // Offsets past `at` move by `by` more.
    void Add(size_t at, std::ptrdiff_t by);
    size_t operator()(size_t at) const;
    bool empty() const { return steps_.empty(); }

  private:
    std::vector<std::pair<size_t, std::ptrdiff_t>> steps_;  // place, sum of moves to here
};

struct NulFreeMarkup {
    std::string markup;
    OffsetShifts shifts;  // the source's offsets into markup
};

// The UTF-8 markup with each NUL byte dropped or turned into U+FFFD as the
// parser treats it, and a "<" that a dropped NUL followed written "&lt;",
// the text it is (so that no tag is made of the bytes either side);
// nothing when it holds no NUL (ordinary pages, which stay as they are).
std::optional<NulFreeMarkup> WithoutNul(std::string_view utf8);
// Its markup alone.
std::optional<std::string> MarkupWithoutNul(std::string_view utf8);

}  // namespace pagelark::ie
