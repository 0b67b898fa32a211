// The shell windows collection (CLSID_ShellWindows): every open browser tab
// and Explorer window of this process, in the order they were opened; a
// live view, so a tab opened or closed later shows at once. The browser
// windows of other processes on the desktop are in it through this
// process's copies of them (ie/desktop_copies.h).
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "ie/desktop_copies.h"
#include "ie/objects.h"

namespace pagelark::ie {
namespace {

struct ShellList {
    std::mutex mu;
    std::vector<Browser*> tabs;  // not owned: a tab revokes itself when it goes
};

ShellList& L() {
    static ShellList* l = new ShellList;
    return *l;
}

class ShellWindows final : public pagelark::com::DispatchObject<IShellWindows> {
  public:
    HRESULT get_Count(long* count) override {
        if (!count) return E_POINTER;
        CopyForeignBrowsers();
        *count = static_cast<long>(ShellWindowList().size());
        return S_OK;
    }
    HRESULT Item(VARIANT index, IDispatch** folder) override {
        if (!folder) return E_POINTER;
        *folder = nullptr;
        long n = -1;
        const VARIANT& v =
            (index.vt == (VT_BYREF | VT_VARIANT) && index.pvarVal) ? *index.pvarVal : index;
        if (v.vt == VT_I4 || v.vt == VT_INT) {
            n = v.lVal;
        } else if (v.vt == VT_I2) {
            n = v.iVal;
        } else if (v.vt == VT_BSTR) {
            std::string s = pagelark::com::AnsiFromBstr(v.bstrVal);
            char* end = nullptr;
            n = std::strtol(s.c_str(), &end, 10);
            if (s.empty() || *end) return E_INVALIDARG;
        } else if (v.vt == VT_EMPTY || v.vt == VT_ERROR) {
            n = 0;
        } else {
            return E_INVALIDARG;
        }
        std::vector<Browser*> tabs = ShellWindowList();
        if (n < 0 || n >= static_cast<long>(tabs.size())) return S_FALSE;
        return tabs[static_cast<size_t>(n)]->QueryInterface(IID_IDispatch,
                                                            reinterpret_cast<void**>(folder));
    }
    HRESULT _NewEnum(IUnknown** out) override {
        if (!out) return E_POINTER;
        std::vector<Browser*> tabs = ShellWindowList();
        std::vector<IUnknown*> unk;
        for (Browser* b : tabs) unk.push_back(static_cast<IWebBrowser2*>(b));
        (*out)->Release();
        *out = pagelark::com::NewEnumUnknown(unk.data(), unk.size());
        return S_OK;
    }
};

const bool registered = [] {
    pagelark::com::RegisterComClass(CLSID_ShellWindows, CLSCTX_ALL, []() -> IUnknown* {
        CopyForeignBrowsers();
        return static_cast<IShellWindows*>(new ShellWindows);
    });
    return true;
}();

}  // namespace

void RegisterShellWindow(Browser* tab) {
    std::lock_guard<std::mutex> lock(L().mu);
    L().tabs.push_back(tab);
}

void RevokeShellWindow(Browser* tab) {
    std::lock_guard<std::mutex> lock(L().mu);
    auto& t = L().tabs;
    t.erase(std::remove(t.begin(), t.end(), tab), t.end());
}

std::vector<Browser*> ShellWindowList() {
    std::lock_guard<std::mutex> lock(L().mu);
    return L().tabs;
}

}  // namespace pagelark::ie
