// Time allocation for a move and the clock and input check inside the search.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "search/shared.h"

// A fixed time per move ("st") keeps a tenth of it in hand, at least
// move_time_margin and at most max_move_time_margin centiseconds: the front
// end's clock also runs while the move travels through two pipes and while a
// busy machine has not yet scheduled the engine or the front end, and XBoard
// calls the flag the moment the time is over.
constexpr int move_time_margin = 5;
constexpr int max_move_time_margin = 50;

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
// to fixed_move_allotment(move_time) when a fixed time per move is set.
void allocate_time();
// The centiseconds a search may use of a fixed time per move: all of it when
// it is too short to keep the margin twice, else all but the margin.
int fixed_move_allotment(int centiseconds);
// The divisor of the incremental mode: the number of moves assumed still to play.
int moves_to_go();
// Raises stop_search when node_limit is set and reached, or when the allotment is used up (doubling
// it once while the root score is falling; never with clock_unlimited) or, in xboard mode, when
// input is waiting.
void check_time();
// The stop for the nodes check_time never sees: depths 1 to 3 and the
// quiescence search, every time_check_interval nodes. A set-up crowded with
// queens in contact can hold the first iterations, or one quiescence search,
// for hours, where every position of a game is through them in milliseconds.
// Raises stop_search (and search_overran) once the think is overrun_grace
// past twice its allotment, or, in xboard mode, has run overrun_grace and
// input is waiting; only while a think, a hint or an open search runs
// (overrun_armed), never with clock_disabled. True when it stopped.
constexpr int overrun_grace = 100; // centiseconds
extern bool overrun_armed;         // a think, hint or open search is running
extern bool search_overran;        // the running search was stopped by search_overrun
bool search_overrun();
