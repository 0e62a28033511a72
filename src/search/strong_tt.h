// The strong search's transposition table. It lives in the memory of the
// design's table (search/hash.h), which "-hash" and "memory" size, read as
// buckets of four 16-byte entries, one cache line each. An entry keeps the
// static evaluation beside the score, and replacement prefers deep entries
// of the running search over shallow or old ones.
#pragma once

#include <cstdint>

#include "position/position.h"
#include "position/types.h"
#include "search/hash.h"

// Bounds as two bits: the score is at most (upper), at least (lower) or
// exactly (exact) the value of the position.
constexpr uint8_t strong_bound_none = 0;
constexpr uint8_t strong_bound_upper = 1;
constexpr uint8_t strong_bound_lower = 2;
constexpr uint8_t strong_bound_exact = 3;

// No static evaluation stored (the node was in check).
constexpr int strong_no_eval = -32768;

struct StrongEntry {
    uint32_t key;      // key_high of the position
    int32_t score;     // mate scores relative to the position (score_to_table)
    int16_t eval;      // static evaluation, strong_no_eval for none
    uint8_t from;      // best or refuting move: from square, 0 for none
    uint8_t to;        // its to square
    uint8_t promoted;  // its promotion code
    int8_t depth;      // remaining depth of the search that stored it
    uint8_t age_bound; // generation << 2 | bound; 0 for an empty entry
    uint8_t padding;
};
static_assert(sizeof(StrongEntry) == 16, "four entries fill a cache line");

constexpr int strong_bucket_entries = 4;
struct StrongBucket {
    StrongEntry entry[strong_bucket_entries];
};

// The generation of the running search (1..63), advanced by every think.
extern uint8_t strong_generation;

// What a probe found, decoded for the node.
struct StrongProbe {
    bool found;
    Move move; // from, to and promoted only: it must be matched to a generated move
    int score; // relative to the node (mate scores by its ply)
    int eval;
    int depth;
    int bound;
};

// The number of buckets the table's memory holds (0: too small for one).
uint64_t strong_bucket_count();
// The bucket of the current position.
StrongBucket *strong_bucket_of(const HashKey &key);
// Looks the current position up at the current ply.
StrongProbe strong_tt_probe();
// Stores a result for the current position at the current ply. A move of
// no_move keeps the move already stored for the same position.
void strong_tt_store(int depth, int score, int eval, Move move, int bound);
// A new search: the next generation, so that old entries give way first.
void strong_tt_new_search();
// Starts loading the bucket of a key into the cache.
void strong_tt_prefetch(const HashKey &key);
