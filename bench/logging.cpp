// The cost of one log entry: the engine's two most frequent entries in turn
// into a log in a temporary folder, under the default size limit (so the run
// passes through the estimate, the checks past it and the roll-overs in the
// proportions of a real run) and under a limit the run never reaches.
#include "logging.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct LogFolder {
    LogFolder() {
        char dir[] = "/tmp/pagelark-log-bench-XXXXXX";
        path = mkdtemp(dir);
        setenv("PAGELARK_REGISTRY", (path + "/registry.txt").c_str(), 1);
    }
    ~LogFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

void RunEntries(benchmark::State& state, int limit) {
    LogFolder folder;
    pagelark::logging::ResetForTests();
    LogSetMaxSize(limit);
    const std::string log = folder.path + "/Larkcore.log";
    if (!LogOpen(log.c_str(), nullptr, nullptr, "w")) {
        state.SkipWithError("the log cannot be opened");
        return;
    }
    int item = 0;
    for (auto _ : state) {
        LogMode0("Gt Nxt Nav Item");
        LogMode0(" out Gt Nxt Nav Item %d", ++item);
    }
    LogClose();
    pagelark::logging::ResetForTests();
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_LogEntriesDefaultLimit(benchmark::State& state) { RunEntries(state, 500000); }
BENCHMARK(BM_LogEntriesDefaultLimit);

void BM_LogEntriesLimitNeverReached(benchmark::State& state) { RunEntries(state, INT_MAX); }
BENCHMARK(BM_LogEntriesLimitNeverReached);

}  // namespace

BENCHMARK_MAIN();
