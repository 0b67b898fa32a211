// Entity decoding and UTF-8 conversion over generated listing markup of
// 1 MB and 8 MB: the cost must grow with the text, not with text x table.
#include <benchmark/benchmark.h>

#include <string>

#include "html_entities.h"

namespace {

// Result rows as a search listing writes them: links, entities, UTF-8 and
// Windows-1252 letters, and a pager at the end.
std::string ListingMarkup(size_t bytes) {
    std::string page = "<html><head><title>Results</title></head><body>\r\n<table>\r\n";
    for (int row = 1; page.size() < bytes; ++row) {
        std::string n = std::to_string(row);
        page += "<tr><td class=\"r\"><a href=\"/detail.php?id=" + n +
                "&amp;ref=list\">Caf\xC3\xA9 " + n +
                " &amp; Sons &ndash; &eacute;tude</a></td><td>Stra\xDF"
                "e " +
                n + ", M\xFCnchen &#8212; &nbsp;&#169; 2009</td><td>&quot;Tel&quot; 089&#47;" + n +
                "</td></tr>\r\n";
    }
    page +=
        "</table><p>Results 1 - 20 | <a href=\"p2.html\">2</a> <a href=\"p2.html\">Next &gt;</a>"
        "</p></body></html>";
    return page;
}

void BM_DecodeHtmlEntities(benchmark::State& state) {
    const std::string page = ListingMarkup(static_cast<size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        CString text{std::string_view(page)};
        DecodeHtmlEntities(text);
        benchmark::DoNotOptimize(text.GetLength());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(page.size()));
}

void BM_Utf8ToCharRefs(benchmark::State& state) {
    const std::string page = ListingMarkup(static_cast<size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        CString text{std::string_view(page)};
        Utf8ToCharRefs(text);
        benchmark::DoNotOptimize(text.GetLength());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(page.size()));
}

BENCHMARK(BM_DecodeHtmlEntities)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToCharRefs)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
