// The next-link finder alone on a page where every row has an image link
// whose markup holds "next": every row is a candidate, all of one weight,
// below the text Next link at the end. At 1 MB and 8 MB, beside parsing the
// same page with libgumbo; the items are extracted once, outside the
// measured time. x_parse is the finder's time over a parse run in the same
// iterations; at 8 MB, x_1MB is its time over the search of the 1 MB page
// run in the same iterations: 8 when the finder is linear in its
// candidates. ms_per_MB compares the sizes across runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "com/com.h"
#include "item_extractor.h"
#include "item_pick_seam.h"
#include "keyword_finders.h"
#include "navigation_context.h"
#include "paired_parse.h"
#include "seq_identifier_factory.h"
#include "url_functions.h"

namespace {

int DeclinePick(CStringArray*, CString&) { return 0; }

// The saved markup of a gallery: a row per item, each with an arrow image
// link, and a text Next link at the end.
std::string GalleryPage(size_t bytes) {
    std::string page =
        "Version:0.9\r\nSourceURL:http://gallery.example.org/img1.html\r\n"
        "<html><head><title>Gallery 1</title></head><body><table>";
    page.reserve(bytes + 512);
    for (int row = 0; page.size() < bytes; ++row) {
        char line[512];
        std::snprintf(line, sizeof line,
                      "<tr><td><a href=\"item%d.html\"><img src=\"next-arrow-%d.gif\" "
                      "alt=\"next item\"></a> Item %d</td></tr>\n",
                      row, row, row);
        page += line;
    }
    page += "<p><a href=\"img2.html\">Next</a></p></body></html>";
    return page;
}

// A page of one size and its link items, made once.
struct Gallery {
    explicit Gallery(size_t bytes) : page(GalleryPage(bytes)) {
        utf8 = pagelark::com::Utf8FromAnsi(page);
        SetSourceUrl(page.c_str());
        SetItemPicker(&DeclinePick);
        ResetNavigationContext();
        ResetIdentifierFactory();
        CPageItemArray buttons;
        CNavItemExtractor extractor;
        extractor.PopulateNavItems(page.c_str(), links, buttons);
        DeleteNavItems(buttons);
    }
    ~Gallery() { DeleteNavItems(links); }

    std::string page, utf8;
    CPageItemArray links;
};

Gallery& GalleryOf(int64_t megabytes) {
    static std::map<int64_t, std::unique_ptr<Gallery>> galleries;
    std::unique_ptr<Gallery>& g = galleries[megabytes];
    if (!g) g = std::make_unique<Gallery>(static_cast<size_t>(megabytes) << 20);
    return *g;
}

// One search of the page's links; the chosen index.
double TimedSearch(Gallery& g, int& chosen) {
    SetSourceUrl(g.page.c_str());
    const bench::Clock::time_point start = bench::Clock::now();
    CNextLinkFinder finder;
    chosen = finder.FindBestLink(&g.links);
    benchmark::DoNotOptimize(chosen);
    return bench::Seconds(bench::Clock::now() - start);
}

void BM_NextLinkFinderManyCandidates(benchmark::State& state) {
    Gallery& g = GalleryOf(state.range(0));
    Gallery* small = state.range(0) != 1 ? &GalleryOf(1) : nullptr;
    int chosen = -1, smallChosen = static_cast<int>(small ? small->links.GetSize() : 0) - 1;
    double total = 0, parseTotal = 0, smallTotal = 0;
    for (auto _ : state) {
        const double seconds = TimedSearch(g, chosen);
        state.SetIterationTime(seconds);
        total += seconds;
        if (small) smallTotal += TimedSearch(*small, smallChosen);
        parseTotal += bench::ParseSeconds(g.utf8);
    }
    // The text link outweighs every arrow.
    if (chosen != static_cast<int>(g.links.GetSize()) - 1 ||
        (small && smallChosen != static_cast<int>(small->links.GetSize()) - 1)) {
        state.SkipWithError("the finder did not choose the text Next link");
        return;
    }
    state.counters["candidates"] = static_cast<double>(g.links.GetSize());
    bench::SetParseRatio(state, total, parseTotal);
    if (small) bench::SetGrowthRatio(state, total, smallTotal);
    bench::SetSizeCounters(state, total, g.page.size());
}
BENCHMARK(BM_NextLinkFinderManyCandidates)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_GumboParseSamePage(benchmark::State& state) {
    const Gallery& g = GalleryOf(state.range(0));
    bench::RunParse(state, g.utf8, g.page.size());
}
BENCHMARK(BM_GumboParseSamePage)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
