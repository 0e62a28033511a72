// Random key tables and the full position key.
#pragma once

#include "position/types.h"

extern int32_t key_random_state;                         // state of random32, 1 at program start
extern HashKey piece_keys[piece_code_count][board_size]; // rows 0 and 13 are zero
extern HashKey ep_keys[board_size];                      // entry 0 is zero
extern HashKey castle_keys_white_short[2];               // index 1 while the right stands
extern HashKey castle_keys_white_long[2];
extern HashKey castle_keys_black_short[2];
extern HashKey castle_keys_black_long[2];
extern HashKey side_keys[2]; // by side_to_move

// Next 32-bit word of the engine's own fixed-seed generator.
uint32_t random32();
// Fills every key table on its first call; later calls keep the keys.
void init_hash_keys();
// The full key of the current position, computed from scratch.
HashKey compute_position_key();

inline void xor_key(HashKey &key, const HashKey &term) {
    key.low ^= term.low;
    key.high ^= term.high;
}
inline bool same_key(const HashKey &a, const HashKey &b) {
    return a.low == b.low && a.high == b.high;
}
