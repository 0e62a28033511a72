// The strong search's transposition table in the memory of the design's.
#include "search/strong_tt.h"

#include "search/hash.h"

uint8_t strong_generation = 1;

uint64_t strong_bucket_count() {
    if (hash_table == nullptr) return 0;
    return (hash_mask + 1) * hash_entry_bytes / sizeof(StrongBucket);
}

StrongBucket *strong_bucket_of(const HashKey &key) {
    const uint64_t buckets = strong_bucket_count();
    if (buckets == 0) return nullptr;
    // the low half, spread over any number of buckets
    const uint64_t index = (static_cast<uint64_t>(key.low) * buckets) >> 32;
    return reinterpret_cast<StrongBucket *>(hash_table) + index;
}

void strong_tt_prefetch(const HashKey &key) {
    const uint64_t buckets = strong_bucket_count();
    if (buckets == 0) return;
    const uint64_t index = (static_cast<uint64_t>(key.low) * buckets) >> 32;
    __builtin_prefetch(reinterpret_cast<StrongBucket *>(hash_table) + index);
}

// The key an entry keeps: the high half of position_key with the castling
// rights the position really has mixed in. position_key's castling terms
// follow the king only (a rook leaving its corner, or taken on it, switches
// none), so two positions that differ in a right lost through a rook share
// position_key; their scores, moves and static evaluations differ, and the
// entry must not hand one's to the other. The bucket stays the one of
// position_key, so a prefetch made from position_key alone still holds.
static uint32_t entry_key() {
    return position_key.high ^ (static_cast<uint32_t>(kept_castling_rights) * 0x9e3779b9u);
}

StrongProbe strong_tt_probe() {
    StrongProbe probe{false, no_move, 0, strong_no_eval, 0, strong_bound_none};
    StrongBucket *bucket = strong_bucket_of(position_key);
    if (bucket == nullptr) return probe;
    const uint32_t key = entry_key();
    for (StrongEntry &e : bucket->entry) {
        if (e.key != key || e.age_bound == 0) continue;
        probe.found = true;
        probe.move = no_move;
        probe.move.from = e.from;
        probe.move.to = e.to;
        probe.move.promoted = e.promoted;
        probe.score = score_from_table(e.score, ply);
        probe.eval = e.eval;
        probe.depth = e.depth;
        probe.bound = e.age_bound & 3;
        // refreshed: the entry belongs to this search now
        e.age_bound = static_cast<uint8_t>(strong_generation << 2 | (e.age_bound & 3));
        return probe;
    }
    return probe;
}

namespace {
// How many generations an entry is behind the running one.
int age_of(const StrongEntry &e) {
    return (strong_generation - (e.age_bound >> 2)) & 63;
}
} // namespace

void strong_tt_store(int depth, int score, int eval, Move move, int bound) {
    StrongBucket *bucket = strong_bucket_of(position_key);
    if (bucket == nullptr) return;
    const uint32_t key = entry_key();
    StrongEntry *slot = nullptr;
    for (StrongEntry &e : bucket->entry)
        if (e.age_bound != 0 && e.key == key) {
            slot = &e;
            break;
        }
    if (slot == nullptr) {
        // the emptiest, else the shallowest taking age into account
        slot = &bucket->entry[0];
        int worst = 1 << 30;
        for (StrongEntry &e : bucket->entry) {
            const int value = e.age_bound == 0 ? -1000 : e.depth - 8 * age_of(e);
            if (value < worst) {
                worst = value;
                slot = &e;
            }
        }
    } else if (bound != strong_bound_exact && depth + 4 < slot->depth && age_of(*slot) == 0) {
        // a much deeper result of this search stays, unless this one is exact
        if (move.from != 0) {
            slot->from = move.from;
            slot->to = move.to;
            slot->promoted = move.promoted;
        }
        return;
    }
    const bool same = slot->age_bound != 0 && slot->key == key;
    if (move.from != 0 || !same) {
        slot->from = move.from;
        slot->to = move.to;
        slot->promoted = move.promoted;
    }
    slot->key = key;
    slot->score = score_to_table(score, ply);
    slot->eval = static_cast<int16_t>(eval < -32000 ? strong_no_eval : eval > 32000 ? 32000 : eval);
    slot->depth = static_cast<int8_t>(depth < -100 ? -100 : depth > 127 ? 127 : depth);
    slot->age_bound = static_cast<uint8_t>(strong_generation << 2 | bound);
}

void strong_tt_new_search() {
    strong_generation = static_cast<uint8_t>(strong_generation % 63 + 1);
}
