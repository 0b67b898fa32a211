// Loading and reading a 1 MB listing page through the browser stand-in
// (navigate, document, body markup and text as 8-bit strings), beside
// parsing the same page with libgumbo alone. The difference is what the
// stand-in adds to the parse: reading the file, the charset conversion, the
// element index, the source slice, the text walk and the BSTR round trips.
#include <benchmark/benchmark.h>
#include <gumbo.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "com/com.h"
#include "ie/ie.h"

namespace {

std::string MakePage(size_t bytes) {
    std::string page =
        "<html><head><title>Listing</title><style>td{padding:2px}</style>"
        "<script>var x = 1;</script></head><body><h1>Results</h1><table>";
    for (int row = 0; page.size() < bytes; ++row) {
        char line[512];
        std::snprintf(
            line, sizeof line,
            "<tr><td class=n>%d</td><td><a href=\"detail.html?id=%d\">Entry &amp; name "
            "%d</a></td><td>Caf\xe9 street %d<br>City</td><td><img src=i%d.gif></td></tr>\n",
            row, row, row, row, row % 7);
        page += line;
    }
    page += "</table><p><a href=\"page2.html\">Next &gt;</a></p></body></html>";
    return page;
}

struct PageFile {
    PageFile() {
        char dir[] = "/tmp/pagelark-bench-XXXXXX";
        folder = mkdtemp(dir);
        path = folder + "/page.html";
        bytes = MakePage(1 << 20);
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~PageFile() {
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
    std::string folder, path, bytes;
};

PageFile& File() {
    static PageFile f;
    return f;
}

void BM_GumboParseOnly(benchmark::State& state) {
    // gumbo wants UTF-8; the page is Windows-1252, so convert it as the stand-in must.
    const std::string utf8 = pagelark::com::Utf8FromAnsi(File().bytes);
    for (auto _ : state) {
        GumboOutput* out =
            gumbo_parse_with_options(&kGumboDefaultOptions, utf8.data(), utf8.size());
        benchmark::DoNotOptimize(out->root);
        gumbo_destroy_output(&kGumboDefaultOptions, out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * File().bytes.size()));
}
BENCHMARK(BM_GumboParseOnly)->Unit(benchmark::kMillisecond);

void BM_StandInLoadAndRead(benchmark::State& state) {
    OleInitialize(nullptr);
    CComPtr<IWebBrowser2> tab;
    HWND frame = pagelark::ie::OpenBrowserWindow("about:blank", &tab);
    CComBSTR url(("file://" + File().path).c_str());
    size_t markupBytes = 0, textBytes = 0;
    for (auto _ : state) {
        tab->Navigate(url, nullptr, nullptr, nullptr, nullptr);
        CComPtr<IDispatch> disp;
        tab->get_Document(&disp);
        CComQIPtr<IHTMLDocument2> doc(disp);
        CComPtr<IHTMLElement> body;
        doc->get_body(&body);
        CComBSTR markup, text;
        body->get_outerHTML(&markup);
        body->get_outerText(&text);
        std::string m = markup.ToAnsi();
        std::string t = text.ToAnsi();
        markupBytes = m.size();
        textBytes = t.size();
        benchmark::DoNotOptimize(m.data());
        benchmark::DoNotOptimize(t.data());
    }
    state.counters["markup_bytes"] = static_cast<double>(markupBytes);
    state.counters["text_bytes"] = static_cast<double>(textBytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * File().bytes.size()));
    tab = nullptr;
    pagelark::ie::CloseBrowserWindow(frame);
    OleUninitialize();
}
BENCHMARK(BM_StandInLoadAndRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
