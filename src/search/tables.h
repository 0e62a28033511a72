// The endgame tables in play: the exact value of a table position as a
// search score, dead positions scored as the draws they are, and the plan
// the tables make for a root they hold.
#pragma once

#include "position/endings.h"
#include "position/position.h"
#include "position/types.h"
#include "search/rootmoves.h"
#include "tablebase/tablebase.h"

// Most men of a position the search scores without searching it: the
// largest table's, and at least dead_position_men while the tables are on
// (dead positions are draws with or without a file); 0 with the tables off.
extern int table_men;
// Whether nodes below the root take values from the table files (false
// without files, or while the root searches among a table draw's moves).
extern bool table_files_below;

constexpr int dead_position_men = 4; // dead positions scored in the search: up to K+B+B v K
// A table mate is taken as one where it comes before the fifty-move count
// runs out: the node's count plus the plies to the mate at most this.
constexpr int table_mate_fifty_limit = 100;

// Searching among the moves that keep a table draw, a root side with the
// material to mate (has_mating_material in tables.cpp) cannot
// lose while it keeps to the tables, whatever the evaluation thinks of the
// material (a rook against a nightrider looks worse than it is): a leaf the
// evaluation finds worse for it than a draw counts as the draw, and a leaf
// better for it counts as the chance it is. A dead position is the one draw
// with no chance left, a point below that (so a trade into it is only made
// when nothing else is left). Without a draw being searched, the score as it
// is and 0.
inline int draw_floor_score(int score) {
    if (!root_plan.draw_floor) return score;
    if (side_to_move == root_plan.root_side) return score > 0 ? score : 0;
    return score < 0 ? score : 0;
}
inline int dead_position_score() {
    if (!root_plan.draw_floor) return 0;
    return side_to_move == root_plan.root_side ? -1 : 1;
}

// The score of a node the tables decide, at the node's ply: a dead position
// 0 (dead_position_score); a table win or loss as the mate score of its distance from the root,
// where the fifty-move count cannot overtake the mate (otherwise the node is
// searched, so that a capture or pawn move that resets the count is found);
// a table draw 0. The first test costs one comparison wherever the non-pawn
// pieces alone outnumber every table, so the search pays nothing for it
// outside endings.
inline bool table_score(int *score) {
    if (non_pawn_count + 2 > table_men) return false;
    // with a pawn on the board no position is dead (and pawn endings pass
    // the first test at every node)
    const bool pawns = (piece_sets[white_pawn] | piece_sets[black_pawn]) != 0;
    if (!pawns && is_dead_position()) {
        *score = dead_position_score();
        return true;
    }
    if (!table_files_below || men_on_board() > table_men) return false;
    int dtm = 0;
    if (!tablebase_probe(&dtm)) return false;
    if (dtm != 0 && dtm != tablebase_checkmated &&
        fifty_count + (dtm > 0 ? dtm : -dtm) > table_mate_fifty_limit)
        return false;
    *score = tablebase_score(dtm, ply);
    return true;
}

// Looks for the tables in the working directory (tablebase_init) the first
// time it is called while tables_enabled is set: at start-up, or when a
// front end switches them on later.
void look_for_tables();
// Sets table_men and table_files_below for a search that starts now, from
// tables_enabled, the tables found and root_plan. Every search entry calls
// it (a think, analysis, pondering, a hint); it costs a few loads.
void prepare_table_search();

// What the tables make of the root.
enum TableRootChoice {
    table_no_plan,  // no table holds the root (or its best move): search every move
    table_searches, // root_plan restricts the root moves: search among them
    table_plays,    // the tables alone choose the move: no search
};
// The plan for the root, when a table holds it and the game goes on there:
// - a win whose quickest mate comes before the fifty-move count runs out:
//   that mate (the first quickest move is played at once);
// - a win whose mate comes after the count runs out (no sure win): the moves
//   that keep a win or a draw, searched with the tables' values below them;
// - a draw: the moves that keep it, searched as positions without tables
//   (the search picks the one that sets the opponent most problems);
// - a loss: the moves of the longest resistance, searched the same way.
// One allowed move is played at once, unless must_search (analysis and
// pondering, which always search); a played move sets root_score, the line
// of ply 1, iteration_depth (the plies to mate) and, for a mate in one,
// game_result, and prints the thinking line. root_plan is set in every
// case (cleared for table_no_plan): the note naming the table's verdict
// and, where that verdict is sure, its score for the thinking lines.
TableRootChoice plan_table_root(Move *move, bool must_search);
