// Move ordering scores and the killer and history tables.
#include "search/ordering.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "position/position.h"
#include "search/shared.h"

const int order_values[piece_code_count] = {
    0,        // off_board
    100, 100, // pawns
    310, 310, // nightriders
    0,   0,   // kings
    500, 500, // rooks
    955, 955, // queens
    325, 325, // bishops
    0,        // empty
};
int history_scores[64][64];
Move killer1[max_ply];
Move killer2[max_ply];
Move killer3[max_ply];
int killer1_score[max_ply];
int killer2_score[max_ply];
bool follow_pv = false;

namespace {

// The fields same_move compares (from, to, promoted), read as one word with
// the captured code between them masked off: one compare instead of three.
static_assert(offsetof(Move, to) == offsetof(Move, from) + 1 &&
                  offsetof(Move, captured) == offsetof(Move, from) + 2 &&
                  offsetof(Move, promoted) == offsetof(Move, from) + 3,
              "from, to, captured, promoted are consecutive bytes");
static_assert(std::endian::native == std::endian::little, "the mask is for little-endian words");
constexpr uint32_t identity_mask = 0xff00ffff; // from, to and promoted bytes

inline uint32_t identity(const Move &move) {
    uint32_t bytes;
    std::memcpy(&bytes, &move.from, sizeof(bytes));
    return bytes & identity_mask;
}

} // namespace

void order_moves(const Move *list, int *scores, int count, Move hash_move) {
    const uint32_t line_move = identity(pv_table[1][ply]);
    const uint32_t hash = identity(hash_move);
    const uint32_t k1 = identity(killer1[ply]);
    const uint32_t k2 = identity(killer2[ply]);
    const uint32_t k3 = identity(killer3[ply]);
    const int history_shift = iteration_depth;
    const bool pv_mode = follow_pv;
    bool line_found = false;
    for (int i = 0; i < count; i++) {
        const Move &move = list[i];
        const uint32_t id = identity(move);
        // captures: most valuable victim, least valuable attacker
        int score = move.captured == empty ? 0
                                           : order_values[move.captured] -
                                                 order_values[board[move.from]] + capture_bonus;
        if (pv_mode) {
            if (id == hash) score += line_hash_bonus;
            if (id == line_move) {
                // the previous iteration's move at this ply goes first
                scores[i] = score + line_move_bonus;
                line_found = true;
                continue;
            }
        } else {
            score += id == hash ? hash_move_bonus : 0;
        }
        score += history_of(move) >> history_shift;
        score += id == k1 ? killer1_bonus : id == k2 ? killer2_bonus : id == k3 ? killer3_bonus : 0;
        scores[i] = score;
    }
    // Once a node misses the line, everything below it scores normally.
    if (pv_mode) follow_pv = line_found;
}

void record_killer(Move move, int score) {
    if (score > killer1_score[ply]) {
        killer2_score[ply] = killer1_score[ply];
        killer1_score[ply] = score;
        killer3[ply] = killer2[ply];
        killer2[ply] = killer1[ply];
        killer1[ply] = move;
    } else if (score > killer2_score[ply]) {
        killer2_score[ply] = score;
        killer3[ply] = killer2[ply];
        killer2[ply] = move;
    }
}

void clear_ordering_tables() {
    std::memset(history_scores, 0, sizeof(history_scores));
    for (int p = 0; p < max_ply; p++) {
        killer1[p] = no_move;
        killer2[p] = no_move;
        killer3[p] = no_move;
    }
    reset_killer_scores();
}

void reset_killer_scores() {
    for (int p = 0; p < max_ply; p++) {
        killer1_score[p] = -mate_value;
        killer2_score[p] = -mate_value;
    }
}
