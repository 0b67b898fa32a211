// The keyword next-link finder alone on a page where every row has an image
// link whose markup holds "next" (every row is a candidate of equal weight),
// at 1 MB and 8 MB. The items are taken from the page once, outside the
// measurement; the cost must grow with the number of candidates, not with
// its square.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "item_extractor.h"
#include "keyword_finders.h"
#include "seq_identifier_factory.h"
#include "url_functions.h"

namespace {

std::string ImageRowsPage(size_t bytes) {
    std::string page =
        "Version:0.9\r\nSourceURL:file:///tmp/gallery/img1.html\r\n"
        "<html><head><title>Gallery 1</title></head><body><table>";
    for (int row = 0; page.size() < bytes; ++row) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "<tr><td><a href=\"item%d.html\"><img src=\"next-arrow-%d.gif\" "
                      "alt=\"next item\"></a> Item %d</td></tr>\n",
                      row, row, row);
        page += line;
    }
    page += "<p><a href=\"img2.html\">Next</a></p></body></html>";
    return page;
}

void BM_NextLinkFinder(benchmark::State& state) {
    const std::string page = ImageRowsPage(static_cast<size_t>(state.range(0)) << 20);
    SetSourceUrl(page.c_str());
    ResetIdentifierFactory();
    CPageItemArray links, buttons;
    CNavItemExtractor extractor;
    extractor.PopulateNavItems(page.c_str(), links, buttons);
    int best = -1;
    for (auto _ : state) {
        CNextLinkFinder finder;
        best = finder.FindBestLink(&links);
        benchmark::DoNotOptimize(best);
    }
    state.counters["items"] = static_cast<double>(links.GetSize());
    state.counters["best"] = best;
    DeleteNavItems(links);
    DeleteNavItems(buttons);
}

BENCHMARK(BM_NextLinkFinder)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
