// The root search, the alpha-beta search below it and the quiescence search.
#pragma once

#include "position/types.h"

constexpr int check_extension_plies = 31;          // checks are extended only below this ply
constexpr int mate_threat_last_ply = max_ply - 64; // no mate-threat extension from here on
constexpr int quiescence_plies = 30;               // depth of every quiescence search
constexpr int mate_threat_score = -999700;         // a null move scoring below this is mated
constexpr int root_drop_margin = 40;               // centipawns a new best root move may fall
constexpr int time_check_interval = 4096;          // nodes between two clock and input checks
static_assert((time_check_interval & (time_check_interval - 1)) == 0, "a mask of the node count");
constexpr int untimed_iterations = 3;     // iterations the clock never cuts short
constexpr int first_posted_iteration = 3; // thinking lines from this iteration on
constexpr int null_move_reduction = 3;    // plies a null move's search is shallower
constexpr int null_move_min_depth = 3;    // no null move with less depth left
constexpr int null_move_min_pieces = 5;   // non_pawn_count a null move needs

// One iteration at the root (ply 1): the best move, or no_move when the game
// is over (game_result says why) or the search stopped before any move was done.
Move root_search(int depth);
// Negamax alpha-beta below the root; the score is for side_to_move.
int search(int alpha, int beta, int depth, bool null_allowed);
// Captures and promotions only, standing pat on the static evaluation.
int quiescence(int alpha, int beta, int depth);
