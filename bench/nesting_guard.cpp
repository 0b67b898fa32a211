// The nesting pre-scan ahead of the HTML parser: its own cost on a flat
// 10 MB listing (the price every page pays), and the parse of pages nested
// 1000 to 100000 deep with the cut (Page::Parse) beside libgumbo alone on
// the same bytes, which grows with the square of the depth.
#include "ie/nesting_guard.h"

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <string>

#include "ie/page.h"

namespace {

std::string Repeat(const std::string& piece, size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i) text += piece;
    return text;
}

std::string Deep(size_t depth) {
    return "<html><body>" + Repeat("<div>", depth) + "Next" + Repeat("</div>", depth) +
           "</body></html>";
}

void BM_ScanFlatListing(benchmark::State& state) {
    const std::string row = "<tr><td><a href=\"d.html?id=1\">Entry &amp; name</a></td></tr>\n";
    const std::string page =
        "<html><body><table>" + Repeat(row, (10u << 20) / row.size()) + "</table></body></html>";
    for (auto _ : state) benchmark::DoNotOptimize(pagelark::ie::BoundNesting(page));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ScanFlatListing)->Unit(benchmark::kMillisecond);

void BM_ParseDeepWithCut(benchmark::State& state) {
    const std::string page = Deep(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(pagelark::ie::Page::Parse(page, "about:blank"));
}
BENCHMARK(BM_ParseDeepWithCut)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_GumboAloneDeep(benchmark::State& state) {
    const std::string page = Deep(static_cast<size_t>(state.range(0)));
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    for (auto _ : state) {
        GumboOutput* out = gumbo_parse_with_options(&options, page.data(), page.size());
        gumbo_destroy_output(&options, out);
    }
}
BENCHMARK(BM_GumboAloneDeep)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
