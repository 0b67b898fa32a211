// The decision alone: item extraction plus classification (keyword link,
// next button, sequence identifiers) of a generated listing page of 1 MB and
// 8 MB, many result rows and a pager, as the engine reads the saved markup;
// beside parsing the same page with libgumbo. The cost must grow with the
// page, one forward pass. x_parse is the decision's time over a parse run
// in the same iterations; at 8 MB, x_1MB is its time over the decision on
// the 1 MB page run in the same iterations (8 is linear). ms_per_MB
// compares the sizes across runs.
#include <benchmark/benchmark.h>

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

// Nobody is asked during a measurement.
int DeclinePick(CStringArray*, CString&) { return 0; }

std::string ListingPage(size_t bytes) {
    std::string page =
        "Version:0.9\r\nSourceURL:http://listings.example.org/search/results_3.html\r\n"
        "<html><head><title>Results</title><script>var t='<a href=x>1</a>';</script>"
        "<style>td{padding:2px}</style></head><body>\r\n"
        "<form action=/search><input type=text name=q value=lamps>"
        "<input type=submit value=Search></form>\r\n<p>Results 21 - 30 of 9400 "
        "|</p>\r\n<table>\r\n";
    for (int row = 1; page.size() < bytes; ++row) {
        std::string n = std::to_string(row);
        page += "<tr><td class=\"r\">" + n + ".</td><td><a href=\"/item/" + n +
                ".html\"><b>Caf\xC3\xA9 lamp</b> no. " + n +
                "</a><br>Brass &amp; glass, &eacute;tude &mdash; &nbsp;&euro; 40</td>"
                "<td><a href=\"/item/" +
                n +
                ".html#reviews\"><img src=\"/i/stars4.gif\" alt=\"4 stars\"></a>"
                "</td><td><input type=\"button\" value=\"Compare\" name=\"c" +
                n + "\"></td></tr>\r\n";
    }
    page +=
        "</table>\r\n<div class=pager>Pages: <a href=\"/search/results_1.html\">1</a> | "
        "<a href=\"/search/results_2.html\">2</a> | <b>3</b> | <a "
        "href=\"/search/results_4.html\">4</a> | "
        "<a href=\"/search/results_5.html\">5</a> | <a href=\"/search/results_4.html\">Next "
        "&gt;</a>"
        "</div></body></html>\r\n";
    return page;
}

const std::string& Page(int64_t megabytes) {
    static std::string pages[2];
    std::string& page = pages[megabytes == 1 ? 0 : 1];
    if (page.empty()) page = ListingPage(static_cast<size_t>(megabytes) << 20);
    return page;
}

// The decision on one page: its items, the keyword link, the next button
// and up to three sequence passes; the number of items.
size_t Decide(const std::string& page) {
    ResetNavigationContext();
    ResetIdentifierFactory();
    CPageItemArray links, buttons;
    CNavItemExtractor extractor;
    extractor.PopulateNavItems(page.c_str(), links, buttons);
    CNextLinkFinder linkFinder;
    benchmark::DoNotOptimize(linkFinder.FindBestLink(&links));
    CNextButtonFinder buttonFinder;
    benchmark::DoNotOptimize(buttonFinder.FindNextButton(&buttons));
    CSeqIdentifierFactory* factory = GetIdentifierFactory();
    for (int pass = 0; pass < 3; ++pass) {
        CNextSeqElementIdentifier* id = factory->GetSequence();
        if (!id) break;
        int index = id->GetNextElementIndex(&links);
        benchmark::DoNotOptimize(index);
        if (index == -1) {
            factory->OnSequenceFail();
        } else {
            factory->OnSequenceSuccess();
            break;
        }
    }
    factory->SafeDelete();
    const size_t items = static_cast<size_t>(links.GetSize() + buttons.GetSize());
    DeleteNavItems(links);
    DeleteNavItems(buttons);
    return items;
}

double TimedDecision(const std::string& page, size_t& items) {
    const bench::Clock::time_point start = bench::Clock::now();
    items = Decide(page);
    return bench::Seconds(bench::Clock::now() - start);
}

void BM_ExtractAndClassify(benchmark::State& state) {
    const std::string& page = Page(state.range(0));
    const std::string* small = state.range(0) != 1 ? &Page(1) : nullptr;
    const std::string utf8 = pagelark::com::Utf8FromAnsi(page);
    SetSourceUrl(page.c_str());
    SetItemPicker(&DeclinePick);
    size_t items = 0, smallItems = 0;
    double total = 0, parseTotal = 0, smallTotal = 0;
    for (auto _ : state) {
        const double seconds = TimedDecision(page, items);
        state.SetIterationTime(seconds);
        total += seconds;
        if (small) smallTotal += TimedDecision(*small, smallItems);
        parseTotal += bench::ParseSeconds(utf8);
    }
    state.counters["items"] = static_cast<double>(items);
    bench::SetParseRatio(state, total, parseTotal);
    if (small) bench::SetGrowthRatio(state, total, smallTotal);
    bench::SetSizeCounters(state, total, page.size());
}
BENCHMARK(BM_ExtractAndClassify)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_GumboParseSamePage(benchmark::State& state) {
    const std::string& page = Page(state.range(0));
    bench::RunParse(state, pagelark::com::Utf8FromAnsi(page), page.size());
}
BENCHMARK(BM_GumboParseSamePage)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
