// Speed of the static evaluation on middlegame positions.
//
// The positions are reached by playing game lines from the start, so they
// carry real move counters, castled flags and renumbered piece lists.
// BM_evaluate repeats one position; BM_evaluate_children evaluates every
// position one pseudo-legal move away (make, evaluate, unmake), with
// BM_make_unmake_children as its baseline without the evaluation, and
// BM_strong_evaluate_children the same with the strong search's evaluation
// (worked out afresh each time, without its cache), and
// BM_strong_evaluate_children_portable with its portable copy (the one a
// processor without the popcnt instruction runs).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "eval/eval.h"
#include "eval/strong_eval.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"

namespace {

// Game lines in coordinate notation, each ending in a middlegame (5 to 11
// pieces besides pawns and kings).
const char *const lines[] = {
    // exchange Spanish, queens off, castled long
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5c6 d7c6 d2d4 e5d4 d1d4 d8d4 f3d4 c8d7 c1e3 e8c8 b1c3 g8e7 "
    "e1c1",
    // Queen's gambit declined with exchanges
    "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7 e2e3 e8g8 g1f3 b8d7 a1c1 c7c6 f1d3 d5c4 d3c4 f6d5 "
    "g5e7 d8e7 e1g1 d5c3 c1c3 e6e5",
    // Sicilian, castled on opposite wings, minor pieces and queens traded
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 b8c6 c1g5 e7e6 d1d2 f8e7 e1c1 e8g8 d4c6 b7c6 "
    "g5f6 e7f6 d2d6 d8d6 d1d6",
    // French exchange, rooks traded on the open e-file
    "e2e4 e7e6 d2d4 d7d5 e4d5 e6d5 g1f3 g8f6 f1d3 f8d6 e1g1 e8g8 c1g5 c8g4 b1d2 b8d7 f1e1 f8e8 "
    "e1e8 d8e8 d1e1 e8e1 a1e1",
};
constexpr int line_count = sizeof(lines) / sizeof(lines[0]);

// Plays line `index` from a new game; false (with a message) when a move of
// it is not legal here.
bool set_up_line(int index) {
    init_hash_keys();
    new_game();
    char text[8];
    const char *p = lines[index];
    while (*p != '\0') {
        int n = 0;
        while (*p != '\0' && *p != ' ' && n < 7)
            text[n++] = *p++;
        text[n] = '\0';
        while (*p == ' ')
            ++p;
        Move move;
        if (!text_to_move(text, &move)) {
            std::fprintf(stderr, "line %d: illegal move %s\n", index, text);
            return false;
        }
        make_game_move(move);
    }
    return true;
}

void BM_evaluate(benchmark::State &state) {
    if (!set_up_line(static_cast<int>(state.range(0)))) {
        state.SkipWithError("illegal line");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(non_pawn_count > 11   ? "opening"
                   : non_pawn_count >= 5 ? "middlegame"
                                         : "endgame");
}
BENCHMARK(BM_evaluate)->DenseRange(0, line_count - 1);

// 0: no evaluation, 1: the design's, 2: the strong one
template <int evaluation> void children(benchmark::State &state) {
    if (!set_up_line(static_cast<int>(state.range(0)))) {
        state.SkipWithError("illegal line");
        return;
    }
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    const int saved_ep = ep_square;
    const HashKey saved_key = position_key;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            make_move(list, i);
            if constexpr (evaluation == 1) benchmark::DoNotOptimize(evaluate());
            if constexpr (evaluation == 2) benchmark::DoNotOptimize(strong_evaluate_white());
            unmake_move(list, i);
            ep_square = saved_ep;
            position_key = saved_key;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_evaluate_children(benchmark::State &state) {
    children<1>(state);
}
void BM_strong_evaluate_children(benchmark::State &state) {
    children<2>(state);
}
void BM_strong_evaluate_children_portable(benchmark::State &state) {
    strong_eval_use_bit_instructions(false);
    children<2>(state);
    strong_eval_use_bit_instructions(true);
}
void BM_make_unmake_children(benchmark::State &state) {
    children<0>(state);
}
BENCHMARK(BM_evaluate_children)->DenseRange(0, line_count - 1);
BENCHMARK(BM_strong_evaluate_children)->DenseRange(0, line_count - 1);
BENCHMARK(BM_strong_evaluate_children_portable)->DenseRange(0, line_count - 1);
BENCHMARK(BM_make_unmake_children)->DenseRange(0, line_count - 1);

} // namespace

BENCHMARK_MAIN();
