// Move ordering: capture values, the hash move, the previous iteration's line,
// three killer moves per ply and the history table.
#pragma once

#include <cstdint>

#include "position/position.h"
#include "position/types.h"

// History values stop growing here, so that a very long think can never turn
// an ordering score negative (a negative score would hide the move from the
// pick-best loop).
constexpr int history_limit = 1 << 30;

// Ordering scores: the capture value (victim less attacker) plus these.
constexpr int capture_bonus = 1000;      // every capture, so that it stays above 0
constexpr int hash_move_bonus = 1001000; // the table's move, ahead of everything
constexpr int line_hash_bonus = 990000;  // the table's move while the line is followed
constexpr int line_move_bonus = 1000000; // the previous iteration's move at this ply
constexpr int killer1_bonus = 1000;      // the best killer of the ply
constexpr int killer2_bonus = 500;       // the second killer
constexpr int killer3_bonus = 250;       // the third killer

extern const int order_values[piece_code_count]; // capture value by piece code
extern int history_scores[64][64];               // sums of depths, by history_of
extern Move killer1[max_ply];                    // best killer move of each ply
extern Move killer2[max_ply];                    // second killer move of each ply
extern Move killer3[max_ply];                    // third killer move of each ply
extern int killer1_score[max_ply];               // score that made killer1 of each ply
extern int killer2_score[max_ply];               // score that made killer2 of each ply
extern bool follow_pv; // the nodes on the way down still walk the previous iteration's line

// Scores every move of list[0..count-1] into scores[] (all scores >= 0).
void order_moves(const Move *list, int *scores, int count, Move hash_move);
// Records a move that cut off (or became the best root move) at the current ply.
void record_killer(Move move, int score);
// The history value of a move, by its from and to squares numbered 0..63:
// 16 kB that stay in the first-level cache, where a table by mailbox squares
// took 83 kB.
inline int &history_of(const Move &move) {
    return history_scores[square_numbers.number[move.from]][square_numbers.number[move.to]];
}
// Adds a search depth to the history value of a move.
inline void add_history(const Move &move, int depth) {
    int &value = history_of(move);
    value = value + depth < history_limit ? value + depth : history_limit;
}
// Clears history and killers (start of every think).
void clear_ordering_tables();
// Resets the two killer score tables, keeping the moves (after every iteration).
void reset_killer_scores();

// Pick-best: the index of the first move with the highest score above -1,
// which is then marked as taken; -1 when every move has been taken. Two
// passes: the highest score first, a loop without branches that the
// compiler turns into vector compares, then the first move that has it.
inline int next_move(int *scores, int count) {
    int best = -1;
    for (int i = 0; i < count; i++)
        best = scores[i] > best ? scores[i] : best;
    if (best < 0) return -1;
    int best_index = 0;
    while (scores[best_index] != best)
        ++best_index;
    scores[best_index] = -1;
    return best_index;
}

// The moves of a node in next_move's order (highest score first, the lower
// index first among equal scores). The first few come from next_move's scan;
// a node that has searched that many without a cut will most likely search
// them all, so the rest are then put in order at once by an insertion sort.
constexpr int scans_before_sorting = 2;

struct MoveQueue {
    int *scores;               // ordering scores, -1 once taken
    int count;                 // moves in the list
    int taken;                 // moves handed out so far
    int sorted_total;          // moves in order[], once sorted
    uint16_t order[max_moves]; // the untaken moves in order, once sorted
};

// Starts handing out the moves of scores[0..count-1], as scored by order_moves.
inline void start_queue(MoveQueue &q, int *scores, int count) {
    q.scores = scores;
    q.count = count;
    q.taken = 0;
    q.sorted_total = 0;
}

// The index of the next move, -1 when every move has been handed out.
inline int next_in_queue(MoveQueue &q) {
    const int *scores = q.scores;
    if (q.taken < scans_before_sorting) {
        q.taken++;
        return next_move(q.scores, q.count);
    }
    if (q.taken == scans_before_sorting) {
        int n = 0;
        for (int i = 0; i < q.count; i++) {
            const int score = scores[i];
            if (score < 0) continue;
            int j = n++;
            for (; j > 0 && scores[q.order[j - 1]] < score; j--)
                q.order[j] = q.order[j - 1];
            q.order[j] = static_cast<uint16_t>(i);
        }
        q.sorted_total = n;
    }
    const int k = q.taken++ - scans_before_sorting;
    return k < q.sorted_total ? q.order[k] : -1;
}
