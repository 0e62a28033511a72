// The search's own tables and flags (ordering, transposition table, clock),
// kept apart from the search code so that other modules link without it.
#include "search/hash.h"
#include "search/ordering.h"
#include "search/timing.h"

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
int history_scores[board_size][board_size];
Move killer1[max_ply];
Move killer2[max_ply];
Move killer3[max_ply];
int killer1_score[max_ply];
int killer2_score[max_ply];
bool follow_pv = false;

HashEntry *hash_table = nullptr;
uint64_t hash_mask = 0;

bool clock_disabled = false;
