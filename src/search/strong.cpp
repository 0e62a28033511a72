// The strong search: principal-variation search with aspiration windows, a
// transposition table of its own layout, null-move pruning, reverse
// futility, razoring, futility and late-move pruning, late-move reductions,
// check and singular extensions, mate-distance pruning, internal iterative
// reduction and a quiescence search that drops losing captures by static
// exchange.
// Moves are ordered by the table's move, good captures (victim value and
// capture history), killers, the counter-move, history and continuation
// history, and the losing captures last.
#include "search/strong.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "eval/eval.h"
#include "eval/strong_eval.h"
#include "position/attack.h"
#include "position/endings.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/material.h"
#include "position/movegen.h"
#include "position/position.h"
#include "position/repetition.h"
#include "search/hash.h"
#include "search/rootmoves.h"
#include "search/shared.h"
#include "search/strong_see.h"
#include "search/strong_tt.h"
#include "search/tables.h"
#include "search/timing.h"

const StrongMethodName strong_method_names[] = {
    {"asp", method_asp},
    {"ttcut", method_ttcut},
    {"nmp", method_nmp},
    {"rfp", method_rfp},
    {"razor", method_razor},
    {"fut", method_fut},
    {"lmp", method_lmp},
    {"lmr", method_lmr},
    {"seeq", method_seeq},
    {"seequiet", method_seequiet},
    {"checkext", method_checkext},
    {"singular", method_singular},
    {"mdp", method_mdp},
    {"iir", method_iir},
    {"capthist", method_capthist},
    {"counter", method_counter},
    {"conthist", method_conthist},
    {"eval", method_eval},
    {"eval-mobility", method_eval_mobility},
    {"eval-king", method_eval_king},
    {"eval-threats", method_eval_threats},
    {"eval-passed", method_eval_passed},
    {"eval-pair", method_eval_pair},
    {"eval-rooks", method_eval_rooks},
    {"eval-tempo", method_eval_tempo},
    {"eval-structure", method_eval_structure},
    {"eval-misc", method_eval_misc},
};
const int strong_method_count = sizeof strong_method_names / sizeof strong_method_names[0];

uint32_t strong_without = strong_default_without;

namespace {

// The bits of a comma-separated list of method names in *mask; false at an
// unknown name (*bad, *bad_length).
bool method_mask(const char *list, uint32_t *mask, const char **bad, int *bad_length) {
    *mask = 0;
    const char *p = list;
    while (*p != '\0') {
        const char *end = p;
        while (*end != '\0' && *end != ',')
            ++end;
        const int length = static_cast<int>(end - p);
        if (length > 0) {
            bool known = false;
            for (const StrongMethodName &m : strong_method_names)
                if (static_cast<int>(std::strlen(m.name)) == length &&
                    std::strncmp(m.name, p, length) == 0) {
                    *mask |= m.bit;
                    known = true;
                }
            if (!known) {
                *bad = p;
                *bad_length = length;
                return false;
            }
        }
        p = *end == ',' ? end + 1 : end;
    }
    return true;
}

} // namespace

bool parse_strong_without(const char *list, const char **bad, int *bad_length) {
    uint32_t mask = 0;
    if (!method_mask(list, &mask, bad, bad_length)) return false;
    strong_without |= mask;
    return true;
}

bool parse_strong_with(const char *list, const char **bad, int *bad_length) {
    uint32_t mask = 0;
    if (!method_mask(list, &mask, bad, bad_length)) return false;
    strong_without &= ~mask;
    return true;
}

namespace {
// The squares of a side's nightriders, bishops, rooks and queens (black's
// piece codes are white's + 1).
inline uint64_t pieces_of(int side) {
    const int black_side = side == white ? 0 : 1;
    return piece_sets[white_knight + black_side] | piece_sets[white_bishop + black_side] |
           piece_sets[white_rook + black_side] | piece_sets[white_queen + black_side];
}
inline uint64_t pawns_of(int side) {
    return piece_sets[side == white ? white_pawn : black_pawn];
}

// A king alone can never mate: its side is at best drawing, and no static
// score says that it stands better (a pawn its king is about to take, worth
// a few centipawns to the king's side by the fitted terms, would otherwise
// look better than taking it into the dead draw at once).
inline int bare_king_bound(int score) {
    // eight pieces or more outweigh a king alone by far: only endings pay for
    // the test
    if (score == 0 || non_pawn_count > 7) return score;
    // the side the score favours: a king alone there says the draw
    const int favoured = (score > 0) == (side_to_move == white) ? white : black;
    return (pieces_of(favoured) | pawns_of(favoured)) == 0 ? 0 : score;
}
} // namespace

int strong_static_eval() {
    // the fitted evaluation, or with "-strong-without eval" the design's;
    // never better than a draw for a king alone; floored at the draw while
    // a table draw is searched at the root
    return draw_floor_score(
        bare_king_bound(strong_uses(method_eval) ? strong_evaluate() : evaluate()));
}

namespace {

constexpr int infinite_score = mate_value;
constexpr int root_drop_margin_strong = 40; // centipawns a new best root move may fall
constexpr int history_max = 16384;
// The singular extension: from this depth on, with a stored lower bound at
// most this much shallower; the bar is the stored score less the margin per
// ply of depth.
constexpr int singular_min_depth = 8;
constexpr int singular_tt_depth_slack = 3;
constexpr int singular_margin = 2;

// What the search remembers of each ply of the current line.
struct PlyState {
    int static_eval;  // of the node at this ply; strong_no_eval when in check
    int moved_piece;  // piece code of the move made from this ply (0: a null move)
    int moved_to;     // its to square as a number 0..63
    Move killers[2];  // quiet moves that cut off at this ply
    Move excluded;    // the move a singular search leaves out
    bool null_played; // the move made from this ply was a null move
};
PlyState stack[strong_max_ply + 8];

int16_t butterfly[2][64][64];                                     // quiet history by side, from, to
int16_t capture_history[piece_code_count][64][piece_code_count];  // by mover, to, victim
int16_t continuation[piece_code_count][64][piece_code_count][64]; // by previous piece and to
Move counter_moves[piece_code_count][64];                         // the reply that refuted a move
int lmr_table[64][64];
bool lmr_ready = false;
int null_move_floor = 0;      // no null move below this ply (a verification search runs)
bool full_check_test = false; // the root's side not to move may stand in check: test fully

// Time: the limits of the running think and what the iterations said.
int soft_limit = 0;        // centiseconds after which no iteration starts
int hard_limit = 0;        // centiseconds at which the search stops
int stable_iterations = 0; // completed iterations in a row with the same best move
Move last_iteration_move = no_move;
int last_iteration_score = 0;
int score_fall = 0; // how far the last iteration's score fell below the one before

inline int sq(int square) {
    return square_numbers.number[square];
}

inline bool side_in_check() {
    return is_attacked(side_to_move ? white_king_square : black_king_square, side_to_move ^ 1);
}

// Whether the side to move stands in check after move, just made and legal.
inline bool gives_check(const Move &move) {
    return full_check_test ? side_in_check() : move_gives_check(move);
}

inline void update_pv(const Move &move) {
    pv_table[ply][ply] = move;
    const int next_length = pv_length[ply + 1];
    for (int j = ply + 1; j < next_length; j++)
        pv_table[ply][j] = pv_table[ply + 1][j];
    pv_length[ply] = next_length;
}

inline void gravity(int16_t &entry, int bonus) {
    const int clamped = std::clamp(bonus, -history_max, history_max);
    entry = static_cast<int16_t>(entry + clamped - entry * std::abs(clamped) / history_max);
}

inline int history_bonus(int depth) {
    return std::min(16 * depth * depth + 32 * depth, 1600);
}

// The continuation histories of the moves one and two plies before this one.
inline int16_t *continuation_of(int back) {
    const int at = ply - back;
    if (at < 1 || stack[at].null_played || stack[at].moved_piece == 0) return nullptr;
    return &continuation[stack[at].moved_piece][stack[at].moved_to][0][0];
}

inline int quiet_score(const Move &move, int piece, const int16_t *c1, const int16_t *c2) {
    int score = butterfly[side_to_move][sq(move.from)][sq(move.to)];
    if (strong_uses(method_conthist)) {
        const int index = piece * 64 + sq(move.to);
        if (c1 != nullptr) score += c1[index];
        if (c2 != nullptr) score += c2[index];
    }
    return score;
}

inline bool is_quiet(const Move &move) {
    return move.captured == empty && move.promoted == 0;
}

// The victim's value first, the capture history within it.
inline int capture_score(const Move &move) {
    const int victim = move.captured == empty ? 0 : see_value(move.captured);
    const int promo = move.promoted != 0 ? see_value(move.promoted) : 0;
    int score = (victim + promo) * 16;
    if (strong_uses(method_capthist) && move.captured != empty)
        score += capture_history[board[move.from]][sq(move.to)][move.captured] / 8;
    else
        score -= see_value(board[move.from]) / 16;
    return score;
}

// The moves of a node, generated and scored a stage at a time, so that a
// node that cuts off early never generates or scores the rest: the table's
// move (checked against the position, no list needed), the captures and
// promotions by victim and capture history, the killers and the
// counter-move, the quiet moves by history, and last the captures that lose
// material by exchange, which the capture stage puts aside.
enum PickStage : int {
    stage_hash,
    stage_captures,
    stage_killers,
    stage_quiets,
    stage_bad_captures,
    stage_done
};
constexpr int max_bad_captures = 64;

// The list holds every pseudo-legal move once, and besides them the table's
// move and up to three killers a second time (each is generated again by its
// stage, and left out there).
constexpr int picker_capacity = max_moves + 4;

struct MovePicker {
    Move list[picker_capacity];     // the moves of every stage, appended as generated
    int scores[picker_capacity];    // ordering scores, by index into list
    int16_t order[picker_capacity]; // the current stage's moves (indices into list), best first
    // The current stage's moves as ordering keys when it is sorted: the
    // score above, the place in the generator's order below it (earlier
    // first among equal scores), the index into list at the bottom. Every
    // key differs.
    int64_t keys[picker_capacity];
    bool keyed;                    // the stage hands out moves by keys, not by order
    int16_t bad[max_bad_captures]; // losing captures put aside, in the order they came
    int count;                     // moves in list
    int order_count;               // moves of the current stage
    int next;                      // next index into order
    int bad_count;
    int stage;           // the stage moves come from now
    int last_stage;      // the stage of the move handed out last
    bool quiets;         // quiet moves wanted (not in quiescence outside check)
    bool killers;        // the killers and counter-move wanted
    bool defer_bad;      // losing captures put aside until the end
    bool only_checks;    // late-move pruning started: of the quiet moves, only checks are wanted
    bool holds_exchange; // the move handed out last loses at most 20 by exchange (see_ge)
    Move found[4];       // the table's move and the killers handed out, not handed out again
    int found_count;
};

// The current stage's moves in order of score, best first, the generator's
// order kept among equal scores: keys that all differ, so that any sort
// gives that order.
inline void sort_stage(MovePicker &p) {
    for (int k = 0; k < p.order_count; ++k) {
        const int i = p.order[k];
        p.keys[k] = static_cast<int64_t>(p.scores[i]) * (int64_t{1} << 32) |
                    static_cast<int64_t>(0xffff - k) << 16 | i;
    }
    std::sort(p.keys, p.keys + p.order_count, std::greater<int64_t>());
    p.keyed = true;
}

// Whether a quiet move may give check: castling and a position whose side
// not to move stands in check are left to the test after the move.
inline bool may_check(const Move &m) {
    return m.castle != castle_none || full_check_test || quiet_move_will_check(m);
}

inline bool already_found(const MovePicker &p, const Move &m) {
    for (int k = 0; k < p.found_count; ++k)
        if (same_move(p.found[k], m)) return true;
    return false;
}

// Appends a remembered move (from, to, promotion) when the position has it
// and it is of the kind wanted, and not handed out already.
inline void add_remembered(MovePicker &p, const Move &m, bool quiet_only) {
    if (m.from == 0 || already_found(p, m)) return;
    Move full;
    if (!find_move(m.from, m.to, m.promoted, &full)) return;
    if (quiet_only ? !is_quiet(full) : !p.quiets && is_quiet(full)) return;
    p.list[p.count] = full;
    p.found[p.found_count++] = full;
    p.order[p.order_count++] = static_cast<int16_t>(p.count++);
}

void enter_stage(MovePicker &p, int stage) {
    p.stage = stage;
    p.order_count = 0;
    p.next = 0;
    p.keyed = false;
    switch (stage) {
    case stage_captures: {
        const int first = p.count;
        captures_only = true;
        generate_moves(p.list, &p.count);
        captures_only = false;
        for (int i = first; i < p.count; ++i) {
            if (already_found(p, p.list[i])) continue;
            p.scores[i] = capture_score(p.list[i]);
            p.order[p.order_count++] = static_cast<int16_t>(i);
        }
        sort_stage(p);
        break;
    }
    case stage_killers:
        if (!p.killers) break;
        add_remembered(p, stack[ply].killers[0], true);
        add_remembered(p, stack[ply].killers[1], true);
        if (strong_uses(method_counter) && ply >= 2 && !stack[ply - 1].null_played &&
            stack[ply - 1].moved_piece != 0)
            add_remembered(p, counter_moves[stack[ply - 1].moved_piece][stack[ply - 1].moved_to],
                           true);
        break;
    case stage_quiets: {
        if (!p.quiets) break;
        // Generated and scored only now, by the histories as the moves
        // searched so far have left them: a node that cuts off before
        // generates none.
        const int first = p.count;
        generate_quiet_moves(p.list, &p.count);
        const int16_t *c1 = continuation_of(1);
        const int16_t *c2 = continuation_of(2);
        for (int i = first; i < p.count; ++i) {
            if (p.found_count != 0 && already_found(p, p.list[i])) continue;
            if (p.only_checks && !may_check(p.list[i])) continue;
            p.scores[i] = quiet_score(p.list[i], board[p.list[i].from], c1, c2);
            p.order[p.order_count++] = static_cast<int16_t>(i);
        }
        sort_stage(p);
        break;
    }
    case stage_bad_captures:
        for (int k = 0; k < p.bad_count; ++k)
            p.order[p.order_count++] = p.bad[k];
        sort_stage(p);
        break;
    default:
        break;
    }
}

// Late-move pruning has started: the quiet moves still to come are searched
// only when they give check, so the others leave the list before they are
// sorted.
inline void keep_only_checking_quiets(MovePicker &p) {
    if (p.only_checks) return;
    p.only_checks = true;
    if (p.stage != stage_quiets || !p.keyed) return;
    int kept = p.next;
    for (int k = p.next; k < p.order_count; ++k)
        if (may_check(p.list[p.keys[k] & 0xffff])) p.keys[kept++] = p.keys[k];
    p.order_count = kept;
}

// table_move: the table's move (from, to and promotion) or no_move.
inline void start_picker(MovePicker &p, const Move &table_move, bool quiets, bool killers,
                         bool defer_bad) {
    p.count = 0;
    p.bad_count = 0;
    p.found_count = 0;
    p.quiets = quiets;
    p.killers = killers;
    p.defer_bad = defer_bad;
    p.only_checks = false;
    p.holds_exchange = false;
    p.stage = stage_hash;
    p.last_stage = stage_hash;
    p.order_count = 0;
    p.next = 0;
    p.keyed = false;
    add_remembered(p, table_move, false);
}

// The index into p.list of the next move, -1 when none is left.
inline int next_move(MovePicker &p) {
    for (;;) {
        while (p.next < p.order_count) {
            const int i = p.keyed ? static_cast<int>(p.keys[p.next] & 0xffff) : p.order[p.next];
            ++p.next;
            p.holds_exchange = false;
            if (p.stage == stage_captures && p.defer_bad && p.bad_count < max_bad_captures) {
                if (!see_ge(p.list[i], -20)) {
                    // a capture that loses material waits until the quiet moves are done,
                    // ordered then by what it takes
                    p.scores[i] = capture_score(p.list[i]);
                    p.bad[p.bad_count++] = static_cast<int16_t>(i);
                    continue;
                }
                p.holds_exchange = true;
            }
            p.last_stage = p.stage;
            return i;
        }
        if (p.stage == stage_done) return -1;
        enter_stage(p, p.stage + 1);
    }
}

// A position of the current line (the root included) seen once before, or a
// position of the game before the root seen twice, is a draw. Once before
// the root: not a draw yet, but no stored score may stand for it.
enum Repetition : int { fresh, seen_before_root, repeated };
Repetition repetition_here() {
    if (fifty_count < 4) return fresh;
    const int n = history_count;
    const HashKey key = repetition_key();
    const int line_start = std::max(n - fifty_count, n - ply + 1);
    for (int i = n - 2; i >= 0 && i >= line_start; i -= 2)
        if (same_key(key_history[i], key)) return repeated;
    const int before = earlier_occurrences(key, n - ply - (ply % 2), 2);
    return before == 2 ? repeated : before == 1 ? seen_before_root : fresh;
}

inline void poll_clock() {
    if (iteration_depth > 1 && (node_count & 1023) == 0) check_time();
}

// Whether the side to move has a piece besides pawns and king.
inline bool has_pieces() {
    return pieces_of(side_to_move) != 0;
}

// The men of a side by their values (kings left out, squares not counted).
inline int men_value(int side) {
    const int black_side = side == white ? 0 : 1;
    return pawn_value * std::popcount(piece_sets[white_pawn + black_side]) +
           knight_value * std::popcount(piece_sets[white_knight + black_side]) +
           bishop_value * std::popcount(piece_sets[white_bishop + black_side]) +
           rook_value * std::popcount(piece_sets[white_rook + black_side]) +
           queen_value * std::popcount(piece_sets[white_queen + black_side]);
}

// Whether the side to move defends with a king and a single piece and no
// pawn against more: the defence of the endings whose key positions are
// zugzwangs (K+Q v K+R, K+Q v K+N), where the piece is pinned or tied and
// every move loses. Neither a pass (the null move) nor the static score with
// a margin (reverse futility, a null move guessed) stands for its best move
// there: both would hide the mate its move walks into (1. Kc3! in
// 8/8/8/8/8/8/1K6/3knQ2 w: the nightrider is pinned, 1... Kc1 is forced and
// 2. Qxe1 mates). The stronger side, and a side level with the other, keep
// both (they can lose a move; a level ending like K+R v K+R searched without
// them takes many times the nodes to the same depth).
inline bool lone_defender() {
    const uint64_t pieces = pieces_of(side_to_move);
    if (pawns_of(side_to_move) != 0 || std::popcount(pieces) != 1) return false;
    return men_value(side_to_move ^ 1) > men_value(side_to_move);
}

int any_legal_move(bool in_check) {
    MoveList list;
    int count = 0;
    const bool saved_captures = captures_only;
    captures_only = false;
    generate_moves(list, &count);
    captures_only = saved_captures;
    const HashKey saved_key = position_key;
    const int saved_ep = ep_square;
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        make_move(list, i);
        ply++;
        found = is_legal_after(list, i, in_check) != 0;
        ply--;
        unmake_move(list, i);
        position_key = saved_key;
        ep_square = saved_ep;
    }
    return found;
}

int quiescence(int alpha, int beta, bool in_check, int qdepth);
int node(int alpha, int beta, int depth, bool in_check, bool cut_node);

int quiescence(int alpha, int beta, bool in_check, int qdepth) {
    poll_clock();
    if (stop_search) return 0;
    pv_length[ply] = ply;
    const bool pv = beta - alpha > 1;
    if (ply >= strong_max_ply) return in_check ? 0 : strong_static_eval();
    if (is_dead_position()) return dead_position_score();
    int table_value = 0;
    if (table_score(&table_value)) return table_value;

    const StrongProbe tt = strong_tt_probe();
    if (tt.found && !pv && strong_uses(method_ttcut) &&
        (tt.bound == strong_bound_exact || (tt.bound == strong_bound_lower && tt.score >= beta) ||
         (tt.bound == strong_bound_upper && tt.score <= alpha)))
        return tt.score;

    int best = -infinite_score;
    int stand_pat = strong_no_eval;
    int raw_eval = strong_no_eval;
    if (!in_check) {
        raw_eval = tt.found && tt.eval != strong_no_eval ? tt.eval : strong_static_eval();
        stand_pat = raw_eval;
        if (tt.found && (tt.bound == strong_bound_exact ||
                         (tt.bound == strong_bound_lower && tt.score > stand_pat) ||
                         (tt.bound == strong_bound_upper && tt.score < stand_pat)))
            stand_pat = tt.score;
        if (stand_pat >= beta) return stand_pat;
        if (stand_pat > alpha) alpha = stand_pat;
        best = stand_pat;
        if (qdepth >= 24) return stand_pat;
    }

    // the captures and promotions; every move when in check
    MovePicker picker;
    start_picker(picker, tt.move, in_check, false, false);
    Move *const list = picker.list;

    const HashKey saved_key = position_key;
    const int saved_ep = ep_square;
    const int entry_alpha = alpha;
    Move best_move = no_move;
    bool searched = false;
    for (int i = next_move(picker); i >= 0; i = next_move(picker)) {
        const Move &move = list[i];
        if (!in_check && !is_quiet(move)) {
            // a capture that cannot lift the score to alpha, or loses material
            if (move.promoted == 0 && stand_pat + see_value(move.captured) + 200 <= alpha &&
                strong_uses(method_seeq))
                continue;
            if (strong_uses(method_seeq) && !see_ge(move, 0)) continue;
        }
        if (in_check && searched && best > -mate_threshold && is_quiet(move) &&
            strong_uses(method_seeq) && !see_ge(move, 0))
            continue;
        make_move(list, i);
        strong_tt_prefetch(position_key);
        ply++;
        const bool legal = is_legal_after(list, i, in_check) != 0;
        int score = 0;
        if (legal) {
            node_count++;
            qnode_count++;
            stack[ply - 1].moved_piece = board[move.to];
            stack[ply - 1].moved_to = sq(move.to);
            stack[ply - 1].null_played = false;
            score = -quiescence(-beta, -alpha, gives_check(move), qdepth + 1);
            searched = true;
        }
        ply--;
        unmake_move(list, i);
        position_key = saved_key;
        ep_square = saved_ep;
        if (stop_search) return 0;
        if (!legal) continue;
        if (score > best) {
            best = score;
            if (score > alpha) {
                best_move = move;
                if (score >= beta) break;
                alpha = score;
                if (pv) update_pv(move);
            }
        }
    }
    if (in_check && !searched) {
        // every move was looked at: mate, unless a move was skipped
        if (!any_legal_move(true)) return ply - mate_value;
        return alpha;
    }
    const int bound = best >= beta               ? strong_bound_lower
                      : best > entry_alpha && pv ? strong_bound_exact
                                                 : strong_bound_upper;
    strong_tt_store(0, best, raw_eval, best_move, bound);
    return best;
}

void update_quiet_histories(const Move &best, int depth, const Move *quiets, const int *pieces,
                            int quiet_count) {
    const int bonus = history_bonus(depth);
    int16_t *c1 = continuation_of(1);
    int16_t *c2 = continuation_of(2);
    auto reward = [&](const Move &m, int piece, int amount) {
        gravity(butterfly[side_to_move][sq(m.from)][sq(m.to)], amount);
        if (strong_uses(method_conthist)) {
            const int index = piece * 64 + sq(m.to);
            if (c1 != nullptr) gravity(c1[index], amount);
            if (c2 != nullptr) gravity(c2[index], amount);
        }
    };
    reward(best, board[best.from], bonus);
    for (int i = 0; i < quiet_count; ++i)
        if (!same_move(quiets[i], best)) reward(quiets[i], pieces[i], -bonus);
    // killers and the counter-move
    if (!same_move(stack[ply].killers[0], best)) {
        stack[ply].killers[1] = stack[ply].killers[0];
        stack[ply].killers[0] = best;
    }
    const int at = ply - 1;
    if (at >= 1 && !stack[at].null_played && stack[at].moved_piece != 0)
        counter_moves[stack[at].moved_piece][stack[at].moved_to] = best;
}

void update_capture_histories(const Move &best, int depth, const Move *captures, const int *pieces,
                              int capture_count) {
    const int bonus = history_bonus(depth);
    for (int i = 0; i < capture_count; ++i) {
        const Move &m = captures[i];
        if (m.captured == empty) continue;
        const bool is_best = best.from != 0 && same_move(m, best);
        gravity(capture_history[pieces[i]][sq(m.to)][m.captured], is_best ? bonus : -bonus);
    }
}

int node(int alpha, int beta, int depth, bool in_check, bool cut_node) {
    if (depth <= 0) return quiescence(alpha, beta, in_check, 0);
    poll_clock();
    if (stop_search) return 0;
    pv_length[ply] = ply;
    const bool pv = beta - alpha > 1;
    if (ply >= strong_max_ply) return in_check ? 0 : strong_static_eval();

    // draws: repetition, a dead position, the fifty-move rule
    const Repetition repetition = repetition_here();
    if (repetition == repeated) return 0;
    if (is_dead_position()) return dead_position_score();
    if (fifty_count > 100 && (!in_check || any_legal_move(true))) return 0;

    int table_value = 0;
    if (table_score(&table_value)) return table_value;

    // mate-distance pruning: no line from here beats a mate already found nearer the root
    if (strong_uses(method_mdp)) {
        alpha = std::max(alpha, ply - mate_value);
        beta = std::min(beta, mate_value - ply - 1);
        if (alpha >= beta) return alpha;
    }

    const Move excluded = stack[ply].excluded;
    const StrongProbe tt = excluded.from != 0 ? StrongProbe{false, no_move, 0, strong_no_eval, 0, 0}
                                              : strong_tt_probe();
    const Move hash_move = tt.found ? tt.move : no_move;
    if (tt.found && !pv && tt.depth >= depth && repetition != seen_before_root &&
        strong_uses(method_ttcut) &&
        (tt.bound == strong_bound_exact || (tt.bound == strong_bound_lower && tt.score >= beta) ||
         (tt.bound == strong_bound_upper && tt.score <= alpha)))
        return tt.score;

    // the static evaluation, sharpened by a stored bound that says more
    int raw_eval = strong_no_eval;
    int eval = strong_no_eval;
    bool improving = false;
    if (!in_check) {
        raw_eval = tt.found && tt.eval != strong_no_eval ? tt.eval : strong_static_eval();
        eval = raw_eval;
        if (tt.found && std::abs(tt.score) < mate_threshold &&
            (tt.bound == strong_bound_exact ||
             (tt.bound == strong_bound_lower && tt.score > eval) ||
             (tt.bound == strong_bound_upper && tt.score < eval)))
            eval = tt.score;
        if (ply >= 3 && stack[ply - 2].static_eval != strong_no_eval)
            improving = raw_eval > stack[ply - 2].static_eval;
        else if (ply >= 5 && stack[ply - 4].static_eval != strong_no_eval)
            improving = raw_eval > stack[ply - 4].static_eval;
        else
            improving = true;
    }
    stack[ply].static_eval = raw_eval;
    stack[ply + 1].killers[0] = stack[ply + 1].killers[1] = no_move;

    // A window inside the mate scores (a mate is known, a shorter one or a
    // longer defence is looked for) asks for the exact distance: no static
    // guesses then.
    const bool mate_window = alpha >= mate_threshold || beta <= -mate_threshold;
    if (!in_check && !pv && excluded.from == 0 && !mate_window) {
        // razoring: far below alpha at low depth, the captures alone decide
        if (strong_uses(method_razor) && depth <= 3 && eval + 250 + 200 * depth <= alpha) {
            const int score = quiescence(alpha, alpha + 1, false, 0);
            if (stop_search) return 0;
            if (score <= alpha) return score;
        }
        // reverse futility: far enough above beta that a quiet move will not bring it down
        if (strong_uses(method_rfp) && depth <= 8 && std::abs(beta) < mate_threshold &&
            eval - 90 * (depth - (improving ? 1 : 0)) >= beta && !lone_defender())
            return eval;
        // null move: pass, and see whether a reduced search still fails high
        if (strong_uses(method_nmp) && depth >= 2 && eval >= beta && ply >= null_move_floor &&
            !stack[ply - 1].null_played && std::abs(beta) < mate_threshold && has_pieces() &&
            !lone_defender()) {
            const int reduction = 3 + depth / 3 + std::min((eval - beta) / 200, 3);
            stack[ply].null_played = true;
            stack[ply].moved_piece = 0;
            NullMoveUndo undo;
            make_null_move(&undo);
            int score = -node(-beta, -beta + 1, depth - reduction, false, !cut_node);
            unmake_null_move(undo);
            stack[ply].null_played = false;
            if (stop_search) return 0;
            if (score >= beta) {
                if (score >= mate_threshold) score = beta;
                if (depth < 12 || null_move_floor != 0) return score;
                // at high depth a search without a null move confirms it (zugzwang)
                null_move_floor = ply + 3 * (depth - reduction) / 4;
                const int verified = node(beta - 1, beta, depth - reduction, false, false);
                null_move_floor = 0;
                if (stop_search) return 0;
                if (verified >= beta) return score;
            }
        }
    }

    // internal iterative reduction: no table move to start from
    if (strong_uses(method_iir) && depth >= 4 && hash_move.from == 0 && (pv || cut_node)) depth--;

    MovePicker picker;
    start_picker(picker, hash_move, true, true, true);
    Move *const list = picker.list;

    const HashKey saved_key = position_key;
    const int saved_ep = ep_square;
    const int entry_alpha = alpha;
    int best = -infinite_score;
    Move best_move = no_move;
    int move_count = 0;
    bool skip_quiets = false;
    Move quiets[64];
    int quiet_pieces[64];
    int quiet_count = 0;
    Move captures[32];
    int capture_pieces[32];
    int capture_count = 0;
    const int lmp_limit = (3 + depth * depth) / (improving ? 1 : 2);
    const int16_t *node_c1 = continuation_of(1);
    const int16_t *node_c2 = continuation_of(2);
    // the table's move may be singular: a lower bound, deep enough, not a mate
    const bool singular_candidate =
        strong_uses(method_singular) && excluded.from == 0 && depth >= singular_min_depth &&
        hash_move.from != 0 && (tt.bound & strong_bound_lower) != 0 &&
        tt.depth >= depth - singular_tt_depth_slack && std::abs(tt.score) < mate_threshold &&
        repetition != seen_before_root && ply < 2 * iteration_depth + 8;

    for (int i = next_move(picker); i >= 0; i = next_move(picker)) {
        const Move &move = list[i];
        if (excluded.from != 0 && same_move(move, excluded)) continue;
        const bool quiet = is_quiet(move);
        const bool killer_or_counter = picker.last_stage == stage_killers;
        // Pruning at low depth, once a move keeps the side from being mated.
        // A quiet move is pruned only when it does not give check.
        bool prune_unless_check = quiet && skip_quiets && !killer_or_counter;
        if (best > -mate_threshold && has_pieces() && !prune_unless_check && !mate_window) {
            const int reduction = lmr_table[std::min(depth, 63)][std::min(move_count + 1, 63)];
            const int lmr_depth = std::max(0, depth - 1 - reduction);
            if (quiet) {
                if (strong_uses(method_lmp) && move_count >= lmp_limit && !in_check) {
                    skip_quiets = true;
                    keep_only_checking_quiets(picker);
                    if (!killer_or_counter) prune_unless_check = true;
                }
                if (strong_uses(method_fut) && !in_check && lmr_depth <= 7 &&
                    eval + 120 + 110 * lmr_depth <= alpha && !killer_or_counter)
                    prune_unless_check = true;
                // a quiet move onto a square the other side attacks may lose the piece
                if (!prune_unless_check && strong_uses(method_seequiet) && lmr_depth <= 7 &&
                    is_attacked(move.to, side_to_move ^ 1) &&
                    !see_ge(move, -30 * lmr_depth * lmr_depth))
                    prune_unless_check = true;
            } else if (strong_uses(method_seequiet) && depth <= 6 && !picker.holds_exchange &&
                       !see_ge(move, -150 * depth)) {
                // (a capture that loses at most 20 loses less than 150 a ply)
                continue;
            }
        }

        // a pruned quiet move is searched only for the check it gives, which
        // shows on the board before it is made
        if (prune_unless_check && move.castle == castle_none && !full_check_test &&
            !quiet_move_will_check(move))
            continue;

        // Singular extension: the other moves, searched at half the depth
        // against a bar a little below the table move's stored score, all
        // fail low, so the line stands on this one move: it gets a ply more.
        // (Neither a cut when they beat beta as well nor a shallower search
        // of the table move when they do not fail low: both leave a short
        // mate to a half-depth search that reverse futility cuts short, and
        // the mate comes out many plies late.)
        int singular_extension = 0;
        if (singular_candidate && same_move(move, hash_move)) {
            const int singular_beta = tt.score - singular_margin * depth;
            stack[ply].excluded = move;
            const int singular_score =
                node(singular_beta - 1, singular_beta, (depth - 1) / 2, in_check, cut_node);
            stack[ply].excluded = no_move;
            if (stop_search) return 0;
            if (singular_score < singular_beta) singular_extension = 1;
        }

        const int piece = board[move.from];
        const int history = quiet ? quiet_score(move, piece, node_c1, node_c2) : 0;
        make_move(list, i);
        strong_tt_prefetch(position_key);
        ply++;
        const bool legal = is_legal_after(list, i, in_check) != 0;
        if (!legal) {
            ply--;
            unmake_move(list, i);
            position_key = saved_key;
            ep_square = saved_ep;
            continue;
        }
        const bool check = gives_check(move);
        if (prune_unless_check && !check) {
            ply--;
            unmake_move(list, i);
            position_key = saved_key;
            ep_square = saved_ep;
            continue;
        }
        node_count++;
        ++move_count;
        stack[ply - 1].moved_piece = board[move.to];
        stack[ply - 1].moved_to = sq(move.to);
        stack[ply - 1].null_played = false;
        stack[ply].excluded = no_move;

        int extension = singular_extension;
        if (extension == 0 && check && strong_uses(method_checkext) &&
            ply < 2 * iteration_depth + 8)
            extension = 1;
        const int new_depth = depth - 1 + extension;

        int score = 0;
        if (depth >= 3 && move_count > 1 + (pv ? 1 : 0) && strong_uses(method_lmr) &&
            (quiet || picker.last_stage == stage_bad_captures)) {
            int r = lmr_table[std::min(depth, 63)][std::min(move_count, 63)];
            if (!pv) r++;
            if (cut_node) r++;
            if (killer_or_counter) r--;
            if (check) r--;
            if (improving) r--;
            if (quiet)
                r -= history / 8192;
            else
                r--;
            const int reduced = std::clamp(new_depth - r, 1, new_depth);
            score = -node(-alpha - 1, -alpha, reduced, check, true);
            if (score > alpha && reduced < new_depth && !stop_search)
                score = -node(-alpha - 1, -alpha, new_depth, check, !cut_node);
        } else if (!pv || move_count > 1) {
            score = -node(-alpha - 1, -alpha, new_depth, check, !cut_node);
        }
        if (pv && (move_count == 1 || (score > alpha && score < beta)) && !stop_search)
            score = -node(-beta, -alpha, new_depth, check, false);

        ply--;
        unmake_move(list, i);
        position_key = saved_key;
        ep_square = saved_ep;
        if (stop_search) return 0;

        if (score > best) {
            best = score;
            if (score > alpha) {
                best_move = move;
                if (pv) update_pv(move);
                if (score >= beta) break;
                alpha = score;
            }
        }
        if (quiet) {
            if (quiet_count < 64) {
                quiets[quiet_count] = move;
                quiet_pieces[quiet_count++] = piece;
            }
        } else if (capture_count < 32) {
            captures[capture_count] = move;
            capture_pieces[capture_count++] = piece;
        }
    }

    if (move_count == 0) {
        if (excluded.from != 0) return alpha;
        // no legal move searched: mate or stalemate, unless moves were pruned
        if (in_check) return ply - mate_value;
        if (!any_legal_move(false)) return 0;
        return alpha;
    }

    if (best >= beta && best_move.from != 0) {
        if (is_quiet(best_move)) {
            // the quiet histories, killers and counter-move learn the cut
            update_quiet_histories(best_move, depth, quiets, quiet_pieces, quiet_count);
        } else {
            captures[capture_count] = best_move;
            capture_pieces[capture_count] = board[best_move.from];
            update_capture_histories(best_move, depth, captures, capture_pieces, capture_count + 1);
        }
    }

    if (excluded.from == 0) {
        const int bound = best >= beta               ? strong_bound_lower
                          : best > entry_alpha && pv ? strong_bound_exact
                                                     : strong_bound_upper;
        strong_tt_store(depth, best, raw_eval, bound == strong_bound_upper ? no_move : best_move,
                        bound);
    }
    return best;
}

void build_lmr_table() {
    for (int d = 0; d < 64; ++d)
        for (int m = 0; m < 64; ++m)
            lmr_table[d][m] =
                d == 0 || m == 0 ? 0 : static_cast<int>(0.75 + std::log(d) * std::log(m) / 2.25);
    lmr_ready = true;
}

// The root's moves, kept from iteration to iteration in the order of the
// last one: its best move first, then by the nodes each took.
struct RootMove {
    Move move;
    int64_t nodes;
    int score;
};
RootMove root_moves[max_moves];
int root_move_count = 0;
HashKey root_moves_key = {0, 0};
int root_moves_history = -1;
bool root_in_check = false;

// Fills root_moves with the legal moves of the root, once per position.
void prepare_root_moves() {
    if (same_key(root_moves_key, position_key) && root_moves_history == history_count &&
        iteration_depth > 1)
        return;
    root_moves_key = position_key;
    root_moves_history = history_count;
    root_in_check = side_in_check();
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    const HashKey saved_key = position_key;
    const int saved_ep = ep_square;
    root_move_count = 0;
    // the table's move first, then the rest as generated
    const StrongProbe tt = strong_tt_probe();
    for (int i = 0; i < count; ++i) {
        // the tables may hold the root to the moves that keep its value
        if (!root_move_allowed(list[i])) continue;
        make_move(list, i);
        ply++;
        const bool legal = is_legal_after(list, i, root_in_check) != 0;
        ply--;
        unmake_move(list, i);
        position_key = saved_key;
        ep_square = saved_ep;
        if (!legal) continue;
        root_moves[root_move_count++] = {list[i], 0, -infinite_score};
    }
    if (tt.found && tt.move.from != 0)
        for (int i = 0; i < root_move_count; ++i)
            if (same_move(root_moves[i].move, tt.move)) {
                std::rotate(root_moves, root_moves + i, root_moves + i + 1);
                break;
            }
    // the others by the value of what they take
    if (root_move_count > 2)
        std::stable_sort(root_moves + 1, root_moves + root_move_count,
                         [](const RootMove &a, const RootMove &b) {
                             return capture_score(a.move) * (a.move.captured != empty) >
                                    capture_score(b.move) * (b.move.captured != empty);
                         });
}

// One search of the root with the window alpha..beta. Returns the best
// score; *best_move is the best move that raised alpha (no_move when none
// did).
int root_window(int depth, int alpha, int beta, Move *best_move, bool *any_searched) {
    int best = -infinite_score;
    *best_move = no_move;
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    const HashKey saved_key = position_key;
    const int saved_ep = ep_square;
    for (int r = 0; r < root_move_count; ++r) {
        // find the move in a fresh list, so that make and unmake have their list
        int i = 0;
        while (i < count && !(same_move(list[i], root_moves[r].move) &&
                              list[i].castle == root_moves[r].move.castle))
            ++i;
        if (i == count) continue;
        const int64_t nodes_before = node_count;
        make_move(list, i);
        strong_tt_prefetch(position_key);
        ply++;
        node_count++;
        const Move &move = list[i];
        const bool check = gives_check(move);
        stack[1].moved_piece = board[move.to];
        stack[1].moved_to = sq(move.to);
        stack[1].null_played = false;
        stack[2].excluded = no_move;
        const int extension = check && strong_uses(method_checkext) ? 1 : 0;
        const int new_depth = depth - 1 + extension;
        int score;
        if (r == 0) {
            score = -node(-beta, -alpha, new_depth, check, false);
        } else {
            int reduced = new_depth;
            if (depth >= 3 && r >= 3 && strong_uses(method_lmr) && is_quiet(move) && !check)
                reduced = std::clamp(new_depth - lmr_table[std::min(depth, 63)][std::min(r, 63)], 1,
                                     new_depth);
            score = -node(-alpha - 1, -alpha, reduced, check, true);
            if (score > alpha && reduced < new_depth && !stop_search)
                score = -node(-alpha - 1, -alpha, new_depth, check, true);
            if (score > alpha && score < beta && !stop_search)
                score = -node(-beta, -alpha, new_depth, check, false);
        }
        ply--;
        unmake_move(list, i);
        position_key = saved_key;
        ep_square = saved_ep;
        if (stop_search) return best;
        *any_searched = true;
        ++root_moves_searched;
        root_moves[r].nodes = node_count - nodes_before;
        root_moves[r].score = score;
        if (score > best) best = score;
        if (score > alpha) {
            *best_move = move;
            // the new best move goes to the front, the others keep their order
            std::rotate(root_moves, root_moves + r, root_moves + r + 1);
            update_pv(move);
            root_score = score;
            if (score >= beta) break;
            alpha = score;
            if (score + root_drop_margin_strong < previous_root_score) score_dropped = true;
            if (post_thinking && iteration_depth >= 3 && r > 0) print_thinking(score);
        }
    }
    return best;
}

} // namespace

void strong_clear_history() {
    std::memset(butterfly, 0, sizeof butterfly);
    std::memset(capture_history, 0, sizeof capture_history);
    std::memset(continuation, 0, sizeof continuation);
    std::memset(counter_moves, 0, sizeof counter_moves);
    for (PlyState &s : stack)
        s = PlyState{strong_no_eval, 0, 0, {no_move, no_move}, no_move, false};
}

void strong_new_search() {
    if (!lmr_ready) build_lmr_table();
    // the evaluation's groups of terms that "-strong-without" leaves out
    static constexpr struct {
        uint32_t method;
        uint32_t group;
    } eval_groups[] = {
        {method_eval_mobility, eval_group_mobility}, {method_eval_king, eval_group_king},
        {method_eval_threats, eval_group_threats},   {method_eval_passed, eval_group_passed},
        {method_eval_pair, eval_group_pair},         {method_eval_rooks, eval_group_rooks},
        {method_eval_tempo, eval_group_tempo},       {method_eval_structure, eval_group_structure},
        {method_eval_misc, eval_group_misc},
    };
    uint32_t left_out = 0;
    for (const auto &g : eval_groups)
        if (!strong_uses(g.method)) left_out |= g.group;
    strong_eval_leave_out(left_out);
    strong_tt_new_search();
    for (auto &side : butterfly)
        for (auto &from : side)
            for (int16_t &h : from)
                h = static_cast<int16_t>(h / 2);
    for (PlyState &s : stack)
        s = PlyState{strong_no_eval, 0, 0, {no_move, no_move}, no_move, false};
    root_moves_history = -1;
    null_move_floor = 0;
    stable_iterations = 0;
    last_iteration_move = no_move;
    last_iteration_score = 0;
    score_fall = 0;
}

Move strong_root_iteration(int depth) {
    if (!lmr_ready) build_lmr_table();
    ply = 1;
    if (root_game_already_over()) return no_move;
    stop_search = false;
    iteration_discarded = false;
    score_dropped = false;
    root_non_pawn_count = non_pawn_count;
    pv_length[1] = 1;
    root_moves_searched = 0;
    null_move_floor = 0;
    // a set-up position may leave the side not to move in check: then every
    // node tests for check in full
    const int other_king = side_to_move ? black_king_square : white_king_square;
    full_check_test = other_king == 0 || is_attacked(other_king, side_to_move) != 0 ||
                      (side_to_move ? white_king_square : black_king_square) == 0;
    prepare_root_moves();
    stack[1].static_eval = strong_no_eval;
    stack[1].excluded = no_move;
    stack[0] = PlyState{strong_no_eval, 0, 0, {no_move, no_move}, no_move, false};
    if (root_move_count == 0) return finish_root_search(false, root_in_check, 0, no_move);

    int alpha = -infinite_score;
    int beta = infinite_score;
    int window = 18;
    const bool aspire =
        strong_uses(method_asp) && depth >= 4 && std::abs(previous_root_score) < mate_threshold;
    if (aspire) {
        alpha = std::max(previous_root_score - window, -infinite_score);
        beta = std::min(previous_root_score + window, infinite_score);
    }
    Move best_move = no_move;
    int best = -infinite_score;
    bool any_searched = false;
    for (;;) {
        Move found = no_move;
        const int score = root_window(depth, alpha, beta, &found, &any_searched);
        if (found.from != 0) {
            best_move = found;
            best = score;
        }
        if (stop_search) break;
        if (score <= alpha && alpha > -infinite_score) {
            // fail low: widen downwards, the line shown stays the last good one
            beta = (alpha + beta) / 2;
            alpha = std::max(score - window, -infinite_score);
            if (std::abs(score) >= mate_threshold) alpha = -infinite_score;
            score_dropped = true;
        } else if (score >= beta && beta < infinite_score) {
            beta = std::min(score + window, infinite_score);
            if (std::abs(score) >= mate_threshold) beta = infinite_score;
        } else {
            best = score;
            break;
        }
        window += window / 2 + 10;
        if (window > 1000) {
            alpha = -infinite_score;
            beta = infinite_score;
        }
        any_searched = any_searched && best_move.from != 0;
    }
    if (stop_search) {
        // a stop before any move raised alpha: the last iteration's move stands
        if (best_move.from == 0) {
            iteration_discarded = true;
            return no_move;
        }
        root_score = best;
        return best_move;
    }
    if (best_move.from == 0) best_move = root_moves[0].move;
    root_score = best;
    // what the time rules learn from a completed iteration
    if (last_iteration_move.from != 0 && same_move(best_move, last_iteration_move))
        ++stable_iterations;
    else
        stable_iterations = 0;
    score_fall = depth > 1 ? last_iteration_score - best : 0;
    last_iteration_move = best_move;
    last_iteration_score = best;
    if (post_thinking && iteration_depth >= 3 && pv_length[1] <= 1) {
        pv_table[1][1] = best_move;
        pv_length[1] = 2;
    }
    return finish_root_search(true, root_in_check, best, best_move);
}

void set_strong_limits(int soft, int hard) {
    hard_limit = hard < 1 ? 1 : hard;
    soft_limit = soft < 0 ? 0 : soft > hard_limit ? hard_limit : soft;
    time_for_move = hard_limit;
    may_extend_time = false;
}

void strong_allocate_time() {
    if (move_time > 0) {
        // a fixed time per move is used to its end: iterations start while
        // any of it is left (a stable move saves nothing: there is no clock
        // to save it for), and the search stops a little before it
        const int hard = fixed_move_allotment(move_time);
        set_strong_limits(hard, hard);
        return;
    }
    const int increment = time_increment;
    int moves_left = 25;
    if (moves_per_control != 0) {
        // moves still to play before the next control
        const int played = (history_count / 2) % moves_per_control;
        moves_left = std::clamp(moves_per_control - played, 1, 50);
    }
    // The clock as the front end reports it ("time"); at a console that
    // never reports it, the control's share of the moves still to play.
    int64_t reported = engine_clock;
    if (!xboard_mode || reported <= 0)
        reported = moves_per_control != 0
                       ? static_cast<int64_t>(base_time) * moves_left / moves_per_control
                       : base_time;
    // kept a little in hand for the move to reach the front end
    const int clock = static_cast<int>(std::min<int64_t>(reported, 1 << 30)) - 5;
    if (clock <= 0) {
        set_strong_limits(0, 1);
        return;
    }
    const int64_t soft = clock / (moves_left + 2) + 3 * static_cast<int64_t>(increment) / 4;
    int64_t hard = std::min<int64_t>(4 * soft, clock / 3 + increment / 2);
    hard = std::min<int64_t>(hard, clock / 2);
    set_strong_limits(static_cast<int>(std::min(soft, hard)), static_cast<int>(hard));
}

bool strong_may_start_iteration() {
    const int64_t elapsed = elapsed_centiseconds(start_time, get_wall_time());
    if (move_time > 0) return elapsed < hard_limit;
    if (elapsed >= hard_limit / 2) return false;
    double factor = 1.0;
    if (stable_iterations >= 6)
        factor = 0.5;
    else if (stable_iterations >= 3)
        factor = 0.75;
    else if (stable_iterations == 0 && iteration_depth > 6)
        factor = 1.4;
    if (score_fall > 60)
        factor *= 1.6;
    else if (score_fall > 25)
        factor *= 1.3;
    return elapsed < soft_limit * factor && elapsed < hard_limit;
}
