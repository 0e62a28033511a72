// think: the book, the time allotment and iterative deepening.
#include "search/search.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/probe.h"
#include "platform/platform.h"
#include "position/notation.h"
#include "position/position.h"
#include "search/alphabeta.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/timing.h"

int64_t node_count = 0;
int64_t qnode_count = 0;
int iteration_depth = 0;
int root_score = 0;
int previous_root_score = 0;
int root_non_pawn_count = 0;
bool stop_search = false;
bool iteration_discarded = false;
bool score_dropped = false;

HashKey last_line_key = {0, 0};
Move last_line[2] = {no_move, no_move};

Move pv_table[max_ply][max_ply];
int pv_length[max_ply];

void clear_search_tables() {
    std::memset(pv_table, 0, sizeof(pv_table)); // no_move is all zero bytes
    clear_ordering_tables();
}

Move iterate(int max_depth, bool timed) {
    const int entry_ply = ply;
    Move best_move = no_move;
    for (iteration_depth = 1; iteration_depth <= max_depth; iteration_depth++) {
        // Depths 1 to 3 always run; a deeper one only starts while less
        // than two thirds of the allotment is gone.
        if (timed && iteration_depth > untimed_iterations &&
            elapsed_centiseconds(start_time, get_wall_time()) > 2.0 * time_for_move / 3.0)
            break;
        const int saved_ep = ep_square;
        const Move move = root_search(iteration_depth);
        ep_square = saved_ep;
        if (!iteration_discarded) {
            best_move = move;
            previous_root_score = root_score;
            last_line_key = position_key;
            last_line[0] = pv_length[1] > 1 ? pv_table[1][1] : no_move;
            last_line[1] = pv_length[1] > 2 ? pv_table[1][2] : no_move;
            // a line cut short by a table hit is completed from the table
            if (pv_length[1] <= 2 && iteration_depth > 1 && std::abs(root_score) < mate_threshold &&
                game_result != result_stalemate && game_result != result_fifty_moves &&
                game_result != result_repetition)
                pv_from_hash(iteration_depth);
            if (post_thinking && iteration_depth >= first_posted_iteration)
                print_thinking(root_score);
        }
        reset_killer_scores();
    }
    if (iteration_depth > max_depth) iteration_depth = max_depth;
    ply = entry_ply;
    return best_move;
}

Move think() {
    const Move book_move = book_probe();
    if (book_move.from != 0) {
        std::printf("0 0 0 0 (Book move)\n");
        return book_move;
    }
    may_extend_time = true;
    node_count = 0;
    qnode_count = 0;
    allocate_time();
    clear_search_tables();
    clock_disabled = false;
    const Move move = iterate(max_iterations, true);
    if (moves_per_control != 0) {
        // settle the bank: what this move saved (or overran) carries over
        const int64_t elapsed = elapsed_centiseconds(start_time, get_wall_time());
        time_bank = static_cast<int>(time_bank + time_for_move + time_increment - elapsed);
    }
    return move;
}

Move search_fixed_depth(int depth) {
    node_count = 0;
    qnode_count = 0;
    may_extend_time = false;
    clear_search_tables();
    clock_disabled = true;
    const Move move = iterate(depth, false);
    clock_disabled = false;
    return move;
}

Move short_search(int centiseconds) {
    // what the last think left for the commands that report on it
    const int64_t nodes = node_count, qnodes = qnode_count;
    const HashKey line_key = last_line_key;
    const Move line[2] = {last_line[0], last_line[1]};
    const int depth = iteration_depth, score = root_score, previous = previous_root_score;
    const int result = game_result, allotment = time_for_move;
    const bool posting = post_thinking, extending = may_extend_time;
    const WallTime started = start_time;

    node_count = 0;
    qnode_count = 0;
    post_thinking = false;
    may_extend_time = false;
    clock_disabled = false;
    start_time = get_wall_time();
    time_for_move = centiseconds;
    clear_search_tables();
    const Move move = iterate(max_iterations, true);

    node_count = nodes;
    qnode_count = qnodes;
    last_line_key = line_key;
    last_line[0] = line[0];
    last_line[1] = line[1];
    iteration_depth = depth;
    root_score = score;
    previous_root_score = previous;
    game_result = result;
    time_for_move = allotment;
    post_thinking = posting;
    may_extend_time = extending;
    start_time = started;
    return move;
}

void print_thinking(int score) {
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
    std::printf("\n");
}
