// The plan of the running root search.
#include "search/rootmoves.h"

// Starts out equal to what clear_root_plan sets, so no restriction applies beforehand.
RootPlan root_plan = {false, 0, {}, true, false, 0, "", false, 0};

// Old entries stay in moves; with restricted false, root_move_allowed returns before reading them.
void clear_root_plan() {
    root_plan.restricted = false;
    root_plan.count = 0;
    root_plan.tables_below = true;
    root_plan.shows_table_score = false;
    root_plan.shown_score = 0;
    root_plan.note[0] = '\0';
    root_plan.draw_floor = false;
    root_plan.root_side = 0;
}
