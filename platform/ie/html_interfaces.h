// The HTML document object model interfaces the system calls: documents,
// elements, collections, anchors, forms, inputs, windows and frames, with
// the in-process document class. Implemented by the stand-in (document.h,
// element.h). Texts are BSTRs; an absent text may be a null BSTR.
#pragma once

#include "com/com.h"

// Declared ahead because interfaces defined earlier return these types, for example get_body
// returning IHTMLElement and get_form returning IHTMLFormElement.
struct IHTMLElement;
struct IHTMLElementCollection;
struct IHTMLFramesCollection2;
struct IHTMLWindow2;
struct IHTMLFormElement;

// Each id is built by MakeId from a pair of numbers, and every pair in this list is different, so
// each interface and the document class get an id of their own.
inline constexpr IID IID_IHTMLDocument = pagelark::com::MakeId(3, 1);
inline constexpr IID IID_IHTMLDocument2 = pagelark::com::MakeId(3, 2);
inline constexpr IID IID_IHTMLElement = pagelark::com::MakeId(3, 3);
inline constexpr IID IID_IHTMLElementCollection = pagelark::com::MakeId(3, 4);
inline constexpr IID IID_IHTMLAnchorElement = pagelark::com::MakeId(3, 5);
inline constexpr IID IID_IHTMLFormElement = pagelark::com::MakeId(3, 6);
inline constexpr IID IID_IHTMLInputElement = pagelark::com::MakeId(3, 7);
inline constexpr IID IID_IHTMLFramesCollection2 = pagelark::com::MakeId(3, 8);
inline constexpr IID IID_IHTMLWindow2 = pagelark::com::MakeId(3, 9);
inline constexpr IID IID_IHTMLFrameBase = pagelark::com::MakeId(3, 10);
inline constexpr CLSID CLSID_HTMLDocument = pagelark::com::MakeId(4, 4);

// Each struct's Base names its direct parent interface.
struct IHTMLDocument : IDispatch {
    using Base = IDispatch;
    virtual HRESULT get_Script(IDispatch** out) = 0;
};

// Extends IHTMLDocument, so one pointer serves as IHTMLDocument2, IHTMLDocument and IDispatch. The
// order of the virtual methods fixes the table layout that callers index into, so methods are
// added only at the end and never reordered.
struct IHTMLDocument2 : IHTMLDocument {
    using Base = IHTMLDocument;
    virtual HRESULT get_all(IHTMLElementCollection** out) = 0;
    virtual HRESULT get_body(IHTMLElement** out) = 0;
    virtual HRESULT get_activeElement(IHTMLElement** out) = 0;
    virtual HRESULT get_images(IHTMLElementCollection** out) = 0;
    virtual HRESULT get_links(IHTMLElementCollection** out) = 0;
    virtual HRESULT get_forms(IHTMLElementCollection** out) = 0;
    virtual HRESULT get_anchors(IHTMLElementCollection** out) = 0;
    virtual HRESULT get_scripts(IHTMLElementCollection** out) = 0;
    virtual HRESULT put_title(BSTR value) = 0;
    virtual HRESULT get_title(BSTR* out) = 0;
    virtual HRESULT get_readyState(BSTR* out) = 0;
    virtual HRESULT get_frames(IHTMLFramesCollection2** out) = 0;
    virtual HRESULT put_URL(BSTR value) = 0;
    virtual HRESULT get_URL(BSTR* out) = 0;
    virtual HRESULT get_referrer(BSTR* out) = 0;
    virtual HRESULT get_domain(BSTR* out) = 0;
    virtual HRESULT get_cookie(BSTR* out) = 0;
    virtual HRESULT get_charset(BSTR* out) = 0;
    // Markup written between open and close makes the document's content.
    virtual HRESULT write(SAFEARRAY* texts) = 0;
    virtual HRESULT writeln(SAFEARRAY* texts) = 0;
    // With a window name (as window.open): opens a new window on the url and
    // gives its IHTMLWindow2; without one: starts a fresh document to write.
    virtual HRESULT open(BSTR url, VARIANT name, VARIANT features, VARIANT replace,
                         IDispatch** window) = 0;
    virtual HRESULT close() = 0;
    virtual HRESULT clear() = 0;
    virtual HRESULT get_parentWindow(IHTMLWindow2** out) = 0;
    virtual HRESULT toString(BSTR* out) = 0;
};

// Not derived from any document interface. get_document, get_children and get_all give plain
// IDispatch, which callers query for a typed interface.
struct IHTMLElement : IDispatch {
    using Base = IDispatch;
    virtual HRESULT setAttribute(BSTR name, VARIANT value, LONG flags) = 0;
    // VT_BSTR with the value, or VT_NULL when the element has no such attribute.
    virtual HRESULT getAttribute(BSTR name, LONG flags, VARIANT* value) = 0;
    virtual HRESULT removeAttribute(BSTR name, LONG flags, VARIANT_BOOL* removed) = 0;
    virtual HRESULT get_className(BSTR* out) = 0;
    virtual HRESULT get_id(BSTR* out) = 0;
    virtual HRESULT get_tagName(BSTR* out) = 0;
    virtual HRESULT get_parentElement(IHTMLElement** out) = 0;
    virtual HRESULT get_document(IDispatch** out) = 0;
    virtual HRESULT get_title(BSTR* out) = 0;
    virtual HRESULT get_innerHTML(BSTR* out) = 0;
    virtual HRESULT put_innerHTML(BSTR value) = 0;
    virtual HRESULT get_innerText(BSTR* out) = 0;
    virtual HRESULT put_innerText(BSTR value) = 0;
    virtual HRESULT get_outerHTML(BSTR* out) = 0;
    virtual HRESULT put_outerHTML(BSTR value) = 0;
    virtual HRESULT get_outerText(BSTR* out) = 0;
    virtual HRESULT put_outerText(BSTR value) = 0;
    virtual HRESULT click() = 0;
    virtual HRESULT get_children(IDispatch** out) = 0;
    virtual HRESULT get_all(IDispatch** out) = 0;
    virtual HRESULT contains(IHTMLElement* child, VARIANT_BOOL* out) = 0;
    virtual HRESULT get_sourceIndex(long* out) = 0;
    virtual HRESULT toString(BSTR* out) = 0;
};

// The methods for counting, enumerating and looking up elements. item and tags are documented
// below.
struct IHTMLElementCollection : IDispatch {
    using Base = IDispatch;
    virtual HRESULT toString(BSTR* out) = 0;
    virtual HRESULT put_length(long value) = 0;
    virtual HRESULT get_length(long* out) = 0;
    virtual HRESULT get__newEnum(IUnknown** out) = 0;
    // By index (VT_I4) or by id or name (VT_BSTR; with an index, the index-th
    // element of that name). S_OK and a null element when nothing matches.
    virtual HRESULT item(VARIANT name, VARIANT index, IDispatch** out) = 0;
    // The elements with the tag name (without case), as a new collection.
    virtual HRESULT tags(VARIANT tagName, IDispatch** out) = 0;
};

// Not derived from IHTMLElement, so using element methods on an anchor needs a separate
// IHTMLElement pointer.
struct IHTMLAnchorElement : IDispatch {
    using Base = IDispatch;
    virtual HRESULT put_href(BSTR value) = 0;
    // Absolute, resolved against the document's address.
    virtual HRESULT get_href(BSTR* out) = 0;
    virtual HRESULT get_target(BSTR* out) = 0;
    virtual HRESULT get_name(BSTR* out) = 0;
    virtual HRESULT get_host(BSTR* out) = 0;
    virtual HRESULT get_hostname(BSTR* out) = 0;
    virtual HRESULT get_pathname(BSTR* out) = 0;
    virtual HRESULT get_protocol(BSTR* out) = 0;
    virtual HRESULT get_search(BSTR* out) = 0;
    virtual HRESULT get_hash(BSTR* out) = 0;
};

// item and tags take the same arguments as those of IHTMLElementCollection.
struct IHTMLFormElement : IDispatch {
    using Base = IDispatch;
    virtual HRESULT put_action(BSTR value) = 0;
    virtual HRESULT get_action(BSTR* out) = 0;
    virtual HRESULT put_method(BSTR value) = 0;
    virtual HRESULT get_method(BSTR* out) = 0;
    virtual HRESULT get_name(BSTR* out) = 0;
    virtual HRESULT get_target(BSTR* out) = 0;
    virtual HRESULT get_elements(IDispatch** out) = 0;
    virtual HRESULT get_length(long* out) = 0;
    virtual HRESULT submit() = 0;
    virtual HRESULT reset() = 0;
    virtual HRESULT item(VARIANT name, VARIANT index, IDispatch** out) = 0;
    virtual HRESULT tags(VARIANT tagName, IDispatch** out) = 0;
};

// get_form gives the typed form interface, not IDispatch, which is why IHTMLFormElement is
// declared ahead.
struct IHTMLInputElement : IDispatch {
    using Base = IDispatch;
    virtual HRESULT get_type(BSTR* out) = 0;
    virtual HRESULT put_value(BSTR value) = 0;
    virtual HRESULT get_value(BSTR* out) = 0;
    virtual HRESULT get_name(BSTR* out) = 0;
    virtual HRESULT get_form(IHTMLFormElement** out) = 0;
    virtual HRESULT put_checked(VARIANT_BOOL value) = 0;
    virtual HRESULT get_checked(VARIANT_BOOL* out) = 0;
    virtual HRESULT get_src(BSTR* out) = 0;
};

// Unlike IHTMLElementCollection::item, this item takes its index and gives its result through
// VARIANT pointers.
struct IHTMLFramesCollection2 : IDispatch {
    using Base = IDispatch;
    // The frame's window (VT_DISPATCH, an IHTMLWindow2) at a VT_I4 index or
    // of a VT_BSTR name; DISP_E_MEMBERNOTFOUND when there is none.
    virtual HRESULT item(VARIANT* index, VARIANT* result) = 0;
    virtual HRESULT get_length(long* out) = 0;
};

// Derived from IHTMLFramesCollection2, so a window answers item and get_length itself, as well as
// through get_frames.
struct IHTMLWindow2 : IHTMLFramesCollection2 {
    using Base = IHTMLFramesCollection2;
    virtual HRESULT get_frames(IHTMLFramesCollection2** out) = 0;
    virtual HRESULT get_document(IHTMLDocument2** out) = 0;
    virtual HRESULT get_name(BSTR* out) = 0;
    virtual HRESULT get_parent(IHTMLWindow2** out) = 0;
    virtual HRESULT get_top(IHTMLWindow2** out) = 0;
    virtual HRESULT close() = 0;
    virtual HRESULT moveTo(long x, long y) = 0;
    // Unlike IHTMLDocument2::open, this open takes its name and features as BSTRs and replace as a
    // VARIANT_BOOL, and gives a typed IHTMLWindow2.
    virtual HRESULT open(BSTR url, BSTR name, BSTR features, VARIANT_BOOL replace,
                         IHTMLWindow2** out) = 0;
    virtual HRESULT navigate(BSTR url) = 0;
};

// Pairs each interface struct declared above with its id, in the same order as the ids.
PAGELARK_DECLARE_IID(IHTMLDocument, IID_IHTMLDocument);
PAGELARK_DECLARE_IID(IHTMLDocument2, IID_IHTMLDocument2);
PAGELARK_DECLARE_IID(IHTMLElement, IID_IHTMLElement);
PAGELARK_DECLARE_IID(IHTMLElementCollection, IID_IHTMLElementCollection);
PAGELARK_DECLARE_IID(IHTMLAnchorElement, IID_IHTMLAnchorElement);
PAGELARK_DECLARE_IID(IHTMLFormElement, IID_IHTMLFormElement);
PAGELARK_DECLARE_IID(IHTMLInputElement, IID_IHTMLInputElement);
PAGELARK_DECLARE_IID(IHTMLFramesCollection2, IID_IHTMLFramesCollection2);
PAGELARK_DECLARE_IID(IHTMLWindow2, IID_IHTMLWindow2);

// Gives each interface a smart pointer type with a Ptr suffix, such as IHTMLElementPtr, as the
// well-known COM support macro of this name does.
_COM_SMARTPTR_TYPEDEF(IHTMLDocument, IID_IHTMLDocument);
_COM_SMARTPTR_TYPEDEF(IHTMLDocument2, IID_IHTMLDocument2);
_COM_SMARTPTR_TYPEDEF(IHTMLElement, IID_IHTMLElement);
_COM_SMARTPTR_TYPEDEF(IHTMLElementCollection, IID_IHTMLElementCollection);
_COM_SMARTPTR_TYPEDEF(IHTMLAnchorElement, IID_IHTMLAnchorElement);
_COM_SMARTPTR_TYPEDEF(IHTMLFormElement, IID_IHTMLFormElement);
_COM_SMARTPTR_TYPEDEF(IHTMLInputElement, IID_IHTMLInputElement);
_COM_SMARTPTR_TYPEDEF(IHTMLFramesCollection2, IID_IHTMLFramesCollection2);
_COM_SMARTPTR_TYPEDEF(IHTMLWindow2, IID_IHTMLWindow2);
