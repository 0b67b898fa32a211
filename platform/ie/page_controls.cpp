#include "ie/page_controls.h"

#include <algorithm>
#include <utility>

#include "afx/cstring.h"
#include "com/codepage.h"
#include "ie/charset.h"
#include "ie/page.h"
#include "win32/step_record.h"

namespace pagelark::ie {
namespace {

// The text in UTF-8 for the parser, and where each tag of it ("<") stands in
// the text given. Every charset a page is read in keeps "<" a byte of its
// own where it stands for itself (in ISO-2022, between an escape to ASCII
// and the next escape away from it), so the text is read a stretch from
// one such "<" to the next at a time.
struct Placed {
    std::string utf8;
    bool same = false;  // the text is its own UTF-8: offsets are the same
    size_t size = 0;    // of the text given
    std::vector<std::pair<size_t, size_t>> starts;  // (offset given, offset in utf8)
};

// The next "<" after `at` that stands for itself.
size_t NextTag(std::string_view text, size_t at, bool shifting, bool& ascii) {
    for (size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (shifting && c == '\x1B' && i + 2 < text.size()) {
            // ESC ( B and ESC ( J lead back to ASCII; any other escape away.
            ascii = text[i + 1] == '(' && (text[i + 2] == 'B' || text[i + 2] == 'J');
        } else if (c == '<' && ascii) {
            return i;
        }
    }
    return text.size();
}

Placed InUtf8(std::string_view text, const std::string& charset) {
    Placed placed;
    placed.size = text.size();
    if (IsUnicodeCharset(charset)) {
        // The parser reads a byte that forms no UTF-8 as U+FFFD, as the
        // browser's decoding does, at the offset the text has it.
        placed.utf8 = std::string(text);
        placed.same = true;
        return placed;
    }
    const bool own = !charset.empty() && IsCharsetOfItsOwn(charset);
    const bool shifting = own && IsStatefulCharset(charset);
    bool ascii = true;
    placed.utf8.reserve(text.size() + text.size() / 8);
    for (size_t at = 0; at < text.size();) {
        // Each stretch starts in ASCII, so it is read on its own.
        const size_t next = NextTag(text, at, shifting, ascii);
        placed.starts.emplace_back(at, placed.utf8.size());
        const std::string_view stretch = text.substr(at, next - at);
        placed.utf8 +=
            own ? Utf8FromCharset(stretch, charset) : pagelark::com::Utf8FromAnsi(stretch);
        at = next;
    }
    return placed;
}

// The offset in the text given of an offset in its UTF-8. Within a stretch
// the offsets keep step only as far as it is ASCII (a tag), so an offset
// past that (the end of an element that the page never closes, after text
// beyond ASCII) is held to its stretch: never past the text given.
size_t OffsetGiven(const Placed& placed, size_t utf8Offset) {
    if (placed.same) return std::min(utf8Offset, placed.size);
    auto it = std::upper_bound(placed.starts.begin(), placed.starts.end(), utf8Offset,
                               [](size_t offset, const std::pair<size_t, size_t>& start) {
                                   return offset < start.second;
                               });
    if (it == placed.starts.begin()) return 0;
    const size_t stretchEnd = it == placed.starts.end() ? placed.size : it->first;
    --it;
    return std::min(it->first + (utf8Offset - it->second), stretchEnd);
}

}  // namespace

std::vector<PageControl> PageControls(std::string_view text, const std::string& charset) {
    std::vector<PageControl> controls;
    Placed placed = InUtf8(text, charset);
    std::shared_ptr<const Page> page;
    {
        pagelark::step::Unnoted unnoted;
        page = Page::Parse(std::move(placed.utf8), "about:blank", "utf-8");
    }
    const std::string& source = page->Source();
    const int count = page->ElementCount();
    // Content of <template> and <noscript> is shown by no browser that runs
    // scripts; an element's parent comes before it in document order.
    std::vector<char> hidden(static_cast<size_t>(count), 0);
    const auto startOf = [&](int e) {
        return OffsetGiven(placed, static_cast<size_t>(page->OuterSlice(e).data() - source.data()));
    };
    for (int e = 0; e < count; ++e) {
        const int parent = page->Parent(e);
        if (parent >= 0) {
            const std::string& parentTag = page->Tag(parent);
            hidden[e] = hidden[parent] || parentTag == "template" || parentTag == "noscript";
        }
        if (hidden[e] || page->MadeUp(e)) continue;
        const std::string& tag = page->Tag(e);
        PageControl control;
        if (tag == "a") {
            control.kind = PageControl::Kind::kAnchor;
        } else if (tag == "input") {
            control.kind = PageControl::Kind::kInput;
        } else if (tag == "button") {
            control.kind = PageControl::Kind::kButton;
        } else {
            continue;
        }
        const std::string_view slice = page->OuterSlice(e);
        if (slice.empty()) continue;
        const size_t start = static_cast<size_t>(slice.data() - source.data());
        control.offset = OffsetGiven(placed, start);
        control.end = std::max(control.offset, OffsetGiven(placed, start + slice.size()));
        if (control.kind == PageControl::Kind::kInput) {
            control.hasValue = page->HasAttribute(e, "value");
            control.value = page->Attribute(e, "value");
            control.name = page->Attribute(e, "name");
        } else {
            control.text = page->InnerText(e);
            if (control.kind == PageControl::Kind::kAnchor) {
                control.hasHref = page->HasAttribute(e, "href");
                control.href = page->Attribute(e, "href");
            }
            const auto [first, last] = page->DescendantRange(e);
            for (int d = first; d < last; ++d) {
                if (page->Tag(d) == "img" && !page->MadeUp(d) && !page->OuterSlice(d).empty())
                    control.images.push_back(startOf(d));
            }
        }
        controls.push_back(std::move(control));
    }
    // In the order of the text: a control the parser moved (out of a table)
    // stands where the page has it.
    std::stable_sort(
        controls.begin(), controls.end(),
        [](const PageControl& a, const PageControl& b) { return a.offset < b.offset; });
    return controls;
}

}  // namespace pagelark::ie
