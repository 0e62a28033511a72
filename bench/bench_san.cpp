// SAN parsing speed: parse_san over the SAN texts of every legal move of a
// few positions (each call generates the moves, fits the pattern and tests
// the legality of the fitting moves), and the looks_like_san shape test.
// One core.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "position/attack.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"
#include "position/san.h"

namespace {

// Positions as move sequences from the start.
const std::vector<std::vector<const char *>> bench_lines = {
    {},
    {"e2e4", "e7e5", "f1c4", "f8c5", "d2d3", "d7d6"},
    {"d2d4", "d7d5", "c1f4", "c8f5", "e2e3", "e7e6", "f1d3", "f8d6"},
    {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3", "d5a5", "d2d4", "g8f6", "g1f3", "c8f5"},
};

// Sets up position p; false when a move of its line is not legal.
bool set_up(size_t p) {
    init_hash_keys();
    new_game();
    for (const char *text : bench_lines[p]) {
        Move move;
        if (!text_to_move(text, &move)) return false;
        make_game_move(move);
    }
    return true;
}

// The legal moves of the current position.
std::vector<Move> legal_moves() {
    std::vector<Move> legal;
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    for (int i = 0; i < count; ++i) {
        const HashKey key = position_key;
        const int ep = ep_square;
        make_move(list, i);
        ++ply;
        if (is_legal_move(list, i)) legal.push_back(list[i]);
        --ply;
        unmake_move(list, i);
        position_key = key;
        ep_square = ep;
    }
    return legal;
}

const char piece_letter[] = "  NNKKRRQQBB";

void put_square(std::string &text, int square) {
    text += static_cast<char>('a' + file_of(square));
    text += static_cast<char>('1' + rank_of(square));
}

// Short SAN of a legal move: piece letter, the least disambiguation that
// tells it from its twins, x for a capture, the target, =Q and the like.
std::string san_of(const Move &move, const std::vector<Move> &legal) {
    const int piece = board[move.from];
    if (move.castle != 0) return move.castle == 1 || move.castle == 3 ? "O-O" : "O-O-O";
    std::string text;
    const bool capture = move.captured != empty;
    if (piece == white_pawn || piece == black_pawn) {
        if (capture) {
            text += static_cast<char>('a' + file_of(move.from));
            text += 'x';
        }
        put_square(text, move.to);
        if (move.promoted != 0) {
            text += '=';
            text += piece_letter[move.promoted];
        }
        return text;
    }
    text += piece_letter[piece];
    bool twin = false, same_file = false, same_rank = false;
    for (const Move &other : legal) {
        if (other.to != move.to || other.from == move.from || board[other.from] != piece) continue;
        twin = true;
        same_file |= file_of(other.from) == file_of(move.from);
        same_rank |= rank_of(other.from) == rank_of(move.from);
    }
    if (twin) {
        if (!same_file)
            text += static_cast<char>('a' + file_of(move.from));
        else if (!same_rank)
            text += static_cast<char>('1' + rank_of(move.from));
        else
            put_square(text, move.from);
    }
    if (capture) text += 'x';
    put_square(text, move.to);
    return text;
}

// The SAN texts of every legal move of the current position; counts those
// that parse_san does not resolve to their own move.
std::vector<std::string> san_texts(int *unresolved) {
    const std::vector<Move> legal = legal_moves();
    std::vector<std::string> texts;
    *unresolved = 0;
    for (const Move &move : legal) {
        texts.push_back(san_of(move, legal));
        const Move parsed = parse_san(texts.back().c_str());
        if (!same_move(parsed, move)) ++*unresolved;
    }
    return texts;
}

void BM_ParseSan(benchmark::State &state) {
    if (!set_up(static_cast<size_t>(state.range(0)))) {
        state.SkipWithError("a move of the line is not legal");
        return;
    }
    int unresolved = 0;
    const std::vector<std::string> texts = san_texts(&unresolved);
    for (auto _ : state) {
        for (const std::string &text : texts)
            benchmark::DoNotOptimize(parse_san(text.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
    state.counters["moves"] = static_cast<double>(texts.size());
    state.counters["unresolved"] = unresolved;
}
BENCHMARK(BM_ParseSan)->DenseRange(0, 3);

void BM_LooksLikeSan(benchmark::State &state) {
    std::vector<std::string> texts;
    for (size_t p = 0; p < bench_lines.size(); ++p) {
        if (!set_up(p)) continue;
        int unresolved = 0;
        for (const std::string &text : san_texts(&unresolved))
            texts.push_back(text);
    }
    // and some tokens of a PGN file that are no moves
    for (const char *token : {"1.", "1-0", "{comment}", "[Event", "\"Ketril\"]", "$1", "*", "12."})
        texts.push_back(token);
    for (auto _ : state) {
        for (const std::string &text : texts)
            benchmark::DoNotOptimize(looks_like_san(text.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_LooksLikeSan);

} // namespace

BENCHMARK_MAIN();
