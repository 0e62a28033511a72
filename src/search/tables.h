// The endgame tables in play: the exact value of a table position as a
// search score, and the root move chosen from the tables alone.
#pragma once

#include "position/endings.h"
#include "position/position.h"
#include "position/types.h"
#include "tablebase/tablebase.h"

extern int table_men; // most men of a table this search probes; 0: none (tables off or absent)

// The score of a node whose position a table holds, at the node's ply: a
// win or a loss as the mate score of its distance from the root, a draw 0.
// The first test costs one comparison wherever the non-pawn pieces alone
// outnumber every table, so the search pays nothing for it outside endings.
inline bool table_score(int *score) {
    if (table_men == 0 || non_pawn_count + 2 > table_men) return false;
    if (men_on_board() > table_men) return false;
    int dtm = 0;
    if (!tablebase_probe(&dtm)) return false;
    *score = tablebase_score(dtm, ply);
    return true;
}

// Looks for the tables in the working directory (tablebase_init) the first
// time it is called while tables_enabled is set: at start-up, or when a
// front end switches them on later.
void look_for_tables();
// Sets table_men for a search that starts now, from tables_enabled and the
// tables found.
void prepare_table_search();
// The root move by the tables alone, when the root position is in a table
// and the game goes on: the quickest mate from a won position, a move that
// keeps the draw from a drawn one, the longest resistance in a lost one.
// Sets root_score, the line of ply 1 and, for a mate in one, game_result,
// and prints a thinking line that names the table's verdict. False when the
// search must decide (no table holds the root or one of the moves that would
// have to be played, or the root search has a game end to announce).
bool table_root_move(Move *move);
