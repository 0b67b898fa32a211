// The browser stand-in's whole load of a page of any bytes: the loopback
// server answers the input as the page (its content type picked by the
// input's last byte), every other address as a small page of its own, and
// a browser loads it as it loads any page: the fetch, the charset, the
// parser's tree, meta refreshes and the frames. The load succeeds, and the
// document answers for every element (its markup and text), every link and
// every frame, never a fault or a hang.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "com/com.h"
#include "fuzz_check.h"
#include "ie/ie.h"
#include "ie/objects.h"
#include "testkit/http_server.h"

namespace {

std::unique_ptr<pagelark::testkit::HttpServer> g_server;
std::string g_registry;

pagelark::testkit::HttpServer& Server() {
    if (!g_server) {
        g_server = std::make_unique<pagelark::testkit::HttpServer>();
        // Frames, refreshes and redirects of the input land here.
        g_server->SetDefault(pagelark::testkit::HttpResponse::Ok(
            "<html><head><title>F</title></head><body><p>frame <a href='/p.html'>back</a>"
            "<iframe src='/deeper.html'></iframe></p></body></html>"));
    }
    g_server->ClearRequests();
    return *g_server;
}

void Cleanup() {
    g_server.reset();
    unlink(g_registry.c_str());
}

std::string Ansi(BSTR s) { return s ? pagelark::com::AnsiFromBstr(s) : std::string(); }

// Every element of the document gives its markup and text; the count is
// what the collection says.
void ReadElements(IHTMLDocument2* doc) {
    CComPtr<IHTMLElementCollection> all;
    FUZZ_REQUIRE(SUCCEEDED(doc->get_all(&all)) && all);
    long length = -1;
    FUZZ_REQUIRE(SUCCEEDED(all->get_length(&length)) && length >= 0);
    for (long i = 0; i < length; ++i) {
        CComPtr<IDispatch> d;
        _variant_t index(i);
        _variant_t none;
        FUZZ_REQUIRE(SUCCEEDED(all->item(index, none, &d)) && d);
        CComQIPtr<IHTMLElement> e(d);
        FUZZ_REQUIRE(e);
        CComBSTR outer, inner, text, outerText, tag;
        FUZZ_REQUIRE(SUCCEEDED(e->get_outerHTML(&outer)));
        FUZZ_REQUIRE(SUCCEEDED(e->get_innerHTML(&inner)));
        FUZZ_REQUIRE(SUCCEEDED(e->get_innerText(&text)));
        FUZZ_REQUIRE(SUCCEEDED(e->get_outerText(&outerText)));
        FUZZ_REQUIRE(SUCCEEDED(e->get_tagName(&tag)));
        FUZZ_REQUIRE(Ansi(inner).size() <= Ansi(outer).size());
    }
}

void ReadLinks(IHTMLDocument2* doc) {
    CComPtr<IHTMLElementCollection> links;
    FUZZ_REQUIRE(SUCCEEDED(doc->get_links(&links)) && links);
    long length = -1;
    FUZZ_REQUIRE(SUCCEEDED(links->get_length(&length)) && length >= 0);
    for (long i = 0; i < length; ++i) {
        CComPtr<IDispatch> d;
        _variant_t index(i);
        _variant_t none;
        FUZZ_REQUIRE(SUCCEEDED(links->item(index, none, &d)) && d);
        CComQIPtr<IHTMLAnchorElement> a(d);
        if (!a) continue;  // an area
        CComBSTR href;
        FUZZ_REQUIRE(SUCCEEDED(a->get_href(&href)));
    }
}

CComPtr<IHTMLDocument2> DocumentOf(IWebBrowser2* browser) {
    CComPtr<IDispatch> disp;
    CComPtr<IHTMLDocument2> doc;
    if (SUCCEEDED(browser->get_Document(&disp)) && disp)
        disp->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&doc));
    return doc;
}

// The document, its title and body, then each of its frames the same way.
void ReadDocument(IWebBrowser2* browser, int depth) {
    CComPtr<IHTMLDocument2> doc = DocumentOf(browser);
    FUZZ_REQUIRE(doc);
    CComBSTR title, url, charset;
    FUZZ_REQUIRE(SUCCEEDED(doc->get_title(&title)));
    FUZZ_REQUIRE(SUCCEEDED(doc->get_URL(&url)));
    FUZZ_REQUIRE(SUCCEEDED(doc->get_charset(&charset)));
    CComPtr<IHTMLElement> body;
    if (SUCCEEDED(doc->get_body(&body)) && body) {
        CComBSTR markup, text;
        FUZZ_REQUIRE(SUCCEEDED(body->get_outerHTML(&markup)));
        FUZZ_REQUIRE(SUCCEEDED(body->get_innerText(&text)));
    }
    ReadElements(doc);
    ReadLinks(doc);
    (void)pagelark::ie::PageSource(browser);  // as a host saves it
    CComQIPtr<IOleContainer> container(doc);
    FUZZ_REQUIRE(container);
    CComPtr<IEnumUnknown> items;
    FUZZ_REQUIRE(SUCCEEDED(container->EnumObjects(OLECONTF_EMBEDDINGS, &items)) && items);
    for (;;) {
        CComPtr<IUnknown> u;
        if (items->Next(1, &u, nullptr) != S_OK) break;
        CComQIPtr<IWebBrowser2> frame(u);
        FUZZ_REQUIRE(frame);
        ReadDocument(frame, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_registry = UsePrivateRegistry();
    unsetenv("PAGELARK_BROWSER_TRACE");
    OleInitialize(nullptr);
    atexit(Cleanup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    static const char* const kTypes[] = {"text/html",
                                         "text/html; charset=utf-8",
                                         "text/html; charset=windows-1252",
                                         "text/html; charset=shift_jis",
                                         "text/plain",
                                         "",
                                         "application/xhtml+xml",
                                         "text/html; charset=utf-16"};
    const char* type = in.PickValueInArray(kTypes);
    const std::string page = in.ConsumeRemainingBytesAsString();

    pagelark::testkit::HttpServer& server = Server();
    server.Route("/p.html", pagelark::testkit::HttpResponse::Ok(page, type));

    pagelark::ie::Browser* browser = pagelark::ie::Browser::NewTop(nullptr);
    pagelark::ie::NavRequest request;
    request.url = server.Url("/p.html");
    FUZZ_REQUIRE(browser->Go(request) == S_OK);
    ReadDocument(browser, 0);
    browser->Quit();
    browser->Release();
    // The server's side ends within the input too (see page_fetcher.cpp).
    server.WaitIdle(5000);
    return 0;
}
