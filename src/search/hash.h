// The transposition table: its size and allocation, probing and filling, and
// the principal variation rebuilt from it.
#pragma once

#include <cstdint>

#include "position/position.h"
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

// Size of one entry in bytes, as the sizing rule and the memory report count it.
constexpr uint64_t hash_entry_bytes = 24;
// The largest table: key_low (32 bits) must be able to index every entry.
constexpr uint64_t max_hash_entries = uint64_t{1} << 32;
// An upper bound stored at most this many plies shallower than the node
// still tells it that a null move would not reach beta.
constexpr int null_probe_margin = 2;

// What a probe tells the node.
enum ProbeVerdict : int {
    probe_miss = 0,    // go on
    probe_no_null = 1, // go on, but a null move would not reach beta
    probe_cut = 2,     // return the value
};

extern int32_t hash_size;     // value of "-hash"; 0 selects the default
extern HashEntry *hash_table; // the table, hash_mask + 1 entries
extern uint64_t hash_mask;    // entries - 1
// Beside the table, in the same allocation: bits 16..31 of each entry's
// key_low, kept by store_hash. Most probes meet another position's entry;
// this array is a twelfth of the table's size and mostly in the cache, so
// such a probe is answered without loading the entry itself.
extern uint16_t *hash_tags;

// Number of entries for a "-hash" size (0 selects 8): the smallest power of
// two 2^k, k >= 1, whose 24-byte entries exceed hash_size << 19 bytes.
uint64_t hash_entries_for_size(int64_t size);
// Bytes the table takes per entry with everything else it allocates (the tag).
constexpr uint64_t hash_bytes_per_entry = hash_entry_bytes + sizeof(uint16_t);
// Number of entries of the largest table (a power of two, at least 2) whose
// entries and tags fit in megabytes MB; 0 when not even that one fits.
uint64_t hash_entries_for_memory(int64_t megabytes);
// Replaces the table by a zeroed one of entries entries (a power of two),
// without the memory report; false, with the table as it was, when the
// memory is unavailable.
bool resize_hash_table(uint64_t entries);
// Sizes the table from hash_size, prints the memory report and clears it;
// false, after the error line on standard error, when the size is refused or
// the memory unavailable (the caller then ends the program with exit code 1).
bool allocate_hash_table();
// Releases the table (harmless when it was never allocated).
void free_hash_table();
// Sets the depth of every entry to 0 ("new"); a table that holds the strong
// search's entries, whose layout differs, is zeroed instead.
void clear_hash_depths();
// The strong search keeps its own entries in the same memory (search/
// strong_tt.h), so that "-hash" and "memory" size both searches alike. Set
// while the table holds the strong search's entries.
extern bool hash_holds_strong;
// Hands the table to the design's search (strong false) or the strong one;
// when it changes hands it is zeroed first, so neither search ever reads the
// other's entries.
void claim_hash_table(bool strong);
// Zeroes every entry (used by tests and the benchmark for a fresh table).
void clear_hash_table();

// The entry the current position maps to.
inline HashEntry &hash_slot() {
    return hash_table[position_key.low & hash_mask];
}

// The tag of a key_low.
inline uint16_t hash_tag_of(uint32_t key_low) {
    return static_cast<uint16_t>(key_low >> 16);
}
// False when the current position's entry surely holds another key_low (the
// tags differ); true when it may hold this one.
inline bool hash_slot_may_match() {
    return hash_tags[position_key.low & hash_mask] == hash_tag_of(position_key.low);
}
// Sets the tag of the current position's entry from the key_low it holds,
// for code that writes an entry directly (tests).
inline void retag_hash_slot() {
    hash_tags[position_key.low & hash_mask] = hash_tag_of(hash_slot().key_low);
}

// Starts loading the entry of a key_low and its tag into the cache, so that
// the probe does not wait for memory; the tag is read first.
inline void prefetch_hash_entry(uint32_t key_low) {
    __builtin_prefetch(&hash_tags[key_low & hash_mask]);
    __builtin_prefetch(&hash_table[key_low & hash_mask]);
}
// The same for the current position, whose probe comes at the next node.
inline void prefetch_hash_slot() {
    prefetch_hash_entry(position_key.low);
}

// Probes the entry of the current position (at the current ply) for a node
// with this window and depth; fills *hash_move and, on a cut, *value.
ProbeVerdict probe_hash(int alpha, int beta, int depth, Move *hash_move, int *value);
// Stores a result for the current position under the depth-preferred rule.
void store_hash(int depth, int score, Move move, int bound);
// Mate scores relative to the node at ply p, and back.
int score_to_table(int score, int at_ply);
int score_from_table(int score, int at_ply);
// Extends row 1 of pv_table with up to n moves found in the table, from the
// current position (the root, ply 1).
void pv_from_hash(int n);
