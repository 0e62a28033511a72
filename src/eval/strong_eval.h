// The strong search's evaluation: a weighted sum of feature counts, with a
// midgame and an endgame weight for each feature, blended by the phase
// counter (non_pawn_count). The weights are fitted to the results of our own
// self-play games (tools/tune.cpp, written to eval/strong_weights.h).
//
// Every feature is counted from white's side: white's pieces add to it,
// black's subtract, so a colour-flipped position has every count negated.
// The same routine that the engine sums with the weights hands the tuner
// the counts themselves (strong_eval_features), so that the two can never
// disagree about what a feature is.
#pragma once

#include <cstdint>

// The features, in groups; each group's entries follow its first one.
enum StrongFeature : int {
    // pawn, nightrider, bishop, rook, queen on the board
    sf_material = 0,
    // piece-square tables: 6 kinds (pawn, nightrider, bishop, rook, queen,
    // king) x 32 squares (the board folded at the middle of the ranks: the
    // owner's relative rank 0..7 x the file's distance from the edge 0..3)
    sf_pst = sf_material + 5,
    // pawn structure
    sf_backward = sf_pst + 6 * 32, // no own pawn beside it on its rank or behind
    sf_isolated,                   // no own pawn on either neighbouring file
    sf_backward_exposed,           // backward, on a file without enemy pawns
    sf_isolated_exposed,           // isolated, on a file without enemy pawns
    sf_doubled,                    // an own pawn ahead on its file
    // passed pawns (no enemy pawn ahead on its file or beside it), by the
    // relative rank 2..7
    sf_passed_rank,
    sf_passed_free = sf_passed_rank + 6,     // nothing stands on its way to promotion, by rank
    sf_passed_own_king = sf_passed_free + 6, // own king's distance to the square ahead x (rank - 2)
    sf_passed_enemy_king,                    // the enemy king's distance, the same
    // mobility: per piece, the number of squares it attacks that hold no own
    // piece and no enemy pawn attacks, as one feature per number
    sf_mobility_knight,                           // 0..24: the squares the nightrider's lines reach
    sf_mobility_bishop = sf_mobility_knight + 25, // 0..13
    sf_mobility_rook = sf_mobility_bishop + 14,   // 0..14
    sf_mobility_queen = sf_mobility_rook + 15,    // 0..27
    // attacks on the enemy king's square and the squares around it: the
    // attacked squares counted once per attacking piece, by its kind
    // (the nightrider's from any distance along its lines)
    sf_king_attack = sf_mobility_queen + 28, // nightrider, bishop, rook, queen
    sf_king_danger = sf_king_attack + 4,     // with two attackers or more: units^2 / 16
    // threats, those of the side to move and those of the other side apart:
    // an enemy nightrider, bishop, rook or queen attacked by a piece worth
    // less (pawn < bishop < rook < nightrider < queen); an enemy piece, an
    // enemy pawn attacked and not defended
    sf_threat_to_move,
    sf_threat_waiting = sf_threat_to_move + 6,
    sf_bishop_pair = sf_threat_waiting + 6,
    sf_rook_open,      // no pawns on its file
    sf_rook_half_open, // enemy pawns only on its file
    sf_rook_seventh,   // on the relative seventh rank
    // the king's pawn shelter: on its file and the neighbouring ones, 1 less
    // per rank between the king and the rearmost own pawn in front of it, a
    // count of the files without one; and, with the kings on opposite wings,
    // the advance of the enemy's pawns on those files and the files without
    // enemy pawns
    sf_shelter_own,
    sf_shelter_side,
    sf_shelter_missing,
    sf_storm,
    sf_open_king_file,
    sf_open_side_file,
    sf_castling_rights, // rights still standing
    sf_blocked_centre,  // a d- or e-pawn on its first square with its way taken
    sf_tempo,           // the side to move
    strong_feature_count
};

// The feature's name (with the index within its group), for the tuner.
const char *strong_feature_group(int feature, int *offset);

// The phase counter the weights are blended by: non_pawn_count, at most
// strong_phase_full (14, all pieces on the board); the midgame weight counts
// phase / 14, the endgame weight the rest.
constexpr int strong_phase_full = 14;
int strong_eval_phase();

// The counts of the current position (white's less black's), written to
// counts[0 .. strong_feature_count - 1].
void strong_eval_features(int *counts);

// Groups of terms that a test of their worth in games leaves out (their
// weights taken as 0), as bits; strong_eval_leave_out(0) restores them all.
enum StrongEvalGroup : uint32_t {
    eval_group_mobility = 1u << 0,  // mobility
    eval_group_king = 1u << 1,      // king attacks, king danger, shelter and storms
    eval_group_threats = 1u << 2,   // threats
    eval_group_passed = 1u << 3,    // passed pawns: by rank, free way, king distances
    eval_group_pair = 1u << 4,      // the bishop pair
    eval_group_rooks = 1u << 5,     // rooks on open and half-open files and the seventh rank
    eval_group_tempo = 1u << 6,     // the side to move
    eval_group_structure = 1u << 7, // backward, isolated (both also exposed) and doubled pawns
    eval_group_misc = 1u << 8,      // castling rights, blocked centre pawns
};
void strong_eval_leave_out(uint32_t groups);
// Whether the feature belongs to one of the groups.
bool strong_feature_in_groups(int feature, uint32_t groups);
// The groups that games rejected: counted, but weighed 0 in the engine and
// held at 0 by the tuner, so that the other weights are fitted without them.
constexpr uint32_t strong_rejected_groups =
    eval_group_king | eval_group_pair | eval_group_tempo | eval_group_structure;

// The strong evaluation of the current position, centipawns for the side to
// move; the last values are kept by position key.
int strong_evaluate();
// The same from white's point of view, worked out afresh (no cache).
int strong_evaluate_white();
// Whether strong_evaluate_white runs on the processor's population count and
// bit scan instructions (popcnt, tzcnt), as it does from the start when the
// processor has them, or on portable code that gives the same values; false
// chooses the portable code (the tests compare the two). Returns the choice
// in force: false on a processor without them.
bool strong_eval_use_bit_instructions(bool wanted);
