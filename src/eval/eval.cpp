// Static evaluation: material, piece-square tables, pawn structure, rook
// files and, before the endgame, king safety and development.
//
// Both colours are scored by the same code. Ranks are counted from the
// owner's side (a black pawn on rank 7 stands on its relative rank 2), every
// term is added to its owner's account, and the result is white's account
// minus black's, negated for black to move. Nothing is kept between calls.
#include "eval/eval.h"

#include <cstdint>

#include "eval/tables.h"
#include "position/position.h"

namespace {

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
// 9, and the rank 1..8 counted from each colour's own side.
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

// Material plus table value of every piece code on every square, for its
// owner; the king's table is the one thing that differs between the phases.
struct PieceSquareValues {
    int16_t value[piece_code_count][board_size];
};

constexpr PieceSquareValues build_piece_values(bool endgame) {
    PieceSquareValues t{};
    for (int s = first_square; s <= last_square; ++s) {
        if (file_of(s) > 7) continue;
        auto set = [&](int code, int v) { t.value[code][s] = static_cast<int16_t>(v); };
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

// Pawn tables by colour (black 0, white 1), for the passed-pawn factor.
constexpr const MailboxTable *pawn_tables[2] = {&black_pawn_table, &white_pawn_table};

// Squares named by the king-safety and development terms, by colour.
constexpr int king_home[2] = {e8, e1};
constexpr int queen_home[2] = {d8, d1};
constexpr int minor_homes[2][4] = {{b8, c8, f8, g8}, {b1, c1, f1, g1}};
constexpr int centre_pawn_homes[2][2] = {{d7, e7}, {d2, e2}};
constexpr int forward[2] = {-12, 12}; // one rank towards the enemy

// The pawn file tables: for each colour and file (guard files 0 and 9 keep
// their defaults) the number of own pawns and the relative rank of the
// rearmost one, 7 when the file has none.
struct PawnFiles {
    int count[2][10];
    int rear[2][10];
};

// Shelter that own pawns on file g give a king on relative rank r: 0 with the
// rearmost pawn directly in front, one weight less per further rank, the
// missing penalty without a pawn in front.
inline int shelter(const PawnFiles &pf, int colour, int g, int r, int weight, int missing) {
    if (pf.count[colour][g] > 0 && r < pf.rear[colour][g])
        return weight * (1 - (pf.rear[colour][g] - r));
    return -missing;
}

template <const PhaseWeights &w> int evaluate_phase() {
    const PieceSquareValues &values = w.king_safety ? early_values : endgame_values;

    PawnFiles pf;
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 10; ++f) {
            pf.count[c][f] = 0;
            pf.rear[c][f] = 7;
        }

    int account[2] = {0, 0}; // by colour: black, white
    int pawns[max_piece_slots];
    int pawn_total = 0;
    int rooks[max_piece_slots];
    int rook_total = 0;
    int king[2] = {0, 0};

    // material, tables, pawn files
    for (int i = 1; i <= piece_count; ++i) {
        const int s = piece_list[i];
        if (s == 0) continue; // captured
        const int code = board[s];
        const int c = code & 1;
        account[c] += values.value[code][s];
        switch (code) {
        case white_pawn:
        case black_pawn: {
            const int f = squares.file[s];
            const int r = squares.relative_rank[c][s];
            ++pf.count[c][f];
            if (r < pf.rear[c][f]) pf.rear[c][f] = r;
            pawns[pawn_total++] = s;
            break;
        }
        case white_rook:
        case black_rook:
            rooks[rook_total++] = s;
            break;
        case white_queen:
        case black_queen:
            if (w.queen_development && s != queen_home[c]) {
                const int *homes = minor_homes[c];
                if (square_move_count[homes[0]] == 0 || square_move_count[homes[1]] == 0 ||
                    square_move_count[homes[2]] == 0 || square_move_count[homes[3]] == 0)
                    account[c] -= queen_value - undeveloped_queen_value;
            }
            break;
        case white_king:
        case black_king:
            king[c] = s;
            break;
        default:
            break;
        }
    }

    // pawn structure
    for (int i = 0; i < pawn_total; ++i) {
        const int s = pawns[i];
        const int c = board[s] & 1;
        const int e = c ^ 1;
        const int f = squares.file[s];
        const int r = squares.relative_rank[c][s];
        const bool backward = r < pf.rear[c][f - 1] && r < pf.rear[c][f + 1];
        const bool isolated = backward && pf.count[c][f - 1] == 0 && pf.count[c][f + 1] == 0;
        const bool exposed = pf.count[e][f] == 0;
        int t = 0;
        if (backward) {
            if (w.home_rank_backward || r != 2) t -= w.backward;
            if (exposed) t -= w.exposed_backward;
        }
        if (isolated) {
            t -= w.isolated;
            if (exposed) t -= w.exposed_isolated;
        }
        if (pf.count[c][f] > 1) t -= w.doubled * (pf.count[c][f] - 1);
        // passed: no enemy pawn on the file, none ahead on the neighbours
        if (exposed && r + pf.rear[e][f - 1] >= 9 && r + pf.rear[e][f + 1] >= 9) {
            t += w.passed_factor * (*pawn_tables[c])[s];
            if (!isolated) t += w.passed_bonus;
        }
        account[c] += t;
    }

    // rooks: seventh rank, open and half-open files
    for (int i = 0; i < rook_total; ++i) {
        const int s = rooks[i];
        const int c = board[s] & 1;
        const int f = squares.file[s];
        if (squares.relative_rank[c][s] == 7) account[c] += w.seventh_rank;
        if (pf.count[c][f] == 0)
            account[c] += pf.count[c ^ 1][f] == 0 ? open_file_bonus : half_open_file_bonus;
    }

    if constexpr (w.king_safety) {
        // king shelter and castling
        const int castled[2] = {black_castled, white_castled};
        for (int c = 0; c < 2; ++c) {
            const int s = king[c];
            if (s == 0) continue;
            const int f = squares.file[s];
            const int r = squares.relative_rank[c][s];
            int t = 0;
            if (castled[c] != 0)
                t += w.castled;
            else if (square_move_count[king_home[c]] != 0)
                t -= pf.count[c][f] > 0 ? w.king_moved_pawn : w.king_moved_no_pawn;
            t += shelter(pf, c, f, r, w.own_shelter, w.missing_shelter);
            t += shelter(pf, c, f + 1, r, w.side_shelter, w.missing_shelter);
            t += shelter(pf, c, f - 1, r, w.side_shelter, w.missing_shelter);
            account[c] += t;
        }

        // blocked centre pawns: an unmoved d- or e-pawn with its square ahead taken
        for (int c = 0; c < 2; ++c)
            for (int home : centre_pawn_homes[c])
                if (square_move_count[home] == 0 && board[home + forward[c]] != empty)
                    account[c] -= w.blocked;

        // kings on opposite wings: pawn storms and open files towards each king
        if (king[white] != 0 && king[black] != 0) {
            const int kf[2] = {squares.file[king[black]], squares.file[king[white]]};
            if (kf[white] - kf[black] > 2 || kf[black] - kf[white] > 2) {
                for (int c = 0; c < 2; ++c) {
                    const int e = c ^ 1;
                    const int f = kf[c];
                    int t =
                        w.storm_offset[c] -
                        w.storm_weight * (pf.rear[e][f - 1] + pf.rear[e][f] + pf.rear[e][f + 1]);
                    if (pf.count[e][f] == 0) t -= w.open_king_file;
                    if (pf.count[e][f + 1] == 0) t -= w.open_side_file;
                    if (pf.count[e][f - 1] == 0) t -= w.open_side_file;
                    account[c] += t;
                }
            }
        }
    }

    const int score = account[white] - account[black];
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
