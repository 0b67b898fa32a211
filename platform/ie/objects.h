// The stand-in's COM objects and how they hold each other. A Browser (one
// tab or one frame) holds its current Document; a Document holds its page,
// its load timeline and the Browsers of its frames; Elements, collections
// and windows hold their Document. Upward links (a frame to its parent, a
// document to its browser) are weak handles, so no cycle keeps objects
// alive. Calls come from one thread at a time (the thread that drives the
// browser, or one that took it from the global interface table).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ie/browser_interfaces.h"
#include "ie/html_interfaces.h"
#include "ie/knobs.h"
#include "ie/loader.h"
#include "ie/page.h"

namespace pagelark::ie {

class Browser;
class Document;
struct FrameBudget;
using BrowserHandle = std::shared_ptr<Browser*>;  // *handle is null once the browser is gone

// When the load began and what its knobs say; shared by browser and document.
struct Timeline {
    ULONGLONG start = 0;
    LoadKnobs knobs;
    bool stopped = false;

    bool Busy() const;
    READYSTATE State() const;
    const char* DocumentState() const;
};

struct NavRequest {
    std::string url;
    bool post = false;
    std::string body;
    std::string headers;
    std::string target;
    DWORD flags = 0;
    std::string referrer;
    bool typed = false;   // an address as typed (a path becomes file://)
    bool history = true;  // recorded for GoBack
    // The page whose content asked for this load (a link, form, script or
    // DOM call); empty when the automating program did. Local files are
    // refused to network pages by it.
    std::string initiator;
};

// What a tab tells its frame window; implemented by the window side.
class TabObserver {
  public:
    virtual ~TabObserver() = default;
    virtual HWND FrameWindow() const = 0;
    virtual void PageChanged(Browser* tab) = 0;
    virtual void TabQuit(Browser* tab) = 0;
    virtual Browser* OpenWindow(const NavRequest& request) = 0;
};

class Document final
    : public pagelark::com::DispatchObject<IHTMLDocument2, IOleContainer, IServiceProvider> {
  public:
    Document(std::shared_ptr<const Page> page, std::shared_ptr<Timeline> timeline,
             BrowserHandle browser);

    const Page& GetPage() const { return *page_; }
    std::shared_ptr<const Page> PageRef() const { return page_; }
    Browser* GetBrowser() const { return browser_ ? *browser_ : nullptr; }
    bool Fails(unsigned read) const { return timeline_ && (timeline_->knobs.failingReads & read); }
    const std::vector<Browser*>& Frames() const { return frames_; }
    void AddFrame(Browser* frame);  // takes a reference
    // The COM element for an element number (one object per element).
    IHTMLElement* ElementAt(int index);
    void ForgetElement(int index, IHTMLElement* element) {
        auto it = elements_.find(index);
        if (it != elements_.end() && it->second == element) elements_.erase(it);
    }
    IHTMLWindow2* NewWindow();

    // IHTMLDocument
    HRESULT get_Script(IDispatch** out) override;
    // IHTMLDocument2
    HRESULT get_all(IHTMLElementCollection** out) override;
    HRESULT get_body(IHTMLElement** out) override;
    HRESULT get_activeElement(IHTMLElement** out) override;
    HRESULT get_images(IHTMLElementCollection** out) override;
    HRESULT get_links(IHTMLElementCollection** out) override;
    HRESULT get_forms(IHTMLElementCollection** out) override;
    HRESULT get_anchors(IHTMLElementCollection** out) override;
    HRESULT get_scripts(IHTMLElementCollection** out) override;
    HRESULT put_title(BSTR value) override;
    HRESULT get_title(BSTR* out) override;
    HRESULT get_readyState(BSTR* out) override;
    HRESULT get_frames(IHTMLFramesCollection2** out) override;
    HRESULT put_URL(BSTR value) override;
    HRESULT get_URL(BSTR* out) override;
    HRESULT get_referrer(BSTR* out) override;
    HRESULT get_domain(BSTR* out) override;
    HRESULT get_cookie(BSTR* out) override;
    HRESULT get_charset(BSTR* out) override;
    HRESULT write(SAFEARRAY* texts) override;
    HRESULT writeln(SAFEARRAY* texts) override;
    HRESULT open(BSTR url, VARIANT name, VARIANT features, VARIANT replace,
                 IDispatch** window) override;
    HRESULT close() override;
    HRESULT clear() override;
    HRESULT get_parentWindow(IHTMLWindow2** out) override;
    HRESULT toString(BSTR* out) override;
    // IOleContainer
    HRESULT ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker**) override { return E_NOTIMPL; }
    HRESULT EnumObjects(DWORD flags, IEnumUnknown** out) override;
    HRESULT LockContainer(BOOL) override { return S_OK; }
    // IServiceProvider
    HRESULT QueryService(REFGUID service, REFIID riid, void** out) override;

  private:
    ~Document() override;
    HRESULT Collection(std::vector<int> items, IHTMLElementCollection** out);
    HRESULT WriteTexts(SAFEARRAY* texts, bool newline);

    std::shared_ptr<const Page> page_;
    std::shared_ptr<Timeline> timeline_;
    BrowserHandle browser_;
    std::vector<Browser*> frames_;
    std::map<int, IHTMLElement*> elements_;  // not owned: each element forgets itself
    std::string written_;                    // markup of write() since open()
    std::string title_;                      // put_title overrides the page's
    bool titleSet_ = false;
};

class Browser final : public pagelark::com::DispatchObject<IWebBrowser2, IServiceProvider> {
  public:
    // A tab of a frame window (or an own browser when observer is null).
    static Browser* NewTop(TabObserver* observer);
    static Browser* From(IUnknown* unknown);  // the object behind an interface, or null

    BrowserHandle Handle() const { return self_; }
    Browser* Parent() const { return parent_ ? *parent_ : nullptr; }
    Browser* Top();
    Document* CurrentDocument() const { return doc_; }
    const std::string& FrameName() const { return frameName_; }
    TabObserver* Observer() const { return observer_; }
    void DetachObserver() { observer_ = nullptr; }
    void SetKnobs(const LoadKnobs& knobs) {
        knobs_ = knobs;
        hasKnobs_ = true;
    }
    bool IsQuit() const { return quit_; }
    std::string Title() const;  // the document's title, or its address without one
    std::string Url() const;

    // Loads the request into the browser its target names.
    HRESULT Go(const NavRequest& request);
    // Carries out a navigation-only script in the context of a document.
    HRESULT RunScript(Document* doc, int element, const std::string& script, bool* acted);
    // Submits a form of the current document (the submitter may be -1).
    HRESULT SubmitForm(Document* doc, int form, int submitter);

    // IWebBrowser
    HRESULT GoBack() override;
    HRESULT GoForward() override;
    HRESULT GoHome() override;
    HRESULT GoSearch() override;
    HRESULT Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                     VARIANT* headers) override;
    HRESULT Refresh() override;
    HRESULT Refresh2(VARIANT* level) override;
    HRESULT Stop() override;
    HRESULT get_Application(IDispatch** out) override;
    HRESULT get_Parent(IDispatch** out) override;
    HRESULT get_Container(IDispatch** out) override;
    HRESULT get_Document(IDispatch** out) override;
    HRESULT get_TopLevelContainer(VARIANT_BOOL* out) override;
    HRESULT get_Type(BSTR* out) override;
    HRESULT get_LocationName(BSTR* out) override;
    HRESULT get_LocationURL(BSTR* out) override;
    HRESULT get_Busy(VARIANT_BOOL* out) override;
    // IWebBrowserApp
    HRESULT Quit() override;
    HRESULT get_Name(BSTR* out) override;
    HRESULT get_HWND(SHANDLE_PTR* out) override;
    HRESULT get_FullName(BSTR* out) override;
    HRESULT get_Visible(VARIANT_BOOL* out) override;
    HRESULT put_Visible(VARIANT_BOOL value) override;
    HRESULT get_StatusText(BSTR* out) override;
    HRESULT put_StatusText(BSTR value) override;
    // IWebBrowser2
    HRESULT Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                      VARIANT* headers) override;
    HRESULT get_ReadyState(READYSTATE* out) override;
    HRESULT get_Offline(VARIANT_BOOL* out) override;
    HRESULT put_Offline(VARIANT_BOOL value) override;
    HRESULT get_Silent(VARIANT_BOOL* out) override;
    HRESULT put_Silent(VARIANT_BOOL value) override;
    HRESULT get_RegisterAsBrowser(VARIANT_BOOL* out) override;
    HRESULT put_RegisterAsBrowser(VARIANT_BOOL value) override;
    // IServiceProvider
    HRESULT QueryService(REFGUID service, REFIID riid, void** out) override;

  private:
    Browser(BrowserHandle parent, int depth);
    ~Browser() override;
    bool QueryExtra(REFIID riid, void** out) override;
    Browser* FindFrame(const std::string& name);
    HRESULT Load(const NavRequest& request);
    void LoadFrames(Document* doc, int depth, const std::shared_ptr<FrameBudget>& budget);
    bool IsOwnOrAncestorAddress(const std::string& url) const;
    bool Fails(unsigned read) const { return timeline_->knobs.failingReads & read; }

    BrowserHandle self_;
    BrowserHandle parent_;
    int depth_ = 0;
    std::string frameName_;
    // Handed to a frame by its parent's frame loop for the frame's next
    // load: all frames below one top-level load share one bound.
    std::shared_ptr<FrameBudget> frameBudget_;
    Document* doc_ = nullptr;  // owned reference
    std::shared_ptr<Timeline> timeline_;
    LoadKnobs knobs_;
    bool hasKnobs_ = false;
    TabObserver* observer_ = nullptr;
    bool silent_ = false;
    bool visible_ = true;
    bool offline_ = false;
    bool registerAsBrowser_ = false;
    bool quit_ = false;
    std::string statusText_;
    std::vector<NavRequest> history_;
    int historyPos_ = -1;
};

// Builds the page a failed load shows (the browser's own error page).
std::shared_ptr<const Page> ErrorPage(const std::string& url, const std::string& reason);
// Parses markup written as UTF-8 into a page for an in-process document.
std::shared_ptr<const Page> PageFromMarkup(const std::string& utf8, const std::string& url);
// The element object (IHTMLElement and, by tag, the anchor, form and input faces).
IHTMLElement* NewElement(Document* doc, int index);
IHTMLElementCollection* NewCollection(Document* doc, std::vector<int> items);
IHTMLWindow2* NewHtmlWindow(Document* doc);
// The user agent the browser sends, and the version of the browser.
std::string BrowserUserAgent();
int BrowserVersion();

// Top-level browsers the shell windows collection lists, in the order made.
void RegisterShellWindow(Browser* tab);
void RevokeShellWindow(Browser* tab);
std::vector<Browser*> ShellWindowList();

}  // namespace pagelark::ie
