// Helpers shared by the fuzz targets: a quiet, private working directory, a
// handful of positions to fuzz from, and the check that a function left the
// position as it found it (support/snapshot.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "position/position.h"
#include "position/types.h"
#include "support/snapshot.h"

// Number of positions set_fuzz_position knows.
constexpr int fuzz_position_count = 10;

// Once per process: key tables, standard output to /dev/null, a fresh
// temporary working directory (so book files written or read stay private).
void fuzz_init();
// Sets up position index % fuzz_position_count: the start position, a few
// positions reached by chosen moves (en passant, castling, promotion, check)
// and a few reached by seeded random legal games.
void set_fuzz_position(int index);
// Fails with the name of the part that changed, if any.
void check_unchanged(const PositionSnapshot &snapshot, const char *what);
// Writes what went wrong and aborts, which libFuzzer reports as a crash.
[[noreturn]] void fuzz_fail(const char *what);
// Whether move is a legal move of the current position (its coordinate text
// reads back to the same move).
bool is_legal_game_move(Move move);
// A read-only stream over the bytes (an empty input reads as /dev/null).
FILE *open_bytes(const uint8_t *data, size_t size);
