// The tables at the root: every legal move is looked up, and the move that
// the root's own value asks for is played without a search.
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

} // namespace

void look_for_tables() {
    if (!tables_enabled || tables_looked_for) return;
    tables_looked_for = true;
    tablebase_init();
}

void prepare_table_search() {
    table_men = tables_enabled ? tablebase_men() : 0;
}

bool table_root_move(Move *move) {
    prepare_table_search();
    if (table_men == 0 || men_on_board() > table_men) return false;
    // the game ends the root search announces: repetition, dead position,
    // fifty moves (mate and stalemate leave no move below)
    if (fifty_count > 100 || is_threefold_repetition() || is_dead_position()) return false;
    int root_dtm = 0;
    if (!tablebase_probe(&root_dtm) || root_dtm == tablebase_checkmated) return false;

    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    const HashKey saved_key = position_key;
    const int saved_ep = ep_square;
    const int entry_ply = ply;
    ply = 1;
    bool found = false;
    int best = 0;
    Move best_move = no_move;
    for (int i = 0; i < count; ++i) {
        make_move(list, i);
        ply++;
        int reply = 0;
        const bool legal = is_legal_move(list, i) != 0;
        const bool known = legal && tablebase_probe(&reply);
        if (legal) node_count++;
        ply--;
        unmake_move(list, i);
        position_key = saved_key;
        ep_square = saved_ep;
        if (!known) continue;
        const int value = value_of_reply(reply);
        if (!found || better(value, best)) {
            found = true;
            best = value;
            best_move = list[i];
        }
    }
    ply = entry_ply;
    // A move the tables do not hold (a promotion into an ending without a
    // table) may be the one the root's value stands for: then search.
    if (!found || best != root_dtm) return false;

    *move = best_move;
    root_score = tablebase_score(root_dtm, 1);
    previous_root_score = root_score;
    pv_table[1][1] = best_move;
    pv_length[1] = 2;
    // the depth shown is the distance to the mate the table gives
    iteration_depth = best > 0 ? best : -best;
    if (best == 1) game_result = side_to_move ? result_white_mates : result_black_mates;
    if (post_thinking) {
        char verdict[48];
        const int plies = best > 0 ? best : -best;
        const char *unit = plies == 1 ? "ply" : "plies";
        if (best > 0)
            std::snprintf(verdict, sizeof verdict, "(Table: win, mate in %d %s)", plies, unit);
        else if (best < 0)
            std::snprintf(verdict, sizeof verdict, "(Table: loss, mated in %d %s)", plies, unit);
        else
            std::snprintf(verdict, sizeof verdict, "(Table: draw)");
        print_thinking_with(root_score, verdict);
    }
    return true;
}
