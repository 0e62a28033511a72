// Raw perft 5 from the start position (12,709,101 nodes), on one core.
#include <benchmark/benchmark.h>

#include "position/keys.h"
#include "position/notation.h"
#include "position/position.h"

// Zeroing perft_nodes inside the loop leaves the count of a single perft(5) after the last pass.
// The equality check needs that figure, and the rate multiplies it by the iterations to get the
// nodes of the whole run.
static void perft_start_depth5(benchmark::State &state) {
    init_hash_keys();
    new_game();
    for (auto _ : state) {
        perft_nodes = 0;
        perft(5);
        benchmark::DoNotOptimize(perft_nodes);
    }
    if (perft_nodes != 12709101) state.SkipWithError("wrong perft count");
    state.counters["nodes"] = static_cast<double>(perft_nodes);
    state.counters["nodes_per_second"] = benchmark::Counter(
        static_cast<double>(perft_nodes) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(perft_start_depth5)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
