// Fixed-depth search over an opening, a middlegame and an endgame position:
// nodes, time and nodes per second per position, and the total node count,
// the search's signature. The signature changes only when the search (or the
// move generation or evaluation under it) changes what it visits.
//
// Signature: 26284846 nodes (start 3598716, opening 5102747, middlegame
// 2631118, endgame 14952265).
//
// The positions come from one game the engine played against itself at
// depth 6, replayed here move by move as the driver plays game moves.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "book/book.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "position/position.h"
#include "search/hash.h"
#include "search/search.h"

namespace {

struct BenchPosition {
    const char *name;
    const char *moves; // coordinate moves from the start position, space separated
    int depth;
    int64_t nodes; // filled by the run
    double seconds;
};

BenchPosition positions[] = {
    {"start", "", 7, 0, 0},
    {"opening", "b1d5 e7e6 d5e3 d7d5 g1f3 b8d7 b2b3 g8e7", 8, 0, 0},
    {"middlegame",
     "b1d5 e7e6 d5e3 d7d5 g1f3 b8d7 b2b3 g8e7 g2g3 e7f5 e3f5 d7f3 e2f3 e6f5 c1b2 d8e7 f1e2 c8e6 "
     "e1g1 e8c8 d2d4 h7h5 c2c4 c8b8 c4d5 d8d5 e2c4 d5d7 d1e2 e6c4",
     9, 0, 0},
    {"endgame",
     "b1d5 e7e6 d5e3 d7d5 g1f3 b8d7 b2b3 g8e7 g2g3 e7f5 e3f5 d7f3 e2f3 e6f5 c1b2 d8e7 f1e2 c8e6 "
     "e1g1 e8c8 d2d4 h7h5 c2c4 c8b8 c4d5 d8d5 e2c4 d5d7 d1e2 e6c4 e2e7 f8e7 b3c4 e7f6 a1d1 h8d8 "
     "d1b1 f6d4 b2a3 d4f6 a3c5 h5h4 c5e3 h4g3 h2g3 f6d4 b1b5 g7g6 f1b1 c7c6 e3f4 b8a8 b5b3 f7f6 "
     "a2a4 d4e5 f4e3 g6g5 f3f4 g5f4 g3f4 e5d6 b1d1 d7h7 c4c5 d8g8 g1f1 d6c7 d1b1 c7d8 b1b2 a8b8 "
     "f2f3 g8h8 b3b4 d8a5 b4b3 h7h1 f1e2 h8h2 e3f2 h1e1 e2d3 e1d1 d3c4 h2h7 f2d4 a5d2 d4f6 d1c1 "
     "f6c3 d2f4 b2e2 b8a8 e2e8 f4b8 c4b4 b7b6 c3e5 h7b7 c5b6 a7b6 b4a3 c1c2 b3d3 c2e2 d3d8 e2e5 "
     "e8e5 f5f4 e5e6 c6c5",
     10, 0, 0},
};

// New game, then the moves of the position as game moves.
bool set_up(const BenchPosition &position) {
    new_game();
    post_thinking = false;
    char text[8];
    for (const char *p = position.moves; *p != '\0';) {
        while (*p == ' ')
            p++;
        int n = 0;
        while (p[n] != '\0' && p[n] != ' ' && n < 7)
            n++;
        if (n == 0) break;
        std::memcpy(text, p, n);
        text[n] = '\0';
        p += n;
        Move move;
        if (!text_to_move(text, &move)) {
            std::fprintf(stderr, "%s: illegal move %s\n", position.name, text);
            return false;
        }
        make_game_move(move);
    }
    return true;
}

void search_position(benchmark::State &state, BenchPosition *position) {
    for (auto _ : state) {
        state.PauseTiming();
        if (!set_up(*position)) {
            state.SkipWithError("illegal move in the bench line");
            return;
        }
        clear_hash_table();
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        search_fixed_depth(position->depth);
        const auto end = std::chrono::steady_clock::now();
        position->nodes = node_count;
        position->seconds = std::chrono::duration<double>(end - begin).count();
    }
    state.counters["nodes"] = static_cast<double>(position->nodes);
    state.counters["nps"] = static_cast<double>(position->nodes) / position->seconds;
}

} // namespace

int main(int argc, char **argv) {
    init_hash_keys();
    hash_size = 8;
    if (!allocate_hash_table()) return 1;
    book_enabled = false;
    for (BenchPosition &p : positions) {
        benchmark::RegisterBenchmark(p.name, search_position, &p)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    int64_t total_nodes = 0;
    double total_seconds = 0;
    std::printf("\n%-12s %5s %12s %9s %12s\n", "position", "depth", "nodes", "seconds", "nps");
    for (const BenchPosition &p : positions) {
        std::printf("%-12s %5d %12lld %9.3f %12.0f\n", p.name, p.depth,
                    static_cast<long long>(p.nodes), p.seconds, p.nodes / p.seconds);
        total_nodes += p.nodes;
        total_seconds += p.seconds;
    }
    std::printf("%-12s %5s %12lld %9.3f %12.0f\n", "total", "", static_cast<long long>(total_nodes),
                total_seconds, total_nodes / total_seconds);
    std::printf("signature: %lld nodes\n", static_cast<long long>(total_nodes));
    free_hash_table();
    return 0;
}
