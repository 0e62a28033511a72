// The state every search shares and the thinking output.
#include "search/shared.h"

#include <cstdio>

#include "platform/platform.h"
#include "position/notation.h"
#include "search/rootmoves.h"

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
