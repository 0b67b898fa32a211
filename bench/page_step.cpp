// One page step of the engine library (ordinal 2) on a 1 MB and an 8 MB
// listing page whose next page is as large: the decision on the saved
// markup, the click in the browser stand-in, the load and read of the new
// page and the writing of its two files; beside parsing the same page with
// libgumbo alone. The step runs on the virtual clock, so the engine's fixed
// sleeps (the watchdog's stop, the waits' polls) cost nothing and what is
// measured is the work. Larkcore.dll is loaded from the program's folder.
//
// BM_PageStep also parses the page once in every iteration, outside the
// step's own time, and reports x_parse, the step's time over that parse's:
// the two run side by side, so the ratio holds when the machine's speed
// drifts. At 8 MB every iteration also takes a step on the 1 MB pages, and
// x_1MB is the 8 MB step's time over that one's: 8 is linear. ms_per_MB
// compares the sizes across runs.
//
// With PAGELARK_STEP_WITHOUT_LOG=1 in the environment the log's path is
// taken by a folder before the engine loads, so the engine runs without its
// log, as it does whenever the log cannot be opened: the figures are then
// the step's cost apart from its trace (about 19,400 entries per MB of
// page, each written and flushed on its own).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "com/com.h"
#include "ie/copy_format.h"
#include "ie/ie.h"
#include "paired_parse.h"
#include "win32/windows.h"

namespace {

using NavInitFn = int (*)();
using NavNextPageFn = int (*)(const char*, HWND, char*);
using bench::Clock;

std::string MakeListing(int number, size_t bytes) {
    std::string page = "<html><head><title>Listing page " + std::to_string(number) +
                       "</title></head><body><h1>Results</h1><table>";
    page.reserve(bytes + 512);
    for (int row = 0; page.size() < bytes; ++row) {
        char line[512];
        std::snprintf(line, sizeof line,
                      "<tr><td><a href=\"detail.html?id=%d\">Entry &amp; name %d-%d</a></td>"
                      "<td>Caf\xe9 street %d<br>City</td></tr>\n",
                      row, number, row, row);
        page += line;
    }
    page += "</table><p><a href=\"page" + std::to_string(number + 1) +
            ".html\">Next &gt;</a></p></body></html>";
    return page;
}

// The engine and the process-wide settings, set up once.
struct Engine {
    Engine() {
        char dir[] = "/tmp/pagelark-step-XXXXXX";
        folder = mkdtemp(dir);
        const char* withoutLog = std::getenv("PAGELARK_STEP_WITHOUT_LOG");
        if (withoutLog && std::string(withoutLog) == "1")
            std::filesystem::create_directory(folder + "/Larkcore.log");
        setenv("PAGELARK_REGISTRY", (folder + "/registry.txt").c_str(), 1);
        setenv("PAGELARK_WORKDIR", folder.c_str(), 1);
        setenv("PAGELARK_UI", "none", 1);
        pagelark::clock::UseVirtual();
        OleInitialize(nullptr);

        char program[4096] = {};
        GetModuleFileNameA(nullptr, program, sizeof program);
        std::string library = std::filesystem::path(program).parent_path() / "Larkcore.dll";
        module = LoadLibraryA(library.c_str());
        if (module) {
            init = reinterpret_cast<NavInitFn>(GetProcAddress(module, MAKEINTRESOURCEA(1)));
            next = reinterpret_cast<NavNextPageFn>(GetProcAddress(module, MAKEINTRESOURCEA(2)));
        }
    }
    ~Engine() {
        if (module) FreeLibrary(module);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::string folder;
    HMODULE module = nullptr;
    NavInitFn init = nullptr;
    NavNextPageFn next = nullptr;
};

Engine& TheEngine() {
    static Engine e;
    return e;
}

// The two pages of one size, in a folder of their own.
struct StepPages {
    explicit StepPages(size_t bytes) {
        folder = TheEngine().folder + "/" + std::to_string(bytes >> 20) + "mb";
        std::filesystem::create_directory(folder);
        for (int n = 1; n <= 2; ++n)
            std::ofstream(folder + "/page" + std::to_string(n) + ".html", std::ios::binary)
                << MakeListing(n, bytes);
        first = MakeListing(1, bytes);
        firstUtf8 = pagelark::com::Utf8FromAnsi(first);
    }
    ~StepPages() {
        if (window) pagelark::ie::CloseBrowserWindow(window);
    }

    // A browser window on the first page and the page saved as the host does.
    bool OpenFirstPage() {
        if (window) pagelark::ie::CloseBrowserWindow(window);
        IWebBrowser2* tab = nullptr;
        const std::string url = "file://" + folder + "/page1.html";
        window = pagelark::ie::OpenBrowserWindow(url, &tab);
        if (!window || !tab) return false;
        std::string page = pagelark::ie::PageSource(tab);
        tab->Release();
        size_t body = page.find("<body>");
        std::string markup = body == std::string::npos ? page : page.substr(body + 6);
        std::ofstream(input, std::ios::binary) << pagelark::ie::HtmlFormatText(markup, url);
        return true;
    }

    std::string folder, first, firstUtf8;
    std::string input = TheEngine().folder + "/PageInput.html";
    HWND window = nullptr;
};

StepPages& Pages(int64_t megabytes) {
    TheEngine();  // made first, so that it outlives the pages' windows
    static std::map<int64_t, std::unique_ptr<StepPages>> pages;
    std::unique_ptr<StepPages>& p = pages[megabytes];
    if (!p) p = std::make_unique<StepPages>(static_cast<size_t>(megabytes) << 20);
    return *p;
}

// One step from the first page, freshly opened and saved, after ordinal 1:
// the step's seconds, or a negative number when no next page was reached.
double TimedStep(const Engine& e, StepPages& p) {
    if (!p.OpenFirstPage()) return -1;
    e.init();
    char result[260] = {};
    const Clock::time_point start = Clock::now();
    const int reached = e.next(p.input.c_str(), p.window, result);
    const double seconds = bench::Seconds(Clock::now() - start);
    return reached == 1 ? seconds : -1;
}

void BM_PageStep(benchmark::State& state) {
    Engine& e = TheEngine();
    if (!e.init || !e.next) {
        state.SkipWithError("Larkcore.dll with ordinals 1 and 2 is not beside the program");
        return;
    }
    StepPages& p = Pages(state.range(0));
    StepPages* small = state.range(0) != 1 ? &Pages(1) : nullptr;
    double stepTotal = 0, parseTotal = 0, smallTotal = 0;
    for (auto _ : state) {
        const double step = TimedStep(e, p);
        const double smallStep = small ? TimedStep(e, *small) : 0;
        if (step < 0 || smallStep < 0) {
            state.SkipWithError("a step did not reach the next page");
            return;
        }
        state.SetIterationTime(step);
        stepTotal += step;
        smallTotal += smallStep;
        parseTotal += bench::ParseSeconds(p.firstUtf8);
    }
    bench::SetParseRatio(state, stepTotal, parseTotal);
    if (small) bench::SetGrowthRatio(state, stepTotal, smallTotal);
    bench::SetSizeCounters(state, stepTotal, p.first.size());
}
BENCHMARK(BM_PageStep)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_GumboParseSamePage(benchmark::State& state) {
    const StepPages& p = Pages(state.range(0));
    bench::RunParse(state, p.firstUtf8, p.first.size());
}
BENCHMARK(BM_GumboParseSamePage)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
