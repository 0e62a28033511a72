// The root moves a search may choose from, and what its thinking lines say
// of the root: the plan the endgame tables make for a root they hold, set
// before a root search starts and honoured by every root search.
//
// A root search skips every move root_move_allowed refuses (before making
// it, so that the moves it does search count their nodes as ever); the
// thinking lines carry the plan's note and, where the table's value is
// exact, its score instead of the search's. Without a plan (restricted
// false, no note) every legal move is searched and nothing changes.
#pragma once

#include "position/types.h"

struct RootPlan {
    bool restricted;        // only moves[0..count) may be played at the root
    int count;              // allowed moves
    Move moves[max_moves];  // the allowed moves (same_move compares them)
    bool tables_below;      // nodes below the root take values from table files
    bool shows_table_score; // the thinking lines show shown_score, not the search's
    int shown_score;        // the table's value of the root, as a score at ply 1
    char note[96];          // written after the line's moves ("(Table: draw)"), or ""
    bool draw_floor;        // a table draw's moves are searched: see draw_floor_score
    int root_side;          // the side to move at the root (with draw_floor)
};

extern RootPlan root_plan; // the plan of the root search running now

// No plan: every legal move, table files below the root, no note.
void clear_root_plan();

// Whether the root search may play move (always, without a restriction).
inline bool root_move_allowed(const Move &move) {
    if (!root_plan.restricted) return true;
    for (int i = 0; i < root_plan.count; ++i)
        if (same_move(root_plan.moves[i], move)) return true;
    return false;
}
