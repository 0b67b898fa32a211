// One parsed page: the UTF-8 source and its element tree from libgumbo.
// Elements are numbered in document order; an element's markup is the slice
// of the source it spans (an element the parser made up, such as a missing
// <body>, gets its tags written around its slice). Immutable after parsing,
// so documents and elements share it (std::shared_ptr) from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ie/nul_bytes.h"
#include "ie/url.h"

struct GumboInternalNode;
struct GumboInternalOutput;

namespace pagelark::ie {

// Deepest element nesting that the document takes in; deeper elements are
// left out of the tree and of the text (real pages stay far below it).
constexpr int kMaxNesting = 2000;

// How many parsed pages are alive in the process: what a step still holds
// of the pages it has left (tests).
int LivePageCount();

class Page {
  public:
    // Parses UTF-8 markup; the address resolves relative links.
    static std::shared_ptr<const Page> Parse(std::string utf8, std::string url,
                                             std::string charset = "utf-8");
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    const std::string& Source() const { return source_; }
    const std::string& Url() const { return url_; }
    const std::string& Charset() const { return charset_; }
    // The address relative links resolve against (<base href> or the page's).
    const std::string& BaseUrl() const { return baseUrl_; }
    std::string Title() const;  // the <title>'s text, blanks collapsed

    const GumboInternalNode* Node(int e) const { return elements_[e]; }
    int ElementCount() const { return static_cast<int>(elements_.size()); }
    int Root() const { return 0; }      // <html>
    int Body() const { return body_; }  // -1 when there is none (a frameset)
    int Parent(int e) const { return parents_[e]; }
    // Direct child elements, in order.
    std::vector<int> Children(int e) const;
    // Elements below e (not e itself), in document order.
    std::pair<int, int> DescendantRange(int e) const { return {e + 1, lastDescendant_[e] + 1}; }
    // Lower-case tag name ("a", "input", or the written name of an unknown tag).
    const std::string& Tag(int e) const { return tagNames_[tagIds_[e]]; }
    bool HasAttribute(int e, std::string_view name) const;
    // The attribute's decoded value; empty when missing.
    std::string Attribute(int e, std::string_view name) const;
    // An address the page names (in an attribute, a refresh, a script)
    // resolved against its base, its query in the page's charset.
    std::string Resolve(std::string_view reference) const;
    // The attribute resolved as an address against the base; empty when missing.
    std::string AbsoluteAttribute(int e, std::string_view name) const;
    // The href so resolved, worked out on first use and kept for the page's
    // life (a walk over the links asks every anchor for it, often again).
    const std::string& AbsoluteHref(int e) const;

    std::string OuterHtml(int e) const;
    std::string InnerHtml(int e) const;
    // The same markup as a view of the source, for an element that is one
    // slice of it (MadeUp false); an element the parser made up has its tags
    // written around its inner slice by OuterHtml.
    std::string_view OuterSlice(int e) const;
    std::string_view InnerSlice(int e) const;
    // The markup of a slice as the browser's markup shows it: the host of
    // an address in an href, src or action beyond ASCII written as a
    // browser writes it ("http://пример.рф/" holds "xn--e1afmkfd.xn--p1ai"),
    // so that it survives text that cannot hold its characters. Any other
    // slice is returned as it is. The slice is the element's own, inner or
    // outer.
    std::string WithHostsInAscii(int e, std::string_view slice) const;
    bool MadeUp(int e) const { return synthetic_[e]; }
    // The rendered text: script and style left out, blanks collapsed, CR LF
    // between blocks and at <br>, a tab between table cells, a no-break
    // space as a blank.
    std::string InnerText(int e) const;
    // The same text as a form sends it (an option's or a textarea's): its
    // no-break spaces kept, as the control's value holds them.
    std::string FormText(int e) const;
    // Elements whose tag is one of the given (lower-case) names, in order.
    std::vector<int> ElementsByTag(std::string_view tag) const;
    // The <form> an input belongs to (its form attribute or its ancestor); -1 when none.
    int FormOf(int e) const;
    // The controls of a form, in document order.
    std::vector<int> FormControls(int form) const;

  private:
    struct TagInterner;
    Page();
    void Index(GumboInternalNode* node, int parent, int depth, TagInterner& tags);
    // The source offset of a place in the parser's input.
    size_t SourceOffset(const char* parsed) const;

    std::string source_;
    // The parser's input when it is not the source, else empty; kept for
    // the tree's pointers into it: the page's own bytes when they hold a
    // NUL (the source is then those bytes without it, shifts_ moving the
    // offsets), with the tags blanked that the nesting bound cut (same
    // length and offsets).
    std::string parsed_;
    OffsetShifts shifts_;
    const char* parseBase_ = nullptr;
    std::string url_;
    std::string baseUrl_;
    UrlBase base_;  // baseUrl_ split once
    std::string charset_;
    GumboInternalOutput* output_ = nullptr;
    // Per element, each sized to the element count before indexing: a
    // page of megabytes has a million elements.
    std::vector<GumboInternalNode*> elements_;
    std::vector<int> parents_;
    std::vector<int> lastDescendant_;
    std::vector<uint32_t> tagIds_;       // into tagNames_
    std::vector<std::string> tagNames_;  // each tag name of the page once
    // Offsets into the source, 32 bits wide: a third of the index. The
    // largest value stands for none, and for an offset past 4 GiB, whose
    // slice then reads empty (such a page fits no BSTR anyway).
    std::vector<uint32_t> start_;  // first byte of the element's source
    std::vector<uint32_t> end_;    // one past its last byte
    std::vector<uint32_t> innerStart_;
    std::vector<uint32_t> innerEnd_;
    std::vector<bool> synthetic_;
    int body_ = -1;
    int title_ = -1;
    mutable std::mutex hrefLock_;
    mutable std::unordered_map<int, std::string> hrefs_;  // entries are never changed or erased
};

// Whether element e stands inside <noscript>. With scripting on, as the
// browser runs, that content is text, not markup: nothing in it takes effect.
bool InsideNoscript(const Page& page, int e);

}  // namespace pagelark::ie
