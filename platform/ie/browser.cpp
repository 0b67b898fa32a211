#include <algorithm>

#include "afx/cstring.h"
#include "ie/charset.h"
#include "ie/host_name.h"
#include "ie/local_files.h"
#include "ie/meta_refresh.h"
#include "ie/objects.h"
#include "ie/page_bound.h"
#include "ie/script_forms.h"
#include "ie/trace.h"
#include "ie/url.h"
#include "win32/clock.h"
#include "win32/step_record.h"

namespace pagelark::ie {
namespace {

constexpr IID kBrowserImplId = pagelark::com::MakeId(6, 1);
constexpr int kMaxFrameDepth = 6;
// Frame objects one document makes; frames past it are left out.
constexpr int kMaxFramesPerPage = 64;
// Frame loads below one load of a page, at every depth together: frames
// that hold frames again cannot multiply past it.
constexpr int kMaxFrameLoads = 64;

std::string VariantText(const VARIANT* v) {
    if (!v) return "";
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) return VariantText(v->pvarVal);
    if (v->vt == VT_BSTR) return pagelark::com::AnsiFromBstr(v->bstrVal);
    if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal)
        return pagelark::com::AnsiFromBstr(*v->pbstrVal);
    return "";
}

DWORD VariantFlags(const VARIANT* v) {
    if (!v) return 0;
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) return VariantFlags(v->pvarVal);
    if (v->vt == VT_I4 || v->vt == VT_INT) return static_cast<DWORD>(v->lVal);
    if (v->vt == VT_I2) return static_cast<DWORD>(v->iVal);
    if (v->vt == (VT_BYREF | VT_I4) && v->plVal) return static_cast<DWORD>(*v->plVal);
    return 0;
}

// Posted data as a browser takes it: a byte array, possibly by reference.
bool PostBytes(const VARIANT* v, std::string& out) {
    if (!v) return false;
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) return PostBytes(v->pvarVal, out);
    SAFEARRAY* a = nullptr;
    if (v->vt == (VT_ARRAY | VT_UI1)) a = v->parray;
    if (v->vt == (VT_BYREF | VT_ARRAY | VT_UI1) && v->byref)
        a = *static_cast<SAFEARRAY**>(v->byref);
    if (!a) return false;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(a, &data))) return false;
    out.assign(static_cast<const char*>(data), a->rgsabound[0].cElements);
    SafeArrayUnaccessData(a);
    return true;
}

HRESULT PutBstr(BSTR* out, const std::string& ansi) {
    if (!out) return E_POINTER;
    *out = pagelark::com::AllocBstrFromAnsi(ansi);
    return *out ? S_OK : E_OUTOFMEMORY;
}

std::string EscapeText(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '<')
            r += "&lt;";
        else if (c == '>')
            r += "&gt;";
        else if (c == '&')
            r += "&amp;";
        else
            r += c;
    }
    return r;
}

// The address a frame element names; empty when it names none (no src, or
// an empty one), so the frame stays on about:blank.
std::string FrameAddress(const Page& page, int e) {
    if (TrimAddress(page.Attribute(e, "src")).empty()) return "";
    return page.AbsoluteAttribute(e, "src");
}

// What a capture needs to know of a page load of its own (a top-level one,
// or a frame's that a link, form or script of the frame started): an error
// page is a failure, and so is the server's own page of an error status.
std::string LoadFailure(const LoadResult& result) {
    if (!result.ok) return result.error.empty() ? "the page did not load" : result.error;
    if (result.status >= 400) return "HTTP " + std::to_string(result.status);
    return "";
}

void NotePageLoad(const std::string& url, const LoadResult& result) {
    pagelark::step::NoteBrowserLoad(result.ok ? result.url : url, LoadFailure(result));
}

// The page's text from the fetched bytes, which go once decoded: the parse
// that follows is the load's largest need, and the bytes play no part in it.
DecodedPage DecodeAndFree(LoadResult& result) {
    DecodedPage d = DecodePage(result.bytes, CharsetFromContentType(result.contentType));
    std::string().swap(result.bytes);
    return d;
}

}  // namespace

// What one load of a page leaves to its frames, at every depth together:
// frame loads, and bytes of the page with all its frames.
struct FrameBudget {
    int left = kMaxFrameLoads;
    size_t bytesLeft = kMaxPageBytes;
    int cut = 0;        // frames left blank: no load left, or past a document's frame count
    int tooDeep = 0;    // frames left blank below the deepest frames loaded
    int pastBytes = 0;  // frames left blank whose bytes would have passed bytesLeft
    // Frames whose load failed, in the order they loaded: each shows its
    // error document, and the page is as a browser shows it.
    std::vector<pagelark::step::FailedFrame> failed;
};

namespace {

enum class FrameBound { kLoads, kDepth, kBytes };

// "frames bounded at 64 MB in all"
std::string BytesBoundText() {
    return "frames bounded at " + std::to_string(kMaxPageBytes >> 20) + " MB in all";
}

// A frame that would have loaded `url` is left blank by a bound.
void LeaveFrameBlank(const std::string& url, FrameBound bound, FrameBudget& budget) {
    switch (bound) {
        case FrameBound::kDepth:
            ++budget.tooDeep;
            TraceLoad("FRAME", url,
                      "left blank: frames bounded at " + std::to_string(kMaxFrameDepth) + " deep");
            break;
        case FrameBound::kLoads:
            ++budget.cut;
            TraceLoad("FRAME", url,
                      "left blank: frame loads bounded at " + std::to_string(kMaxFrameLoads));
            break;
        case FrameBound::kBytes:
            ++budget.pastBytes;
            TraceLoad("FRAME", url, "left blank: " + BytesBoundText());
            break;
    }
}

}  // namespace

// Timeline

bool Timeline::Busy() const {
    if (knobs.stuckBusy) return true;
    if (stopped) return false;
    return clock::NowMs() < start + knobs.delayMs;
}

READYSTATE Timeline::State() const {
    if (stopped && !knobs.neverComplete) return READYSTATE_COMPLETE;
    const ULONGLONG elapsed = clock::NowMs() - start;
    if (!knobs.neverComplete && elapsed >= knobs.delayMs) return READYSTATE_COMPLETE;
    if (!stopped && elapsed * 2 < knobs.delayMs) return READYSTATE_LOADING;
    return READYSTATE_INTERACTIVE;
}

const char* Timeline::DocumentState() const {
    switch (State()) {
        case READYSTATE_COMPLETE:
            return "complete";
        case READYSTATE_INTERACTIVE:
            return "interactive";
        default:
            return "loading";
    }
}

// Browser

Browser::Browser(BrowserHandle parent, int depth)
    : self_(std::make_shared<Browser*>(this)),
      parent_(std::move(parent)),
      depth_(depth),
      timeline_(std::make_shared<Timeline>()) {
    timeline_->start = clock::NowMs();
    doc_ = new Document(PageFromMarkup("", "about:blank"), timeline_, self_);
}

Browser::~Browser() {
    *self_ = nullptr;
    if (doc_) doc_->Release();
}

Browser* Browser::NewTop(TabObserver* observer) {
    Browser* b = new Browser(nullptr, 0);
    b->observer_ = observer;
    return b;
}

bool Browser::QueryExtra(REFIID riid, void** out) {
    if (riid != kBrowserImplId) return false;
    *out = static_cast<IWebBrowser2*>(this);
    AddRef();
    return true;
}

Browser* Browser::From(IUnknown* unknown) {
    if (!unknown) return nullptr;
    void* p = nullptr;
    if (FAILED(unknown->QueryInterface(kBrowserImplId, &p)) || !p) return nullptr;
    Browser* b = static_cast<Browser*>(static_cast<IWebBrowser2*>(p));
    b->Release();
    return b;
}

HRESULT Browser::QueryService(REFGUID service, REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (service == SID_SWebBrowserApp || service == SID_STopLevelBrowser) {
        Browser* target = service == SID_STopLevelBrowser ? Top() : this;
        return target->QueryInterface(riid, out);
    }
    return E_NOINTERFACE;
}

Browser* Browser::Top() {
    Browser* b = this;
    while (b->Parent()) b = b->Parent();
    return b;
}

std::string Browser::Url() const { return doc_ ? doc_->GetPage().Url() : ""; }

std::string Browser::Title() const {
    if (!doc_) return "";
    std::string t = doc_->GetPage().Title();
    return t.empty() ? pagelark::com::AnsiFromUtf8(Url()) : pagelark::com::AnsiFromUtf8(t);
}

Browser* Browser::FindFrame(const std::string& name) {
    if (frameName_ == name && Parent()) return this;
    if (!doc_) return nullptr;
    for (Browser* f : doc_->Frames()) {
        if (Browser* hit = f->FindFrame(name)) return hit;
    }
    return nullptr;
}

HRESULT Browser::Go(const NavRequest& request) {
    if (quit_) return RPC_E_DISCONNECTED;
    if (!request.initiator.empty()) {
        // Refused as the browser refuses it: the page stays, nothing happens.
        const std::string target = ResolveUrl(request.initiator, request.url);
        if (RefusedAsLocal(request.initiator, target)) {
            RefuseLocalNavigation(request.initiator, target);
            return S_OK;
        }
    }
    std::string target = request.target;
    for (char& c : target) c = pagelark::text::AsciiLower(c);
    Browser* dest = this;
    if (target == "_top") {
        dest = Top();
    } else if (target == "_parent") {
        dest = Parent() ? Parent() : this;
    } else if (target == "_blank" || (request.flags & (navOpenInNewWindow | navOpenInNewTab))) {
        TabObserver* obs = Top()->observer_;
        if (obs) {
            NavRequest fresh = request;
            fresh.target.clear();
            fresh.flags &= ~static_cast<DWORD>(navOpenInNewWindow | navOpenInNewTab);
            return obs->OpenWindow(fresh) ? S_OK : E_FAIL;
        }
    } else if (!target.empty() && target != "_self") {
        if (Browser* named = Top()->FindFrame(request.target)) dest = named;
    }
    NavRequest r = request;
    r.target.clear();
    return dest->Load(r);
}

HRESULT Browser::Load(const NavRequest& requestIn) {
    if (quit_) return RPC_E_DISCONNECTED;
    // A load of its own (not one of its parent's frame loop) starts a bound.
    std::shared_ptr<FrameBudget> budget = std::move(frameBudget_);
    const bool ownBudget = !budget;
    if (ownBudget) budget = std::make_shared<FrameBudget>();
    NavRequest request = requestIn;
    // Like a browser, the stand-in never holds an address with "." or ".."
    // segments: the page's address is the one its path names.
    request.url = WithoutDotSegments(request.typed ? NormalizeTypedUrl(request.url)
                                                   : ResolveUrl(Url(), request.url));
    if (UrlScheme(request.url) == "javascript") {
        bool acted = false;
        return RunScript(doc_, -1, PercentDecode(request.url.substr(11)), &acted);
    }
    // A navigation to an address a browser takes for none, by its host or
    // port, is refused: the page stays. A typed one shows why, as the
    // loader says it, and so does a frame.
    if (!request.typed && ownBudget) {
        if (const std::string fault = AddressAuthorityFault(request.url); !fault.empty()) {
            TraceLoad(request.post ? "POST" : "GET", request.url, "refused: it " + fault);
            pagelark::step::NoteAddressRefusal(request.url, fault);
            return S_OK;
        }
    }
    // 1. The knobs of this load decide whether the navigation call itself fails.
    auto timeline = std::make_shared<Timeline>();
    timeline->knobs = KnobsForLoad(request.url, hasKnobs_ ? &knobs_ : nullptr);
    if (timeline->knobs.failingReads & kFailNavigate) return E_FAIL;

    // 2. Fetch, following zero-delay meta refreshes as the browser does.
    std::shared_ptr<const Page> page;
    std::string method = request.post ? "POST" : "GET";
    LoadRequest lr;
    lr.url = request.url;
    lr.post = request.post;
    lr.body = request.body;
    lr.headers = request.headers;
    lr.referrer = request.referrer;
    lr.userAgent = BrowserUserAgent();
    if (timeline->knobs.timeoutMs) lr.timeoutMs = static_cast<long>(timeline->knobs.timeoutMs);
    // A frame takes what its page and the frames before it left of the
    // bound of one page; the page that holds them takes its own bound.
    if (!ownBudget) lr.maxBytes = budget->bytesLeft;
    size_t bytes = 0;     // of the page the load ends on
    std::string failure;  // of the load it ends on
    for (int hop = 0;; ++hop) {
        LoadResult result = pagelark::ie::Load(lr);
        bytes = result.bytes.size();
        failure.clear();
        if (!ownBudget && result.tooLarge) {
            // Its page with its frames would pass the bound: it stays blank.
            LeaveFrameBlank(lr.url, FrameBound::kBytes, *budget);
            page = PageFromMarkup("", "about:blank");
            bytes = 0;
            break;
        }
        // What the frames of a page load with it does not stop a capture
        // (a refused redirect, as a frame naming a local file, or a failed
        // load leaves the frame showing that); a load of its own, in a
        // frame as at the top, is the page the capture waits for.
        if (!result.refused.empty() && !result.refusedFault.empty()) {
            TraceLoad(method, result.refused, "refused: it " + result.refusedFault);
            if (ownBudget) pagelark::step::NoteAddressRefusal(result.refused, result.refusedFault);
        } else if (!result.refused.empty()) {
            if (ownBudget)
                RefuseLocalNavigation(result.url, result.refused);
            else
                TraceLocalRefusal(result.url, result.refused);
        }
        if (ownBudget) NotePageLoad(lr.url, result);
        failure = LoadFailure(result);
        std::string outcome;
        if (!result.ok) {
            outcome = "failed: " + result.error;
            page = ErrorPage(lr.url, result.error);
        } else {
            outcome = std::to_string(result.status);
            if (result.url != lr.url) outcome += " " + result.url;
            if (result.status >= 400 && result.bytes.size() < 512) {
                page = ErrorPage(result.url, "HTTP " + std::to_string(result.status));
            } else if (result.contentType.rfind("text/plain", 0) == 0) {
                DecodedPage d = DecodeAndFree(result);
                page = Page::Parse(
                    "<html><head></head><body><pre>" + EscapeText(d.utf8) + "</pre></body></html>",
                    result.url, d.charset);
            } else {
                DecodedPage d = DecodeAndFree(result);
                page = Page::Parse(std::move(d.utf8), result.url, d.charset);
            }
        }
        TraceLoad(method, lr.url, outcome);
        std::string refused;
        std::string refresh = RefreshStep(*page, lr.url, hop, &refused);
        if (!refused.empty()) TraceLocalRefusal(page->Url(), refused);
        if (refresh.empty()) break;
        lr.url = refresh;
        lr.post = false;
        lr.body.clear();
        lr.headers.clear();
        method = "GET";
    }

    budget->bytesLeft -= std::min(bytes, budget->bytesLeft);
    if (!ownBudget && !failure.empty()) budget->failed.push_back({lr.url, failure});

    // 3. The new document replaces the old; its load starts now.
    timeline->start = clock::NowMs();
    timeline_ = timeline;
    Document* doc = new Document(page, timeline_, self_);
    if (doc_) doc_->Release();
    doc_ = doc;
    LoadFrames(doc_, depth_, budget);
    if (ownBudget && budget->cut > 0) {
        TraceLoad("FRAMES", page->Url(),
                  "frame loads bounded at " + std::to_string(kMaxFrameLoads) + ": " +
                      std::to_string(budget->cut) + " frames left blank");
    }
    if (ownBudget && budget->tooDeep > 0) {
        TraceLoad("FRAMES", page->Url(),
                  "frames bounded at " + std::to_string(kMaxFrameDepth) +
                      " deep: " + std::to_string(budget->tooDeep) + " frames left blank");
    }
    if (ownBudget && budget->pastBytes > 0) {
        TraceLoad(
            "FRAMES", page->Url(),
            BytesBoundText() + ": " + std::to_string(budget->pastBytes) + " frames left blank");
    }
    if (!Parent())
        pagelark::step::NoteFramesLeftBlank(page->Url(), budget->cut + budget->tooDeep,
                                            budget->pastBytes);
    if (ownBudget) pagelark::step::NoteFailedFrames(std::move(budget->failed));

    // 4. History, and the window's title and address bar.
    if (request.history && !(request.flags & navNoHistory)) {
        NavRequest h = request;
        h.url = page->Url();
        h.typed = false;
        history_.resize(static_cast<size_t>(historyPos_ + 1));
        history_.push_back(h);
        historyPos_ = static_cast<int>(history_.size()) - 1;
    }
    if (observer_) observer_->PageChanged(this);
    clock::Notify();
    return S_OK;
}

void Browser::LoadFrames(Document* doc, int depth, const std::shared_ptr<FrameBudget>& budget) {
    const Page& page = doc->GetPage();
    int made = 0;
    for (int e = 0; e < page.ElementCount(); ++e) {
        const std::string& tag = page.Tag(e);
        if (tag != "frame" && tag != "iframe") continue;
        // A frame written inside <noscript> is text to the browser, which
        // runs scripts: it makes no frame.
        if (InsideNoscript(page, e)) continue;
        // A frame that names nothing, a page it is part of, or a local file
        // of a network page loads nothing: it shows about:blank.
        std::string url = FrameAddress(page, e);
        if (!url.empty() && IsOwnOrAncestorAddress(url)) url.clear();
        if (!url.empty() && RefusedAsLocal(page.Url(), url)) {
            TraceLocalRefusal(page.Url(), url);
            url.clear();
        }
        // Below the deepest frames, and past the frames one document makes,
        // no frame is made; a frame past the loads of the page stays on
        // about:blank. Each one that would have loaded is counted and traced.
        if (depth >= kMaxFrameDepth || made >= kMaxFramesPerPage) {
            if (!url.empty())
                LeaveFrameBlank(url,
                                depth >= kMaxFrameDepth ? FrameBound::kDepth : FrameBound::kLoads,
                                *budget);
            continue;
        }
        auto* frame = new Browser(self_, depth + 1);
        frame->frameName_ = page.Attribute(e, "name");
        if (hasKnobs_) frame->SetKnobs(knobs_);
        frame->silent_ = silent_;
        if (!url.empty() && budget->left <= 0) {
            LeaveFrameBlank(url, FrameBound::kLoads, *budget);
            url.clear();
        }
        if (!url.empty()) {
            --budget->left;
            NavRequest r;
            r.url = url;
            r.referrer = page.Url();
            r.initiator = page.Url();
            frame->frameBudget_ = budget;
            frame->Load(r);
        }
        doc->AddFrame(frame);
        frame->Release();
        ++made;
    }
}

bool Browser::IsOwnOrAncestorAddress(const std::string& url) const {
    const std::string wanted = StripFragment(url);
    for (const Browser* b = this; b; b = b->Parent()) {
        if (StripFragment(b->Url()) == wanted) return true;
    }
    return false;
}

HRESULT Browser::RunScript(Document* doc, int element, const std::string& script, bool* acted) {
    if (acted) *acted = false;
    if (!doc) return S_OK;
    ScriptAction a = ParseNavigationScript(script);
    const Page& page = doc->GetPage();
    if (a.kind == ScriptAction::kNavigate) {
        if (acted) *acted = true;
        NavRequest r;
        r.url = page.Resolve(pagelark::com::Utf8FromAnsi(a.url));
        r.referrer = page.Url();
        r.initiator = page.Url();
        r.target = a.top ? "_top" : "";
        return Go(r);
    }
    if (a.kind == ScriptAction::kSubmitForm) {
        std::vector<int> forms = page.ElementsByTag("form");
        int form = -1;
        if (a.thisForm && element >= 0) {
            form = page.FormOf(element);
        } else if (a.formIndex >= 0) {
            if (a.formIndex < static_cast<int>(forms.size())) form = forms[a.formIndex];
        } else if (!a.thisForm) {
            // By name; "this.form" outside an element names no form.
            for (int f : forms) {
                if (page.Attribute(f, "name") == a.formName ||
                    page.Attribute(f, "id") == a.formName) {
                    form = f;
                    break;
                }
            }
        }
        if (form < 0) return S_OK;
        if (acted) *acted = true;
        return SubmitForm(doc, form, -1);
    }
    return S_OK;
}

// IWebBrowser

HRESULT Browser::GoBack() {
    if (quit_) return RPC_E_DISCONNECTED;
    if (historyPos_ <= 0) return E_FAIL;
    NavRequest r = history_[--historyPos_];
    r.history = false;
    return Load(r);
}

HRESULT Browser::GoForward() {
    if (quit_) return RPC_E_DISCONNECTED;
    if (historyPos_ + 1 >= static_cast<int>(history_.size())) return E_FAIL;
    NavRequest r = history_[++historyPos_];
    r.history = false;
    return Load(r);
}

HRESULT Browser::GoHome() {
    NavRequest r;
    r.url = "about:blank";
    return Load(r);
}

HRESULT Browser::GoSearch() { return E_NOTIMPL; }

HRESULT Browser::Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                          VARIANT* headers) {
    if (quit_) return RPC_E_DISCONNECTED;
    if (!url) return E_INVALIDARG;
    NavRequest r;
    r.url = pagelark::com::Utf8FromUtf16(pagelark::com::BstrView(url));
    r.typed = true;
    r.flags = VariantFlags(flags);
    r.target = VariantText(targetFrameName);
    r.post = PostBytes(postData, r.body);
    r.headers = VariantText(headers);
    return Go(r);
}

HRESULT Browser::Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                           VARIANT* postData, VARIANT* headers) {
    if (!url) return E_INVALIDARG;
    const VARIANT* u = url;
    if (u->vt == (VT_BYREF | VT_VARIANT) && u->pvarVal) u = u->pvarVal;
    if (u->vt != VT_BSTR && u->vt != (VT_BYREF | VT_BSTR)) return E_INVALIDARG;
    BSTR text = u->vt == VT_BSTR ? u->bstrVal : *u->pbstrVal;
    // A null BSTR is the empty address; a literal is no BSTR (no length prefix).
    CComBSTR empty(u"");
    return Navigate(text ? text : static_cast<BSTR>(empty), flags, targetFrameName, postData,
                    headers);
}

HRESULT Browser::Refresh() {
    if (quit_) return RPC_E_DISCONNECTED;
    NavRequest r;
    r.url = Url();
    r.history = false;
    return Load(r);
}

HRESULT Browser::Refresh2(VARIANT*) { return Refresh(); }

HRESULT Browser::Stop() {
    if (quit_) return RPC_E_DISCONNECTED;
    timeline_->stopped = true;
    if (doc_) {
        for (Browser* f : doc_->Frames()) f->Stop();
    }
    clock::Notify();
    return S_OK;
}

HRESULT Browser::get_Application(IDispatch** out) {
    if (!out) return E_POINTER;
    return Top()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

HRESULT Browser::get_Parent(IDispatch** out) {
    if (!out) return E_POINTER;
    Browser* p = Parent() ? Parent() : this;
    return p->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

HRESULT Browser::get_Container(IDispatch** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!Parent()) return S_OK;
    return Parent()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

HRESULT Browser::get_Document(IDispatch** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (quit_) return RPC_E_DISCONNECTED;
    if (Fails(kFailDocument)) return E_FAIL;
    if (!doc_) return S_OK;
    return doc_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
}

HRESULT Browser::get_TopLevelContainer(VARIANT_BOOL* out) {
    if (!out) return E_POINTER;
    *out = Parent() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

HRESULT Browser::get_Type(BSTR* out) { return PutBstr(out, "HTML Document"); }

HRESULT Browser::get_LocationName(BSTR* out) {
    if (quit_) return RPC_E_DISCONNECTED;
    return PutBstr(out, Title());
}

HRESULT Browser::get_LocationURL(BSTR* out) {
    if (quit_) return RPC_E_DISCONNECTED;
    if (!out) return E_POINTER;
    *out = pagelark::com::AllocBstrFromUtf8(Url());
    return S_OK;
}

HRESULT Browser::get_Busy(VARIANT_BOOL* out) {
    if (!out) return E_POINTER;
    if (quit_) return RPC_E_DISCONNECTED;
    if (Fails(kFailBusy)) return E_FAIL;
    bool busy = timeline_->Busy();
    if (!busy && doc_) {
        for (Browser* f : doc_->Frames()) {
            VARIANT_BOOL fb = VARIANT_FALSE;
            if (SUCCEEDED(f->get_Busy(&fb)) && fb) busy = true;
        }
    }
    *out = busy ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// IWebBrowserApp

HRESULT Browser::Quit() {
    if (quit_) return RPC_E_DISCONNECTED;
    Browser* top = Top();
    if (top != this) return top->Quit();
    quit_ = true;
    RevokeShellWindow(this);
    TabObserver* obs = observer_;
    observer_ = nullptr;
    if (obs) obs->TabQuit(this);
    clock::Notify();
    return S_OK;
}

HRESULT Browser::get_Name(BSTR* out) { return PutBstr(out, "Windows Internet Explorer"); }

HRESULT Browser::get_HWND(SHANDLE_PTR* out) {
    if (!out) return E_POINTER;
    *out = 0;
    if (quit_) return RPC_E_DISCONNECTED;
    if (Fails(kFailHwnd)) return E_FAIL;
    // Frames have no window of their own, as in the real browser.
    TabObserver* obs = Parent() ? nullptr : observer_;
    if (!obs) return E_FAIL;
    *out = reinterpret_cast<SHANDLE_PTR>(obs->FrameWindow());
    return S_OK;
}

HRESULT Browser::get_FullName(BSTR* out) { return PutBstr(out, "iexplore"); }

HRESULT Browser::get_Visible(VARIANT_BOOL* out) {
    if (!out) return E_POINTER;
    if (quit_) return RPC_E_DISCONNECTED;
    *out = visible_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT Browser::put_Visible(VARIANT_BOOL value) {
    if (quit_) return RPC_E_DISCONNECTED;
    visible_ = value != VARIANT_FALSE;
    if (observer_) observer_->PageChanged(this);
    return S_OK;
}

HRESULT Browser::get_StatusText(BSTR* out) { return PutBstr(out, statusText_); }

HRESULT Browser::put_StatusText(BSTR value) {
    statusText_ = pagelark::com::AnsiFromBstr(value);
    return S_OK;
}

// IWebBrowser2

HRESULT Browser::get_ReadyState(READYSTATE* out) {
    if (!out) return E_POINTER;
    if (quit_) return RPC_E_DISCONNECTED;
    if (Fails(kFailReadyState)) return E_FAIL;
    *out = timeline_->State();
    return S_OK;
}

HRESULT Browser::get_Offline(VARIANT_BOOL* out) {
    if (!out) return E_POINTER;
    *out = offline_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT Browser::put_Offline(VARIANT_BOOL value) {
    offline_ = value != VARIANT_FALSE;
    return S_OK;
}

HRESULT Browser::get_Silent(VARIANT_BOOL* out) {
    if (!out) return E_POINTER;
    if (quit_) return RPC_E_DISCONNECTED;
    *out = silent_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT Browser::put_Silent(VARIANT_BOOL value) {
    if (quit_) return RPC_E_DISCONNECTED;
    silent_ = value != VARIANT_FALSE;
    return S_OK;
}

HRESULT Browser::get_RegisterAsBrowser(VARIANT_BOOL* out) {
    if (!out) return E_POINTER;
    *out = registerAsBrowser_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT Browser::put_RegisterAsBrowser(VARIANT_BOOL value) {
    registerAsBrowser_ = value != VARIANT_FALSE;
    return S_OK;
}

}  // namespace pagelark::ie
