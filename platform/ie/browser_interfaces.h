// The browser's automation interfaces as the system calls them: the shell
// windows collection, IWebBrowser / IWebBrowserApp / IWebBrowser2 with their
// constants and class identifiers. Implemented by the stand-in (browser.h).
#pragma once

#include "com/com.h"

// Pointer-sized, so Browser::get_HWND can pass the tab observer's frame window handle through it
// without cutting it short.
typedef LONG_PTR SHANDLE_PTR;

// Rises with load progress; Timeline::State only ever gives LOADING, INTERACTIVE or COMPLETE, and
// Timeline::DocumentState maps anything below INTERACTIVE to "loading".
enum tagREADYSTATE {
    READYSTATE_UNINITIALIZED = 0,
    READYSTATE_LOADING = 1,
    READYSTATE_LOADED = 2,
    READYSTATE_INTERACTIVE = 3,
    READYSTATE_COMPLETE = 4,
};
typedef tagREADYSTATE READYSTATE;

// Single bits, so a caller may combine them; Browser::Go hands a request with navOpenInNewWindow
// or navOpenInNewTab to the tab observer, clearing both first, and Browser::Load keeps no history
// entry under navNoHistory.
enum BrowserNavConstants {
    navOpenInNewWindow = 0x1,
    navNoHistory = 0x2,
    navNoReadFromCache = 0x4,
    navNoWriteToCache = 0x8,
    navAllowAutosearch = 0x10,
    navBrowserBar = 0x20,
    navHyperlink = 0x40,
    navEnforceRestricted = 0x80,
    navNewWindowsManaged = 0x100,
    navUntrustedForDownload = 0x200,
    navTrustedForActiveX = 0x400,
    navOpenInNewTab = 0x800,
    navOpenInBackgroundTab = 0x1000,
    navKeepWordWheelText = 0x2000,
};

// Browser::Refresh2 ignores the level it is given and reloads just as Refresh does.
enum RefreshConstants {
    REFRESH_NORMAL = 0,
    REFRESH_IFEXPIRED = 1,
    REFRESH_COMPLETELY = 3,
};

// Each group and index pair must stay distinct from the others, including the (6, 1) identifier
// browser.cpp asks for to get back its own Browser object.
inline constexpr IID IID_IWebBrowser = pagelark::com::MakeId(2, 1);
inline constexpr IID IID_IWebBrowserApp = pagelark::com::MakeId(2, 2);
inline constexpr IID IID_IWebBrowser2 = pagelark::com::MakeId(2, 3);
inline constexpr IID IID_IShellWindows = pagelark::com::MakeId(2, 4);
inline constexpr CLSID CLSID_ShellWindows = pagelark::com::MakeId(4, 2);
inline constexpr CLSID CLSID_InternetExplorer = pagelark::com::MakeId(4, 3);
// Services a frame window gives through IServiceProvider.
inline constexpr GUID SID_SWebBrowserApp = pagelark::com::MakeId(5, 1);
// Browser::QueryService answers this one with the top browser of the frame tree, and
// SID_SWebBrowserApp with the browser that was asked.
inline constexpr GUID SID_STopLevelBrowser = pagelark::com::MakeId(5, 2);

// The order of the pure virtual methods is the table order callers use, so new methods go at the
// end and none may be reordered.
struct IWebBrowser : IDispatch {
    using Base = IDispatch;
    virtual HRESULT GoBack() = 0;
    virtual HRESULT GoForward() = 0;
    virtual HRESULT GoHome() = 0;
    virtual HRESULT GoSearch() = 0;
    virtual HRESULT Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                             VARIANT* headers) = 0;
    virtual HRESULT Refresh() = 0;
    virtual HRESULT Refresh2(VARIANT* level) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT get_Application(IDispatch** out) = 0;
    virtual HRESULT get_Parent(IDispatch** out) = 0;
    virtual HRESULT get_Container(IDispatch** out) = 0;
    virtual HRESULT get_Document(IDispatch** out) = 0;
    virtual HRESULT get_TopLevelContainer(VARIANT_BOOL* out) = 0;
    virtual HRESULT get_Type(BSTR* out) = 0;
    virtual HRESULT get_LocationName(BSTR* out) = 0;
    virtual HRESULT get_LocationURL(BSTR* out) = 0;
    virtual HRESULT get_Busy(VARIANT_BOOL* out) = 0;
};

struct IWebBrowserApp : IWebBrowser {
    using Base = IWebBrowser;
    virtual HRESULT Quit() = 0;
    virtual HRESULT get_Name(BSTR* out) = 0;
    virtual HRESULT get_HWND(SHANDLE_PTR* out) = 0;
    virtual HRESULT get_FullName(BSTR* out) = 0;
    virtual HRESULT get_Visible(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_StatusText(BSTR* out) = 0;
    virtual HRESULT put_StatusText(BSTR value) = 0;
};

// Browser::Navigate2 unwraps a by-reference or direct BSTR address from its VARIANT and passes it
// on to Navigate; any other address type is E_INVALIDARG.
struct IWebBrowser2 : IWebBrowserApp {
    using Base = IWebBrowserApp;
    virtual HRESULT Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                              VARIANT* postData, VARIANT* headers) = 0;
    virtual HRESULT get_ReadyState(READYSTATE* out) = 0;
    virtual HRESULT get_Offline(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Offline(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Silent(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_Silent(VARIANT_BOOL value) = 0;
    virtual HRESULT get_RegisterAsBrowser(VARIANT_BOOL* out) = 0;
    virtual HRESULT put_RegisterAsBrowser(VARIANT_BOOL value) = 0;
};

struct IShellWindows : IDispatch {
    using Base = IDispatch;
    virtual HRESULT get_Count(long* count) = 0;
    // The window at a VT_I4 index (VT_I2 and VT_BSTR digits are read too);
    // S_FALSE and a null window past the end.
    virtual HRESULT Item(VARIANT index, IDispatch** folder) = 0;
    virtual HRESULT _NewEnum(IUnknown** out) = 0;

    // Helpers of the COM support library's wrappers: they raise _com_error
    // when the call fails.
    long GetCount() {
        long n = 0;
        HRESULT hr = get_Count(&n);
        if (FAILED(hr)) _com_issue_error(hr);
        return n;
    }
    // The false attaches the reference Item returned without a further AddRef; past the end the
    // S_FALSE result raises nothing and the pointer is null.
    IDispatchPtr Item(const _variant_t& index) {
        IDispatch* d = nullptr;
        HRESULT hr = Item(static_cast<const VARIANT&>(index), &d);
        if (FAILED(hr)) _com_issue_error(hr);
        return IDispatchPtr(d, false);
    }
};

PAGELARK_DECLARE_IID(IWebBrowser, IID_IWebBrowser);
PAGELARK_DECLARE_IID(IWebBrowserApp, IID_IWebBrowserApp);
PAGELARK_DECLARE_IID(IWebBrowser2, IID_IWebBrowser2);
PAGELARK_DECLARE_IID(IShellWindows, IID_IShellWindows);

// Each macro defines a smart pointer type such as IWebBrowser2Ptr that queries for the paired
// identifier.
_COM_SMARTPTR_TYPEDEF(IWebBrowser, IID_IWebBrowser);
_COM_SMARTPTR_TYPEDEF(IWebBrowserApp, IID_IWebBrowserApp);
_COM_SMARTPTR_TYPEDEF(IWebBrowser2, IID_IWebBrowser2);
_COM_SMARTPTR_TYPEDEF(IShellWindows, IID_IShellWindows);
