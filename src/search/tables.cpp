// The tables at the root: every legal move is looked up, and the moves the
// root's own value asks for are played at once or searched.
#include "search/tables.h"

#include <cstdio>

#include "game/game.h"
#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/repetition.h"
#include "search/shared.h"
#include "search/timing.h"

int table_men = 0;
bool table_files_below = false;

namespace {

bool tables_looked_for = false; // tablebase_init has run

// The value of a move for the side that plays it, from the table value of
// the position it leads to (that of the other side): plies to the mate the
// mover gives (> 0), 0 a draw, minus the plies to the mate it suffers.
int value_of_reply(int reply_dtm) {
    if (reply_dtm == tablebase_checkmated) return 1;
    if (reply_dtm < 0) return 1 - reply_dtm;
    if (reply_dtm == 0) return 0;
    return -(reply_dtm + 1);
}

// Whether value a is better than value b for the mover: the quicker mate,
// then a draw, then the slower loss.
bool better(int a, int b) {
    if (a > 0 || b > 0) return a > 0 && (b <= 0 || a < b);
    if (a == 0 || b == 0) return a == 0 && b != 0;
    return a < b;
}

// The legal root moves a table holds, with their values.
struct KnownMoves {
    int count;
    Move moves[max_moves];
    int values[max_moves];
};

void look_up_root_moves(KnownMoves *known) {
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    const HashKey saved_key = position_key;
    const int saved_ep = ep_square;
    const int entry_ply = ply;
    ply = 1;
    known->count = 0;
    for (int i = 0; i < count; ++i) {
        make_move(list, i);
        ply++;
        int reply = 0;
        const bool legal = is_legal_move(list, i) != 0;
        const bool found = legal && tablebase_probe(&reply);
        if (legal) node_count++;
        ply--;
        unmake_move(list, i);
        position_key = saved_key;
        ep_square = saved_ep;
        if (!found) continue;
        known->moves[known->count] = list[i];
        known->values[known->count] = value_of_reply(reply);
        known->count++;
    }
    ply = entry_ply;
}

// Whether a move of value keeps what the plan asks for.
bool keeps(int value, int best, bool beyond_count) {
    if (best > 0 && beyond_count) return value >= 0; // a win or at least the draw
    return value == best;
}

// Whether side has the material to mate on its own: a pawn, a rook or a
// queen, or two minor pieces. A side without it has no chance to set in a
// drawn ending, and its search of the draw needs no floor.
bool has_mating_material(int side) {
    const int pawn = side == white ? white_pawn : black_pawn;
    const int rook = side == white ? white_rook : black_rook;
    const int queen = side == white ? white_queen : black_queen;
    const int knight = side == white ? white_knight : black_knight;
    const int bishop = side == white ? white_bishop : black_bishop;
    if ((piece_sets[pawn] | piece_sets[rook] | piece_sets[queen]) != 0) return true;
    const uint64_t minors = piece_sets[knight] | piece_sets[bishop];
    return (minors & (minors - 1)) != 0;
}

// The note of the thinking lines: the table's verdict of the root.
void write_note(int best, bool beyond_count) {
    const int plies = best > 0 ? best : -best;
    const char *unit = plies == 1 ? "ply" : "plies";
    const char *beyond = beyond_count ? ", beyond the fifty-move count" : "";
    if (best > 0)
        std::snprintf(root_plan.note, sizeof root_plan.note, "(Table: win, mate in %d %s%s)", plies,
                      unit, beyond);
    else if (best < 0)
        std::snprintf(root_plan.note, sizeof root_plan.note, "(Table: loss, mated in %d %s%s)",
                      plies, unit, beyond);
    else
        std::snprintf(root_plan.note, sizeof root_plan.note, "(Table: draw)");
}

} // namespace

void look_for_tables() {
    if (!tables_enabled || tables_looked_for) return;
    tables_looked_for = true;
    tablebase_init();
}

void prepare_table_search() {
    const int files = tables_enabled ? tablebase_men() : 0;
    table_files_below = files > 0 && root_plan.tables_below;
    table_men = !tables_enabled ? 0 : files > dead_position_men ? files : dead_position_men;
}

TableRootChoice plan_table_root(Move *move, bool must_search) {
    clear_root_plan();
    const int files = tables_enabled ? tablebase_men() : 0;
    if (files == 0 || men_on_board() > files) return table_no_plan;
    // the game ends the root search announces: repetition, dead position,
    // fifty moves (mate and stalemate leave no move below)
    if (fifty_count > 100 || is_threefold_repetition() || is_dead_position()) return table_no_plan;
    int root_dtm = 0;
    if (!tablebase_probe(&root_dtm) || root_dtm == tablebase_checkmated) return table_no_plan;

    KnownMoves known;
    look_up_root_moves(&known);
    bool found = false;
    int best = 0;
    for (int i = 0; i < known.count; ++i)
        if (!found || better(known.values[i], best)) {
            found = true;
            best = known.values[i];
        }
    // A move the tables do not hold (a promotion into an ending without a
    // table) may be the one the root's value stands for: then search.
    if (!found || best != root_dtm) return table_no_plan;

    // A mate after the count runs out is no sure win (and a loss that late
    // no sure loss): the count of a line that takes no capture and moves no
    // pawn reaches it first.
    const int distance = best > 0 ? best : -best;
    const bool beyond_count = best != 0 && fifty_count + distance > table_mate_fifty_limit;
    root_plan.restricted = true;
    for (int i = 0; i < known.count; ++i)
        if (keeps(known.values[i], best, beyond_count))
            root_plan.moves[root_plan.count++] = known.moves[i];
    // a win's mates are searched with the tables' values below them; the
    // moves of a draw or a loss all have the same value there, and are told
    // apart by the search as it would search them without tables
    root_plan.tables_below = best > 0;
    root_plan.draw_floor = best == 0 && has_mating_material(side_to_move);
    root_plan.root_side = side_to_move;
    root_plan.shows_table_score = !beyond_count;
    root_plan.shown_score = tablebase_score(root_dtm, 1);
    write_note(best, beyond_count);

    const bool quickest_mate = best > 0 && !beyond_count;
    if (must_search || (!quickest_mate && root_plan.count > 1)) return table_searches;

    // the tables alone choose: the first move that keeps the value
    const Move chosen = root_plan.moves[0];
    *move = chosen;
    root_score = root_plan.shown_score;
    previous_root_score = root_score;
    pv_table[1][1] = chosen;
    pv_length[1] = 2;
    // the depth shown is the distance to the mate the table gives
    iteration_depth = distance;
    if (best == 1) game_result = side_to_move ? result_white_mates : result_black_mates;
    if (post_thinking) print_thinking(root_score);
    return table_plays;
}
