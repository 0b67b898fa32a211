#include "ie/nul_bytes.h"

#include <gumbo.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "afx/cstring.h"
#include "ie/nesting_guard.h"

namespace pagelark::ie {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

using Span = std::pair<size_t, size_t>;  // [first, last) of the parser's input

void AddSpan(const char* base, const GumboStringPiece& piece, std::vector<Span>& spans) {
    if (!piece.data || piece.length == 0) return;
    const size_t at = static_cast<size_t>(piece.data - base);
    spans.emplace_back(at, at + piece.length);
}

// HTML elements whose text the tokenizer reads as raw text or RCDATA, where
// a NUL becomes U+FFFD.
bool HoldsRawText(const GumboElement& el) {
    if (el.tag_namespace != GUMBO_NAMESPACE_HTML) return false;
    switch (el.tag) {
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_TEXTAREA:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_XMP:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_NOEMBED:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_PLAINTEXT:
            return true;
        default:
            return false;
    }
}

// Foreign elements whose text the tree builder takes in by the HTML rules
// (which drop a NUL): MathML's text integration points and the HTML
// integration points.
bool TakesTextAsHtml(const GumboElement& el) {
    if (el.tag_namespace == GUMBO_NAMESPACE_MATHML) {
        switch (el.tag) {
            case GUMBO_TAG_MI:
            case GUMBO_TAG_MO:
            case GUMBO_TAG_MN:
            case GUMBO_TAG_MS:
            case GUMBO_TAG_MTEXT:
                return true;
            case GUMBO_TAG_ANNOTATION_XML: {
                const GumboAttribute* enc = gumbo_get_attribute(&el.attributes, "encoding");
                return enc && enc->value &&
                       (pagelark::text::CompareNoCase(enc->value, "text/html") == 0 ||
                        pagelark::text::CompareNoCase(enc->value, "application/xhtml+xml") == 0);
            }
            default:
                return false;
        }
    }
    if (el.tag_namespace == GUMBO_NAMESPACE_SVG) {
        return el.tag == GUMBO_TAG_FOREIGNOBJECT || el.tag == GUMBO_TAG_DESC ||
               el.tag == GUMBO_TAG_TITLE;
    }
    return true;
}

// Where in the parsed input a NUL turns into U+FFFD: the start and end tags
// of the tree's elements, its comments and CDATA, and its text inside raw
// text elements or foreign content. Everywhere else (text taken in as HTML,
// and tags the tree builder ignored) the NUL is dropped.
std::vector<Span> ReplacedSpans(const char* base, GumboNode* document) {
    std::vector<Span> spans;
    std::vector<GumboNode*> todo(1, document);  // no recursion: pages nest deep
    while (!todo.empty()) {
        GumboNode* node = todo.back();
        todo.pop_back();
        const GumboVector* children = nullptr;
        if (node->type == GUMBO_NODE_DOCUMENT) {
            children = &node->v.document.children;
        } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
            AddSpan(base, node->v.element.original_tag, spans);
            AddSpan(base, node->v.element.original_end_tag, spans);
            children = &node->v.element.children;
        } else if (node->type == GUMBO_NODE_COMMENT || node->type == GUMBO_NODE_CDATA) {
            AddSpan(base, node->v.text.original_text, spans);
        } else if (node->parent && (node->parent->type == GUMBO_NODE_ELEMENT ||
                                    node->parent->type == GUMBO_NODE_TEMPLATE)) {
            const GumboElement& parent = node->parent->v.element;
            if (HoldsRawText(parent) || !TakesTextAsHtml(parent))
                AddSpan(base, node->v.text.original_text, spans);
        }
        if (children) {
            for (unsigned i = 0; i < children->length; ++i)
                todo.push_back(static_cast<GumboNode*>(children->data[i]));
        }
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

bool InSpans(const std::vector<Span>& spans, size_t at) {
    // The last span that starts at or before `at`; tag spans hold no other.
    auto it = std::upper_bound(spans.begin(), spans.end(), Span(at, SIZE_MAX));
    return it != spans.begin() && at < std::prev(it)->second;
}

constexpr size_t kNoReference = static_cast<size_t>(-1);

// The "&" that a character reference would start before the NUL at `at`
// (its name or number, if any, written between them), within [from, at);
// kNoReference when the NUL follows no such start.
size_t ReferenceCutAt(std::string_view text, size_t from, size_t at) {
    size_t p = at;
    while (p > from) {
        const unsigned char c = static_cast<unsigned char>(text[p - 1]);
        if (c == '&') return p - 1;
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum && c != '#') return kNoReference;
        --p;
    }
    return kNoReference;
}

// "#" and decimal digits, or "#x" and hexadecimal digits: a numeric
// character reference, without its ";".
bool IsWholeNumber(std::string_view run) {
    if (run.size() < 2 || run[0] != '#') return false;
    const bool hex = run[1] == 'x' || run[1] == 'X';
    const std::string_view digits = run.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    for (char c : digits) {
        const bool digit = c >= '0' && c <= '9';
        const bool hexDigit = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !(hex && hexDigit)) return false;
    }
    return true;
}

}  // namespace

void OffsetShifts::Add(size_t at, std::ptrdiff_t by) {
    steps_.emplace_back(at, (steps_.empty() ? 0 : steps_.back().second) + by);
}

size_t OffsetShifts::operator()(size_t at) const {
    // The last edit before `at`.
    auto it = std::lower_bound(steps_.begin(), steps_.end(), at,
                               [](const auto& step, size_t offset) { return step.first < offset; });
    if (it == steps_.begin()) return at;
    return static_cast<size_t>(static_cast<std::ptrdiff_t>(at) + std::prev(it)->second);
}

std::optional<NulFreeMarkup> WithoutNul(std::string_view utf8) {
    if (std::memchr(utf8.data(), '\0', utf8.size()) == nullptr) return std::nullopt;

    // 1. Parse the markup as the page will be parsed (its nesting bounded
    //    the same way: the copy keeps the source's offsets).
    std::optional<NestingCut> cut = BoundNesting(utf8);
    const std::string_view input = cut ? std::string_view(cut->markup) : utf8;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput* output = gumbo_parse_with_options(&options, input.data(), input.size());

    // 2. Where the parser's tree puts U+FFFD for a NUL.
    const std::vector<Span> spans = ReplacedSpans(input.data(), output->document);
    gumbo_destroy_output(&options, output);

    // 3. The source again, each NUL dropped or replaced. A "<" just before a
    //    dropped NUL is text (a tag's name starts with a letter): dropping
    //    the NUL would make it the start of a tag.
    NulFreeMarkup clean;
    std::string& out = clean.markup;
    out.reserve(utf8.size() + utf8.size() / 8);
    size_t from = 0;
    for (size_t at; (at = utf8.find('\0', from)) != std::string_view::npos; from = at + 1) {
        out.append(utf8.substr(from, at - from));
        if (InSpans(spans, at)) {
            out.append(kReplacement);
            clean.shifts.Add(at, static_cast<std::ptrdiff_t>(kReplacement.size()) - 1);
            continue;
        }
        if (at > 0 && utf8[at - 1] == '<' && !out.empty() && out.back() == '<') {
            out.back() = '&';
            out.append("lt;");
            clean.shifts.Add(at - 1, 3);
        } else if (const size_t amp = ReferenceCutAt(utf8, from, at); amp != kNoReference) {
            if (IsWholeNumber(utf8.substr(amp + 1, at - amp - 1))) {
                // A number the NUL ended is a character already: it ends
                // there, and what follows the NUL is text.
                out += ';';
                continue;
            }
            // "&" and the start of a name the NUL cut: the tokenizer has
            // taken them as text already, so they stay text once the NUL is
            // gone ("Next &\0gt;" shows "Next &gt;"). The "&" is written by
            // its number, which a reader that decodes the names again after
            // "&amp;" also takes for the "&" alone.
            out.insert(out.size() - (at - amp) + 1, "#38;");
            clean.shifts.Add(amp, 4);
        }
        clean.shifts.Add(at, -1);
    }
    out.append(utf8.substr(from));
    return clean;
}

std::optional<std::string> MarkupWithoutNul(std::string_view utf8) {
    std::optional<NulFreeMarkup> clean = WithoutNul(utf8);
    if (!clean) return std::nullopt;
    return std::move(clean->markup);
}

}  // namespace pagelark::ie
