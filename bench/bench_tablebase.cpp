// The endgame tables: building one (the retrograde analysis), the probe of
// the global position, which the search makes at its nodes (the answer from a
// table in memory, and the quick refusal of a position with too many men),
// and the first move a game plays in the largest table, K+N+N v K+R, at
// 1 s + 0.01 s, right after the tables were looked for: the worst first
// probe a game meets. That one needs the table files (make tablebases
// TABLEBASE_MEN=5) in the folder KETRIL_BENCH_TABLES names, by default the
// build folder the benchmark lies in; without them it is not run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/game.h"
#include "platform/platform.h"
#include "position/fen.h"
#include "position/keys.h"
#include "position/position.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/timing.h"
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

// The first move of a game in (or one capture from) K+N+N v K+R: the tables
// looked for afresh, as at the engine's start, then one think at 1 s + 0.01 s.
// Counters: the slowest move of the runs (worst_ms) and the deepest
// iteration it reached (depth).
void BM_FirstTableMoveInGame(benchmark::State &state, const std::string &folder, const char *fen) {
    if (chdir(folder.c_str()) != 0) {
        state.SkipWithError("no tables folder");
        return;
    }
    init_hash_keys();
    if (hash_table == nullptr && !allocate_hash_table()) {
        state.SkipWithError("no hash table");
        return;
    }
    double worst = 0; // milliseconds
    int depth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tablebase_init();
        new_game();
        SetUpPosition position{};
        if (!read_fen(fen, &position)) {
            state.SkipWithError("bad FEN");
            break;
        }
        set_up_fen_position(position);
        post_thinking = false;
        moves_per_control = 0;
        base_time = 100;
        time_increment = 1;
        engine_clock = 100;
        opponent_clock = 100;
        move_time = 0;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        start_time = get_wall_time();
        benchmark::DoNotOptimize(think());
        const double took =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (took >= worst) {
            worst = took;
            depth = iteration_depth;
        }
    }
    state.counters["worst_ms"] = worst;
    state.counters["depth"] = depth;
}

// Where the table files are: KETRIL_BENCH_TABLES, or the folder above the
// one the benchmark program lies in.
std::string tables_folder(const char *program) {
    if (const char *named = std::getenv("KETRIL_BENCH_TABLES")) return named;
    std::string path = program;
    for (int up = 0; up < 2; ++up) {
        const size_t slash = path.find_last_of('/');
        path = slash == std::string::npos ? "." : path.substr(0, slash);
    }
    return path.empty() ? "/" : path;
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    const std::string folder = tables_folder(argv[0]);
    if (std::FILE *table = std::fopen((folder + "/KNNvKR.ktb").c_str(), "rb")) {
        std::fclose(table);
        struct Game {
            const char *name;
            const char *fen;
        };
        // in the table with either side to move, and one capture away (the
        // king takes the pawn: the search's first probes come at its nodes)
        static const Game games[] = {
            {"BM_FirstTableMoveInGame/in_table_white", "8/8/3k4/8/2r5/8/1NN5/4K3 w - - 0 1"},
            {"BM_FirstTableMoveInGame/in_table_black", "8/8/3k4/8/2r5/8/1NN5/4K3 b - - 0 1"},
            {"BM_FirstTableMoveInGame/capture_away", "8/8/3k4/3P4/2r5/8/1NN5/4K3 b - - 0 1"},
        };
        for (const Game &game : games)
            benchmark::RegisterBenchmark(game.name, BM_FirstTableMoveInGame, folder, game.fen)
                ->Iterations(5)
                ->Unit(benchmark::kMillisecond);
    } else {
        std::printf("BM_FirstTableMoveInGame: no KNNvKR.ktb in %s (make tablebases "
                    "TABLEBASE_MEN=5, or KETRIL_BENCH_TABLES): not run\n",
                    folder.c_str());
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
