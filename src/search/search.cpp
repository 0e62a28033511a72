// think: the book, the time allotment and iterative deepening.
#include "search/search.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/probe.h"
#include "platform/platform.h"
#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"
#include "search/alphabeta.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/rootmoves.h"
#include "search/strong.h"
#include "search/tables.h"
#include "search/timing.h"

void clear_search_tables() {
    std::memset(pv_table, 0, sizeof(pv_table)); // no_move is all zero bytes
    clear_ordering_tables();
    if (search_choice == search_strong) strong_new_search();
}

namespace {
// The deepest iteration a search may reach when asked for max_depth: the
// strong search goes past the design's 30 when no "sd" holds it there.
int iteration_limit(int max_depth) {
    if (search_choice == search_strong && max_depth == max_iterations) return strong_max_iterations;
    return max_depth;
}

// One iteration at the root by the search chosen; the table goes to it.
Move root_iteration(int depth) {
    if (search_choice == search_strong) {
        claim_hash_table(true);
        return strong_root_iteration(depth);
    }
    claim_hash_table(false);
    return root_search(depth);
}

// Whether the strong search, at a mate score, has searched well past the
// mate's distance: its first mate scores may come from its table, with a
// line that does not yet reach the mate, so it goes on until then.
bool strong_mate_settled() {
    if (std::abs(root_score) < mate_threshold) return false;
    return iteration_depth >= mate_value - std::abs(root_score) + 8;
}
} // namespace

// An iteration that counts: its score becomes the previous one, its line is
// completed from the table and posted, and the reply it expects is kept.
static void accept_iteration() {
    previous_root_score = root_score;
    // a line cut short by a table hit is completed from the table (the
    // strong search cuts no line of its own short this way)
    if (search_choice == search_design && pv_length[1] <= 2 && iteration_depth > 1 &&
        std::abs(root_score) < mate_threshold && game_result != result_stalemate &&
        game_result != result_fifty_moves && game_result != result_repetition &&
        game_result != result_insufficient_material)
        pv_from_hash(iteration_depth);
    expected_reply = pv_length[1] > 2 ? pv_table[1][2] : no_move;
    last_line_key = position_key;
    last_line_move = pv_length[1] > 1 ? pv_table[1][1] : no_move;
    if (post_thinking && iteration_depth >= first_posted_iteration) print_thinking(root_score);
}

// The first legal move of the root, or no_move: the move of a think that
// search_overrun stopped before its first root move was searched.
static Move first_legal_move() {
    const int saved_ep = ep_square;
    const HashKey saved_key = position_key;
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    Move found = no_move;
    for (int i = 0; i < count && found.from == 0; ++i) {
        make_move(list, i);
        ++ply;
        if (is_legal_move(list, i)) found = list[i];
        --ply;
        unmake_move(list, i);
        ep_square = saved_ep;
        position_key = saved_key;
    }
    return found;
}

Move iterate(int max_depth, bool timed) {
    const int entry_ply = ply;
    prepare_table_search();
    Move best_move = no_move;
    overrun_armed = true;
    search_overran = false;
    const bool strong = search_choice == search_strong;
    const int last_depth = iteration_limit(max_depth);
    for (iteration_depth = 1; iteration_depth <= last_depth; iteration_depth++) {
        // Depths 1 to 3 always run; a deeper one only starts while less
        // than two thirds of the allotment is gone.
        // A fixed time per move is thought through to its end: the next
        // iteration starts while any of it is left.
        // The strong search has rules of its own (strong_may_start_iteration).
        if (timed && strong && iteration_depth > 1 && !strong_may_start_iteration()) break;
        if (timed && !strong && iteration_depth > untimed_iterations) {
            const int64_t elapsed = elapsed_centiseconds(start_time, get_wall_time());
            if (move_time == 0 ? elapsed > 2.0 * time_for_move / 3.0 : elapsed >= time_for_move)
                break;
        }
        // a node budget spent: no further iteration (it would stop at once)
        if (node_limit != 0 && node_count >= node_limit) break;
        const int saved_ep = ep_square;
        const Move move = root_iteration(iteration_depth);
        ep_square = saved_ep;
        if (!iteration_discarded) {
            best_move = move;
            accept_iteration();
        }
        reset_killer_scores();
        if (strong && !iteration_discarded) {
            // a game over at the root: nothing deeper to find
            if (move.from == 0) break;
            // a mate, searched well past its distance
            if (timed && strong_mate_settled()) break;
        }
        if (stop_search && strong) break;
    }
    if (iteration_depth > last_depth) iteration_depth = last_depth;
    ply = entry_ply;
    overrun_armed = false;
    // stopped inside its first root move (the game is not over then: the
    // root found a legal move to search)
    if (best_move.from == 0 && search_overran && game_result == result_none)
        best_move = first_legal_move();
    return best_move;
}

Move think() {
    expected_reply = no_move;
    const Move book_move = book_probe();
    if (book_move.from != 0) {
        std::printf("0 0 0 0 (Book move)\n");
        return book_move;
    }
    // a position of the endgame tables: their move, or a search among the
    // moves that keep their value
    Move table_move = no_move;
    if (plan_table_root(&table_move, false) == table_plays) {
        clear_root_plan();
        last_think_score = root_score;
        last_think_searched = true;
        last_line_key = position_key;
        last_line_move = table_move;
        return table_move;
    }
    may_extend_time = move_time == 0; // a fixed time per move is never extended
    node_count = 0;
    qnode_count = 0;
    if (search_choice == search_strong)
        strong_allocate_time();
    else
        allocate_time();
    clear_search_tables();
    clock_disabled = false;
    const Move move = iterate(depth_limit, true);
    last_think_score = root_plan.shows_table_score ? root_plan.shown_score : previous_root_score;
    clear_root_plan();
    last_think_searched = true;
    if (moves_per_control != 0 && move_time == 0 && search_choice == search_design) {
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
    if (search_choice == search_strong) strong_clear_history();
    clock_disabled = true;
    const Move move = iterate(depth, false);
    clock_disabled = false;
    return move;
}

Move search_fixed_nodes(int64_t nodes) {
    node_limit = nodes > 0 ? nodes : 1;
    const Move move = search_fixed_depth(max_iterations);
    node_limit = 0;
    return move;
}

Move short_search(int centiseconds) {
    // what the last think left for the commands that report on it
    const int64_t nodes = node_count, qnodes = qnode_count;
    const HashKey line_key = last_line_key;
    const Move line_move = last_line_move, reply = expected_reply;
    const int depth = iteration_depth, score = root_score, previous = previous_root_score;
    const int result = game_result, allotment = time_for_move;
    const bool posting = post_thinking, extending = may_extend_time;
    const WallTime started = start_time;

    node_count = 0;
    qnode_count = 0;
    post_thinking = false;
    may_extend_time = false;
    clock_disabled = false;
    stop_search = false;
    start_time = get_wall_time();
    time_for_move = centiseconds;
    if (search_choice == search_strong) set_strong_limits(2 * centiseconds / 3, centiseconds);
    clear_search_tables();
    Move table_move = no_move;
    const Move move = plan_table_root(&table_move, false) == table_plays
                          ? table_move
                          : iterate(max_iterations, true);
    clear_root_plan();

    node_count = nodes;
    qnode_count = qnodes;
    last_line_key = line_key;
    last_line_move = line_move;
    expected_reply = reply;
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

namespace {
// The open search between its runs.
int open_depth = 1;           // the iteration to run (or go on with) next
bool open_finished = false;   // it has ended; nothing more to search
int64_t open_nodes = 0;       // its node count so far
int64_t open_qnodes = 0;      // its quiescence nodes so far
WallTime open_start = {0, 0}; // when it started
int open_root_moves = 0;      // legal moves of its root (those the tables allow)
RootPlan open_plan;           // the tables' plan for its root

// The number of legal moves of the current position.
int count_legal_moves() {
    const int saved_ep = ep_square;
    const HashKey saved_key = position_key;
    const int saved_ply = ply;
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    int legal = 0;
    for (int i = 0; i < count; ++i) {
        make_move(list, i);
        ++ply;
        if (is_legal_move(list, i)) ++legal;
        --ply;
        unmake_move(list, i);
        ep_square = saved_ep;
        position_key = saved_key;
    }
    ply = saved_ply;
    return legal;
}
} // namespace

void start_open_search() {
    open_depth = 1;
    open_finished = false;
    open_nodes = 0;
    open_qnodes = 0;
    open_start = get_wall_time();
    open_root_moves = count_legal_moves();
    root_moves_searched = 0;
    clear_search_tables();
    // the tables' plan, made once for the root (its look-ups leave the last
    // think's node count alone)
    const int64_t think_nodes = node_count;
    Move unused = no_move;
    plan_table_root(&unused, true);
    node_count = think_nodes;
    open_plan = root_plan;
    clear_root_plan();
    if (open_plan.restricted) open_root_moves = open_plan.count;
}

bool continue_open_search() {
    if (open_finished) return true;
    // what the last think left, put back afterwards
    const int64_t think_nodes = node_count, think_qnodes = qnode_count;
    const WallTime think_start = start_time;
    const int think_result = game_result, think_depth = iteration_depth;
    const int think_score = previous_root_score, think_ply = ply;
    const Move think_reply = expected_reply;
    node_count = open_nodes;
    qnode_count = open_qnodes;
    start_time = open_start;
    game_result = result_none;
    clock_disabled = false;
    clock_unlimited = true;
    overrun_armed = true;
    search_overran = false;
    ply = 0;
    root_plan = open_plan;
    prepare_table_search();

    const int last_depth =
        iteration_limit(depth_limit < max_iterations ? depth_limit : max_iterations);
    for (iteration_depth = open_depth; iteration_depth <= last_depth; ++iteration_depth) {
        const int saved_ep = ep_square;
        stop_search = false; // the root's early returns for a finished game leave it
        const Move move = root_iteration(iteration_depth);
        ep_square = saved_ep;
        // stopped by input: the next run starts this iteration again, with
        // the table holding what it has searched so far
        if (stop_search) break;
        // a finished game: nothing to search
        if (move.from == 0) {
            open_finished = true;
            iteration_depth = 0;
            break;
        }
        accept_iteration();
        reset_killer_scores();
        // a mate, once its line has been shown, is as deep as it goes (the
        // strong search's once it has searched well past it)
        if (search_choice == search_strong ? strong_mate_settled()
                                           : std::abs(root_score) >= mate_threshold &&
                                                 iteration_depth >= first_posted_iteration) {
            open_finished = true;
            break;
        }
    }
    if (iteration_depth > last_depth) {
        open_finished = true;
        iteration_depth = last_depth;
    }
    open_depth = iteration_depth;
    open_nodes = node_count;
    open_qnodes = qnode_count;

    clear_root_plan();
    clock_unlimited = false;
    overrun_armed = false;
    node_count = think_nodes;
    qnode_count = think_qnodes;
    start_time = think_start;
    game_result = think_result;
    iteration_depth = think_depth;
    previous_root_score = think_score;
    expected_reply = think_reply;
    ply = think_ply;
    return open_finished;
}

bool open_search_finished() {
    return open_finished;
}

void print_open_search_status() {
    const int64_t elapsed = elapsed_centiseconds(open_start, get_wall_time());
    const int left = open_finished ? 0 : open_root_moves - root_moves_searched;
    std::printf("stat01: %ld %ld %d %d %d\n", static_cast<long>(elapsed),
                static_cast<long>(open_nodes), open_depth, left < 0 ? 0 : left, open_root_moves);
}
