// Helpers shared by the fuzz targets: a quiet, private working directory, a
// handful of positions to fuzz from, and a snapshot of the whole position
// state to prove that a function left it as it found it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "position/position.h"
#include "position/types.h"

// Everything a game position is made of; make_move's scratch (piece-list
// slot 0, key_history past history_count, the per-ply save slots) is left out
// on purpose.
struct PositionSnapshot {
    int board[board_size];
    int piece_list[max_piece_slots];
    int square_slot[board_size];
    int piece_count;
    int white_king_square;
    int black_king_square;
    int side_to_move;
    int ep_square;
    int square_move_count[board_size];
    int white_castled;
    int black_castled;
    int fifty_count;
    int ply;
    HashKey position_key;
    int history_count;
    HashKey key_history[key_history_size];
    int non_pawn_count;
    bool captures_only;
};

// Number of positions set_fuzz_position knows.
constexpr int fuzz_position_count = 10;

// Once per process: key tables, standard output to /dev/null, a fresh
// temporary working directory (so book files written or read stay private).
void fuzz_init();
// Sets up position index % fuzz_position_count: the start position, a few
// positions reached by chosen moves (en passant, castling, promotion, check)
// and a few reached by seeded random legal games.
void set_fuzz_position(int index);
// Copies the position state.
void take_snapshot(PositionSnapshot *snapshot);
// The name of the first part of the position state that differs from the
// snapshot, or nullptr when none does.
const char *snapshot_difference(const PositionSnapshot &snapshot);
// Fails with the name of the part that changed, if any.
void check_unchanged(const PositionSnapshot &snapshot, const char *what);
// Writes what went wrong and aborts, which libFuzzer reports as a crash.
[[noreturn]] void fuzz_fail(const char *what);
// Whether move is a legal move of the current position (its coordinate text
// reads back to the same move).
bool is_legal_game_move(Move move);
// A read-only stream over the bytes (an empty input reads as /dev/null).
FILE *open_bytes(const uint8_t *data, size_t size);
