// Thinking between the engine's own moves: analysis ("analyze" to "exit")
// and pondering on the opponent's time ("hard" on, "easy" off). Both run an
// open search (search/search.h) that stops when a line arrives; the driver
// reads and carries out the line, and the search then goes on where it was
// when the position is still the one it searched, or starts again when the
// position has changed.
#pragma once

#include "position/types.h"

extern bool analyze_mode;   // between "analyze" and "exit"
extern bool ponder_enabled; // "hard" on, "easy" off; off at start

// "analyze": analysis of the current position from the next pass of the
// loop on (the engine stops playing moves: force mode).
void begin_analysis();
// "exit" in analysis: back to force mode (even after a "new" in the analysis).
void end_analysis();
// Analyses the current position until a line is waiting; starts again when
// the position changed since the last call, and does nothing once the
// analysis of this position has ended.
void analyse_position();
// ".": the status line of the analysis.
void answer_status_request();
// After the engine's move: keeps the reply its search expects, for pondering.
void note_expected_reply();
// The reply noted after the engine's move while the game stands where that
// move left it (for "hint"); no_move otherwise.
Move reply_expected_here();
// Whether the engine ponders now: on, in xboard mode, the opponent to move
// in a running game, the expected reply known for this position, and no
// line already waiting.
bool may_ponder();
// Plays the expected reply on the board, searches the position after it
// until a line is waiting, and takes the reply back.
void ponder();
