// The alpha-beta search: root, inner nodes and quiescence.
#include "search/alphabeta.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>

#include "eval/eval.h"
#include "position/attack.h"
#include "position/endings.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/position.h"
#include "position/repetition.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/rootmoves.h"
#include "search/shared.h"
#include "search/tables.h"
#include "search/timing.h"

namespace {

// Whether the side to move stands in check.
inline bool side_in_check() {
    return is_attacked(side_to_move ? white_king_square : black_king_square, side_to_move ^ 1);
}

// Where a node learns whether its side to move stands in check.
//
// In a line that starts from a position where the side not to move is safe,
// every position searched has that property: each move searched is legal,
// and a null move is made only out of check. The side to move can then be in
// check only through the move just made: the piece that moved (or the piece
// a pawn became), or a line the move uncovered. So a node is handed the move
// that led to it and tests those few lines instead of the whole board.
//
// The pointer a node receives says which case it is in:
//   nullptr            ask side_in_check(), and hand the children nullptr (the
//                      line started from a position where the property is unknown)
//   &fresh_line        ask side_in_check(); the property holds from here on
//   &known_safe        not in check (a null move, or a node that found it so)
//   anything else      the move just made, in a line where the property holds
// (two records of their own, told apart by their addresses)
constexpr Move fresh_line = {0, 0, 1, 0, 0, 0, 0};
constexpr Move known_safe = {0, 0, 2, 0, 0, 0, 0};

// Both kings on the board and the side not to move not attacked.
bool side_not_to_move_safe() {
    const int own = side_to_move ? white_king_square : black_king_square;
    const int other = side_to_move ? black_king_square : white_king_square;
    return own != 0 && other != 0 && board[own] == (side_to_move ? white_king : black_king) &&
           board[other] == (side_to_move ? black_king : white_king) &&
           !is_attacked(other, side_to_move);
}

// The check status of a node, from what it was handed.
inline bool in_check_from(const Move *made) {
    if (made == nullptr || made == &fresh_line) return side_in_check();
    if (made == &known_safe) return false;
    return move_gives_check(*made);
}

// What a node hands the child reached by `move`: the move itself where the
// property holds, else nullptr.
inline const Move *for_child(const Move *made, const Move &move) {
    return made == nullptr ? nullptr : &move;
}

int search_node(int alpha, int beta, int depth, bool null_allowed, const Move *made);
int quiescence_node(int alpha, int beta, int depth, const Move *made);

// Starts loading the table entry of the position a move leads to, from the
// move itself, long before that position is searched. The key is the one
// make_move will compute except for castling rights and en-passant captures,
// where the entry is simply not fetched early.
inline void prefetch_child(const Move &move) {
    const int mover = board[move.from];
    const int arriving = move.promoted != 0 ? move.promoted : mover;
    uint32_t key = position_key.low ^ piece_keys[mover][move.from].low ^
                   piece_keys[board[move.to]][move.to].low ^ piece_keys[arriving][move.to].low ^
                   ep_keys[ep_square].low ^ side_keys[0].low ^ side_keys[1].low;
    const int advance = move.to - move.from;
    if ((mover == white_pawn || mover == black_pawn) && (advance == 24 || advance == -24))
        key ^= ep_keys[move.from + advance / 2].low;
    prefetch_hash_entry(key);
}

// The line of this ply becomes the move followed by the line of the next ply.
inline void update_pv(const Move &move) {
    pv_table[ply][ply] = move;
    const int next_length = pv_length[ply + 1];
    for (int j = ply + 1; j < next_length; j++)
        pv_table[ply][j] = pv_table[ply + 1][j];
    pv_length[ply] = next_length;
}

// What the game and the current line say about a node's position.
enum RepetitionState : int {
    not_repeated,
    seen_before_root, // once in the game before the root: a stored score may hide a repetition
    repeated,         // a draw: once before in the line, root included, or twice before the root
};

// A position of the current line (the root included) seen once before, or a
// position of the game before the root seen twice: both are draws. Positions
// are compared by the rules (repetition_key).
RepetitionState repetition_state() {
    const int n = history_count;
    const HashKey key = repetition_key();
    const int line_start = std::max(n - fifty_count, n - ply + 1);
    for (int i = n - 2; i >= 0 && i >= line_start; i -= 2)
        if (same_key(key_history[i], key)) return repeated;
    const int before_root = earlier_occurrences(key, n - ply - (ply % 2), 2);
    return before_root == 2 ? repeated : before_root == 1 ? seen_before_root : not_repeated;
}

} // namespace

Move root_search(int depth) {
    ply = 1;
    if (root_game_already_over()) return no_move;
    stop_search = false;
    iteration_discarded = false;
    score_dropped = false;
    follow_pv = true;
    root_non_pawn_count = non_pawn_count;
    pv_length[1] = 1;
    root_moves_searched = 0;

    // The root takes its hash move, never a score, from the table.
    Move hash_move = no_move;
    const HashEntry &entry = hash_slot();
    if (entry.key_low == position_key.low && entry.key_high == position_key.high)
        hash_move = entry.move;

    // the root extends checks by one ply
    const bool in_check = side_in_check();
    const Move *made = side_not_to_move_safe() ? &fresh_line : nullptr;
    const int child_depth = in_check ? depth : depth - 1;

    MoveList list;
    int scores[max_moves];
    int count = 0;
    generate_moves(list, &count);
    order_moves(list, scores, count, hash_move);

    const HashKey saved_key = position_key;
    const int saved_ep = ep_square;
    int best = -mate_value;
    Move best_move = no_move;
    bool searched = false;
    for (int i = next_move(scores, count); i >= 0; i = next_move(scores, count)) {
        // a move the tables' plan leaves out is not searched at all
        if (!root_move_allowed(list[i])) continue;
        make_move(list, i);
        prefetch_hash_slot();
        ply++;
        const bool legal = is_legal_after(list, i, in_check);
        int score = 0;
        if (legal) {
            node_count++;
            score = -search_node(-mate_value, -best, child_depth, true, for_child(made, list[i]));
            if (stop_search && !searched) iteration_discarded = true;
            searched = true;
        }
        ply--;
        unmake_move(list, i);
        position_key = saved_key;
        ep_square = saved_ep;
        if (stop_search) return best_move;
        if (legal) ++root_moves_searched;
        if (legal && score > best) {
            const Move &move = list[i];
            record_killer(move, score);
            best = score;
            root_score = score;
            add_history(move, iteration_depth);
            best_move = move;
            if (score + root_drop_margin < previous_root_score) score_dropped = true;
            store_hash(iteration_depth, score, move, bound_exact);
            update_pv(move);
            if (post_thinking && iteration_depth >= first_posted_iteration) print_thinking(score);
        }
    }

    return finish_root_search(searched, in_check, best, best_move);
}

int search(int alpha, int beta, int depth, bool null_allowed) {
    return search_node(alpha, beta, depth, null_allowed,
                       side_not_to_move_safe() ? &fresh_line : nullptr);
}

int quiescence(int alpha, int beta, int depth) {
    return quiescence_node(alpha, beta, depth, side_not_to_move_safe() ? &fresh_line : nullptr);
}

namespace {

int search_node(int alpha, int beta, int depth, bool null_allowed, const Move *made) {
    // time and input check
    if ((node_count & (time_check_interval - 1)) == 0) {
        if (iteration_depth > untimed_iterations)
            check_time();
        else
            search_overrun();
        if (stop_search) return 0;
    }
    // Set before any early return, so that the parent never copies a stale
    // line from this ply.
    pv_length[ply] = ply;

    // draw by repetition
    const RepetitionState repetition = fifty_count >= 4 ? repetition_state() : not_repeated;
    if (repetition == repeated) return 0;

    // a position of the endgame tables: its exact value, no search below
    int table_value = 0;
    if (table_score(&table_value)) return table_value;

    // Transposition table. The table keeps its entries from one move to the
    // next, so an entry may come from a search in which this position had
    // not yet occurred in the game; a position the game has seen before the
    // root is searched, not cut, so that a repetition one reply further on
    // is seen.
    Move hash_move = no_move;
    assert(hash_slot_may_match() || hash_slot().key_low != position_key.low);
    if (hash_slot_may_match() && hash_slot().key_low == position_key.low) {
        int value = 0;
        const ProbeVerdict verdict = probe_hash(alpha, beta, depth, &hash_move, &value);
        if (verdict == probe_cut && repetition != seen_before_root) return value;
        if (verdict == probe_no_null) null_allowed = false;
    }

    const bool in_check = in_check_from(made);
    assert(in_check == side_in_check());
    int extension = 0;
    if (in_check) {
        // check extension
        if (ply < check_extension_plies) extension = 1;
    } else if (null_allowed && non_pawn_count >= null_move_min_pieces &&
               depth >= null_move_min_depth) {
        // null move: pass, and see whether a reduced search still fails high
        NullMoveUndo undo;
        make_null_move(&undo);
        const int score = -search_node(-beta, -beta + 1, depth - null_move_reduction, false,
                                       made == nullptr ? nullptr : &known_safe);
        unmake_null_move(undo);
        if (stop_search) return 0;
        if (score >= beta) return beta;
        // mate-threat extension: passing would get this side mated
        if (score < mate_threat_score && ply < mate_threat_last_ply) extension = 1;
    }

    // horizon; from ply 31 on a side in check gets here too (no extension)
    if (depth + extension == 0) {
        captures_only = true;
        const Move *knowledge = made == nullptr ? nullptr : in_check ? &fresh_line : &known_safe;
        const int score = quiescence_node(alpha, beta, quiescence_plies, knowledge);
        captures_only = false;
        return score;
    }

    MoveList list;
    int scores[max_moves];
    int count = 0;
    generate_moves(list, &count);
    order_moves(list, scores, count, hash_move);

    const HashKey saved_key = position_key;
    const int saved_ep = ep_square;
    const int entry_alpha = alpha;
    const int child_depth = depth + extension - 1;
    bool searched = false;
    // The move after the current one is picked (and its table entry fetched)
    // before the current one is searched; the order is the same.
    MoveQueue queue;
    start_queue(queue, scores, count);
    int i = next_in_queue(queue);
    if (i >= 0) prefetch_child(list[i]);
    for (int next; i >= 0; i = next) {
        next = next_in_queue(queue);
        if (next >= 0) prefetch_child(list[next]);
        make_move(list, i);
        prefetch_hash_slot();
        ply++;
        const bool legal = is_legal_after(list, i, in_check);
        int score = 0;
        if (legal) {
            node_count++;
            score = -search_node(-beta, -alpha, child_depth, true, for_child(made, list[i]));
            searched = true;
        }
        ply--;
        unmake_move(list, i);
        position_key = saved_key;
        ep_square = saved_ep;
        if (stop_search) return 0;
        if (legal && score > alpha) {
            const Move &move = list[i];
            add_history(move, depth);
            if (score >= beta) {
                record_killer(move, score);
                store_hash(depth, score, move, bound_lower);
                return beta;
            }
            alpha = score;
            update_pv(move);
        }
    }

    int score = alpha;
    if (!searched) {
        // checkmate or stalemate
        score = in_check ? ply - mate_value : 0;
    } else if (fifty_count > 100) {
        return 0;
    }
    if (score > entry_alpha)
        store_hash(depth, score, searched ? pv_table[ply][ply] : no_move, bound_exact);
    else
        store_hash(depth, score, no_move, bound_upper);
    return score;
}

int quiescence_node(int alpha, int beta, int depth, const Move *made) {
    pv_length[ply] = ply;
    int table_value = 0;
    if (table_score(&table_value)) return table_value;
    if (depth == 0) return draw_floor_score(evaluate());
    if ((node_count & (time_check_interval - 1)) == 0 && search_overrun()) return 0;

    // stand pat
    const int stand_pat = draw_floor_score(evaluate());
    if (stand_pat >= beta) return stand_pat;
    if (stand_pat >= alpha) alpha = stand_pat;

    MoveList list;
    int scores[max_moves];
    int count = 0;
    generate_moves(list, &count);
    order_moves(list, scores, count, no_move);
    // Knowing whether the mover stands in check lets the legality test of
    // most moves look at one line only.
    const bool in_check = count > 0 && in_check_from(made);
    assert(in_check_from(made) == side_in_check());

    const HashKey saved_key = position_key;
    const int saved_ep = ep_square;
    bool searched = false;
    for (int i = next_move(scores, count); i >= 0; i = next_move(scores, count)) {
        make_move(list, i);
        ply++;
        const bool legal = is_legal_after(list, i, in_check);
        int score = 0;
        if (legal) {
            node_count++;
            qnode_count++;
            score = -quiescence_node(-beta, -alpha, depth - 1, for_child(made, list[i]));
            searched = true;
        }
        ply--;
        unmake_move(list, i);
        position_key = saved_key;
        ep_square = saved_ep;
        if (stop_search) return 0;
        if (legal && score > alpha) {
            const Move &move = list[i];
            if (score >= beta) {
                record_killer(move, score);
                return beta;
            }
            alpha = score;
            update_pv(move);
        }
    }
    return searched ? alpha : stand_pat;
}

} // namespace
