// The endgame tables: building one (the retrograde analysis), and the probe
// of the global position, which the search makes at its nodes: the answer
// from a table in memory, and the quick refusal of a position with too many
// men.
#include <benchmark/benchmark.h>

#include "position/keys.h"
#include "position/position.h"
#include "tablebase/generate.h"
#include "tablebase/index.h"
#include "tablebase/tablebase.h"

namespace {

constexpr int bench_threads = 4;

// The tables rook against nightrider leads into, then that one.
void build_rook_against_nightrider() {
    static bool built = false;
    if (built) return;
    init_hash_keys();
    for (const char *name : {"KRvK", "KNvK", "KRvKN"}) {
        TableFigures figures;
        tb_generate(tb_layout_by_name(name), bench_threads, &figures);
    }
    built = true;
}

// A position of the rook against the nightrider on the global board.
void set_rook_against_nightrider() {
    int codes[board_size];
    for (int &code : codes)
        code = empty;
    codes[c3] = white_king;
    codes[f6] = black_king;
    codes[a1] = white_rook;
    codes[h8] = black_knight;
    side_to_move = white;
    set_up_position(codes);
}

void BM_GenerateRookAgainstNightrider(benchmark::State &state) {
    init_hash_keys();
    for (const char *name : {"KRvK", "KNvK"}) {
        TableFigures figures;
        tb_generate(tb_layout_by_name(name), bench_threads, &figures);
    }
    for (auto _ : state) {
        TableFigures figures;
        benchmark::DoNotOptimize(tb_generate(tb_layout_by_name("KRvKN"), bench_threads, &figures));
    }
}
BENCHMARK(BM_GenerateRookAgainstNightrider)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ProbeTablePosition(benchmark::State &state) {
    build_rook_against_nightrider();
    set_rook_against_nightrider();
    int dtm = 0;
    if (!tablebase_probe(&dtm)) state.SkipWithError("no answer from the table");
    for (auto _ : state) {
        benchmark::DoNotOptimize(tablebase_probe(&dtm));
        benchmark::DoNotOptimize(dtm);
    }
}
BENCHMARK(BM_ProbeTablePosition);

void BM_ProbeStartPosition(benchmark::State &state) {
    build_rook_against_nightrider();
    new_game();
    int dtm = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(tablebase_probe(&dtm));
}
BENCHMARK(BM_ProbeStartPosition);

} // namespace

BENCHMARK_MAIN();
