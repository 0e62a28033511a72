// Building a book: PGN games and plies replayed per second, from tens of
// thousands of random legal nightrider games generated at start-up; and the
// probe over the book of the shipped self-play games. One core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "book/book.h"
#include "book/builder.h"
#include "book/probe.h"
#include "position/attack.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/position.h"

namespace {

constexpr int bench_games = 30000;
constexpr int bench_game_plies = 40;

const char piece_letters[] = " PPNNKKRRQQBB";

// The legal moves of the position.
int legal_moves(MoveList list, bool *legal) {
    int count = 0;
    generate_moves(list, &count);
    for (int i = 0; i < count; ++i) {
        HashKey key = position_key;
        int ep = ep_square;
        make_move(list, i);
        ++ply;
        legal[i] = is_legal_move(list, i);
        --ply;
        unmake_move(list, i);
        position_key = key;
        ep_square = ep;
    }
    return count;
}

void put_square(std::string &text, int square) {
    text += static_cast<char>('a' + file_of(square));
    text += static_cast<char>('1' + rank_of(square));
}

// Short SAN of list[i]: the piece letter, as much of the from square as
// tells it apart from the same kind of piece, x for a capture, the target,
// =Q for a promotion, + for a check.
std::string san_of(MoveList list, int count, const bool *legal, int i) {
    const Move &m = list[i];
    const int piece = board[m.from];
    std::string text;
    if (m.castle != castle_none) {
        text = (m.castle == castle_white_short || m.castle == castle_black_short) ? "O-O" : "O-O-O";
    } else if (piece == white_pawn || piece == black_pawn) {
        if (m.captured != empty) {
            text += static_cast<char>('a' + file_of(m.from));
            text += 'x';
        }
        put_square(text, m.to);
        if (m.promoted != 0) {
            text += '=';
            text += piece_letters[m.promoted];
        }
    } else {
        text += piece_letters[piece];
        bool twin = false, same_file = false, same_rank = false;
        for (int j = 0; j < count; ++j) {
            const Move &other = list[j];
            if (j == i || !legal[j] || other.to != m.to || board[other.from] != piece) continue;
            twin = true;
            same_file |= file_of(other.from) == file_of(m.from);
            same_rank |= rank_of(other.from) == rank_of(m.from);
        }
        if (twin && !same_file)
            text += static_cast<char>('a' + file_of(m.from));
        else if (twin && !same_rank)
            text += static_cast<char>('1' + rank_of(m.from));
        else if (twin)
            put_square(text, m.from);
        if (m.captured != empty) text += 'x';
        put_square(text, m.to);
    }
    return text;
}

// Random legal games as PGN text in a temporary file; the total of plies.
FILE *random_games(int games, long *total_plies) {
    init_hash_keys();
    FILE *file = std::tmpfile();
    uint32_t seed = 20260101;
    std::string text;
    *total_plies = 0;
    for (int game = 1; game <= games; ++game) {
        text = "[Event \"Random nightrider games\"]\n[Round \"" + std::to_string(game) +
               "\"]\n[Result \"*\"]\n\n";
        new_game();
        for (int p = 0; p < bench_game_plies; ++p) {
            MoveList list;
            bool legal[max_moves];
            int count = legal_moves(list, legal);
            int choices[max_moves], legal_count = 0;
            for (int i = 0; i < count; ++i)
                if (legal[i]) choices[legal_count++] = i;
            if (legal_count == 0) break;
            seed = seed * 1103515245u + 12345u;
            int i = choices[(seed >> 8) % legal_count];
            if (p % 2 == 0) text += std::to_string(p / 2 + 1) + ". ";
            std::string san = san_of(list, count, legal, i);
            make_game_move(list[i]);
            int king = side_to_move ? white_king_square : black_king_square;
            if (is_attacked(king, side_to_move ^ 1)) san += '+';
            text += san + (p % 12 == 11 ? "\n" : " ");
            ++*total_plies;
        }
        text += "*\n\n";
        std::fwrite(text.data(), 1, text.size(), file);
    }
    std::fflush(file);
    return file;
}

FILE *games_file = nullptr;
long games_plies = 0;

// Standard output to /dev/null while the builder prints its progress marks.
int quiet_stdout() {
    std::fflush(stdout);
    int saved = dup(1);
    FILE *null_file = std::fopen("/dev/null", "w");
    dup2(fileno(null_file), 1);
    std::fclose(null_file);
    return saved;
}
void restore_stdout(int saved) {
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
}

void replay_random_games(benchmark::State &state) {
    const int ply_limit = static_cast<int>(state.range(0));
    if (games_file == nullptr) games_file = random_games(bench_games, &games_plies);
    int saved = quiet_stdout();
    allocate_book_table();
    uint32_t games = 0;
    uint64_t occurrences = 0;
    for (auto _ : state) {
        std::memset(book_table, 0, book_table_size * sizeof(BookEntry));
        book_collisions = 0;
        std::rewind(games_file);
        new_game();
        games = replay_pgn_games(games_file, ply_limit);
    }
    occurrences = book_collisions;
    for (uint32_t slot = 0; slot < book_table_size; ++slot)
        occurrences += book_table[slot].count;
    release_book_table();
    restore_stdout(saved);
    if (games != bench_games) state.SkipWithError("games lost");
    // every ply up to the limit was parsed, played and counted
    state.counters["plies_counted"] = static_cast<double>(occurrences);
    state.counters["games_per_second"] = benchmark::Counter(
        static_cast<double>(games) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["plies_per_second"] = benchmark::Counter(
        static_cast<double>(occurrences) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["file_plies"] = static_cast<double>(games_plies);
}
BENCHMARK(replay_random_games)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The probe in the start position and after 1. d4 with the book of the
// shipped games (opens, reads and closes the file each time, as in play).
void probe_shipped_book(benchmark::State &state) {
    init_hash_keys();
    char directory[] = "/tmp/ketril-bench-XXXXXX";
    if (mkdtemp(directory) == nullptr || chdir(directory) != 0) {
        state.SkipWithError("no temporary directory");
        return;
    }
    FILE *pgn = std::fopen(KETRIL_SOURCE_DIR "/data/selfplay.pgn", "rb");
    if (pgn == nullptr) {
        state.SkipWithError("no data/selfplay.pgn");
        return;
    }
    int saved = quiet_stdout();
    allocate_book_table();
    new_game();
    replay_pgn_games(pgn, 20);
    write_book();
    release_book_table();
    restore_stdout(saved);
    std::fclose(pgn);

    new_game();
    Move found = no_move;
    for (auto _ : state) {
        found = book_probe();
        benchmark::DoNotOptimize(found);
    }
    if (found.from == 0) state.SkipWithError("no book move");
    std::remove(book_file_name);
    rmdir(directory);
}
BENCHMARK(probe_shipped_book)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
