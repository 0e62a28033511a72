// The key tables may be filled only once per process.
#pragma once

#include "position/keys.h"

inline void init_hash_keys_once() {
    static bool done = false;
    if (!done) {
        init_hash_keys();
        done = true;
    }
}
