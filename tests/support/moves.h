// Legal moves of the current position, for referees, fuzzers and tests.
#pragma once

#include <string>

#include "position/types.h"

// Fills legal with the legal moves of the side to move, in generation order,
// and returns their number; the position is left as it was.
int legal_moves(MoveList legal);
// Whether the side to move stands in check.
bool side_to_move_in_check();
// The coordinate text of a move (e2e4, e7e8n), as the engine writes it.
std::string text_of(Move move);
// Plays a coordinate move (e2e4, e7e8q) as the driver plays a game move:
// made and followed by rebuild_piece_list. False, with nothing played, when
// it is no legal move of the position.
bool play_game_move(const char *text);
