#include "ie/page.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "afx/cstring.h"
#include "com/codepage.h"
#include "ie/host_name.h"
#include "ie/inner_text.h"
#include "ie/nesting_guard.h"
#include "ie/nul_bytes.h"
#include "ie/trace.h"
#include "ie/url.h"
#include "win32/step_record.h"

namespace pagelark::ie {
namespace {

// The elements Index takes in below a node at that depth, the node itself
// included.
size_t CountElements(const GumboNode* node, int depth) {
    size_t count = 1;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const GumboNode* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type != GUMBO_NODE_ELEMENT && child->type != GUMBO_NODE_TEMPLATE) continue;
        if (depth + 1 >= kMaxNesting) continue;
        count += CountElements(child, depth + 1);
    }
    return count;
}

std::string TagName(const GumboNode* n) {
    const GumboElement& el = n->v.element;
    if (el.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(el.tag);
    GumboStringPiece piece = el.original_tag;
    gumbo_tag_from_original_text(&piece);
    std::string name(piece.data ? piece.data : "", piece.length);
    for (char& c : name) c = pagelark::text::AsciiLower(c);
    return name;
}

bool SameNoCase(std::string_view a, std::string_view b) {
    return pagelark::text::CompareNoCase(a, b) == 0;
}

// The parser keeps no list of parse errors: on hostile markup (thousands of
// unclosed tags) that list grows with the square of the nesting depth.
GumboOptions ParseOptions() {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    return options;
}

std::atomic<int> livePages{0};

// An index offset from a source offset (npos and offsets past 4 GiB become
// none), and back.
constexpr uint32_t kNoOffset = UINT32_MAX;
uint32_t Narrow(size_t at) { return at >= kNoOffset ? kNoOffset : static_cast<uint32_t>(at); }
size_t Widen(uint32_t at) { return at == kNoOffset ? std::string::npos : at; }

// Whether the parser puts U+FFFD in the place of the character: the
// control characters a browser's parser keeps (all of C0 but NUL and the
// blanks, DEL, C1).
bool ReplacedByTheParser(char32_t cp) {
    return (cp >= 0x01 && cp <= 0x08) || cp == 0x0B || (cp >= 0x0E && cp <= 0x1F) ||
           (cp >= 0x7F && cp <= 0x9F);
}

// An attribute's value as a browser's parser gives it: the parser used puts
// U+FFFD in the place of a control character, where a browser keeps it (an
// address then holds it percent-encoded). Each U+FFFD of the value is put
// back to what the attribute's source held in that place, when the source
// is plain (no character reference) and its U+FFFD and control characters
// are as many as the value's U+FFFD.
std::string WithItsControls(const char* value, std::string_view source) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string_view written(value);
    if (written.find(kReplacement) == std::string_view::npos ||
        source.find('&') != std::string_view::npos)
        return std::string(written);
    // The source's characters that became U+FFFD, in order; U+FFFD itself
    // (the place of a NUL) stays.
    std::vector<std::string> places;
    bool control = false;
    for (size_t at = 0; at < source.size();) {
        const size_t start = at;
        const char32_t cp = pagelark::com::CodePointFromUtf8(source, at);
        const bool replaced = ReplacedByTheParser(cp);
        const bool literal = cp == 0xFFFD && source.substr(start, 3) == kReplacement;
        if (replaced || literal) places.emplace_back(source.substr(start, at - start));
        control = control || replaced;
    }
    if (!control) return std::string(written);
    size_t count = 0;
    for (size_t at = written.find(kReplacement); at != std::string_view::npos;
         at = written.find(kReplacement, at + 3))
        ++count;
    if (count != places.size()) return std::string(written);
    std::string out;
    out.reserve(written.size());
    size_t place = 0;
    for (size_t at = 0;;) {
        const size_t next = written.find(kReplacement, at);
        out.append(written.substr(at, next - at));
        if (next == std::string_view::npos) break;
        out.append(places[place++]);
        at = next + 3;
    }
    return out;
}

}  // namespace

// Numbers the page's tag names as indexing meets them; a known tag's number
// is looked up by the parser's tag, without building its name again.
struct Page::TagInterner {
    explicit TagInterner(std::vector<std::string>& names) : names_(names) { known_.fill(kNone); }
    uint32_t Id(const GumboNode* node) {
        const GumboTag tag = node->v.element.tag;
        const bool known = tag != GUMBO_TAG_UNKNOWN && tag >= 0 && tag < GUMBO_TAG_LAST;
        if (known && known_[tag] != kNone) return known_[tag];
        std::string name = TagName(node);
        auto it = byName_.find(name);
        uint32_t id = 0;
        if (it != byName_.end()) {
            id = it->second;
        } else {
            id = static_cast<uint32_t>(names_.size());
            byName_.emplace(name, id);
            names_.push_back(std::move(name));
        }
        if (known) known_[tag] = id;
        return id;
    }

  private:
    static constexpr uint32_t kNone = UINT32_MAX;
    std::vector<std::string>& names_;
    std::unordered_map<std::string, uint32_t> byName_;
    std::array<uint32_t, GUMBO_TAG_LAST> known_;
};

int LivePageCount() { return livePages.load(); }

Page::Page() { ++livePages; }

std::shared_ptr<const Page> Page::Parse(std::string utf8, std::string url, std::string charset) {
    std::shared_ptr<Page> page(new Page);
    // A page with NUL bytes: its tree is the parser's of the page's own
    // bytes, as a browser's is; the source kept, and every slice of it,
    // holds none, and the tree's offsets are moved into it.
    std::optional<NulFreeMarkup> clean = WithoutNul(utf8);
    std::string own;
    if (clean) {
        own = std::move(utf8);
        page->source_ = std::move(clean->markup);
        page->shifts_ = std::move(clean->shifts);
    } else {
        page->source_ = std::move(utf8);
    }
    page->url_ = std::move(url);
    page->charset_ = std::move(charset);
    // Markup nested deeper than the parser can take in reasonable time is
    // parsed from a copy with the excess tags blanked; the copy has the
    // source's offsets, and every slice is taken from the source itself.
    if (std::optional<NestingCut> cut = BoundNesting(clean ? own : page->source_)) {
        page->parsed_ = std::move(cut->markup);
        TraceLoad("PARSE", page->url_,
                  "nesting cut below depth " + std::to_string(cut->bound) + " from offset " +
                      std::to_string(cut->firstOffset) + ": " + std::to_string(cut->blankedTags) +
                      " tags");
        pagelark::step::NoteNestingCut(page->url_, cut->bound);
    } else if (clean) {
        page->parsed_ = std::move(own);
    }
    const std::string& input = page->parsed_.empty() ? page->source_ : page->parsed_;
    page->parseBase_ = input.data();
    const GumboOptions options = ParseOptions();
    page->output_ = gumbo_parse_with_options(&options, input.data(), input.size());
    GumboNode* root = page->output_->root;
    const size_t count = CountElements(root, 0);
    page->elements_.reserve(count);
    page->parents_.reserve(count);
    page->lastDescendant_.reserve(count);
    page->tagIds_.reserve(count);
    page->start_.reserve(count);
    page->end_.reserve(count);
    page->innerStart_.reserve(count);
    page->innerEnd_.reserve(count);
    page->synthetic_.reserve(count);
    {
        TagInterner tags(page->tagNames_);
        page->Index(root, -1, 0, tags);
    }
    page->tagNames_.shrink_to_fit();
    page->baseUrl_ = page->url_;
    for (int e : page->ElementsByTag("base")) {
        if (page->HasAttribute(e, "href")) {
            page->baseUrl_ =
                UrlBase(page->url_, page->charset_).Resolve(page->Attribute(e, "href"));
            break;
        }
    }
    page->base_ = UrlBase(page->baseUrl_, page->charset_);
    return page;
}

Page::~Page() {
    --livePages;
    if (output_) {
        const GumboOptions options = ParseOptions();
        gumbo_destroy_output(&options, output_);
    }
}

// Numbers the elements in document order and works out their source spans.
// Elements nested deeper than kMaxNesting are left out of the document (their
// source stays in their ancestors' slices), so no page can exhaust the stack.
void Page::Index(GumboNode* node, int parent, int depth, TagInterner& tags) {
    const int self = static_cast<int>(elements_.size());
    elements_.push_back(node);
    parents_.push_back(parent);
    tagIds_.push_back(tags.Id(node));
    lastDescendant_.push_back(self);
    const GumboElement& el = node->v.element;
    const bool hasStart = el.original_tag.length > 0 && el.original_tag.data;
    size_t start = hasStart ? SourceOffset(el.original_tag.data) : std::string::npos;
    size_t afterStart =
        hasStart ? SourceOffset(el.original_tag.data + el.original_tag.length) : std::string::npos;
    start_.push_back(Narrow(start));
    end_.push_back(Narrow(afterStart));
    innerStart_.push_back(Narrow(afterStart));
    innerEnd_.push_back(Narrow(afterStart));
    synthetic_.push_back(!hasStart);
    if (el.tag == GUMBO_TAG_BODY && body_ < 0) body_ = self;
    if (el.tag == GUMBO_TAG_TITLE && title_ < 0) title_ = self;

    size_t firstChild = std::string::npos;
    size_t lastChild = 0;
    bool anyChild = false;
    for (unsigned i = 0; i < el.children.length; ++i) {
        GumboNode* child = static_cast<GumboNode*>(el.children.data[i]);
        size_t cs = std::string::npos, ce = 0;
        if (child->type == GUMBO_NODE_ELEMENT || child->type == GUMBO_NODE_TEMPLATE) {
            if (depth + 1 >= kMaxNesting) continue;
            const int ci = static_cast<int>(elements_.size());
            Index(child, self, depth + 1, tags);
            cs = start_[ci] != kNoOffset ? Widen(start_[ci]) : Widen(innerStart_[ci]);
            ce = Widen(end_[ci]);
        } else if (child->v.text.original_text.data && child->v.text.original_text.length > 0) {
            const GumboStringPiece& text = child->v.text.original_text;
            cs = SourceOffset(text.data);
            ce = SourceOffset(text.data + text.length);
        }
        if (cs != std::string::npos && ce != std::string::npos && ce >= cs &&
            ce <= source_.size()) {
            firstChild = std::min(firstChild, cs);
            lastChild = std::max(lastChild, ce);
            anyChild = true;
        }
    }
    lastDescendant_[self] = static_cast<int>(elements_.size()) - 1;

    // Inner span: after the start tag up to the end tag, or over the children.
    size_t innerStart = hasStart ? afterStart : (anyChild ? firstChild : std::string::npos);
    size_t innerEnd = innerStart;
    const bool hasEnd = el.original_end_tag.length > 0 && el.original_end_tag.data;
    size_t end = afterStart;
    if (hasEnd) {
        innerEnd = SourceOffset(el.original_end_tag.data);
        end = SourceOffset(el.original_end_tag.data + el.original_end_tag.length);
    }
    // Without an end tag the element reaches to the end of its last child; with
    // one it ends there (text the parser moves in from after it, such as the
    // blanks after </html>, stays outside the slice).
    if (anyChild) {
        if (innerStart == std::string::npos) innerStart = firstChild;
        if (!hasEnd) {
            innerEnd = std::max(innerEnd == std::string::npos ? 0 : innerEnd, lastChild);
            if (end == std::string::npos || end < lastChild) end = lastChild;
        }
    }
    if (innerEnd != std::string::npos && innerStart != std::string::npos && innerEnd < innerStart) {
        innerEnd = innerStart;
    }
    innerStart_[self] = Narrow(innerStart);
    innerEnd_[self] = Narrow(innerEnd);
    end_[self] = Narrow(end);
}

size_t Page::SourceOffset(const char* parsed) const {
    const auto at = static_cast<size_t>(parsed - parseBase_);
    return shifts_.empty() ? at : shifts_(at);
}

std::string Page::Title() const {
    if (title_ < 0) return "";
    return CollapsedTextOf(*this, title_);
}

std::vector<int> Page::Children(int e) const {
    std::vector<int> r;
    for (int c = e + 1; c <= lastDescendant_[e]; c = lastDescendant_[c] + 1) r.push_back(c);
    return r;
}

bool Page::HasAttribute(int e, std::string_view name) const {
    const GumboVector& attrs = elements_[e]->v.element.attributes;
    for (unsigned i = 0; i < attrs.length; ++i) {
        if (SameNoCase(static_cast<GumboAttribute*>(attrs.data[i])->name, name)) return true;
    }
    return false;
}

std::string Page::Attribute(int e, std::string_view name) const {
    const GumboVector& attrs = elements_[e]->v.element.attributes;
    for (unsigned i = 0; i < attrs.length; ++i) {
        auto* a = static_cast<GumboAttribute*>(attrs.data[i]);
        if (SameNoCase(a->name, name))
            return a->value ? WithItsControls(a->value, std::string_view(a->original_value.data,
                                                                         a->original_value.length))
                            : "";
    }
    return "";
}

std::string Page::AbsoluteAttribute(int e, std::string_view name) const {
    if (SameNoCase(name, "href")) return AbsoluteHref(e);
    if (!HasAttribute(e, name)) return "";
    return base_.Resolve(Attribute(e, name));
}

std::string Page::Resolve(std::string_view reference) const { return base_.Resolve(reference); }

const std::string& Page::AbsoluteHref(int e) const {
    {
        std::lock_guard<std::mutex> hold(hrefLock_);
        auto it = hrefs_.find(e);
        if (it != hrefs_.end()) return it->second;
    }
    // Resolved outside the lock; a thread that raced here keeps the first.
    // A base element's own address is resolved against the page's address,
    // which it replaces as the base of everything else.
    std::string href;
    if (HasAttribute(e, "href")) {
        href = Tag(e) == "base" ? UrlBase(url_, charset_).Resolve(Attribute(e, "href"))
                                : base_.Resolve(Attribute(e, "href"));
    }
    std::lock_guard<std::mutex> hold(hrefLock_);
    return hrefs_.emplace(e, std::move(href)).first->second;
}

std::string Page::OuterHtml(int e) const {
    if (!synthetic_[e]) return std::string(OuterSlice(e));
    return "<" + Tag(e) + ">" + InnerHtml(e) + "</" + Tag(e) + ">";
}

std::string Page::InnerHtml(int e) const { return WithHostsInAscii(e, InnerSlice(e)); }

namespace {

bool IsAddressAttribute(const char* name) {
    return SameNoCase(name, "href") || SameNoCase(name, "src") || SameNoCase(name, "action");
}

// Where the host of an address as the markup writes it stands in it
// (offset, length): one of a special scheme after "//", or a
// scheme-relative one on a page of a special scheme; none when the host
// holds no byte beyond ASCII or a character reference.
std::optional<std::pair<size_t, size_t>> HostBeyondAscii(std::string_view written,
                                                         bool specialPage) {
    size_t at = 0;
    if (!written.empty() && (written[0] == '"' || written[0] == '\'')) at = 1;
    while (at < written.size() && static_cast<unsigned char>(written[at]) <= ' ') ++at;
    const std::string scheme = UrlScheme(written.substr(at));
    if (!scheme.empty()) {
        if (scheme != "http" && scheme != "https" && scheme != "ftp" && scheme != "ws" &&
            scheme != "wss")
            return std::nullopt;
        at += scheme.size() + 1;
    } else if (!specialPage) {
        return std::nullopt;
    }
    if (written.substr(at, 2) != "//") return std::nullopt;
    at += 2;
    size_t end = written.find_first_of("/\\?#\"' \t\r\n>", at);
    if (end == std::string_view::npos) end = written.size();
    std::string_view authority = written.substr(at, end - at);
    const size_t user = authority.rfind('@');
    if (user != std::string_view::npos) {
        at += user + 1;
        authority.remove_prefix(user + 1);
    }
    if (!authority.empty() && authority[0] == '[') return std::nullopt;
    const size_t colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    bool beyond = false;
    for (const char c : host) beyond = beyond || static_cast<unsigned char>(c) >= 0x80;
    if (!beyond || host.find('&') != std::string_view::npos) return std::nullopt;
    return std::make_pair(at, host.size());
}

}  // namespace

std::string Page::WithHostsInAscii(int element, std::string_view slice) const {
    if (std::none_of(slice.begin(), slice.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return std::string(slice);
    const size_t from = static_cast<size_t>(slice.data() - source_.data());
    const bool specialPage = UrlScheme(url_) == "http" || UrlScheme(url_) == "https";
    // (offset in the source, length, host as written by a browser)
    std::vector<std::tuple<size_t, size_t, std::string>> hosts;
    for (int e = element; e <= lastDescendant_[element]; ++e) {
        const GumboVector& attrs = elements_[e]->v.element.attributes;
        for (unsigned i = 0; i < attrs.length; ++i) {
            const auto* a = static_cast<const GumboAttribute*>(attrs.data[i]);
            if (!a->original_value.data || a->original_value.length == 0 ||
                !IsAddressAttribute(a->name))
                continue;
            const size_t start = SourceOffset(a->original_value.data);
            if (start < from || start >= from + slice.size() ||
                start + a->original_value.length > source_.size())
                continue;
            const std::string_view written =
                std::string_view(source_).substr(start, a->original_value.length);
            const auto place = HostBeyondAscii(written, specialPage);
            if (!place) continue;
            const WrittenHost h =
                WriteHost(std::string(written.substr(place->first, place->second)));
            if (h.fault.empty()) hosts.emplace_back(start + place->first, place->second, h.host);
        }
    }
    if (hosts.empty()) return std::string(slice);
    std::sort(hosts.begin(), hosts.end());
    std::string out;
    out.reserve(slice.size());
    size_t done = from;
    for (const auto& [at, length, host] : hosts) {
        if (at < done || at + length > from + slice.size()) continue;
        out.append(source_, done, at - done);
        out += host;
        done = at + length;
    }
    out.append(source_, done, from + slice.size() - done);
    return out;
}

std::string_view Page::OuterSlice(int e) const {
    size_t s = Widen(start_[e]), t = Widen(end_[e]);
    if (synthetic_[e] || s == std::string::npos || t == std::string::npos || t < s ||
        t > source_.size())
        return {};
    return std::string_view(source_).substr(s, t - s);
}

std::string_view Page::InnerSlice(int e) const {
    size_t s = Widen(innerStart_[e]), t = Widen(innerEnd_[e]);
    if (s == std::string::npos || t == std::string::npos || t <= s || t > source_.size()) return {};
    return std::string_view(source_).substr(s, t - s);
}

std::string Page::InnerText(int e) const { return InnerTextOf(*this, e); }

std::string Page::FormText(int e) const { return InnerTextOf(*this, e, NoBreakSpace::kKept); }

std::vector<int> Page::ElementsByTag(std::string_view tag) const {
    // The page's few names are compared once; the elements by number.
    std::vector<char> wanted(tagNames_.size());
    bool any = false;
    for (size_t n = 0; n < tagNames_.size(); ++n) {
        wanted[n] = SameNoCase(tagNames_[n], tag);
        any = any || wanted[n];
    }
    std::vector<int> r;
    if (!any) return r;
    for (int i = 0; i < ElementCount(); ++i) {
        if (wanted[tagIds_[i]]) r.push_back(i);
    }
    return r;
}

int Page::FormOf(int e) const {
    if (HasAttribute(e, "form")) {
        std::string id = Attribute(e, "form");
        for (int f : ElementsByTag("form")) {
            if (Attribute(f, "id") == id) return f;
        }
    }
    for (int p = Parent(e); p >= 0; p = Parent(p)) {
        if (Tag(p) == "form") return p;
    }
    return -1;
}

std::vector<int> Page::FormControls(int form) const {
    std::vector<int> r;
    const std::string id = Attribute(form, "id");
    for (int i = 0; i < ElementCount(); ++i) {
        const std::string& t = Tag(i);
        if (t != "input" && t != "button" && t != "select" && t != "textarea") continue;
        if (FormOf(i) == form) r.push_back(i);
    }
    return r;
}

bool InsideNoscript(const Page& page, int e) {
    for (int p = page.Parent(e); p >= 0; p = page.Parent(p)) {
        if (page.Tag(p) == "noscript") return true;
    }
    return false;
}

}  // namespace pagelark::ie
