// The root search, the alpha-beta search below it and the quiescence search.
#pragma once

#include "position/types.h"

constexpr int check_extension_plies = 31;          // checks are extended only below this ply
constexpr int mate_threat_last_ply = max_ply - 64; // no mate-threat extension from here on
constexpr int quiescence_plies = 30;               // depth of every quiescence search
constexpr int mate_threat_score = -999700;         // a null move scoring below this is mated
constexpr int root_drop_margin = 40;               // centipawns a new best root move may fall

// One iteration at the root (ply 1): the best move, or no_move when the game
// is over (game_result says why) or the search stopped before any move was done.
Move root_search(int depth);
// Negamax alpha-beta below the root; the score is for side_to_move.
int search(int alpha, int beta, int depth, bool null_allowed);
// Captures and promotions only, standing pat on the static evaluation.
int quiescence(int alpha, int beta, int depth);
