// The search's global state: time control, counters, flags and the
// principal-variation table. Kept apart from the search code so that the
// position model, which resets some of it in new_game, links on its own.
#include "search/search.h"

int moves_per_control = 30;
int minutes_per_game = 10;
int base_time = 10 * 6000;
int time_increment = 0;
int engine_clock = 0;
int opponent_clock = 0;
int time_bank = 0;
int time_for_move = 0;
bool may_extend_time = false;
WallTime start_time = {0, 0};

int game_result = result_none;
bool post_thinking = true;
int64_t node_count = 0;
int64_t qnode_count = 0;
int iteration_depth = 0;
int root_score = 0;
int previous_root_score = 0;
int root_non_pawn_count = 0;
bool stop_search = false;
bool iteration_discarded = false;
bool score_dropped = false;

Move pv_table[max_ply][max_ply];
int pv_length[max_ply];
