// Endgame tables: the exact value of every position of the small endings,
// distance to mate in plies, built by retrograde analysis (tablebase/
// generate.h) and read from files in the working directory, as the book is.
//
// How the engine uses them: call tablebase_init once at start-up (after
// init_hash_keys); then tablebase_probe answers for the global position
// whenever a loaded table holds it. Nothing here touches the search: the
// caller decides what a table answer means for it (tablebase_score turns it
// into a search score at a given ply).
//
// The fifty-move rule is not in the values: a table mate may be longer than
// fifty moves (the closing note of the generator lists the longest ones).
#pragma once

#include "position/types.h"

// The value *dtm of a position whose side to move is checkmated on the board:
// distinct from every other answer (a real loss is at most 254 plies away).
constexpr int tablebase_checkmated = -1000;

extern bool tables_enabled; // false: no table is probed anywhere (-tables off)

// Finds the table files in the working directory, maps them into memory and
// checks their headers and checksums; the probes then read the mappings and
// never a file. Damaged tables (a name that is no regular file counts as
// one: a FIFO or a device is never waited on), and missing ones of no more
// men than the largest table found, are reported once, in one line on
// standard error; the engine then plays without them. When no table file is
// there at all nothing is reported: the engine plays without tables. A file
// renamed over a mapped one later is not seen until the next call. Calling it
// again drops what was mapped and looks afresh.
void tablebase_init();
// The global position's value when tables_enabled and either the position is
// dead (is_dead_position: a draw, *dtm 0, with or without a file for it) or
// it has no castling rights and a loaded table holds its material: true, and *dtm from
// the side to move's view: > 0 it mates in *dtm plies (odd), < 0 it is mated
// in -*dtm plies (even, 2 or more), tablebase_checkmated it is checkmated
// now, 0 a draw. False (and *dtm untouched) otherwise. The en-passant square
// is ignored: the tables hold at most one pawn.
bool tablebase_probe(int *dtm);
// Most men (kings included) of any loaded table; 0 when none is loaded.
int tablebase_men();
// A table answer as a search score at distance ply from the root: a win in d
// plies scores mate_value - (ply + d), a loss in d plies -(mate_value - (ply +
// d)), checkmated now ply - mate_value, a draw 0.
int tablebase_score(int dtm, int search_ply);
