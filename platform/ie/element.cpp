/*
 * Provides the element object for one index into a Page; the anchor, form and input interfaces are
 * exposed only for elements whose tag matches. Each element keeps the page it was created from.
 * Once the document has been reparsed, the calls that would reach other elements or navigate
 * (parentElement, form, submit and click) do nothing. click walks from the element up through its
 * ancestors the way an event bubbles, and the first ancestor with something to do either runs its
 * onclick script, follows its link or submits its form. Browser::SubmitForm builds the urlencoded
 * data set in the form's charset and navigates by GET or POST.
 */
#include <cstring>

#include "afx/cstring.h"
#include "ie/charset.h"
#include "ie/objects.h"
#include "ie/url.h"

namespace pagelark::ie {
namespace {

HRESULT PutUtf8(BSTR* out, std::string_view utf8) {
    if (!out) return E_POINTER;
    *out = pagelark::com::AllocBstrFromUtf8(utf8);
    return S_OK;
}

std::string Lower(std::string s) {
    for (char& c : s) c = pagelark::text::AsciiLower(c);
    return s;
}

std::string Utf8(BSTR s) { return pagelark::com::Utf8FromUtf16(pagelark::com::BstrView(s)); }

// application/x-www-form-urlencoded in the page's charset.
std::string FormEncode(const std::string& utf8, const std::string& charset) {
    // The text is converted to the charset's bytes first, so each byte of a multibyte character
    // gets its own escape. Letters, digits and "-_.*" pass through unchanged, a space becomes '+',
    // and every other byte becomes an uppercase %XX; "a b/c" gives "a+b%2Fc".
    const std::string bytes = BytesInCharset(utf8, charset);
    static const char* hex = "0123456789ABCDEF";
    std::string r;
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '*') {
            r += static_cast<char>(c);
        } else if (c == ' ') {
            r += '+';
        } else {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    return r;
}

class Element final : public pagelark::com::DispatchObject<IHTMLElement, IHTMLAnchorElement,
                                                           IHTMLFormElement, IHTMLInputElement> {
  public:
    // doc_ holds a counted reference to the document. page_ pins the page that existed when this
    // element was created, and comparing it with doc_->PageRef() shows whether the element is
    // stale.
    Element(Document* doc, int index) : doc_(doc), page_(doc->PageRef()), index_(index) {}

    const Page& P() const { return *page_; }
    const std::string& Tag() const { return P().Tag(index_); }
    std::string Attr(const char* name) const { return P().Attribute(index_, name); }

    // IHTMLElement
    HRESULT setAttribute(BSTR, VARIANT, LONG) override { return E_NOTIMPL; }
    HRESULT getAttribute(BSTR name, LONG, VARIANT* value) override {
        if (!value) return E_POINTER;
        VariantInit(value);
        std::string n = Utf8(name);
        // A missing attribute gives VT_NULL and S_OK rather than an error; the flags argument is
        // ignored.
        if (!P().HasAttribute(index_, n)) {
            value->vt = VT_NULL;
            return S_OK;
        }
        value->vt = VT_BSTR;
        const std::string lower = Lower(n);
        // href, src and action are matched in any case and returned as absolute addresses; every
        // other attribute comes back as written.
        const bool address = (lower == "href" || lower == "src" || lower == "action");
        value->bstrVal = pagelark::com::AllocBstrFromUtf8(address ? P().AbsoluteAttribute(index_, n)
                                                                  : P().Attribute(index_, n));
        return S_OK;
    }
    HRESULT removeAttribute(BSTR, LONG, VARIANT_BOOL* removed) override {
        if (removed) *removed = VARIANT_FALSE;
        return E_NOTIMPL;
    }
    HRESULT get_className(BSTR* out) override { return PutUtf8(out, Attr("class")); }
    HRESULT get_id(BSTR* out) override { return PutUtf8(out, Attr("id")); }
    HRESULT get_tagName(BSTR* out) override {
        std::string t = Tag();
        // Only ASCII letters are upper-cased, so "div" comes back as "DIV".
        for (char& c : t) c = pagelark::text::AsciiUpper(c);
        return PutUtf8(out, t);
    }
    HRESULT get_parentElement(IHTMLElement** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        int p = P().Parent(index_);
        // The parent is reached only while this element's page is still current; a root element,
        // or a stale one, gives null.
        if (p >= 0 && page_ == doc_->PageRef()) *out = doc_->ElementAt(p);
        return S_OK;
    }
    HRESULT get_document(IDispatch** out) override {
        if (!out) return E_POINTER;
        return doc_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
    }
    HRESULT get_title(BSTR* out) override { return PutUtf8(out, Attr("title")); }
    // The markup goes from the page's source straight into the BSTR.
    HRESULT get_innerHTML(BSTR* out) override {
        if (doc_->Fails(kFailOuterHtml)) return E_FAIL;
        // Returns a slice of the source text with its hosts rewritten in ASCII. It fails under the
        // same flag as outerHTML.
        return PutUtf8(out, P().WithHostsInAscii(index_, P().InnerSlice(index_)));
    }
    HRESULT put_innerHTML(BSTR) override { return E_NOTIMPL; }
    HRESULT get_innerText(BSTR* out) override {
        if (doc_->Fails(kFailOuterText)) return E_FAIL;
        return PutUtf8(out, P().InnerText(index_));
    }
    HRESULT put_innerText(BSTR) override { return E_NOTIMPL; }
    HRESULT get_outerHTML(BSTR* out) override {
        if (doc_->Fails(kFailOuterHtml)) return E_FAIL;
        // Elements present in the source return their source slice. Made-up elements have no
        // source text, so OuterHtml serializes them instead.
        if (!P().MadeUp(index_))
            return PutUtf8(out, P().WithHostsInAscii(index_, P().OuterSlice(index_)));
        return PutUtf8(out, P().OuterHtml(index_));
    }
    HRESULT put_outerHTML(BSTR) override { return E_NOTIMPL; }
    HRESULT get_outerText(BSTR* out) override {
        if (doc_->Fails(kFailOuterText)) return E_FAIL;
        // outerText returns the same text as innerText.
        return PutUtf8(out, P().InnerText(index_));
    }
    HRESULT put_outerText(BSTR) override { return E_NOTIMPL; }
    HRESULT click() override;
    HRESULT get_children(IDispatch** out) override {
        if (!out) return E_POINTER;
        *out = NewCollection(doc_, P().Children(index_));
        return S_OK;
    }
    HRESULT get_all(IDispatch** out) override {
        if (!out) return E_POINTER;
        // The range is half-open and leaves out the element itself; an element at 4 whose
        // descendants are 5 to 7 gives b=5 and e=8, so the items are {5, 6, 7}.
        auto [b, e] = P().DescendantRange(index_);
        std::vector<int> items;
        for (int i = b; i < e; ++i) items.push_back(i);
        *out = NewCollection(doc_, std::move(items));
        return S_OK;
    }
    HRESULT contains(IHTMLElement* child, VARIANT_BOOL* out) override {
        if (!out) return E_POINTER;
        *out = VARIANT_FALSE;
        long other = -1;
        if (child && SUCCEEDED(child->get_sourceIndex(&other))) {
            auto [b, e] = P().DescendantRange(index_);
            // An element counts as containing itself, and containment is decided purely by the
            // other element's sourceIndex.
            if (other == index_ || (other >= b && other < e)) *out = VARIANT_TRUE;
        }
        return S_OK;
    }
    HRESULT get_sourceIndex(long* out) override {
        if (!out) return E_POINTER;
        *out = index_;
        return S_OK;
    }
    HRESULT toString(BSTR* out) override {
        // Only a elements stringify to their address; area elements give "[object]".
        if (Tag() == "a") return get_href(out);
        return PutUtf8(out, "[object]");
    }

    // IHTMLAnchorElement
    HRESULT put_href(BSTR) override { return E_NOTIMPL; }
    HRESULT get_href(BSTR* out) override { return PutUtf8(out, P().AbsoluteHref(index_)); }
    HRESULT get_target(BSTR* out) override { return PutUtf8(out, Attr("target")); }
    HRESULT get_name(BSTR* out) override { return PutUtf8(out, Attr("name")); }
    HRESULT get_host(BSTR* out) override { return PutUtf8(out, HrefPart(kHost)); }
    HRESULT get_hostname(BSTR* out) override { return PutUtf8(out, HrefPart(kHostName)); }
    HRESULT get_pathname(BSTR* out) override { return PutUtf8(out, HrefPart(kPath)); }
    HRESULT get_protocol(BSTR* out) override {
        std::string s = UrlScheme(P().AbsoluteHref(index_));
        // The scheme gets a colon appended, so "http" gives "http:"; an address with no scheme
        // gives an empty string.
        return PutUtf8(out, s.empty() ? "" : s + ":");
    }
    HRESULT get_search(BSTR* out) override { return PutUtf8(out, HrefPart(kSearch)); }
    HRESULT get_hash(BSTR* out) override { return PutUtf8(out, HrefPart(kHash)); }

    // IHTMLFormElement
    HRESULT put_action(BSTR) override { return E_NOTIMPL; }
    HRESULT get_action(BSTR* out) override { return PutUtf8(out, Attr("action")); }
    HRESULT put_method(BSTR) override { return E_NOTIMPL; }
    HRESULT get_method(BSTR* out) override {
        std::string m = Lower(Attr("method"));
        // Any method other than "post", in any case, reports "get", including when the attribute
        // is missing.
        return PutUtf8(out, m == "post" ? "post" : "get");
    }
    HRESULT get_elements(IDispatch** out) override {
        if (!out) return E_POINTER;
        *out = NewCollection(doc_, P().FormControls(index_));
        return S_OK;
    }
    HRESULT get_length(long* out) override {
        if (!out) return E_POINTER;
        *out = static_cast<long>(P().FormControls(index_).size());
        return S_OK;
    }
    HRESULT submit() override {
        Browser* b = doc_->GetBrowser();
        if (!b || page_ != doc_->PageRef()) return S_OK;
        // Submitter -1 means no button, so no button's name and value go into the data.
        return b->SubmitForm(doc_, index_, -1);
    }
    HRESULT reset() override { return S_OK; }
    HRESULT item(VARIANT name, VARIANT index, IDispatch** out) override {
        CComPtr<IHTMLElementCollection> c;
        // Attach takes over the temporary collection's only reference, and it is released when
        // this call returns.
        c.Attach(NewCollection(doc_, P().FormControls(index_)));
        return c->item(name, index, out);
    }
    HRESULT tags(VARIANT tagName, IDispatch** out) override {
        CComPtr<IHTMLElementCollection> c;
        c.Attach(NewCollection(doc_, P().FormControls(index_)));
        return c->tags(tagName, out);
    }

    // IHTMLInputElement
    HRESULT get_type(BSTR* out) override {
        std::string t = Lower(Attr("type"));
        // A missing type attribute reports "text".
        return PutUtf8(out, t.empty() ? "text" : t);
    }
    HRESULT put_value(BSTR) override { return E_NOTIMPL; }
    HRESULT get_value(BSTR* out) override { return PutUtf8(out, Attr("value")); }
    HRESULT get_form(IHTMLFormElement** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        int f = P().FormOf(index_);
        if (f < 0 || page_ != doc_->PageRef()) return S_OK;
        CComPtr<IHTMLElement> e;
        e.Attach(doc_->ElementAt(f));
        return e->QueryInterface(IID_IHTMLFormElement, reinterpret_cast<void**>(out));
    }
    HRESULT put_checked(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_checked(VARIANT_BOOL* out) override {
        if (!out) return E_POINTER;
        *out = P().HasAttribute(index_, "checked") ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_src(BSTR* out) override {
        return PutUtf8(out, P().AbsoluteAttribute(index_, "src"));
    }

  protected:
    // Removes this object from the document's index map. doc_ is still held at this point, so the
    // document is still alive.
    ~Element() override { doc_->ForgetElement(index_, this); }
    bool Exposes(REFIID riid) override {
        const std::string& t = Tag();
        if (riid == IID_IHTMLAnchorElement) return t == "a" || t == "area";
        if (riid == IID_IHTMLFormElement) return t == "form";
        if (riid == IID_IHTMLInputElement) return t == "input";
        // Interfaces other than these three are always exposed.
        return true;
    }

  private:
    enum HrefPartKind { kHost, kHostName, kPath, kSearch, kHash };
    std::string HrefPart(HrefPartKind kind) const {
        std::string u = P().AbsoluteHref(index_);
        std::string hash, search;
        size_t h = u.find('#');
        if (h != std::string::npos) {
            hash = u.substr(h);
            u.resize(h);
        }
        size_t q = u.find('?');
        if (q != std::string::npos) {
            search = u.substr(q);
            u.resize(q);
        }
        std::string host, path = u;
        size_t s = u.find("//");
        if (s != std::string::npos) {
            size_t e = u.find('/', s + 2);
            host = u.substr(s + 2, e == std::string::npos ? std::string::npos : e - s - 2);
            path = e == std::string::npos ? "/" : u.substr(e);
        }
        switch (kind) {
            case kHost:
                return host;
            case kHostName:
                return host.substr(0, host.find(':'));
            case kPath:
                return path;
            case kSearch:
                return search;
            case kHash:
                return hash;
        }
        return "";
    }

    CComPtr<Document> doc_;
    std::shared_ptr<const Page> page_;
    int index_;
};

// Stale elements, and documents without a browser, ignore the click and still succeed.
HRESULT Element::click() {
    if (doc_->Fails(kFailClick)) return E_FAIL;
    Browser* b = doc_->GetBrowser();
    if (!b || page_ != doc_->PageRef()) return S_OK;  // a stale or in-process document
    const Page& p = P();
    // A disabled form control takes no click at all: nothing runs, nothing
    // submits, and the click does not reach its ancestors.
    const std::string& own = p.Tag(index_);
    if ((own == "button" || own == "input" || own == "select" || own == "textarea") &&
        p.HasAttribute(index_, "disabled"))
        return S_OK;
    // The click reaches the element and then each ancestor, as an event bubbles;
    // the first one that has something to do does it.
    for (int e = index_; e >= 0; e = p.Parent(e)) {
        const std::string& tag = p.Tag(e);
        if (p.HasAttribute(e, "onclick")) {
            bool acted = false;
            HRESULT hr = b->RunScript(
                doc_, e, pagelark::com::AnsiFromUtf8(p.Attribute(e, "onclick")), &acted);
            // An onclick that did not act lets the same element's link or submit behaviour, and
            // then its ancestors, have their turn.
            if (acted) return hr;
        }
        if ((tag == "a" || tag == "area") && p.HasAttribute(e, "href")) {
            // Read as the address parser reads it: "java&#9;script:" or a
            // line break before "javascript:" is still a script.
            std::string href = TrimAddress(p.Attribute(e, "href"));
            if (UrlScheme(href) == "javascript") {
                bool acted = false;
                // After trimming, the first 11 characters ("javascript:") are dropped and the rest
                // is percent-decoded before it runs as script.
                return b->RunScript(
                    doc_, e, pagelark::com::AnsiFromUtf8(PercentDecode(href.substr(11))), &acted);
            }
            const std::string& abs = p.AbsoluteHref(e);
            if (StripFragment(abs) == StripFragment(p.Url()) &&
                abs.find('#') != std::string::npos) {
                return S_OK;  // a jump inside the page loads nothing
            }
            NavRequest r;
            r.url = abs;
            r.target = p.Attribute(e, "target");
            r.referrer = p.Url();
            r.initiator = p.Url();
            return b->Go(r);
        }
        if (tag == "input" || tag == "button") {
            std::string type = Lower(p.Attribute(e, "type"));
            // A button with no type submits; an input submits only when its type is submit or
            // image.
            const bool submits = tag == "button" ? (type.empty() || type == "submit")
                                                 : (type == "submit" || type == "image");
            if (submits) {
                int form = p.FormOf(e);
                if (form >= 0) return b->SubmitForm(doc_, form, e);
            }
            return S_OK;
        }
    }
    return S_OK;
}

}  // namespace

IHTMLElement* NewElement(Document* doc, int index) { return new Element(doc, index); }

// Builds the form data set from the document's current page and navigates to the form's target
// through Go.
HRESULT Browser::SubmitForm(Document* doc, int form, int submitter) {
    if (!doc) return S_OK;
    const Page& p = doc->GetPage();
    // The form's own accept-charset, when it names an encoding, else the page's.
    const std::string charset = FormCharset(p.Attribute(form, "accept-charset"), p.Charset());
    std::string data;
    auto add = [&](const std::string& name, const std::string& value) {
        if (!data.empty()) data += '&';
        data += FormEncode(name, charset) + "=" + FormEncode(value, charset);
    };
    // The form data set: the named controls in document order; of the
    // buttons only the one that submitted.
    for (int c : p.FormControls(form)) {
        if (p.HasAttribute(c, "disabled")) continue;
        const std::string name = p.Attribute(c, "name");
        const std::string& tag = p.Tag(c);
        const std::string type = Lower(p.Attribute(c, "type"));
        // Only the image that submitted sends coordinates, always 0 and 0. A named image sends
        // "n.x=0&n.y=0"; an unnamed one sends "x=0&y=0".
        if (tag == "input" && type == "image") {
            if (c == submitter) {
                std::string prefix = name.empty() ? "" : name + ".";
                add(prefix + "x", "0");
                add(prefix + "y", "0");
            }
            continue;
        }
        if (name.empty()) continue;
        if (tag == "button" ||
            (tag == "input" && (type == "submit" || type == "button" || type == "reset"))) {
            // A button's value is sent only when that button is the submitter and its type is not
            // reset or button.
            if (c == submitter && type != "reset" && type != "button")
                add(name, p.Attribute(c, "value"));
            continue;
        }
        if (tag == "input" && (type == "checkbox" || type == "radio")) {
            if (p.HasAttribute(c, "checked"))
                add(name, p.HasAttribute(c, "value") ? p.Attribute(c, "value") : "on");
            continue;
        }
        if (tag == "input" && type == "file") continue;
        if (tag == "select") {
            std::string chosen;
            bool found = false;
            auto [b, e] = p.DescendantRange(c);
            for (int o = b; o < e; ++o) {
                if (p.Tag(o) != "option") continue;
                std::string v =
                    p.HasAttribute(o, "value") ? p.Attribute(o, "value") : p.FormText(o);
                // The first option is kept as a fallback, and the first selected option replaces
                // it and ends the search. A select with no options sends nothing.
                if (!found || p.HasAttribute(o, "selected")) {
                    chosen = v;
                    if (p.HasAttribute(o, "selected")) {
                        found = true;
                        break;
                    }
                    found = true;
                }
            }
            if (found) add(name, chosen);
            continue;
        }
        if (tag == "textarea") {
            add(name, p.FormText(c));
            continue;
        }
        // Any other control sends its value attribute, which is empty when the attribute is
        // missing.
        add(name, p.Attribute(c, "value"));
    }
    // A missing or empty action submits to the page's own address.
    std::string action = p.HasAttribute(form, "action") && !p.Attribute(form, "action").empty()
                             ? p.AbsoluteAttribute(form, "action")
                             : p.Url();
    NavRequest r;
    r.referrer = p.Url();
    r.initiator = p.Url();
    r.target = p.Attribute(form, "target");
    if (Lower(p.Attribute(form, "method")) == "post") {
        r.url = action;
        r.post = true;
        r.body = data;
        r.headers = "Content-Type: application/x-www-form-urlencoded\r\n";
    } else {
        std::string base = StripFragment(action);
        size_t q = base.find('?');
        if (q != std::string::npos) base.resize(q);
        r.url = base + "?" + data;
    }
    return Go(r);
}

}  // namespace pagelark::ie
