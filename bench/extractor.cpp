// The decision alone: item extraction plus classification (keyword link,
// next button, sequence identifiers) of a generated listing page of 1 MB and
// 8 MB, many result rows and a pager, as the engine reads the saved markup;
// beside parsing the same page with libgumbo. The cost must grow with the
// page, one forward pass: ms_per_MB stays the same at both sizes. x_parse
// is the decision's time over a parse run in the same iterations.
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

void BM_ExtractAndClassify(benchmark::State& state) {
    const std::string& page = Page(state.range(0));
    const std::string utf8 = pagelark::com::Utf8FromAnsi(page);
    SetSourceUrl(page.c_str());
    SetItemPicker(&DeclinePick);
    size_t items = 0;
    double total = 0, parseTotal = 0;
    for (auto _ : state) {
        const bench::Clock::time_point start = bench::Clock::now();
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
        items = static_cast<size_t>(links.GetSize() + buttons.GetSize());
        DeleteNavItems(links);
        DeleteNavItems(buttons);
        const double seconds = bench::Seconds(bench::Clock::now() - start);
        state.SetIterationTime(seconds);
        total += seconds;
        parseTotal += bench::ParseSeconds(utf8);
    }
    state.counters["items"] = static_cast<double>(items);
    bench::SetParseRatio(state, total, parseTotal);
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
