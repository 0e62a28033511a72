// The opening book: probe, SAN parsing and the builder.
#pragma once

#include <cstdint>

#include "position/types.h"

struct BookEntry {
    uint32_t key_low;
    uint32_t key_high;
    uint16_t count;
    uint16_t padding;
};
static_assert(sizeof(BookEntry) == 12, "a book record is 12 bytes");

constexpr uint32_t book_bucket_mask = 2097151;  // 2^21 - 1
extern bool book_enabled;                       // cleared for the run once the book is unusable

// The book move for the current position, or no_move.
Move book_probe();
// The unique legal move the SAN text describes, or no_move.
Move parse_san(const char *text);
// Whether the whole token has the shape of a SAN move.
bool looks_like_san(const char *token);
// Builds "ketril.obk" from a PGN file and ends the program.
[[noreturn]] void build_book(const char *pgn_file_name, int max_ply);
