// Move ordering scores and the killer and history tables.
#include "search/ordering.h"

#include <cstring>

#include "position/position.h"
#include "search/search.h"

void order_moves(const Move *list, int *scores, int count, Move hash_move) {
    const Move line_move = pv_table[1][ply];
    const Move k1 = killer1[ply];
    const Move k2 = killer2[ply];
    const Move k3 = killer3[ply];
    const int history_shift = iteration_depth;
    const bool pv_mode = follow_pv;
    bool line_found = false;
    for (int i = 0; i < count; i++) {
        const Move &move = list[i];
        // captures: most valuable victim, least valuable attacker
        int score = move.captured == empty
                        ? 0
                        : order_values[move.captured] - order_values[board[move.from]] + 1000;
        if (pv_mode) {
            if (same_move(move, hash_move)) score += 990000;
            if (same_move(move, line_move)) {
                // the previous iteration's move at this ply goes first
                scores[i] = score + 1000000;
                line_found = true;
                continue;
            }
        } else if (same_move(move, hash_move)) {
            score += 1001000;
        }
        score += history_scores[move.from][move.to] >> history_shift;
        if (same_move(move, k1))
            score += 1000;
        else if (same_move(move, k2))
            score += 500;
        else if (same_move(move, k3))
            score += 250;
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
