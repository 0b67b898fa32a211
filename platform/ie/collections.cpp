/*
 * Script-facing COM objects for one document: a collection of elements and a window.
 * ElementCollection holds element indices and turns them into element objects through its
 * Document's ElementAt, reading ids, names and tags from the document's Page. Its item and tags
 * methods build narrower collections through NewCollection. HtmlWindow passes work on to its
 * document and to the Browser behind it, reaching frames, the parent and the top through each
 * browser's current document and its NewWindow. Each object keeps its document alive through a
 * CComPtr.
 */
#include "afx/cstring.h"
#include "ie/objects.h"

namespace pagelark::ie {
namespace {

// A null out gives E_POINTER; otherwise the BSTR is made from the UTF-8.
HRESULT PutUtf8(BSTR* out, const std::string& utf8) {
    if (!out) return E_POINTER;
    *out = pagelark::com::AllocBstrFromUtf8(utf8);
    return S_OK;
}

// Unwraps one level of VT_BYREF|VT_VARIANT, as script passes a variant by reference; a byref with
// a null pointer is returned as it stands.
const VARIANT& Deref(const VARIANT& v) {
    return (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) ? *v.pvarVal : v;
}

// Accepts the integer kinds and VT_R8, where a double is cut toward zero (2.9 gives 2). Any other
// kind, such as a string, gives false, so callers can then try it as a name.
bool AsIndex(const VARIANT& vin, long& out) {
    const VARIANT& v = Deref(vin);
    switch (v.vt) {
        case VT_I4:
        case VT_INT:
            out = v.lVal;
            return true;
        case VT_I2:
            out = v.iVal;
            return true;
        case VT_UI1:
            out = v.bVal;
            return true;
        case VT_UI4:
        case VT_UINT:
            out = static_cast<long>(v.ulVal);
            return true;
        case VT_R8:
            out = static_cast<long>(v.dblVal);
            return true;
        default:
            return false;
    }
}

// An omitted optional COM argument arrives as VT_ERROR, so it counts as missing along with empty
// and null.
bool IsMissing(const VARIANT& vin) {
    const VARIANT& v = Deref(vin);
    return v.vt == VT_EMPTY || v.vt == VT_ERROR || v.vt == VT_NULL;
}

// items_ are element indices in the document's page, in the order given; positions in item refer
// to this order.
class ElementCollection final : public pagelark::com::DispatchObject<IHTMLElementCollection> {
  public:
    ElementCollection(Document* doc, std::vector<int> items)
        : doc_(doc), items_(std::move(items)) {}

    HRESULT toString(BSTR* out) override { return PutUtf8(out, "[object]"); }
    HRESULT put_length(long) override { return E_NOTIMPL; }
    HRESULT get_length(long* out) override {
        if (!out) return E_POINTER;
        *out = static_cast<long>(items_.size());
        return S_OK;
    }
    HRESULT get__newEnum(IUnknown** out) override {
        if (!out) return E_POINTER;
        std::vector<IUnknown*> objects;
        // Each ElementAt result carries a reference, released below once the enumerator has been
        // built from the array.
        for (int i : items_) objects.push_back(doc_->ElementAt(i));
        *out = pagelark::com::NewEnumUnknown(objects.data(), objects.size());
        for (IUnknown* u : objects) u->Release();
        return S_OK;
    }
    HRESULT item(VARIANT name, VARIANT index, IDispatch** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        long n = 0;
        if (AsIndex(name, n)) {
            // A position out of range is not an error: S_OK with a null out.
            if (n < 0 || n >= static_cast<long>(items_.size())) return S_OK;
            CComPtr<IHTMLElement> e;
            // Attach adopts the reference ElementAt returned, so it is dropped when e goes out of
            // scope, after QueryInterface has added the caller's.
            e.Attach(doc_->ElementAt(items_[n]));
            return e->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
        }
        const VARIANT& nv = Deref(name);
        // A missing name gives S_OK and null; any other non-string kind is rejected.
        if (nv.vt != VT_BSTR) return IsMissing(name) ? S_OK : E_INVALIDARG;
        // By id or name: one element, or with an index the index-th of them.
        const std::string wanted =
            pagelark::com::Utf8FromUtf16(pagelark::com::BstrView(nv.bstrVal));
        const Page& p = doc_->GetPage();
        std::vector<int> hits;
        for (int i : items_) {
            // Matches either attribute exactly, case included.
            if (p.Attribute(i, "id") == wanted || p.Attribute(i, "name") == wanted)
                hits.push_back(i);
        }
        if (hits.empty()) return S_OK;
        long k = 0;
        // With a numeric index, the k-th match. Otherwise several matches give a sub-collection,
        // and a single match gives that element with k left at 0. Example: two elements with id
        // "a": item("a") is a collection of 2, item("a", 1) is the second, item("a", 5) is null.
        // An index that is not numeric counts as absent.
        if (!IsMissing(index) && AsIndex(index, k)) {
            if (k < 0 || k >= static_cast<long>(hits.size())) return S_OK;
        } else if (hits.size() > 1) {
            *out = NewCollection(doc_, hits);
            return S_OK;
        }
        CComPtr<IHTMLElement> e;
        e.Attach(doc_->ElementAt(hits[static_cast<size_t>(k)]));
        return e->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
    }
    HRESULT tags(VARIANT tagName, IDispatch** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        const VARIANT& tv = Deref(tagName);
        // Unlike item, a missing tag name is rejected rather than giving null.
        if (tv.vt != VT_BSTR) return E_INVALIDARG;
        const std::string tag = pagelark::com::Utf8FromUtf16(pagelark::com::BstrView(tv.bstrVal));
        const Page& p = doc_->GetPage();
        std::vector<int> hits;
        for (int i : items_) {
            if (pagelark::text::CompareNoCase(p.Tag(i), tag) == 0) hits.push_back(i);
        }
        *out = NewCollection(doc_, std::move(hits));
        return S_OK;
    }

  private:
    CComPtr<Document> doc_;
    std::vector<int> items_;
};

// The window of a document: its frames collection and its browser's services.
class HtmlWindow final : public pagelark::com::DispatchObject<IHTMLWindow2, IServiceProvider> {
  public:
    explicit HtmlWindow(Document* doc) : doc_(doc) {}

    HRESULT item(VARIANT* index, VARIANT* result) override {
        if (!index || !result) return E_POINTER;
        VariantInit(result);
        const auto& frames = doc_->Frames();
        Browser* frame = nullptr;
        long n = 0;
        // A frame by position in the document's Frames, or by name compared exactly after
        // conversion to ANSI. Any other kind of index is rejected.
        if (AsIndex(*index, n)) {
            if (n >= 0 && n < static_cast<long>(frames.size())) frame = frames[n];
        } else if (Deref(*index).vt == VT_BSTR) {
            std::string name = pagelark::com::AnsiFromBstr(Deref(*index).bstrVal);
            for (Browser* f : frames) {
                if (f->FrameName() == name) {
                    frame = f;
                    break;
                }
            }
        } else {
            return E_INVALIDARG;
        }
        // Out of range, no such name, or a frame with no document loaded.
        if (!frame || !frame->CurrentDocument()) return DISP_E_MEMBERNOTFOUND;
        result->vt = VT_DISPATCH;
        result->pdispVal = frame->CurrentDocument()->NewWindow();
        return S_OK;
    }
    HRESULT get_length(long* out) override {
        if (!out) return E_POINTER;
        *out = static_cast<long>(doc_->Frames().size());
        return S_OK;
    }
    // The window itself serves as its frames collection through its item and length; AddRef is the
    // caller's reference.
    HRESULT get_frames(IHTMLFramesCollection2** out) override {
        if (!out) return E_POINTER;
        *out = this;
        AddRef();
        return S_OK;
    }
    HRESULT get_document(IHTMLDocument2** out) override {
        if (!out) return E_POINTER;
        return doc_->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(out));
    }
    HRESULT get_name(BSTR* out) override {
        Browser* b = doc_->GetBrowser();
        return PutUtf8(out, b ? b->FrameName() : "");
    }
    HRESULT get_parent(IHTMLWindow2** out) override { return Relative(out, false); }
    HRESULT get_top(IHTMLWindow2** out) override { return Relative(out, true); }
    HRESULT close() override {
        Browser* b = doc_->GetBrowser();
        // Only a top browser quits; close from a frame does nothing and still succeeds.
        if (b && !b->Parent()) return b->Quit();
        return S_OK;
    }
    HRESULT moveTo(long, long) override { return S_OK; }
    HRESULT open(BSTR url, BSTR name, BSTR, VARIANT_BOOL, IHTMLWindow2** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        VARIANT n;
        VariantInit(&n);
        n.vt = VT_BSTR;
        // Without a name it opens a new window: "_blank" as a real BSTR (a
        // literal has no length prefix, and with none read as 0 this would
        // clear the document as document.open does).
        CComBSTR blank(u"_blank");
        n.bstrVal = name && SysStringLen(name) ? name : static_cast<BSTR>(blank);
        VARIANT empty;
        VariantInit(&empty);
        CComPtr<IDispatch> w;
        HRESULT hr = doc_->open(url, n, empty, empty, &w);
        // A call that succeeds without giving a window returns its result with out left null.
        if (FAILED(hr) || !w) return hr;
        return w->QueryInterface(IID_IHTMLWindow2, reinterpret_cast<void**>(out));
    }
    HRESULT navigate(BSTR url) override { return doc_->put_URL(url); }
    HRESULT QueryService(REFGUID service, REFIID riid, void** out) override {
        return doc_->QueryService(service, riid, out);
    }

  private:
    // top uses the browser's Top; parent uses the parent, or the browser itself when it has none.
    // With no browser, or a target with no document, the answer is this window.
    HRESULT Relative(IHTMLWindow2** out, bool top) {
        if (!out) return E_POINTER;
        *out = nullptr;
        Browser* b = doc_->GetBrowser();
        Browser* target = b ? (top ? b->Top() : (b->Parent() ? b->Parent() : b)) : nullptr;
        if (!target || !target->CurrentDocument()) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = target->CurrentDocument()->NewWindow();
        return S_OK;
    }

    CComPtr<Document> doc_;
};

}  // namespace

IHTMLElementCollection* NewCollection(Document* doc, std::vector<int> items) {
    return new ElementCollection(doc, std::move(items));
}

IHTMLWindow2* NewHtmlWindow(Document* doc) { return new HtmlWindow(doc); }

}  // namespace pagelark::ie
