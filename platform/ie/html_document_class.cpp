// The in-process HTML document (CLSID_HTMLDocument): a document without a
// browser, made to turn markup into text. Markup written into it is parsed
// as it arrives; nothing is loaded for it and no script runs.
#include "ie/objects.h"

namespace pagelark::ie {
namespace {

IUnknown* NewInProcessDocument() {
    auto* doc = new Document(PageFromMarkup("", "about:blank"), nullptr, nullptr);
    return static_cast<IHTMLDocument2*>(doc);
}

const bool registered = [] {
    pagelark::com::RegisterComClass(CLSID_HTMLDocument, CLSCTX_INPROC_SERVER, NewInProcessDocument);
    return true;
}();

}  // namespace
}  // namespace pagelark::ie
