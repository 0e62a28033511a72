// Time allocation for a move and the clock and input check inside the search.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "search/shared.h"

constexpr int move_time_margin = 5; // centiseconds a fixed time per move keeps in hand

extern int time_for_move;    // allotment of the current move, centiseconds
extern int move_time;        // "st": centiseconds for every move, 0 = the time control decides
extern bool may_extend_time; // the one doubling of time_for_move is still available
extern bool clock_disabled;  // fixed-depth searches: the check never stops the search
extern bool clock_unlimited; // open searches: no allotment, only waiting input stops them
// Nodes a search may count before check_time stops it; 0 (the default) for
// no limit. Games played at a fixed number of nodes a move (the tuning data)
// set it; nothing else does, so the engine's own searches never meet it.
extern int64_t node_limit;

// Sets time_for_move from the time-control state (and draws on time_bank), or
// to move_time, less move_time_margin, when a fixed time per move is set.
void allocate_time();
// The divisor of the incremental mode: the number of moves assumed still to play.
int moves_to_go();
// Raises stop_search when node_limit is set and reached, or when the allotment is used up (doubling
// it once while the root score is falling; never with clock_unlimited) or, in xboard mode, when
// input is waiting.
void check_time();
