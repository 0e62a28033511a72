// The state every search shares and the thinking output.
#include "search/shared.h"

#include <cstdio>

#include "platform/platform.h"
#include "position/endings.h"
#include "position/notation.h"
#include "position/position.h"
#include "position/repetition.h"
#include "search/rootmoves.h"

// Keeps the counters, flags and line table that the searches share, prints the current line, and
// settles whether the game ends at the root. The strong search calls root_game_already_over before
// each iteration's moves and hands the outcome to finish_root_search afterwards; both report an
// ending through game_result.
int64_t node_count = 0;
int64_t qnode_count = 0;
int iteration_depth = 0;
int root_score = 0;
int previous_root_score = 0;
int root_non_pawn_count = 0;
bool stop_search = false;
bool iteration_discarded = false;
bool score_dropped = false;
int depth_limit = max_iterations;
int last_think_score = 0;
bool last_think_searched = false;
int root_moves_searched = 0;
Move expected_reply = no_move;
WallTime start_time = {0, 0};

HashKey last_line_key = {0, 0};
Move last_line_move = no_move;

int search_choice = search_design;

// Row p holds the line from ply p, in entries p up to but not including pv_length[p]. The root is
// ply 1, so a three-move root line fills pv_table[1][1..3] and pv_length[1] is 4.
Move pv_table[max_ply][max_ply];
int pv_length[max_ply];

void print_thinking(int score) {
    // a root the tables hold: their verdict named, and their score where it is sure
    if (root_plan.note[0] != '\0')
        print_thinking_with(root_plan.shows_table_score ? root_plan.shown_score : score,
                            root_plan.note);
    else
        print_thinking_with(score, nullptr);
}

void print_thinking_with(int score, const char *note) {
    if (xboard_mode) {
        const int64_t elapsed = elapsed_centiseconds(start_time, get_wall_time());
        std::printf("%d %ld %ld %ld ", iteration_depth, static_cast<long>(score),
                    static_cast<long>(elapsed), static_cast<long>(node_count));
    } else if (score < 0) {
        // The minus sign takes the place of the second space, so -35 prints "-0.35" with its
        // digits in the column of "0.35".
        std::printf("%d %1.2f  ", iteration_depth, score / 100.0);
    } else {
        std::printf("%d  %1.2f  ", iteration_depth, score / 100.0);
    }
    char text[6];
    for (int i = 1; i < pv_length[1]; i++) {
        move_to_text(text, pv_table[1][i]);
        std::printf("%s ", text);
    }
    if (note != nullptr) std::printf("%s", note);
    std::printf("\n");
}

bool root_game_already_over() {
    // threefold repetition
    if (is_threefold_repetition()) {
        game_result = result_repetition;
        root_score = 0;
        pv_length[1] = 0;
        return true;
    }
    // a dead position: no line of play ends in mate
    if (is_dead_position()) {
        game_result = result_insufficient_material;
        root_score = 0;
        pv_length[1] = 0;
        return true;
    }
    return false;
}

// Having no legal move is tested first, so checkmate stands even when fifty_count is past 100. A
// mate in one scores mate_value - 2: the mated node at ply 2 returns 2 - mate_value, which the
// root negates.
Move finish_root_search(bool searched, bool in_check, int best, Move best_move) {
    if (!searched) {
        if (in_check)
            game_result = side_to_move ? result_black_mates : result_white_mates;
        else
            game_result = result_stalemate;
        return no_move;
    }
    // At exactly 100 play goes on; from 101 the move found is withheld.
    if (fifty_count > 100) {
        game_result = result_fifty_moves;
        root_score = 0;
        pv_length[1] = 0;
        return no_move;
    }
    // the best move mates at once
    if (best == mate_value - 2)
        game_result = side_to_move ? result_white_mates : result_black_mates;
    return best_move;
}
