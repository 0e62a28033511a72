// Fixed-depth search over the start, an opening, a middlegame and an endgame
// position: nodes, time and nodes per second per position, and the total
// node count, the search's signature. The signature changes only when the
// search (or the move generation or evaluation under it) changes what it
// visits. It is stored in tests/data/signature.txt ("full"), and the run
// fails when the total differs.
//
// The positions and their set-up are shared with the signature test
// (tests/support/bench_positions.h).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <iterator>

#include "book/probe.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "position/position.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/shared.h"
#include "search/strong.h"
#include "support/bench_positions.h"

namespace {

// What the run measured for each position.
struct Measured {
    // Set by main before the benchmarks run; search_position reads its line and depth through it.
    const BenchPosition *position;
    // Stays 0 when the position was filtered out or its set-up failed, which is how main tells
    // that the total is incomplete.
    int64_t nodes;
    double seconds;
};
// Entry i belongs to bench_positions[i]. The registered benchmarks keep pointers into this array,
// and main reads the results from it after they have run, so it has to outlive both steps.
Measured measured[std::size(bench_positions)];

// Searches one position to its full depth and leaves nodes and seconds in *m for main's table. The
// set-up and the clearing of the hash table fall in the paused stretch, so only the search is
// timed. A failed set-up returns before *m is written.
void search_position(benchmark::State &state, Measured *m) {
    const BenchPosition *position = m->position;
    for (auto _ : state) {
        state.PauseTiming();
        if (!set_up_bench_position(*position)) {
            state.SkipWithError("illegal move in the bench line");
            return;
        }
        // Entries left by the position searched before would change which nodes this search
        // visits, and the total would then depend on the order of the runs.
        clear_hash_table();
        state.ResumeTiming();
        // A separate clock, because main needs the seconds after the run, when the benchmark state
        // is gone.
        const auto begin = std::chrono::steady_clock::now();
        search_fixed_depth(position->full_depth);
        const auto end = std::chrono::steady_clock::now();
        // Copied at once, because node_count is a global that the later searches use too.
        m->nodes = node_count;
        m->seconds = std::chrono::duration<double>(end - begin).count();
    }
    state.counters["nodes"] = static_cast<double>(m->nodes);
    state.counters["nps"] = static_cast<double>(m->nodes) / m->seconds;
}

} // namespace

int main(int argc, char **argv) {
    init_hash_keys();
    // Set before the allocation. The size is fixed because the number of entries the table can
    // hold influences the node count, and with it the signature.
    hash_size = bench_hash_size;
    if (!allocate_hash_table()) return 1;
    book_enabled = false;
    for (size_t i = 0; i < std::size(bench_positions); i++) {
        measured[i] = {&bench_positions[i], 0, 0};
        // One iteration is enough for a node count that is meant to repeat exactly; a further one
        // would only overwrite the entry.
        benchmark::RegisterBenchmark(bench_positions[i].name, search_position, &measured[i])
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    int64_t total_nodes = 0;
    double total_seconds = 0;
    // Turns false as soon as one position has no nodes; the strong searches and both signature
    // comparisons then fall away.
    bool all_searched = true;
    std::printf("\n%-12s %5s %12s %9s %12s\n", "position", "depth", "nodes", "seconds", "nps");
    for (const Measured &m : measured) {
        std::printf("%-12s %5d %12lld %9.3f %12.0f\n", m.position->name, m.position->full_depth,
                    static_cast<long long>(m.nodes), m.seconds, m.nodes / m.seconds);
        total_nodes += m.nodes;
        total_seconds += m.seconds;
        if (m.nodes == 0) all_searched = false;
    }
    std::printf("%-12s %5s %12lld %9.3f %12.0f\n", "total", "", static_cast<long long>(total_nodes),
                total_seconds, total_nodes / total_seconds);
    std::printf("signature: %lld nodes\n", static_cast<long long>(total_nodes));

    // The strong search (-search strong) over the same positions at its own
    // depths, with its own signature; its speed beside the design's.
    int64_t strong_nodes = 0;
    double strong_seconds = 0;
    if (all_searched) {
        // A global switch that search_fixed_depth is run under; it is put back to search_design
        // after the loop.
        search_choice = search_strong;
        std::printf("\nstrong search\n%-12s %5s %12s %9s %12s\n", "position", "depth", "nodes",
                    "seconds", "nps");
        for (size_t i = 0; i < std::size(bench_positions); i++) {
            const BenchPosition &position = bench_positions[i];
            if (!set_up_bench_position(position)) return 1;
            clear_hash_table();
            const auto begin = std::chrono::steady_clock::now();
            // strong_full_depths runs parallel to bench_positions, so both need the same order and
            // length.
            search_fixed_depth(strong_full_depths[i]);
            const auto end = std::chrono::steady_clock::now();
            const double seconds = std::chrono::duration<double>(end - begin).count();
            std::printf("%-12s %5d %12lld %9.3f %12.0f\n", position.name, strong_full_depths[i],
                        static_cast<long long>(node_count), seconds, node_count / seconds);
            strong_nodes += node_count;
            strong_seconds += seconds;
        }
        search_choice = search_design;
        std::printf("%-12s %5s %12lld %9.3f %12.0f\n", "total", "",
                    static_cast<long long>(strong_nodes), strong_seconds,
                    strong_nodes / strong_seconds);
        std::printf("strong signature: %lld nodes\n", static_cast<long long>(strong_nodes));
        // Above 1 the strong search visits more nodes per second: 1,500,000 against 1,000,000
        // prints 1.500. It says nothing about the time to reach a depth, as the two search
        // different trees.
        std::printf("nps strong / design: %.3f\n",
                    (strong_nodes / strong_seconds) / (total_nodes / total_seconds));

        // The strong search once more with the design's evaluation
        // (-strong-without eval): what its fitted evaluation costs in speed.
        const uint32_t saved_without = strong_without;
        // The bit is added to those already set, and the saved value is restored below, so other
        // methods that were switched off stay off.
        strong_without |= method_eval;
        search_choice = search_strong;
        // Kept apart from strong_nodes: another evaluation leads to another tree, so these nodes
        // must not enter the strong signature. Only the speeds are compared.
        int64_t plain_nodes = 0;
        double plain_seconds = 0;
        for (size_t i = 0; i < std::size(bench_positions); i++) {
            if (!set_up_bench_position(bench_positions[i])) return 1;
            clear_hash_table();
            const auto begin = std::chrono::steady_clock::now();
            search_fixed_depth(strong_full_depths[i]);
            const auto end = std::chrono::steady_clock::now();
            plain_nodes += node_count;
            plain_seconds += std::chrono::duration<double>(end - begin).count();
        }
        search_choice = search_design;
        strong_without = saved_without;
        std::printf("strong search with the design's evaluation: %lld nodes, %.3f s, %.0f nps\n",
                    static_cast<long long>(plain_nodes), plain_seconds,
                    plain_nodes / plain_seconds);
        // Below 1 the fitted evaluation costs speed: 800,000 against 1,000,000 nodes per second
        // prints 0.800.
        std::printf("nps fitted evaluation / design's evaluation, strong search: %.3f\n",
                    (strong_nodes / strong_seconds) / (plain_nodes / plain_seconds));
    }
    free_hash_table();

    // A run of some positions only (--benchmark_filter) has no signature.
    if (!all_searched) {
        // A filtered run ends with status 0, since a partial total proves nothing about the
        // search.
        std::printf("signature not compared: not every position was searched\n");
        return 0;
    }
    Signature stored{};
    if (!read_signature(&stored)) {
        std::fprintf(stderr, "bench_search: cannot read the stored signature from %s\n",
                     signature_file);
        return 1;
    }
    // The comparison is exact, so a difference of one node ends the run with status 1.
    if (total_nodes != stored.full) {
        std::fprintf(stderr,
                     "bench_search: the signature is %lld nodes, %s stores %lld; a change of "
                     "the search updates both figures there and says why\n",
                     static_cast<long long>(total_nodes), signature_file,
                     static_cast<long long>(stored.full));
        return 1;
    }
    std::printf("signature matches %s\n", signature_file);
    // Reached only when the first signature matched. Every position was searched by then, so
    // strong_nodes is a full total.
    Signature strong_stored{};
    if (!read_signature_from(strong_signature_file, &strong_stored)) {
        std::fprintf(stderr, "bench_search: cannot read %s\n", strong_signature_file);
        return 1;
    }
    if (strong_nodes != strong_stored.full) {
        std::fprintf(stderr,
                     "bench_search: the strong signature is %lld nodes, %s stores %lld; a change "
                     "of the strong search updates its figures there and says why\n",
                     static_cast<long long>(strong_nodes), strong_signature_file,
                     static_cast<long long>(strong_stored.full));
        return 1;
    }
    std::printf("strong signature matches %s\n", strong_signature_file);
    return 0;
}
