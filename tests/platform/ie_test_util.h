// Helpers shared by the browser stand-in's tests.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "com/com.h"
#include "ie/ie.h"
#include "testkit/testkit.h"
#include "win32/registry.h"

namespace ie_test {

inline std::string Ansi(BSTR s) { return pagelark::com::AnsiFromBstr(s); }

inline std::string FixtureUrl(const std::string& name) {
    return "file://" + pagelark::testkit::FixturePath("ie/" + name);
}

inline CComPtr<IHTMLDocument2> DocumentOf(IWebBrowser2* browser) {
    CComPtr<IDispatch> disp;
    CComPtr<IHTMLDocument2> doc;
    if (browser && SUCCEEDED(browser->get_Document(&disp)) && disp) {
        disp->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&doc));
    }
    return doc;
}

inline std::string BodyMarkup(IHTMLDocument2* doc) {
    CComPtr<IHTMLElement> body;
    CComBSTR s;
    if (doc && SUCCEEDED(doc->get_body(&body)) && body) body->get_outerHTML(&s);
    return s.ToAnsi();
}

inline std::string BodyText(IHTMLDocument2* doc) {
    CComPtr<IHTMLElement> body;
    CComBSTR s;
    if (doc && SUCCEEDED(doc->get_body(&body)) && body) body->get_outerText(&s);
    return s.ToAnsi();
}

inline std::string LocationUrl(IWebBrowser2* browser) {
    CComBSTR s;
    browser->get_LocationURL(&s);
    return s.ToAnsi();
}

// The element of the document with that id.
inline CComPtr<IHTMLElement> ById(IHTMLDocument2* doc, const char* id) {
    CComPtr<IHTMLElementCollection> all;
    CComPtr<IDispatch> d;
    CComPtr<IHTMLElement> e;
    doc->get_all(&all);
    _variant_t name(id);
    _variant_t none;
    if (all && SUCCEEDED(all->item(name, none, &d)) && d) {
        d->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&e));
    }
    return e;
}

// The browsers of a document's frames, in order.
inline std::vector<CComPtr<IWebBrowser2>> FramesOf(IHTMLDocument2* doc) {
    std::vector<CComPtr<IWebBrowser2>> frames;
    CComQIPtr<IOleContainer> container(doc);
    CComPtr<IEnumUnknown> items;
    if (!container || FAILED(container->EnumObjects(OLECONTF_EMBEDDINGS, &items))) return frames;
    for (;;) {
        CComPtr<IUnknown> u;
        if (items->Next(1, &u, nullptr) != S_OK) break;
        CComQIPtr<IWebBrowser2> frame(u);
        frames.push_back(CComPtr<IWebBrowser2>(frame));
    }
    return frames;
}

// The load trace of the browser, to a file of the scope's own.
class TraceScope {
  public:
    TraceScope() { setenv("PAGELARK_BROWSER_TRACE", dir_.Join("trace.txt").c_str(), 1); }
    ~TraceScope() { unsetenv("PAGELARK_BROWSER_TRACE"); }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(pagelark::testkit::ReadFileBytes(dir_.Join("trace.txt")));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Lines that begin with the text.
    int Count(const std::string& start) const {
        int n = 0;
        for (const std::string& line : Lines()) n += line.rfind(start, 0) == 0 ? 1 : 0;
        return n;
    }

  private:
    pagelark::testkit::TempDir dir_;
};

// Points the registry at an empty store of the test's own.
class IsolatedRegistry {
  public:
    IsolatedRegistry() {
        const char* old = std::getenv("PAGELARK_REGISTRY");
        if (old) old_ = old;
        hadOld_ = old != nullptr;
        setenv("PAGELARK_REGISTRY", dir_.Join("registry").c_str(), 1);
    }
    ~IsolatedRegistry() {
        if (hadOld_) {
            setenv("PAGELARK_REGISTRY", old_.c_str(), 1);
        } else {
            unsetenv("PAGELARK_REGISTRY");
        }
    }
    // Stores a string value (creating the key).
    static void SetString(HKEY root, const char* path, const char* name, const std::string& value) {
        HKEY key = nullptr;
        RegCreateKeyA(root, path, &key);
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }

  private:
    pagelark::testkit::TempDir dir_;
    std::string old_;
    bool hadOld_ = false;
};

// A browser window opened for a test and closed at its end.
class Window {
  public:
    explicit Window(const std::string& url, pagelark::ie::BrowserWindowOptions options = {}) {
        frame_ = pagelark::ie::OpenBrowserWindow(url, &tab_, options);
    }
    ~Window() {
        tab_ = nullptr;
        if (frame_) pagelark::ie::CloseBrowserWindow(frame_);
    }
    HWND frame() const { return frame_; }
    IWebBrowser2* tab() const { return tab_; }

  private:
    HWND frame_ = nullptr;
    CComPtr<IWebBrowser2> tab_;
};

// Pages written into a folder of the test's own and opened from file://
// addresses, with the stand-in's knobs reset, its own registry and its load
// trace.
class FilePagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pagelark::ie::ResetKnobs();
        OleInitialize(nullptr);
    }
    void TearDown() override { OleUninitialize(); }
    std::string Url(const std::string& name) const { return "file://" + pages_.Join(name); }

    IsolatedRegistry registry_;
    TraceScope trace_;
    pagelark::testkit::TempDir pages_;
};

}  // namespace ie_test
