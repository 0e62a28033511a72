// The key tables may be filled only once per process: a second fill would
// give other keys. Filled tables are recognised by a non-zero entry.
#pragma once

#include "position/keys.h"

inline void init_hash_keys_once() {
    const HashKey &probe = piece_keys[white_pawn][a1];
    if (probe.low == 0 && probe.high == 0) init_hash_keys();
}
