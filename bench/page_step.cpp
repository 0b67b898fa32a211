// One page step of the engine library (ordinal 2) on a 1 MB listing page
// whose next page is about 1 MB too: the decision on the saved markup, the
// click in the browser stand-in, the load and read of the new page and the
// writing of its two files; beside parsing the same page with libgumbo
// alone. The step runs on the virtual clock, so the engine's fixed sleeps
// (the watchdog's stop, the waits' polls) cost nothing and what is measured
// is the work. Larkcore.dll is loaded from the program's folder.
#include <benchmark/benchmark.h>
#include <gumbo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "com/com.h"
#include "ie/copy_format.h"
#include "ie/ie.h"
#include "win32/windows.h"

namespace {

using NavInitFn = int (*)();
using NavNextPageFn = int (*)(const char*, HWND, char*);

std::string MakeListing(int number, size_t bytes) {
    std::string page = "<html><head><title>Listing page " + std::to_string(number) +
                       "</title></head><body><h1>Results</h1><table>";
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

// The two pages, the working folder and the engine, set up once.
struct StepSetUp {
    StepSetUp() {
        char dir[] = "/tmp/pagelark-step-XXXXXX";
        folder = mkdtemp(dir);
        for (int n = 1; n <= 2; ++n)
            std::ofstream(folder + "/page" + std::to_string(n) + ".html", std::ios::binary)
                << MakeListing(n, 1 << 20);
        first = MakeListing(1, 1 << 20);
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
    ~StepSetUp() {
        if (window) pagelark::ie::CloseBrowserWindow(window);
        if (module) FreeLibrary(module);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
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
        std::ofstream(folder + "/PageInput.html", std::ios::binary)
            << pagelark::ie::HtmlFormatText(markup, url);
        return true;
    }

    std::string folder, first;
    HMODULE module = nullptr;
    NavInitFn init = nullptr;
    NavNextPageFn next = nullptr;
    HWND window = nullptr;
};

StepSetUp& SetUp() {
    static StepSetUp s;
    return s;
}

void BM_PageStep(benchmark::State& state) {
    StepSetUp& s = SetUp();
    if (!s.init || !s.next) {
        state.SkipWithError("Larkcore.dll with ordinals 1 and 2 is not beside the program");
        return;
    }
    const std::string input = s.folder + "/PageInput.html";
    int reached = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!s.OpenFirstPage()) {
            state.SkipWithError("no browser window");
            return;
        }
        s.init();
        state.ResumeTiming();
        char result[260] = {};
        reached += s.next(input.c_str(), s.window, result);
    }
    if (reached != static_cast<int>(state.iterations()))
        state.SkipWithError("a step did not reach the next page");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * s.first.size()));
}
BENCHMARK(BM_PageStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GumboParseSamePage(benchmark::State& state) {
    const std::string utf8 = pagelark::com::Utf8FromAnsi(SetUp().first);
    for (auto _ : state) {
        GumboOutput* out =
            gumbo_parse_with_options(&kGumboDefaultOptions, utf8.data(), utf8.size());
        benchmark::DoNotOptimize(out);
        gumbo_destroy_output(&kGumboDefaultOptions, out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(utf8.size()));
}
BENCHMARK(BM_GumboParseSamePage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
