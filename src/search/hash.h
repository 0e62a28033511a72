// The transposition table.
#pragma once

#include <cstdint>

#include "position/types.h"

enum Bound : uint8_t {
    bound_none = 0,
    bound_exact = 2,
    bound_upper = 3,
    bound_lower = 4,
};

struct HashEntry {
    uint32_t key_low;
    uint32_t key_high;
    uint8_t depth;
    int32_t score;
    Move move;
    uint8_t bound;
};
static_assert(sizeof(HashEntry) == 24, "a table entry is 24 bytes");

extern HashEntry *hash_table;   // the table, hash_mask + 1 entries
extern uint64_t hash_mask;      // entries - 1

// Sizes the table from hash_size, prints the memory report and clears it;
// ends the program with exit code 1 when the size is refused or unavailable.
void allocate_hash_table();
// Releases the table (harmless when it was never allocated).
void free_hash_table();
// Sets the depth of every entry to 0 ("new").
void clear_hash_depths();
