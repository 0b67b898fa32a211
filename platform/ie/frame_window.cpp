// Browser frame windows on the window manager: the "IEFrame" window, its
// address-bar chain and one child chain per tab. The frame's title and the
// address bar's Edit follow the active tab's page; closing the window quits
// its tabs. Everything runs on the thread that opened the window.
#include <map>
#include <mutex>

#include "ie/copy_format.h"
#include "ie/ie.h"
#include "ie/objects.h"
#include "win32/desktop.h"
#include "win32/window.h"

namespace pagelark::ie {
namespace {

// Appended to the active page's title in Refresh to make the frame's caption, so a page titled
// "Home" gives "Home" followed by this suffix.
constexpr const char* kTitleSuffix = " - Windows Internet Explorer";

// Declared ahead because Open and AddTab register their classes with these procedures, which are
// defined further down.
LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Registers a class only when no class of that name exists yet, so later frames and tabs reuse the
// first registration and keep its procedure. A null proc gives the class DefWindowProcA. A failed
// registration is not reported; creating a window of that class then fails instead.
void EnsureClass(const char* name, WNDPROC proc) {
    WNDCLASSA existing{};
    if (GetClassInfoA(nullptr, name, &existing)) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc ? proc : DefWindowProcA;
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

// Makes a visible child at a fixed 100 by 20 size. Its class is registered with the default
// procedure only if it is new, so a class registered earlier with its own procedure (as "Internet
// Explorer_Server" with ViewProc) keeps that procedure.
HWND Child(HWND parent, const char* cls, const char* text = "") {
    EnsureClass(cls, nullptr);
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent, nullptr,
                           nullptr, nullptr);
}

class BrowserFrame;

// Registry of open frames, shared by every thread and guarded by mu. frames maps a frame window to
// its object for the window procedures and public functions. order keeps the frames in opening
// order for BrowserWindows. Open and Close always change both under one lock.
struct Registry {
    std::mutex mu;
    std::map<HWND, BrowserFrame*> frames;
    std::vector<HWND> order;
};

// Allocated once and never freed, so the registry stays valid even for code that runs during
// static destruction.
Registry& R() {
    static Registry* r = new Registry;
    return *r;
}

// One frame window and its tabs. It is the TabObserver of each browser it creates, so page changes
// and quits come back to it. The object owns itself: Close deletes it, and nothing may use it
// afterwards.
class BrowserFrame final : public TabObserver {
  public:
    // Returns null, freeing the object, when the frame window cannot be made. Otherwise the frame
    // is entered in the registry before its children are built, so Find knows it from then on. A
    // version of 0 in the options means "ask BrowserVersion".
    static BrowserFrame* Open(const BrowserWindowOptions& options) {
        EnsureClass(options.className.c_str(), FrameProc);
        auto* fw = new BrowserFrame;
        fw->frame_ = CreateWindowExA(0, options.className.c_str(), "",
                                     WS_OVERLAPPEDWINDOW | (options.visible ? WS_VISIBLE : 0), 0, 0,
                                     1024, 768, nullptr, nullptr, nullptr, nullptr);
        if (!fw->frame_) {
            delete fw;
            return nullptr;
        }
        {
            std::lock_guard<std::mutex> lock(R().mu);
            R().frames[fw->frame_] = fw;
            R().order.push_back(fw->frame_);
        }
        // The address bar: its chain depends on the browser version.
        const int version = options.version ? options.version : BrowserVersion();
        HWND worker = Child(fw->frame_, "WorkerW");
        HWND rebar = Child(worker, "ReBarWindow32");
        HWND band = Child(rebar, "Address Band Root");
        // For version 7 the Edit sits under "Address Band Root" > "ComboBoxEx32" > "ComboBox". For
        // any other version it sits directly under the band.
        if (version == 7) {
            HWND comboEx = Child(band, "ComboBoxEx32");
            HWND combo = Child(comboEx, "ComboBox");
            fw->edit_ = Child(combo, "Edit");
        } else {
            fw->edit_ = Child(band, "Edit");
        }
        return fw;
    }

    // Builds the tab's chain "TabWindowClass" > "Shell DocObject View" > "Internet
    // Explorer_Server" under the frame, makes the tab active, navigates it and shows it. The
    // returned browser carries no added reference; the Tab entry holds the only one taken here.
    Browser* AddTab(const NavRequest& request) {
        Tab tab;
        // This is the reference the Tab entry owns. Close or TabQuit releases it.
        tab.browser = Browser::NewTop(this);
        tab.window = Child(frame_, "TabWindowClass");
        HWND view = Child(tab.window, "Shell DocObject View");
        // Must run before the Child call below, because Child would otherwise register the class
        // with the default procedure first, and then keys typed in the page would never reach
        // ViewProc.
        EnsureClass("Internet Explorer_Server", ViewProc);
        Child(view, "Internet Explorer_Server");
        tabs_.push_back(tab);
        // Set before Go and PageChanged, because PageChanged refreshes only when the changed
        // browser is the one at active_.
        active_ = static_cast<int>(tabs_.size()) - 1;
        RegisterShellWindow(tab.browser);
        tab.browser->Go(request);
        PageChanged(tab.browser);
        return tab.browser;
    }

    // An out-of-range index leaves the active tab as it was. For example, with 2 tabs index 2
    // gives E_INVALIDARG, while index 1 shows the second tab's title and address.
    HRESULT Activate(int index) {
        if (index < 0 || index >= static_cast<int>(tabs_.size())) return E_INVALIDARG;
        active_ = index;
        Refresh();
        return S_OK;
    }
    int Count() const { return static_cast<int>(tabs_.size()); }

    // Ctrl+A selects the page, Ctrl+C then copies it; any other key or a
    // navigation drops the selection.
    bool Key(WPARAM key) {
        // GetKeyState sets the high bit, making the result negative, while the key is down. A
        // non-negative value means Ctrl is up, so the key is not claimed and FrameProc passes it
        // on to DefWindowProcA.
        if (GetKeyState(VK_CONTROL) >= 0) return false;
        if (key == 'A') {
            selected_ = true;
            return true;
        }
        // Ctrl+C is claimed even with nothing selected, but it copies only after Ctrl+A and while
        // a tab is active. The selection is kept after copying, so a second Ctrl+C copies again.
        if (key == 'C') {
            if (selected_ && active_ >= 0 && active_ < static_cast<int>(tabs_.size())) {
                CopyPage(tabs_[active_].browser, frame_);
            }
            return true;
        }
        return false;
    }

    // The tabs are moved into a local vector first, so tabs_ is already empty while each tab is
    // detached, quit unless it has already quit, and released.
    void Close() {
        std::vector<Tab> tabs;
        tabs.swap(tabs_);
        for (Tab& t : tabs) {
            t.browser->DetachObserver();
            if (!t.browser->IsQuit()) t.browser->Quit();
            t.browser->Release();
        }
        // Kept in a local because frame_ is cleared next. With frame_ null, Refresh does nothing
        // while the window is being destroyed.
        HWND frame = frame_;
        {
            // The frame leaves the registry before DestroyWindow, so Find, and with it FrameProc
            // and the public functions, no longer reaches this object. The object is deleted last.
            std::lock_guard<std::mutex> lock(R().mu);
            R().frames.erase(frame);
            auto& o = R().order;
            o.erase(std::remove(o.begin(), o.end(), frame), o.end());
        }
        frame_ = nullptr;
        if (IsWindow(frame)) DestroyWindow(frame);
        delete this;
    }

    // TabObserver
    HWND FrameWindow() const override { return frame_; }
    // Only a change in the active tab updates the caption and the address bar. Changes in
    // background tabs show once that tab is activated.
    void PageChanged(Browser* tab) override {
        if (active_ >= 0 && active_ < static_cast<int>(tabs_.size()) &&
            tabs_[active_].browser == tab) {
            Refresh();
        }
    }
    // Destroys the tab's window, releases its reference and drops its entry. A browser that is not
    // among the tabs changes nothing but triggers a Refresh. When the last tab goes, Close deletes
    // this object, so the method returns at once. Otherwise active_ is clamped: with 3 tabs and
    // the third active, quitting it leaves 2 tabs and active_ 1.
    void TabQuit(Browser* tab) override {
        for (size_t i = 0; i < tabs_.size(); ++i) {
            if (tabs_[i].browser != tab) continue;
            if (IsWindow(tabs_[i].window)) DestroyWindow(tabs_[i].window);
            tabs_[i].browser->Release();
            tabs_.erase(tabs_.begin() + static_cast<long>(i));
            break;
        }
        if (tabs_.empty()) {
            Close();
            return;
        }
        if (active_ >= static_cast<int>(tabs_.size())) active_ = static_cast<int>(tabs_.size()) - 1;
        Refresh();
    }
    // Gives the browser that asked for a new window a fresh frame built with default options and
    // one tab on the request, or null when the frame cannot be made.
    Browser* OpenWindow(const NavRequest& request) override {
        BrowserWindowOptions options;
        BrowserFrame* fw = Open(options);
        return fw ? fw->AddTab(request) : nullptr;
    }

  private:
    // One tab: its browser, holding one reference released on removal, and its "TabWindowClass"
    // window.
    struct Tab {
        Browser* browser = nullptr;  // owned reference
        HWND window = nullptr;
    };

    // Every Refresh clears the Ctrl+A selection, so activating, navigating or closing a tab drops
    // it. Nothing else happens when the frame is closing or no tab is active.
    void Refresh() {
        selected_ = false;
        if (!frame_ || active_ < 0 || active_ >= static_cast<int>(tabs_.size())) return;
        Browser* b = tabs_[active_].browser;
        std::string title = b->Title() + kTitleSuffix;
        SetWindowTextA(frame_, title.c_str());
        // The browser's address is UTF-8 and is converted because SetWindowTextA takes ANSI text.
        // The same converted text goes to the desktop.
        std::string url = pagelark::com::AnsiFromUtf8(b->Url());
        if (edit_) SetWindowTextA(edit_, url.c_str());
        // Other processes of the desktop open their own copy of this page.
        pagelark::desktop::SetAddress(frame_, url);
    }

    // Null once Close has begun.
    HWND frame_ = nullptr;
    // The address bar's Edit, found at the end of the chain built in Open.
    HWND edit_ = nullptr;
    std::vector<Tab> tabs_;
    // -1 until the first tab is added. Otherwise an index into tabs_.
    int active_ = -1;
    // Set by Ctrl+A and cleared by Refresh.
    bool selected_ = false;
};

// Null for any window that is not an open frame, including one whose Close has begun.
BrowserFrame* Find(HWND frame) {
    std::lock_guard<std::mutex> lock(R().mu);
    auto it = R().frames.find(frame);
    return it == R().frames.end() ? nullptr : it->second;
}

// A registered frame handles WM_CLOSE by itself and never passes it on, because DefWindowProcA
// would destroy the window without quitting its tabs or leaving the registry.
LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN) {
        if (BrowserFrame* fw = Find(hwnd)) {
            if (fw->Key(wParam)) return 0;
        }
    }
    if (message == WM_CLOSE) {
        if (BrowserFrame* fw = Find(hwnd)) {
            fw->Close();
            return 0;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// CLSID_InternetExplorer: an own browser in a hidden frame window.
IUnknown* NewOwnBrowser() {
    // The browser lives in a hidden frame of its own.
    BrowserWindowOptions options;
    options.visible = false;
    IWebBrowser2* tab = nullptr;
    // Null when no frame could be opened. Otherwise the reference OpenBrowserWindow added for the
    // caller becomes the creator's.
    if (!OpenBrowserWindow("about:blank", &tab, options) || !tab) return nullptr;
    return tab;
}

// Runs during static initialisation and makes NewOwnBrowser the factory for
// CLSID_InternetExplorer, both in process and as a local server.
const bool registered = [] {
    pagelark::com::RegisterComClass(CLSID_InternetExplorer,
                                    CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, NewOwnBrowser);
    return true;
}();

// The page view passes its keys to its frame window.
LRESULT ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN) {
        // GA_ROOT climbs from the page window through the view and the tab window up to the frame,
        // so Ctrl+A and Ctrl+C typed in any tab reach that frame's Key.
        if (BrowserFrame* fw = Find(GetAncestor(hwnd, GA_ROOT))) {
            if (fw->Key(wParam)) return 0;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

// *tab is cleared first, so a failure leaves it null. The address counts as typed. On success *tab
// holds an added reference the caller must release, and the frame window is returned.
HWND OpenBrowserWindow(const std::string& url, IWebBrowser2** tab,
                       const BrowserWindowOptions& options) {
    if (tab) *tab = nullptr;
    BrowserFrame* fw = BrowserFrame::Open(options);
    if (!fw) return nullptr;
    NavRequest r;
    r.url = url;
    r.typed = true;
    Browser* b = fw->AddTab(r);
    if (tab) {
        *tab = b;
        b->AddRef();
    }
    return fw->FrameWindow();
}

// The new tab becomes active. An unknown frame gives E_INVALIDARG and leaves *tab null.
HRESULT OpenTab(HWND frame, const std::string& url, IWebBrowser2** tab) {
    if (tab) *tab = nullptr;
    BrowserFrame* fw = Find(frame);
    if (!fw) return E_INVALIDARG;
    NavRequest r;
    r.url = url;
    r.typed = true;
    Browser* b = fw->AddTab(r);
    if (tab) {
        *tab = b;
        b->AddRef();
    }
    return S_OK;
}

HRESULT ActivateTab(HWND frame, int index) {
    BrowserFrame* fw = Find(frame);
    return fw ? fw->Activate(index) : E_INVALIDARG;
}

// 0 for a window that is not an open frame.
int TabCount(HWND frame) {
    BrowserFrame* fw = Find(frame);
    return fw ? fw->Count() : 0;
}

// FALSE for an unknown frame. After TRUE the handle is no longer listed by BrowserWindows.
BOOL CloseBrowserWindow(HWND frame) {
    BrowserFrame* fw = Find(frame);
    if (!fw) return FALSE;
    fw->Close();
    return TRUE;
}

// A copy taken under the lock, in opening order, so the caller may walk it while frames open or
// close.
std::vector<HWND> BrowserWindows() {
    std::lock_guard<std::mutex> lock(R().mu);
    return R().order;
}

// Empty for a pointer that is not one of these browsers, or one with no document yet. The page
// source is converted from UTF-8 to ANSI.
std::string PageSource(IWebBrowser2* browser) {
    Browser* b = Browser::From(browser);
    if (!b || !b->CurrentDocument()) return "";
    return pagelark::com::AnsiFromUtf8(b->CurrentDocument()->GetPage().Source());
}

}  // namespace pagelark::ie
