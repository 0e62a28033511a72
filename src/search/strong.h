// The strong search: a selective principal-variation search of the modern
// kind beside the design's full-width one (alphabeta.h). It plugs into the
// same think, open search and short search (search.h), which call it one
// iteration at a time, and shares with the design's search the position,
// the tables, the clock check, the thinking output and the game-end rules at
// the root (shared.h).
#pragma once

#include <cstdint>

#include "position/types.h"

// Iterations of the strong search when no "sd" limits them.
constexpr int strong_max_iterations = 120;
// Deepest ply the strong search reaches (extensions included); its per-ply
// tables are sized for it, well inside max_ply.
constexpr int strong_max_ply = 128;

// The methods of the strong search that "-strong-without" switches off, one
// bit each, for testing what each is worth in games.
enum StrongMethod : uint32_t {
    method_asp = 1u << 0,       // aspiration windows at the root
    method_ttcut = 1u << 1,     // table cut-offs in non-PV nodes
    method_nmp = 1u << 2,       // null-move pruning
    method_rfp = 1u << 3,       // reverse futility (static null move)
    method_razor = 1u << 4,     // razoring
    method_fut = 1u << 5,       // futility pruning of quiet moves
    method_lmp = 1u << 6,       // late-move pruning
    method_lmr = 1u << 7,       // late-move reductions
    method_seeq = 1u << 8,      // losing captures pruned in quiescence
    method_seequiet = 1u << 9,  // losing quiet moves and captures pruned at low depth
    method_checkext = 1u << 10, // check extension
    method_singular = 1u << 11, // singular extension
    method_mdp = 1u << 12,      // mate-distance pruning
    method_iir = 1u << 13,      // internal iterative reduction
    method_capthist = 1u << 14, // capture history in the ordering
    method_counter = 1u << 15,  // counter-move in the ordering
    method_conthist = 1u << 16, // continuation history in the ordering
    method_eval = 1u << 17,     // the strong search's own evaluation (the design's without it)
    // groups of terms of that evaluation (eval/strong_eval.h), left out one by one
    method_eval_mobility = 1u << 18,  // mobility
    method_eval_king = 1u << 19,      // king attacks and danger, shelter and storms
    method_eval_threats = 1u << 20,   // threats
    method_eval_passed = 1u << 21,    // passed pawns
    method_eval_pair = 1u << 22,      // the bishop pair
    method_eval_rooks = 1u << 23,     // rooks on open files and the seventh rank
    method_eval_tempo = 1u << 24,     // the tempo bonus
    method_eval_structure = 1u << 25, // backward, isolated and doubled pawns
    method_eval_misc = 1u << 26,      // castling rights, blocked centre
};

// One switchable method: its short name and its bit.
struct StrongMethodName {
    const char *name;
    uint32_t bit;
};
extern const StrongMethodName strong_method_names[];
extern const int strong_method_count;

// The methods off unless "-strong-with" names them: their games at
// 2 s + 0.02 s showed no gain (the README's table of the methods).
constexpr uint32_t strong_default_without = 0;

// The methods switched off; strong_default_without at start-up.
extern uint32_t strong_without;
inline bool strong_uses(uint32_t method) {
    return (strong_without & method) == 0;
}
// Read a comma-separated list of method names: "-strong-without" switches
// them off, "-strong-with" on, each in its turn on the command line (a name
// in both is as the later one leaves it). False, with *bad at the first
// unknown name (its length in *bad_length), when a name is not one of them;
// strong_without is then as it was.
bool parse_strong_without(const char *list, const char **bad, int *bad_length);
bool parse_strong_with(const char *list, const char **bad, int *bad_length);

// The static evaluation the strong search uses, for the side to move.
int strong_static_eval();

// A new search (think, analysis, hint): the table's next generation, the
// killers cleared and the histories halved.
void strong_new_search();
// Everything learnt cleared as well (the bench's fixed-depth searches, so
// that they count the same nodes every time).
void strong_clear_history();
// One iteration of the given depth at the root (ply 1), with aspiration
// windows around the previous iteration's score. Like the design's
// root_search: the best move, or no_move when the game is over (game_result
// says why) or the search stopped before a move was done (then
// iteration_discarded is set); root_score, the line of ply 1 and the
// thinking lines as the design's root has them.
Move strong_root_iteration(int depth);

// Time: a soft limit, after which no further iteration starts (stretched
// while the best move changes or the score falls, shrunk while it stays),
// and a hard limit, at which the search stops (time_for_move, the clock
// check's). A fixed time per move ("st") has both at its end, less a margin.
void strong_allocate_time();
// Sets both limits directly, in centiseconds (a hint's short search).
void set_strong_limits(int soft, int hard);
// Whether the next iteration may start, by the soft limit.
bool strong_may_start_iteration();
