// What the benchmarks that stand beside a libgumbo parse share: one parse of
// a page as the browser stand-in parses it, timed, and the counters that
// put a benchmark's time beside that parse's, beside the same work on a
// 1 MB page and beside the page's size.
#pragma once

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One parse of UTF-8 bytes with libgumbo's defaults, tree freed; seconds.
inline double ParseSeconds(const std::string& utf8) {
    const Clock::time_point start = Clock::now();
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, utf8.data(), utf8.size());
    benchmark::DoNotOptimize(out->root);
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    return Seconds(Clock::now() - start);
}

// ms_per_MB: the mean time per iteration over the page's size in MiB, so
// that equal figures at two sizes mean linear cost; and bytes per second.
inline void SetSizeCounters(benchmark::State& state, double seconds, size_t bytes) {
    if (state.iterations() == 0 || bytes == 0) return;
    const double perIteration = seconds / static_cast<double>(state.iterations());
    state.counters["ms_per_MB"] = perIteration * 1e3 / (static_cast<double>(bytes) / (1 << 20));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// x_parse: the measured work over a parse of the same page run in the same
// iterations, so that the ratio holds when the machine's speed drifts.
inline void SetParseRatio(benchmark::State& state, double seconds, double parseSeconds) {
    state.counters["x_parse"] = parseSeconds > 0 ? seconds / parseSeconds : 0;
}

// x_1MB: the measured work on a larger page over the same work on the 1 MB
// page run in the same iterations; the page's size in MiB when linear.
inline void SetGrowthRatio(benchmark::State& state, double seconds, double oneMbSeconds) {
    state.counters["x_1MB"] = oneMbSeconds > 0 ? seconds / oneMbSeconds : 0;
}

// A parse of the page alone, under the same counters: the baseline that
// stands beside a benchmark by name.
inline void RunParse(benchmark::State& state, const std::string& utf8, size_t pageBytes) {
    double total = 0;
    for (auto _ : state) {
        const double parse = ParseSeconds(utf8);
        state.SetIterationTime(parse);
        total += parse;
    }
    SetSizeCounters(state, total, pageBytes);
}

}  // namespace bench
