// The browser stand-in's document of any bytes, NUL bytes among them: its
// tree is the one the HTML parser builds from the same bytes (node for
// node: the doctype, kinds, tags, namespaces, attributes, text); the source
// it keeps holds no NUL, is the bytes themselves when they hold none, and
// each element's slice lies inside it and starts its tag.
#include <gumbo.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "ie/nesting_guard.h"
#include "ie/page.h"

namespace {

using pagelark::ie::Page;

std::string_view Text(const char* s) { return s ? std::string_view(s) : std::string_view(); }

const GumboVector* ChildrenOf(const GumboNode* n) {
    if (n->type == GUMBO_NODE_DOCUMENT) return &n->v.document.children;
    if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE)
        return &n->v.element.children;
    return nullptr;
}

// The two trees, walked together without recursion (pages nest deep), all
// of them: also below the depth that the page's index takes in.
void RequireSameTree(const GumboNode* page, const GumboNode* parser) {
    struct Pair {
        const GumboNode* a;
        const GumboNode* b;
    };
    std::vector<Pair> todo{{page, parser}};
    while (!todo.empty()) {
        const Pair p = todo.back();
        todo.pop_back();
        FUZZ_REQUIRE(p.a->type == p.b->type);
        const GumboVector* ca = ChildrenOf(p.a);
        const GumboVector* cb = ChildrenOf(p.b);
        if (!ca) {
            FUZZ_REQUIRE(Text(p.a->v.text.text) == Text(p.b->v.text.text));
            continue;
        }
        if (p.a->type == GUMBO_NODE_DOCUMENT) {
            const GumboDocument& da = p.a->v.document;
            const GumboDocument& db = p.b->v.document;
            FUZZ_REQUIRE(da.has_doctype == db.has_doctype && Text(da.name) == Text(db.name));
            FUZZ_REQUIRE(Text(da.public_identifier) == Text(db.public_identifier));
            FUZZ_REQUIRE(Text(da.system_identifier) == Text(db.system_identifier));
            FUZZ_REQUIRE(da.doc_type_quirks_mode == db.doc_type_quirks_mode);
            FUZZ_REQUIRE(ca->length == cb->length);
            for (unsigned i = 0; i < ca->length; ++i)
                todo.push_back({static_cast<const GumboNode*>(ca->data[i]),
                                static_cast<const GumboNode*>(cb->data[i])});
            continue;
        }
        const GumboElement& ea = p.a->v.element;
        const GumboElement& eb = p.b->v.element;
        FUZZ_REQUIRE(ea.tag == eb.tag && ea.tag_namespace == eb.tag_namespace);
        if (ea.tag == GUMBO_TAG_UNKNOWN) {
            GumboStringPiece na = ea.original_tag, nb = eb.original_tag;
            gumbo_tag_from_original_text(&na);
            gumbo_tag_from_original_text(&nb);
            FUZZ_REQUIRE(std::string_view(na.data ? na.data : "", na.length) ==
                         std::string_view(nb.data ? nb.data : "", nb.length));
        }
        FUZZ_REQUIRE(ea.attributes.length == eb.attributes.length);
        for (unsigned i = 0; i < ea.attributes.length; ++i) {
            const auto* x = static_cast<const GumboAttribute*>(ea.attributes.data[i]);
            const auto* y = static_cast<const GumboAttribute*>(eb.attributes.data[i]);
            FUZZ_REQUIRE(x->attr_namespace == y->attr_namespace);
            FUZZ_REQUIRE(Text(x->name) == Text(y->name) && Text(x->value) == Text(y->value));
        }
        FUZZ_REQUIRE(ca->length == cb->length);
        for (unsigned i = 0; i < ca->length; ++i) {
            todo.push_back({static_cast<const GumboNode*>(ca->data[i]),
                            static_cast<const GumboNode*>(cb->data[i])});
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::shared_ptr<const Page> page = Page::Parse(bytes, "http://h.test/p.html");

    // The parser's tree of the same bytes (nested past the bound, of the
    // same bytes with the same tags blanked, as the stand-in parses them).
    const std::optional<pagelark::ie::NestingCut> cut = pagelark::ie::BoundNesting(bytes);
    const std::string& input = cut ? cut->markup : bytes;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput* output = gumbo_parse_with_options(&options, input.data(), input.size());
    RequireSameTree(page->Node(page->Root())->parent, output->document);
    gumbo_destroy_output(&options, output);

    const std::string& source = page->Source();
    FUZZ_REQUIRE(source.find('\0') == std::string::npos);
    if (bytes.find('\0') == std::string::npos) FUZZ_REQUIRE(source == bytes);
    for (int e = 0; e < page->ElementCount(); ++e) {
        const std::string_view outer = page->OuterSlice(e);
        const std::string_view inner = page->InnerSlice(e);
        for (std::string_view slice : {outer, inner}) {
            if (slice.empty()) continue;
            FUZZ_REQUIRE(slice.data() >= source.data() &&
                         slice.data() + slice.size() <= source.data() + source.size());
        }
        if (!page->MadeUp(e) && !outer.empty()) FUZZ_REQUIRE(outer.front() == '<');
    }
    return 0;
}
