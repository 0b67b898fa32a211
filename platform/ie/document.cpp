/*
 * Serves an HTML document object over a parsed Page that never changes in place, handing out
 * element, collection and window objects that refer to elements by their index in that page.
 * Element objects are cached by index in a map that keeps no reference of its own; each element's
 * destructor calls ForgetElement. write and writeln add to the written markup and reparse all of
 * it into a new page, and an unnamed open starts that page afresh. Setting the URL, or a named
 * open, resolves the address against the page and hands the navigation to the owning browser.
 * Several getters return E_FAIL when Fails reports the matching failure flag.
 */
#include "ie/local_files.h"
#include "ie/objects.h"
#include "ie/url.h"

namespace pagelark::ie {
namespace {

// A null out pointer gives E_POINTER; otherwise the caller receives a newly allocated BSTR and
// owns it, as COM out parameters do.
HRESULT PutUtf8(BSTR* out, const std::string& utf8) {
    if (!out) return E_POINTER;
    *out = pagelark::com::AllocBstrFromUtf8(utf8);
    return S_OK;
}

}  // namespace

// The url becomes the parsed page's own address, which is what Resolve and get_URL later work
// from.
std::shared_ptr<const Page> PageFromMarkup(const std::string& utf8, const std::string& url) {
    return Page::Parse(utf8, url, "utf-8");
}

// The error page is parsed like any other page under the failed address, so get_URL on it still
// reports that address, and the reason text ends up as the last paragraph.
std::shared_ptr<const Page> ErrorPage(const std::string& url, const std::string& reason) {
    std::string markup =
        "<html><head><title>The page cannot be displayed</title></head><body>"
        "<h1>The page cannot be displayed</h1>"
        "<p>The page you are looking for is currently unavailable. The Web site might be "
        "experiencing technical difficulties, or you may need to adjust your browser "
        "settings.</p><p>" +
        reason + "</p></body></html>";
    return Page::Parse(markup, url, "utf-8");
}

Document::Document(std::shared_ptr<const Page> page, std::shared_ptr<Timeline> timeline,
                   BrowserHandle browser)
    : page_(std::move(page)), timeline_(std::move(timeline)), browser_(std::move(browser)) {}

Document::~Document() {
    // Gives back the one reference AddFrame took for each frame.
    for (Browser* f : frames_) f->Release();
}

void Document::AddFrame(Browser* frame) {
    frame->AddRef();
    frames_.push_back(frame);
}

// Each call hands the caller one reference. On a hit that reference is added here; on a miss it is
// the new object's initial reference, and the map keeps only a bare pointer.
IHTMLElement* Document::ElementAt(int index) {
    auto it = elements_.find(index);
    if (it != elements_.end()) {
        it->second->AddRef();
        return it->second;
    }
    IHTMLElement* e = NewElement(this, index);
    elements_[index] = e;
    return e;
}

IHTMLWindow2* Document::NewWindow() { return NewHtmlWindow(this); }

HRESULT Document::Collection(std::vector<int> items, IHTMLElementCollection** out) {
    if (!out) return E_POINTER;
    *out = NewCollection(this, std::move(items));
    return S_OK;
}

HRESULT Document::get_Script(IDispatch** out) {
    if (!out) return E_POINTER;
    *out = NewWindow();
    return S_OK;
}

HRESULT Document::get_all(IHTMLElementCollection** out) {
    // Lists every index in document order; a page of 3 elements gives {0, 1, 2}.
    std::vector<int> all(static_cast<size_t>(page_->ElementCount()));
    for (int i = 0; i < page_->ElementCount(); ++i) all[i] = i;
    return Collection(std::move(all), out);
}

HRESULT Document::get_body(IHTMLElement** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (Fails(kFailBody)) return E_FAIL;
    // A negative index means the page has no body element.
    int body = page_->Body();
    if (body < 0) {
        // A frameset page answers with its frameset, as the browser does.
        std::vector<int> fs = page_->ElementsByTag("frameset");
        // With neither a body nor a frameset, this succeeds and leaves *out null.
        if (fs.empty()) return S_OK;
        body = fs.front();
    }
    *out = ElementAt(body);
    return S_OK;
}

// Always gives the same result as get_body, including a null one.
HRESULT Document::get_activeElement(IHTMLElement** out) { return get_body(out); }

HRESULT Document::get_images(IHTMLElementCollection** out) {
    return Collection(page_->ElementsByTag("img"), out);
}

HRESULT Document::get_links(IHTMLElementCollection** out) {
    std::vector<int> links;
    for (int i = 0; i < page_->ElementCount(); ++i) {
        // An href attribute with an empty value still counts as a link; a name alone does not.
        if ((page_->Tag(i) == "a" || page_->Tag(i) == "area") && page_->HasAttribute(i, "href")) {
            links.push_back(i);
        }
    }
    return Collection(std::move(links), out);
}

HRESULT Document::get_forms(IHTMLElementCollection** out) {
    return Collection(page_->ElementsByTag("form"), out);
}

HRESULT Document::get_anchors(IHTMLElementCollection** out) {
    std::vector<int> anchors;
    // Only a elements that carry a name attribute count; area elements are never included.
    for (int i : page_->ElementsByTag("a")) {
        if (page_->HasAttribute(i, "name")) anchors.push_back(i);
    }
    return Collection(std::move(anchors), out);
}

HRESULT Document::get_scripts(IHTMLElementCollection** out) {
    return Collection(page_->ElementsByTag("script"), out);
}

HRESULT Document::put_title(BSTR value) {
    title_ = pagelark::com::Utf8FromUtf16(pagelark::com::BstrView(value));
    // Once a title is set it hides the parsed title for as long as this object lives, even after
    // write or open replace the page.
    titleSet_ = true;
    return S_OK;
}

HRESULT Document::get_title(BSTR* out) { return PutUtf8(out, titleSet_ ? title_ : page_->Title()); }

HRESULT Document::get_readyState(BSTR* out) {
    if (!out) return E_POINTER;
    if (Fails(kFailDocReadyState)) return E_FAIL;
    // Without a timeline the document always reports "complete".
    return PutUtf8(out, timeline_ ? timeline_->DocumentState() : "complete");
}

HRESULT Document::get_frames(IHTMLFramesCollection2** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (Fails(kFailFrames)) return E_FAIL;
    *out = NewWindow();
    return S_OK;
}

HRESULT Document::put_URL(BSTR value) {
    Browser* b = GetBrowser();
    if (!b) return E_FAIL;
    NavRequest r;
    // A relative value is resolved against the current page's address, and that page is recorded
    // as the initiator.
    r.url = page_->Resolve(pagelark::com::Utf8FromUtf16(pagelark::com::BstrView(value)));
    r.initiator = page_->Url();
    return b->Go(r);
}

HRESULT Document::get_URL(BSTR* out) {
    if (!out) return E_POINTER;
    if (Fails(kFailUrl)) return E_FAIL;
    return PutUtf8(out, page_->Url());
}

HRESULT Document::get_referrer(BSTR* out) { return PutUtf8(out, ""); }

HRESULT Document::get_domain(BSTR* out) {
    const std::string& url = page_->Url();
    size_t s = url.find("//");
    std::string host;
    if (s != std::string::npos) {
        size_t e = url.find_first_of("/:?#", s + 2);
        host = url.substr(s + 2, e == std::string::npos ? std::string::npos : e - s - 2);
    }
    return PutUtf8(out, host);
}

HRESULT Document::get_cookie(BSTR* out) { return PutUtf8(out, ""); }

HRESULT Document::get_charset(BSTR* out) { return PutUtf8(out, page_->Charset()); }

// Each array item is converted to a BSTR and items that will not convert are skipped. A newline
// adds a single CRLF after all the items, not one after each. write("<p>a") followed by
// writeln("b") leaves "<p>ab\r\n". The whole accumulated markup is then reparsed under the same
// URL.
HRESULT Document::WriteTexts(SAFEARRAY* texts, bool newline) {
    if (!texts) return E_INVALIDARG;
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(texts, &vt);
    if (vt != VT_VARIANT) return E_INVALIDARG;
    void* data = nullptr;
    HRESULT hr = SafeArrayAccessData(texts, &data);
    if (FAILED(hr)) return hr;
    auto* items = static_cast<VARIANT*>(data);
    for (ULONG i = 0; i < texts->rgsabound[0].cElements; ++i) {
        VARIANT text;
        VariantInit(&text);
        if (SUCCEEDED(VariantChangeType(&text, &items[i], 0, VT_BSTR))) {
            written_ += pagelark::com::Utf8FromUtf16(pagelark::com::BstrView(text.bstrVal));
        }
        VariantClear(&text);
    }
    SafeArrayUnaccessData(texts);
    if (newline) written_ += "\r\n";
    // The markup written so far is the document (parsed as it arrives).
    std::string url = page_->Url();
    page_ = PageFromMarkup(written_, url);
    // Dropping the cache means later lookups build elements over the new page; any element still
    // alive keeps the old page, and its page_ != PageRef() checks then treat it as stale.
    elements_.clear();
    return S_OK;
}

HRESULT Document::write(SAFEARRAY* texts) { return WriteTexts(texts, false); }
HRESULT Document::writeln(SAFEARRAY* texts) { return WriteTexts(texts, true); }

HRESULT Document::open(BSTR url, VARIANT name, VARIANT features, VARIANT, IDispatch** window) {
    (void)features;
    if (window) *window = nullptr;
    // Only a non-empty string name counts as named; features and the fourth argument are ignored.
    const bool named = name.vt == VT_BSTR && SysStringLen(name.bstrVal) > 0;
    if (!named) {
        // A fresh document to write into.
        written_.clear();
        page_ = PageFromMarkup("", page_->Url());
        elements_.clear();
        if (window) *window = NewWindow();
        return S_OK;
    }
    // With a window name this opens a new window on the address, like window.open.
    Browser* b = GetBrowser();
    TabObserver* obs = b ? b->Top()->Observer() : nullptr;
    // With no browser, or no observer on the top browser, the call succeeds but hands back no
    // window.
    if (!obs) return S_OK;  // no window could be opened: the pop-up was blocked
    NavRequest r;
    r.url = page_->Resolve(pagelark::com::Utf8FromUtf16(pagelark::com::BstrView(url)));
    r.initiator = page_->Url();
    // A refused local address is reported through RefuseLocalNavigation and opens nothing, yet the
    // call still returns S_OK.
    if (RefusedAsLocal(r.initiator, r.url)) {
        // No window opens, as for a blocked pop-up.
        RefuseLocalNavigation(r.initiator, r.url);
        return S_OK;
    }
    Browser* popup = obs->OpenWindow(r);
    if (!popup || !popup->CurrentDocument()) return S_OK;
    if (window) *window = popup->CurrentDocument()->NewWindow();
    return S_OK;
}

// Leaves the written markup in place, so a later write goes on appending to it.
HRESULT Document::close() { return S_OK; }

HRESULT Document::clear() { return S_OK; }

HRESULT Document::get_parentWindow(IHTMLWindow2** out) {
    if (!out) return E_POINTER;
    *out = NewWindow();
    return S_OK;
}

HRESULT Document::toString(BSTR* out) { return PutUtf8(out, "[object]"); }

HRESULT Document::EnumObjects(DWORD flags, IEnumUnknown** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::vector<IUnknown*> objects;
    // Only the embeddings flag lists anything, and it lists the frames in the order AddFrame
    // received them; any other flag gives an empty enumerator.
    if (flags & OLECONTF_EMBEDDINGS) {
        for (Browser* f : frames_) objects.push_back(static_cast<IWebBrowser2*>(f));
    }
    *out = pagelark::com::NewEnumUnknown(objects.data(), objects.size());
    return S_OK;
}

HRESULT Document::QueryService(REFGUID service, REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    Browser* b = GetBrowser();
    // Services come only from the owning browser; without one, every request gets E_NOINTERFACE.
    if (!b) return E_NOINTERFACE;
    return b->QueryService(service, riid, out);
}

}  // namespace pagelark::ie
