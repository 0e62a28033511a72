// Zobrist-style keys from the engine's own fixed-seed generator, so every
// run (and every book build) gets the same keys.
#include "position/keys.h"

#include "position/position.h"

int32_t key_random_state = 1;
HashKey piece_keys[piece_code_count][board_size];
HashKey ep_keys[board_size];
HashKey castle_keys_white_short[2];
HashKey castle_keys_white_long[2];
HashKey castle_keys_black_short[2];
HashKey castle_keys_black_long[2];
HashKey side_keys[2];

// One byte from the linear congruential generator: the state's quotient by
// 65536 (truncated toward zero, the state being signed), low 15 bits, mod 257;
// a 256 is thrown away and drawn again.
static uint32_t random_byte() {
    for (;;) {
        key_random_state =
            static_cast<int32_t>(static_cast<uint32_t>(key_random_state) * 1103515245u + 12345u);
        int32_t v = (key_random_state / 65536) & 0x7FFF;
        int32_t b = v % 257;
        if (b != 256) return static_cast<uint32_t>(b);
    }
}

uint32_t random32() {
    uint32_t b0 = random_byte();
    uint32_t b1 = random_byte();
    uint32_t b2 = random_byte();
    uint32_t b3 = random_byte();
    return b0 + 256u * b1 + 65536u * b2 + 16777216u * b3;
}

static HashKey random_key() {
    HashKey key;
    key.low = random32();
    key.high = random32();
    return key;
}

void init_hash_keys() {
    // The generator is never reseeded, so a second fill would draw other
    // keys: the tables are filled on the first call only.
    static bool filled = false;
    if (filled) return;
    filled = true;
    for (int square = 0; square < board_size; ++square) {
        piece_keys[off_board][square] = HashKey{0, 0};
        piece_keys[empty][square] = HashKey{0, 0};
    }
    for (int code = white_pawn; code <= black_bishop; ++code)
        for (int square = 0; square < board_size; ++square)
            piece_keys[code][square] = random_key();
    ep_keys[0] = HashKey{0, 0};
    for (int square = 1; square < board_size; ++square)
        ep_keys[square] = random_key();
    for (int j = 0; j < 2; ++j) {
        castle_keys_white_short[j] = random_key();
        castle_keys_white_long[j] = random_key();
        castle_keys_black_short[j] = random_key();
        castle_keys_black_long[j] = random_key();
    }
    side_keys[0] = random_key();
    side_keys[1] = random_key();
}

// Index 1 of a castling term while the king's and the rook's squares are untouched.
static int right_stands(int king_home, int rook_home) {
    return square_move_count[king_home] == 0 && square_move_count[rook_home] == 0 ? 1 : 0;
}

HashKey compute_position_key() {
    HashKey key{0, 0};
    for (int slot = 1; slot <= piece_count; ++slot) {
        int square = piece_list[slot];
        if (square != 0) xor_key(key, piece_keys[board[square]][square]);
    }
    xor_key(key, ep_keys[ep_square]);
    xor_key(key, castle_keys_white_short[right_stands(e1, h1)]);
    xor_key(key, castle_keys_white_long[right_stands(e1, a1)]);
    xor_key(key, castle_keys_black_short[right_stands(e8, h8)]);
    xor_key(key, castle_keys_black_long[right_stands(e8, a8)]);
    xor_key(key, side_keys[side_to_move]);
    return key;
}
