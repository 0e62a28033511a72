// Setting up a position with xboard's "edit" commands.
#pragma once

#include "position/fen.h"

extern bool edit_mode;        // between "edit" and "." (xboard mode)
extern bool illegal_position; // the last set-up was refused: no moves until new, result or a set-up
// Why the last set-up was refused ("two white kings"), while illegal_position.
extern char illegal_position_reason[64];

// Replaces the game by a set-up position (edit's board or a FEN) when it can
// be played: at most max_men_per_side men of each colour, exactly one king of
// each colour, no pawn on the first or last rank, the side not to move not in
// check. Otherwise answers "tellusererror Illegal position: <why>" (at the
// console "Illegal position: <why>"), keeps the game and refuses moves until
// the next new game or accepted set-up; false then.
bool accept_set_up(const SetUpPosition &position);
// At the console, after a refused set-up: why a move, "go" or "hint" does
// nothing ("No position to play: two white kings ...").
void print_refused_position_note();
// "edit": starts setting up a position on a copy of the board.
void begin_edit();
// One line of the "edit" sequence ("#", "c", "Pe4", "xe4", ".").
void handle_edit_line(const char *line);
