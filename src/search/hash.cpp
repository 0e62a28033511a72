// The transposition table: sizing, probing, storing and the principal
// variation read back from it.
#include "search/hash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "position/attack.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "position/position.h"
#include "search/shared.h"

int32_t hash_size = 0;
HashEntry *hash_table = nullptr;
uint64_t hash_mask = 0;
uint16_t *hash_tags = nullptr;

uint64_t hash_entries_for_size(int64_t size) {
    if (size == 0) size = 8;
    const uint64_t budget = static_cast<uint64_t>(size) << 19;
    uint64_t entries = 2;
    while (entries * hash_entry_bytes <= budget)
        entries <<= 1;
    return entries;
}

uint64_t hash_entries_for_memory(int64_t megabytes) {
    if (megabytes <= 0) return 0;
    const uint64_t budget = static_cast<uint64_t>(megabytes) << 20;
    if (2 * hash_bytes_per_entry > budget) return 0;
    uint64_t entries = 2;
    while (entries < max_hash_entries && 2 * entries * hash_bytes_per_entry <= budget)
        entries <<= 1;
    return entries;
}

// Allocates a table of entries entries with its tags; false when the memory
// is unavailable (the globals then stay as they were).
static bool allocate_entries(uint64_t entries) {
    const uint64_t bytes = entries * hash_entry_bytes;
    auto *table = static_cast<HashEntry *>(allocate_table_memory(entries * hash_bytes_per_entry));
    if (table == nullptr) return false;
    hash_table = table;
    hash_mask = entries - 1;
    hash_tags = reinterpret_cast<uint16_t *>(reinterpret_cast<char *>(hash_table) + bytes);
    return true;
}

bool resize_hash_table(uint64_t entries) {
    const uint64_t old_entries = hash_table == nullptr ? 0 : hash_mask + 1;
    if (entries == old_entries) {
        clear_hash_table();
        return true;
    }
    // The old table goes first, so that both never need memory at once; it
    // comes back when the new size cannot be had.
    free_hash_table();
    if (!allocate_entries(entries)) {
        if (old_entries != 0 && !allocate_entries(old_entries)) return false;
        clear_hash_table();
        return false;
    }
    clear_hash_table();
    return true;
}

bool allocate_hash_table() {
    if (hash_size == 0) hash_size = 8;
    const uint64_t entries = hash_entries_for_size(hash_size);
    if (entries > max_hash_entries) {
        std::fprintf(stderr, "Hash size %d is too large: at most %llu hash entries are possible\n",
                     hash_size, static_cast<unsigned long long>(max_hash_entries));
        return false;
    }
    const uint64_t bytes = entries * hash_entry_bytes;
    if (!allocate_entries(entries)) {
        std::fprintf(stderr, "Couldn't allocate memory for hash tables!\n");
        return false;
    }
    std::printf("\nMemory Allocation:\n");
    std::printf("%lu hash entries * %lu bytes/entry = %lu kb of RAM\n",
                static_cast<unsigned long>(entries), static_cast<unsigned long>(hash_entry_bytes),
                static_cast<unsigned long>(bytes / 1024));
    clear_hash_table();
    return true;
}

void free_hash_table() {
    free_table_memory(hash_table);
    hash_table = nullptr;
    hash_mask = 0;
    hash_tags = nullptr;
}

void clear_hash_table() {
    if (hash_table == nullptr) return;
    std::memset(hash_table, 0, (hash_mask + 1) * hash_entry_bytes);
    std::memset(hash_tags, 0, (hash_mask + 1) * sizeof(uint16_t));
}

bool hash_holds_strong = false;

void claim_hash_table(bool strong) {
    if (hash_holds_strong == strong) return;
    clear_hash_table();
    hash_holds_strong = strong;
}

void clear_hash_depths() {
    if (hash_table == nullptr) return;
    if (hash_holds_strong) {
        clear_hash_table();
        return;
    }
    for (uint64_t i = 0; i <= hash_mask; i++)
        hash_table[i].depth = 0;
}

// A mate score counts plies from the root; in the table it counts from the
// stored position, so that it stays right when the position is met at
// another distance from the root.
int score_to_table(int score, int at_ply) {
    if (score > mate_threshold) return score + at_ply;
    if (score < -mate_threshold) return score - at_ply;
    return score;
}

int score_from_table(int score, int at_ply) {
    if (score > mate_threshold) return score - at_ply;
    if (score < -mate_threshold) return score + at_ply;
    return score;
}

ProbeVerdict probe_hash(int alpha, int beta, int depth, Move *hash_move, int *value) {
    const HashEntry &entry = hash_slot();
    if (entry.key_low != position_key.low || entry.key_high != position_key.high) return probe_miss;
    *hash_move = entry.move;
    const int score = score_from_table(entry.score, ply);
    // An upper bound from nearly full depth says a null move would fail too.
    ProbeVerdict verdict = probe_miss;
    if (entry.depth >= depth - null_probe_margin && score < beta && entry.bound == bound_upper)
        verdict = probe_no_null;
    if (entry.depth < depth) return verdict;
    if (entry.bound == bound_upper && score <= alpha) {
        *value = alpha;
        return probe_cut;
    }
    if (entry.bound == bound_lower && score >= beta) {
        *value = beta;
        return probe_cut;
    }
    if (entry.bound == bound_exact) {
        *value = score;
        return probe_cut;
    }
    return verdict;
}

void store_hash(int depth, int score, Move move, int bound) {
    HashEntry &entry = hash_slot();
    // depth-preferred: a shallower result never replaces a deeper one
    if (depth < entry.depth) return;
    entry.key_low = position_key.low;
    entry.key_high = position_key.high;
    hash_tags[position_key.low & hash_mask] = hash_tag_of(position_key.low);
    entry.depth = static_cast<uint8_t>(depth);
    entry.score = score_to_table(score, ply);
    entry.move = move;
    entry.bound = static_cast<uint8_t>(bound);
}

void pv_from_hash(int n) {
    if (n == 0) return;
    const HashEntry &entry = hash_slot();
    if (entry.key_low != position_key.low || entry.key_high != position_key.high) return;
    // The stored move may belong to another position with the same key, so
    // it is only trusted as a legal move of this one.
    char text[6];
    move_to_text(text, entry.move);
    MoveList list;
    if (!text_to_move(text, &list[0])) return;
    const Move move = list[0];
    pv_table[1][iteration_depth - n + 1] = move;
    pv_length[1] = iteration_depth - n + 2;

    const HashKey saved_key = position_key;
    const int saved_ep = ep_square;
    make_move(list, 0);
    ply++;
    const bool legal =
        move.castle != castle_none
            ? castle_path_safe(move.castle)
            : !is_attacked(side_to_move ? black_king_square : white_king_square, side_to_move);
    if (legal) pv_from_hash(n - 1);
    ply--;
    unmake_move(list, 0);
    ep_square = saved_ep;
    position_key = saved_key;
}
