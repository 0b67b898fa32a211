// The controls a browser shows of a page that a program holds as its own
// 8-bit text (the system's Windows-1252, or the bytes of a page in its
// charset): the anchors, inputs and buttons of the tree the document's
// parser builds from that text, in document order, each placed at the
// offset of its start tag in the text given. What the tree holds no
// element for is none of them: markup inside a comment, a <textarea>, a
// <title> or a script, content of <template> and of <noscript> (the
// browser runs with scripting on), and what lies below the nesting the
// document takes in. Pure function; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pagelark::ie {

struct PageControl {
    enum class Kind { kAnchor, kInput, kButton };
    Kind kind = Kind::kAnchor;
    size_t offset = 0;      // of the start tag ("<") in the text given
    size_t end = 0;         // one past the element's last byte there (its end tag)
    std::string text;       // anchor and button: innerText (UTF-8)
    bool hasHref = false;   // anchor: whether it has an href attribute
    std::string href;       // its value as the parser decoded it (UTF-8)
    bool hasValue = false;  // input: its value and name attributes, decoded
    std::string value;
    std::string name;
    std::vector<size_t> images;  // start tags of the <img> elements inside
};

// The text is read in `charset`: empty for the system's Windows-1252, else
// as a browser reads a page's bytes in that charset. The document's own
// notes (a nesting cut) are not the capture's: the browser made them when
// it loaded the page.
std::vector<PageControl> PageControls(std::string_view text, const std::string& charset);

}  // namespace pagelark::ie
