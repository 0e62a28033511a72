// Coordinate move text (e2e4, e7e8q) and perft.
#pragma once

#include <cstdint>

#include "position/types.h"

extern int64_t perft_nodes; // nodes counted by perft since the caller zeroed it

// Writes the coordinate text of move into text (at least 6 bytes).
void move_to_text(char *text, Move move);
// 1 and *move filled when a legal move of the position has exactly this text.
int text_to_move(const char *text, Move *move);
// The number of legal moves of the side to move, counted without playing the
// ordinary ones: only moves whose legality the pins and the check do not
// settle are made and taken back.
int legal_move_count();
// The same number, every pseudo-legal move made, tested and taken back.
int legal_move_count_by_making();
// Adds the number of nodes of the legal move tree down to depth to perft_nodes.
void perft(int depth);
