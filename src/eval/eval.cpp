// Static evaluation: material, piece-square tables, pawn structure, rook
// files and, before the endgame, king safety and development.
//
// Both colours are scored by the same code. Ranks are counted from the
// owner's side (a black pawn on rank 7 stands on its relative rank 2), each
// term is worked out for its owner and added to white's score with the
// owner's sign, and the score is negated for black to move.
//
// Nothing walks the pieces: make_move keeps the material and table values of
// all pieces but the kings summed in material_sum, and every piece code's
// squares as a 64-bit set in piece_sets. The pawn file tables (pawns per
// file, rank of the rearmost pawn, with a guard file beyond each edge) are
// read from the two pawn sets, each seen from its owner's side: then a whole
// colour's backward, isolated, exposed, doubled and passed pawns are a few
// shifts and masks, and the rooks and queens are found in their sets.
#include "eval/eval.h"

#include <bit>
#include <cstdint>

#include "eval/tables.h"
#include "position/position.h"

namespace {

// The constants one evaluator plugs into the shared terms.
struct PhaseWeights {
    int phase;               // 0 opening, 1 middlegame, 2 endgame (pawn cache slot)
    int backward;            // backward pawn
    int isolated;            // isolated pawn, besides backward
    int exposed_backward;    // backward pawn on a file without enemy pawns
    int exposed_isolated;    // isolated pawn on a file without enemy pawns
    int doubled;             // per other own pawn on the pawn's file
    int passed_factor;       // times the pawn's table value
    int passed_bonus;        // passed pawn that is not isolated
    int seventh_rank;        // rook on the seventh rank
    int castled;             // castling move played
    int king_moved_pawn;     // king moved without castling, own pawn on its file
    int king_moved_no_pawn;  // the same, no own pawn on its file
    int own_shelter;         // shelter weight of the king's file
    int side_shelter;        // shelter weight of each neighbouring file
    int missing_shelter;     // per file with no own pawn in front of the king
    int blocked;             // unmoved d- or e-pawn with its square ahead taken
    int storm_weight;        // per rank of enemy pawn advance near the king
    int storm_offset[2];     // by colour: black, white
    int open_king_file;      // no enemy pawn on the king's file, wings opposite
    int open_side_file;      // no enemy pawn on a neighbouring file
    bool home_rank_backward; // a backward pawn on its home rank takes the penalty
    bool queen_development;  // a queen out before the minor pieces is worth less
    bool king_safety;        // castling, shelter, blocked pawns, storms
};

constexpr PhaseWeights opening_weights = {
    .phase = 0,
    .backward = 3,
    .isolated = 2,
    .exposed_backward = 3,
    .exposed_isolated = 5,
    .doubled = 2,
    .passed_factor = 1,
    .passed_bonus = 10,
    .seventh_rank = 8,
    .castled = 12,
    .king_moved_pawn = 4,
    .king_moved_no_pawn = 10,
    .own_shelter = 5,
    .side_shelter = 4,
    .missing_shelter = 8,
    .blocked = 7,
    .storm_weight = 1,
    .storm_offset = {4, 4},
    .open_king_file = 6,
    .open_side_file = 4,
    .home_rank_backward = false,
    .queen_development = true,
    .king_safety = true,
};

constexpr PhaseWeights middlegame_weights = {
    .phase = 1,
    .backward = 5,
    .isolated = 3,
    .exposed_backward = 4,
    .exposed_isolated = 8,
    .doubled = 2,
    .passed_factor = 2,
    .passed_bonus = 15,
    .seventh_rank = 8,
    .castled = 20,
    .king_moved_pawn = 7,
    .king_moved_no_pawn = 15,
    .own_shelter = 8,
    .side_shelter = 7,
    .missing_shelter = 12,
    .blocked = 5,
    .storm_weight = 3,
    .storm_offset = {18, 18},
    .open_king_file = 8,
    .open_side_file = 6,
    .home_rank_backward = true,
    .queen_development = false,
    .king_safety = true,
};

constexpr PhaseWeights endgame_weights = {
    .phase = 2,
    .backward = 8,
    .isolated = 5,
    .exposed_backward = 3,
    .exposed_isolated = 5,
    .doubled = 3,
    .passed_factor = 3,
    .passed_bonus = 18,
    .seventh_rank = 12,
    .castled = 0,
    .king_moved_pawn = 0,
    .king_moved_no_pawn = 0,
    .own_shelter = 0,
    .side_shelter = 0,
    .missing_shelter = 0,
    .blocked = 0,
    .storm_weight = 0,
    .storm_offset = {0, 0},
    .open_king_file = 0,
    .open_side_file = 0,
    .home_rank_backward = true,
    .queen_development = false,
    .king_safety = false,
};

// Rook on a file without own pawns: open (no pawns at all) or half-open.
constexpr int open_file_bonus = 8;
constexpr int half_open_file_bonus = 5;

// Square lookups: the file shifted by one so that the guard files are 0 and
// 9, and the rank 1..8 counted from each colour's own side. (A square's bit
// in a set seen from white's side is square_bits.bit, as in piece_sets.)
struct SquareTables {
    int8_t file[board_size];             // 1..8 on the board
    int8_t relative_rank[2][board_size]; // by colour: 1..8 from the owner's back rank
};

constexpr SquareTables build_square_tables() {
    SquareTables t{};
    for (int s = first_square; s <= last_square; ++s) {
        if (file_of(s) > 7) continue;
        t.file[s] = static_cast<int8_t>(file_of(s) + 1);
        t.relative_rank[white][s] = static_cast<int8_t>(rank_of(s) + 1);
        t.relative_rank[black][s] = static_cast<int8_t>(8 - rank_of(s));
    }
    return t;
}
constexpr SquareTables squares = build_square_tables();

// Squares named by the king-safety and development terms, by colour.
constexpr int king_home[2] = {e8, e1};
constexpr int queen_home[2] = {d8, d1};
constexpr int minor_homes[2][4] = {{b8, c8, f8, g8}, {b1, c1, f1, g1}};
constexpr int centre_pawn_homes[2][2] = {{d7, e7}, {d2, e2}};
constexpr int forward[2] = {-12, 12}; // one rank towards the enemy

// Pawn sets: one bit per pawn, 8 * (rank - 1) + file with ranks counted from
// the owner's side, so that forward is towards the higher bits for either
// colour. Black's set is white's view byte-swapped (ranks reversed).
using PawnSet = uint64_t;

constexpr PawnSet file_a = 0x0101010101010101ull;
constexpr PawnSet file_h = file_a << 7;
constexpr PawnSet rank_1 = 0xffull;
constexpr PawnSet rank_2 = rank_1 << 8;
constexpr PawnSet rank_7 = rank_1 << 48;
constexpr PawnSet ranks_1_to_6 = 0x0000ffffffffffffull;

// Files by number 1..8, with the guard files 0 and 9 empty.
constexpr PawnSet file_masks[10] = {0,           file_a,      file_a << 1, file_a << 2, file_a << 3,
                                    file_a << 4, file_a << 5, file_a << 6, file_h,      0};

// White's pawn table by bit, for a pawn seen from its owner's side.
constexpr std::array<int, 64> build_relative_pawn_table() {
    std::array<int, 64> t{};
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            t[8 * rank + file] = white_pawn_table[square_of(file, rank)];
    return t;
}
constexpr std::array<int, 64> relative_pawn_table = build_relative_pawn_table();

// The same set seen from the other side: rank r becomes rank 9 - r.
constexpr PawnSet flip_ranks(PawnSet x) {
    return __builtin_bswap64(x);
}
// The pawns of a set moved onto both neighbouring files.
constexpr PawnSet beside(PawnSet x) {
    return ((x & ~file_h) << 1) | ((x & ~file_a) >> 1);
}
// Every square on or in front of a pawn of the set, on its file.
constexpr PawnSet fill_up(PawnSet x) {
    x |= x << 8;
    x |= x << 16;
    return x | (x << 32);
}
// Every square on or behind a pawn of the set, on its file.
constexpr PawnSet fill_down(PawnSet x) {
    x |= x >> 8;
    x |= x >> 16;
    return x | (x >> 32);
}
// Every square of a file that holds a pawn of the set.
constexpr PawnSet fill_file(PawnSet x) {
    return fill_down(fill_up(x));
}

// Number of pawns in a set, counted in the register: bits summed in pairs,
// nibbles and bytes, the bytes added by one multiply. The portable build has
// no population-count instruction, and std::popcount becomes a library call
// that costs more than this sum.
constexpr int count_pawns(PawnSet x) {
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}
static_assert(count_pawns(0) == 0 && count_pawns(~PawnSet{0}) == 64 &&
              count_pawns(0x8000000000000001ull) == 2 && count_pawns(0x00ff00000000ff00ull) == 16);

// The pawn file tables, read from a set: whether file f (1..8, guard files
// 0 and 9) holds a pawn, and the relative rank of its rearmost pawn, 7 when
// it has none (a pawn on the eighth rank never lowers it).
inline bool has_pawn(PawnSet own, int f) {
    return (own & file_masks[f]) != 0;
}
inline int rear_rank(PawnSet own, int f) {
    const PawnSet on_file = own & file_masks[f];
    if (on_file == 0) return 7;
    const int r = std::countr_zero(on_file) / 8 + 1;
    return r < 7 ? r : 7;
}

// Pawn structure of one side, `own` and `enemy` both seen from its side.
// A pawn on rank r is backward when r is lower than the rear rank of both
// neighbouring files (no own pawn beside it on rank r or below, and r below
// 7), isolated when backward with no own pawn on either neighbouring file,
// exposed with no enemy pawn on its file, passed when exposed, on rank 2 or
// higher and no enemy pawn stands beside it on a higher rank.
// `own_files` and `enemy_files` are the files holding pawns of each set,
// `own_beside_up` the squares on or in front of an own pawn's neighbouring
// squares, `enemy_beside_down` those on or behind an enemy pawn's: one
// side's first set is the other's second seen from the other side, so each
// is worked out once for both calls.
template <const PhaseWeights &w>
inline int pawn_structure(PawnSet own, PawnSet own_files, PawnSet enemy_files,
                          PawnSet own_beside_up, PawnSet enemy_beside_down) {
    const PawnSet exposed = own & ~enemy_files;
    const PawnSet backward = own & ranks_1_to_6 & ~own_beside_up;
    const PawnSet isolated = backward & ~beside(own_files);
    const PawnSet passed = exposed & ~rank_1 & ~(enemy_beside_down >> 8);
    const PawnSet penalised = w.home_rank_backward ? backward : backward & ~rank_2;
    // every penalised pawn is backward: without one there is nothing to count
    int t = 0;
    if (backward != 0)
        t = -w.backward * count_pawns(penalised) -
            w.exposed_backward * count_pawns(backward & exposed) -
            w.isolated * count_pawns(isolated) -
            w.exposed_isolated * count_pawns(isolated & exposed);
    for (PawnSet p = passed; p != 0; p &= p - 1) {
        const int bit = std::countr_zero(p);
        t += w.passed_factor * relative_pawn_table[bit];
        if (((isolated >> bit) & 1) == 0) t += w.passed_bonus;
    }
    // doubled: each pawn pays once for every other own pawn on its file, which
    // is twice per pair; the k-th round finds the pawns with k pawns behind
    for (PawnSet d = own & fill_up(own << 8); d != 0; d = own & fill_up(d << 8))
        t -= 2 * w.doubled * count_pawns(d);
    return t;
}

// The pawn cache. The pawn-structure terms depend on the two pawn sets and
// the phase alone, and the pawns change far less often than the pieces, so
// most evaluations find them here. An entry holds both sets in full, so a
// hit is never a different structure; the terms of each phase are filled in
// when first asked for. Entries are replaced on a clash.
struct PawnEntry {
    PawnSet white;        // white's pawns, seen from white's side
    PawnSet black;        // black's pawns, seen from white's side
    int16_t structure[3]; // by phase: both sides' pawn-structure terms, white's view
    uint8_t filled;       // bit per phase whose terms are in
};
constexpr int pawn_cache_bits = 13; // 8192 entries, 192 kB
PawnEntry pawn_cache[1 << pawn_cache_bits];

// Both sides' pawn-structure terms, from white's point of view.
template <const PhaseWeights &w>
inline int pawn_terms(PawnSet white_pawns, PawnSet black_pawns, PawnSet black_own,
                      PawnSet white_files, PawnSet black_files) {
    const uint64_t mixed =
        white_pawns * 0x9e3779b97f4a7c15ull ^ (black_pawns * 0xc2b2ae3d27d4eb4full);
    PawnEntry &entry = pawn_cache[mixed >> (64 - pawn_cache_bits)];
    constexpr uint8_t phase_bit = 1u << w.phase;
    if (entry.white == white_pawns && entry.black == black_pawns) {
        if (entry.filled & phase_bit) return entry.structure[w.phase];
    } else {
        entry.white = white_pawns;
        entry.black = black_pawns;
        entry.filled = 0;
    }
    // both sets of each call seen from the same side
    const PawnSet white_beside_up = fill_up(beside(white_pawns));
    const PawnSet black_beside_down = fill_down(beside(black_pawns));
    const int t = pawn_structure<w>(white_pawns, white_files, black_files, white_beside_up,
                                    black_beside_down) -
                  pawn_structure<w>(black_own, black_files, white_files,
                                    flip_ranks(black_beside_down), flip_ranks(white_beside_up));
    entry.structure[w.phase] = static_cast<int16_t>(t);
    entry.filled |= phase_bit;
    return t;
}

// Shelter that own pawns on file g give a king on relative rank r: 0 with the
// rearmost pawn directly in front, one weight less per further rank, the
// missing penalty without a pawn in front.
inline int shelter(PawnSet own, int g, int r, int weight, int missing) {
    const int rear = rear_rank(own, g);
    if (has_pawn(own, g) && r < rear) return weight * (1 - (rear - r));
    return -missing;
}

// A term of colour c from white's point of view.
inline int signed_for(int c, int term) {
    return c == white ? term : -term;
}

// The squares of a piece code as make_move keeps them, seen from white's side.
inline PawnSet set_of(int code) {
    return piece_sets[code];
}

// Rook terms of one side: seventh rank (relative bit rank 6 of `seventh`),
// open and half-open files, from the sets of rooks and files with pawns.
template <const PhaseWeights &w>
inline int rook_terms(PawnSet rooks, PawnSet seventh, PawnSet own_files, PawnSet enemy_files) {
    int t = 0;
    const PawnSet open = ~own_files & ~enemy_files;
    const PawnSet half_open = ~own_files & enemy_files;
    for (PawnSet r = rooks; r != 0; r &= r - 1) {
        const int bit = std::countr_zero(r);
        t += static_cast<int>((seventh >> bit) & 1) * w.seventh_rank +
             static_cast<int>((open >> bit) & 1) * open_file_bonus +
             static_cast<int>((half_open >> bit) & 1) * half_open_file_bonus;
    }
    return t;
}

// The king terms that depend on the pawns and the two king squares alone:
// the shelter of each king's own pawns and, with the kings on opposite
// wings, the pawn storms and open files towards each king. White's view.
template <const PhaseWeights &w>
int king_pawn_structure(const PawnSet pawns[2], const int king[2]) {
    int score = 0;
    for (int c = 0; c < 2; ++c) {
        const int s = king[c];
        const int f = squares.file[s];
        const int r = squares.relative_rank[c][s];
        const PawnSet own = pawns[c];
        int t = shelter(own, f, r, w.own_shelter, w.missing_shelter);
        t += shelter(own, f + 1, r, w.side_shelter, w.missing_shelter);
        t += shelter(own, f - 1, r, w.side_shelter, w.missing_shelter);
        score += signed_for(c, t);
    }
    // a storm file counts the rank of the enemy's rearmost pawn seen from
    // the enemy's side, 7 without enemy pawns as on a guard file (seen from
    // white's side: 9 less the absolute rank of black's rearmost pawn)
    const int kf[2] = {squares.file[king[black]], squares.file[king[white]]};
    if (kf[white] - kf[black] > 2 || kf[black] - kf[white] > 2) {
        for (int c = 0; c < 2; ++c) {
            const PawnSet enemy = pawns[c ^ 1];
            const int f = kf[c];
            int t = w.storm_offset[c] -
                    w.storm_weight *
                        (rear_rank(enemy, f - 1) + rear_rank(enemy, f) + rear_rank(enemy, f + 1));
            if (!has_pawn(enemy, f)) t -= w.open_king_file;
            if (!has_pawn(enemy, f + 1)) t -= w.open_side_file;
            if (!has_pawn(enemy, f - 1)) t -= w.open_side_file;
            score += signed_for(c, t);
        }
    }
    return score;
}

// The king-pawn cache: the kings move seldom and the pawns seldom, so most
// evaluations find those terms here. An entry holds both pawn sets and both
// king squares in full, so a hit is never another position's terms; one
// table per evaluator with king safety, entries replaced on a clash.
struct KingPawnEntry {
    PawnSet white;    // white's pawns, seen from white's side
    PawnSet black;    // black's pawns, seen from white's side
    uint8_t kings[2]; // king squares by colour (mailbox squares fit a byte)
    bool filled;      // the entry holds terms
    int16_t terms;    // king_pawn_structure, white's view
};
constexpr int king_pawn_cache_bits = 11; // 2048 entries of 24 bytes per evaluator
KingPawnEntry king_pawn_cache[2][1 << king_pawn_cache_bits];

template <const PhaseWeights &w>
inline int king_pawn_terms(PawnSet white_pawns, PawnSet black_pawns, const PawnSet pawns[2],
                           const int king[2]) {
    static_assert(w.phase < 2, "the endgame evaluator has no king safety");
    const uint64_t mixed =
        white_pawns * 0x9e3779b97f4a7c15ull ^ (black_pawns * 0xc2b2ae3d27d4eb4full) ^
        (static_cast<uint64_t>(king[white] << 8 | king[black]) * 0x165667b19e3779f9ull);
    KingPawnEntry &entry = king_pawn_cache[w.phase][mixed >> (64 - king_pawn_cache_bits)];
    if (entry.filled && entry.white == white_pawns && entry.black == black_pawns &&
        entry.kings[white] == king[white] && entry.kings[black] == king[black])
        return entry.terms;
    const int t = king_pawn_structure<w>(pawns, king);
    entry.white = white_pawns;
    entry.black = black_pawns;
    entry.kings[white] = static_cast<uint8_t>(king[white]);
    entry.kings[black] = static_cast<uint8_t>(king[black]);
    entry.filled = true;
    entry.terms = static_cast<int16_t>(t);
    return t;
}

template <const PhaseWeights &w> int evaluate_phase() {
    // material and tables of everything but the kings, kept by make_move
    int score = material_sum; // from white's point of view
    const int king[2] = {black_king_square, white_king_square};
    if constexpr (w.king_safety)
        score += white_king_table[king[white]] - black_king_table[king[black]];
    else
        score += endgame_king_table[king[white]] - endgame_king_table[king[black]];

    const PawnSet white_pawns = set_of(white_pawn);
    const PawnSet black_pawns = set_of(black_pawn); // seen from white's side
    // each side's pawns seen from its own side, by colour
    const PawnSet pawns[2] = {flip_ranks(black_pawns), white_pawns};

    // pawn structure, from the cache when these pawns were met before
    const PawnSet white_files = fill_file(white_pawns);
    const PawnSet black_files = fill_file(black_pawns);
    score += pawn_terms<w>(white_pawns, black_pawns, pawns[black], white_files, black_files);

    // queens out before the minor pieces
    if constexpr (w.queen_development) {
        for (int c = 0; c < 2; ++c) {
            const int *homes = minor_homes[c];
            if (square_move_count[homes[0]] != 0 && square_move_count[homes[1]] != 0 &&
                square_move_count[homes[2]] != 0 && square_move_count[homes[3]] != 0)
                continue;
            const PawnSet out =
                set_of(c == white ? white_queen : black_queen) & ~square_bits.bit[queen_home[c]];
            if (out != 0)
                score -= signed_for(c, (queen_value - undeveloped_queen_value) * count_pawns(out));
        }
    }

    // rooks: seventh rank, open and half-open files (both sides seen from
    // white's side: white's seventh rank is bit rank 6, black's bit rank 1)
    score += rook_terms<w>(set_of(white_rook), rank_7, white_files, black_files);
    score -= rook_terms<w>(set_of(black_rook), rank_2, black_files, white_files);

    if constexpr (w.king_safety) {
        // castling, or the king's first move without it
        const int castled[2] = {black_castled, white_castled};
        for (int c = 0; c < 2; ++c) {
            int t = 0;
            if (castled[c] != 0)
                t += w.castled;
            else if (square_move_count[king_home[c]] != 0)
                t -= has_pawn(pawns[c], squares.file[king[c]]) ? w.king_moved_pawn
                                                               : w.king_moved_no_pawn;
            score += signed_for(c, t);
        }

        // blocked centre pawns: an unmoved d- or e-pawn with its square ahead taken
        for (int c = 0; c < 2; ++c)
            for (int home : centre_pawn_homes[c])
                if (square_move_count[home] == 0 && board[home + forward[c]] != empty)
                    score -= signed_for(c, w.blocked);

        // shelter and storms, from the cache when these pawns and kings were
        // met before
        score += king_pawn_terms<w>(white_pawns, black_pawns, pawns, king);
    }

    return side_to_move == white ? score : -score;
}

} // namespace

int evaluate_opening() {
    return evaluate_phase<opening_weights>();
}
int evaluate_middlegame() {
    return evaluate_phase<middlegame_weights>();
}
int evaluate_endgame() {
    return evaluate_phase<endgame_weights>();
}

int evaluate() {
    if (non_pawn_count > 11) return evaluate_opening();
    if (non_pawn_count >= 5) return evaluate_middlegame();
    return evaluate_endgame();
}
