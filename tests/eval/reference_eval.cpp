// The evaluation as it stood before it read the material sum and the piece
// sets kept by make_move: one walk over the piece list for material, tables,
// pawns, rooks and queens, every term computed from scratch on each call.
// Kept as the reference that the evaluation must equal on every position.
#include "reference_eval.h"

#include <bit>
#include <cstdint>

#include "eval/tables.h"
#include "position/position.h"

namespace {
namespace reference {

// The constants one evaluator plugs into the shared terms.
struct PhaseWeights {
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
// 9, the rank 1..8 counted from each colour's own side, and the square's bit
// in a pawn set seen from white's side (bit 8 * (rank - 1) + file, a = 0).
struct SquareTables {
    int8_t file[board_size];             // 1..8 on the board
    int8_t relative_rank[2][board_size]; // by colour: 1..8 from the owner's back rank
    uint64_t bit[board_size];            // 0 off the board
};

constexpr SquareTables build_square_tables() {
    SquareTables t{};
    for (int s = first_square; s <= last_square; ++s) {
        if (file_of(s) > 7) continue;
        t.file[s] = static_cast<int8_t>(file_of(s) + 1);
        t.relative_rank[white][s] = static_cast<int8_t>(rank_of(s) + 1);
        t.relative_rank[black][s] = static_cast<int8_t>(8 - rank_of(s));
        t.bit[s] = uint64_t{1} << (8 * rank_of(s) + file_of(s));
    }
    return t;
}
constexpr SquareTables squares = build_square_tables();

// Material plus table value of every piece code on every square, from
// white's point of view (negative for black pieces); code 0, the square of a
// captured slot, is worth 0. The king's table is the one thing that differs
// between the phases.
struct PieceSquareValues {
    int16_t value[board_size][16]; // by square, then code
};

constexpr PieceSquareValues build_piece_values(bool endgame) {
    PieceSquareValues t{};
    for (int s = first_square; s <= last_square; ++s) {
        if (file_of(s) > 7) continue;
        auto set = [&](int code, int v) {
            t.value[s][code] = static_cast<int16_t>((code & 1) ? v : -v);
        };
        set(white_pawn, pawn_value + white_pawn_table[s]);
        set(black_pawn, pawn_value + black_pawn_table[s]);
        set(white_knight, knight_value + knight_table[s]);
        set(black_knight, knight_value + knight_table[s]);
        set(white_bishop, bishop_value + bishop_table[s]);
        set(black_bishop, bishop_value + bishop_table[s]);
        set(white_rook, rook_value);
        set(black_rook, rook_value);
        set(white_queen, queen_value);
        set(black_queen, queen_value);
        set(white_king, endgame ? endgame_king_table[s] : white_king_table[s]);
        set(black_king, endgame ? endgame_king_table[s] : black_king_table[s]);
    }
    return t;
}
constexpr PieceSquareValues early_values = build_piece_values(false);
constexpr PieceSquareValues endgame_values = build_piece_values(true);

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

template <const PhaseWeights &w> int evaluate_phase() {
    const PieceSquareValues &values = w.king_safety ? early_values : endgame_values;

    int score = 0; // from white's point of view
    PawnSet white_pawns = 0;
    PawnSet black_pawns = 0; // seen from white's side until the walk is done
    int rooks[max_piece_slots];
    int rook_total = 0;
    int queens[max_piece_slots];
    int queen_total = 0;

    // material, tables, pawn sets; a captured slot reads square 0, code 0,
    // which is worth nothing and is no piece (its bit is 0, so it may join
    // either pawn set)
    const auto visit = [&](unsigned s) {
        const int code = board[s];
        score += values.value[s][code];
        if (code <= black_pawn) {
            const PawnSet bit = squares.bit[s];
            if (code == black_pawn)
                black_pawns |= bit;
            else
                white_pawns |= bit;
        } else if (static_cast<unsigned>(code - white_rook) <= black_rook - white_rook) {
            rooks[rook_total++] = static_cast<int>(s);
        } else if (w.queen_development &&
                   static_cast<unsigned>(code - white_queen) <= black_queen - white_queen) {
            queens[queen_total++] = static_cast<int>(s);
        }
    };
    // two slots a round, each with its own copy of the tests, which the
    // branch predictor then learns apart
    const int *slot = piece_list + 1;
    const int *const end = piece_list + piece_count + 1;
    for (; slot + 1 < end; slot += 2) {
        visit(static_cast<unsigned>(slot[0]));
        visit(static_cast<unsigned>(slot[1]));
    }
    if (slot < end) visit(static_cast<unsigned>(slot[0]));
    // each side's pawns seen from its own side, by colour
    const PawnSet pawns[2] = {flip_ranks(black_pawns), white_pawns};

    // pawn structure: both sets of each call seen from the same side
    const PawnSet white_files = fill_file(white_pawns);
    const PawnSet black_files = fill_file(black_pawns);
    const PawnSet white_beside_up = fill_up(beside(white_pawns));
    const PawnSet black_beside_down = fill_down(beside(black_pawns));
    score += pawn_structure<w>(white_pawns, white_files, black_files, white_beside_up,
                               black_beside_down);
    score -= pawn_structure<w>(pawns[black], black_files, white_files,
                               flip_ranks(black_beside_down), flip_ranks(white_beside_up));

    // queens out before the minor pieces
    for (int i = 0; i < queen_total; ++i) {
        const int s = queens[i];
        const int c = board[s] & 1;
        const int *homes = minor_homes[c];
        if (s != queen_home[c] &&
            (square_move_count[homes[0]] == 0 || square_move_count[homes[1]] == 0 ||
             square_move_count[homes[2]] == 0 || square_move_count[homes[3]] == 0))
            score -= signed_for(c, queen_value - undeveloped_queen_value);
    }

    // rooks: seventh rank, open and half-open files
    for (int i = 0; i < rook_total; ++i) {
        const int s = rooks[i];
        const int c = board[s] & 1;
        const int f = squares.file[s];
        int t = squares.relative_rank[c][s] == 7 ? w.seventh_rank : 0;
        if (!has_pawn(pawns[c], f))
            t += has_pawn(pawns[c ^ 1], f) ? half_open_file_bonus : open_file_bonus;
        score += signed_for(c, t);
    }

    if constexpr (w.king_safety) {
        // king shelter and castling
        const int castled[2] = {black_castled, white_castled};
        const int king[2] = {black_king_square, white_king_square};
        for (int c = 0; c < 2; ++c) {
            const int s = king[c];
            const int f = squares.file[s];
            const int r = squares.relative_rank[c][s];
            const PawnSet own = pawns[c];
            int t = 0;
            if (castled[c] != 0)
                t += w.castled;
            else if (square_move_count[king_home[c]] != 0)
                t -= has_pawn(own, f) ? w.king_moved_pawn : w.king_moved_no_pawn;
            t += shelter(own, f, r, w.own_shelter, w.missing_shelter);
            t += shelter(own, f + 1, r, w.side_shelter, w.missing_shelter);
            t += shelter(own, f - 1, r, w.side_shelter, w.missing_shelter);
            score += signed_for(c, t);
        }

        // blocked centre pawns: an unmoved d- or e-pawn with its square ahead taken
        for (int c = 0; c < 2; ++c)
            for (int home : centre_pawn_homes[c])
                if (square_move_count[home] == 0 && board[home + forward[c]] != empty)
                    score -= signed_for(c, w.blocked);

        // kings on opposite wings: pawn storms and open files towards each king;
        // a storm file counts the rank of the enemy's rearmost pawn seen from
        // the enemy's side, 7 without enemy pawns as on a guard file (seen from
        // white's side: 9 less the absolute rank of black's rearmost pawn)
        const int kf[2] = {squares.file[king[black]], squares.file[king[white]]};
        if (kf[white] - kf[black] > 2 || kf[black] - kf[white] > 2) {
            for (int c = 0; c < 2; ++c) {
                const PawnSet enemy = pawns[c ^ 1];
                const int f = kf[c];
                int t = w.storm_offset[c] -
                        w.storm_weight * (rear_rank(enemy, f - 1) + rear_rank(enemy, f) +
                                          rear_rank(enemy, f + 1));
                if (!has_pawn(enemy, f)) t -= w.open_king_file;
                if (!has_pawn(enemy, f + 1)) t -= w.open_side_file;
                if (!has_pawn(enemy, f - 1)) t -= w.open_side_file;
                score += signed_for(c, t);
            }
        }
    }

    return side_to_move == white ? score : -score;
}

} // namespace reference
} // namespace

int reference_evaluate_opening() {
    return reference::evaluate_phase<reference::opening_weights>();
}
int reference_evaluate_middlegame() {
    return reference::evaluate_phase<reference::middlegame_weights>();
}
int reference_evaluate_endgame() {
    return reference::evaluate_phase<reference::endgame_weights>();
}

int reference_evaluate() {
    if (non_pawn_count > 11) return reference_evaluate_opening();
    if (non_pawn_count >= 5) return reference_evaluate_middlegame();
    return reference_evaluate_endgame();
}
