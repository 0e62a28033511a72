// Square attacks on the mailbox. Pawns and kings are looked for on the squares
// next to the target; a line piece is found from the other end: the piece
// sets, masked with the target's lines of each kind, give the enemy rooks,
// bishops, queens and nightriders that stand on a line of the target of
// their own kind, and only those lines are walked, up to their first
// occupied square.
#include "position/attack.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>

#include "position/directions.h"
#include "position/position.h"

namespace {

// Kinds of line, as bits: ranks and files, diagonals, nightrider leaps.
constexpr uint8_t orthogonal_line = 1;
constexpr uint8_t diagonal_line = 2;
constexpr uint8_t leap_line = 4;

// The kind of line of every step, indexed by step + max_step (0: no line).
constexpr int max_step = 25; // the longest step: up two ranks, right one file
using StepLines = std::array<uint8_t, 2 * max_step + 1>;

constexpr StepLines build_step_lines() {
    StepLines t{};
    for (int d : rook_directions)
        t[d + max_step] = orthogonal_line;
    for (int d : bishop_directions)
        t[d + max_step] = diagonal_line;
    for (int d : nightrider_directions)
        t[d + max_step] = leap_line;
    return t;
}
constexpr StepLines step_lines = build_step_lines();

// steps[a][b] is the step of the line from a to b, or 0, and kinds[a][b]
// the kind of that line (0 for none); built at compile time for the playing
// squares.
struct LineTable {
    int8_t steps[board_size][board_size];
    uint8_t kinds[board_size][board_size];
};

constexpr LineTable build_line_table() {
    LineTable table{};
    for (int from = first_square; from <= last_square; ++from) {
        if (!is_playing_square(from)) continue;
        auto walk = [&](int step) {
            for (int to = from + step; is_playing_square(to); to += step) {
                table.steps[from][to] = static_cast<int8_t>(step);
                table.kinds[from][to] = step_lines[step + max_step];
            }
        };
        for (int step : queen_directions)
            walk(step);
        for (int step : nightrider_directions)
            walk(step);
    }
    return table;
}

constexpr LineTable line_table = build_line_table();

// The squares on each kind of line of a square (ranks and files, diagonals,
// nightrider leaps), as sets numbered like piece_sets, by the square's bit.
struct LineMasks {
    uint64_t orthogonal[64];
    uint64_t diagonal[64];
    uint64_t leap[64];
};

constexpr LineMasks build_line_masks() {
    LineMasks t{};
    for (int a = first_square; a <= last_square; ++a) {
        if (!is_playing_square(a)) continue;
        const int bit = 8 * rank_of(a) + file_of(a);
        for (int b = first_square; b <= last_square; ++b) {
            const uint8_t kind = line_table.kinds[a][b];
            const uint64_t b_bit = square_bits.bit[b];
            if (kind == orthogonal_line) t.orthogonal[bit] |= b_bit;
            if (kind == diagonal_line) t.diagonal[bit] |= b_bit;
            if (kind == leap_line) t.leap[bit] |= b_bit;
        }
    }
    return t;
}
constexpr LineMasks line_masks = build_line_masks();

} // namespace

int is_attacked(int square, int colour) {
    const bool by_white = (colour & 1) != 0;

    // pawns; a white pawn attacks upward, so it stands below the square
    if (by_white) {
        if (board[square - 11] == white_pawn || board[square - 13] == white_pawn) return 1;
    } else if (board[square + 11] == black_pawn || board[square + 13] == black_pawn) {
        return 1;
    }
    // the king, next to the square
    const int king = by_white ? white_king : black_king;
    for (int d : queen_directions)
        if (board[square + d] == king) return 1;
    // Rooks, bishops, queens and nightriders: the piece sets name the few
    // that stand on a line of the square of their kind, and only those lines
    // are walked, up to the first occupied square, which must be the piece.
    const int bit = std::countr_zero(square_bits.bit[square]);
    const uint64_t queens = piece_sets[by_white ? white_queen : black_queen];
    uint64_t candidates =
        (line_masks.orthogonal[bit] & (piece_sets[by_white ? white_rook : black_rook] | queens)) |
        (line_masks.diagonal[bit] & (piece_sets[by_white ? white_bishop : black_bishop] | queens)) |
        (line_masks.leap[bit] & piece_sets[by_white ? white_knight : black_knight]);
    const int8_t *steps = line_table.steps[square];
    for (; candidates != 0; candidates &= candidates - 1) {
        const int from_bit = std::countr_zero(candidates);
        const int from = square_of(from_bit & 7, from_bit >> 3);
        const int step = steps[from];
        int t = square + step;
        while (board[t] == empty)
            t += step;
        if (t == from) return 1;
    }
    return 0;
}

uint64_t line_pieces_toward(int square, int colour) {
    const bool by_white = (colour & 1) != 0;
    const int bit = std::countr_zero(square_bits.bit[square]);
    const uint64_t queens = piece_sets[by_white ? white_queen : black_queen];
    return (line_masks.orthogonal[bit] &
            (piece_sets[by_white ? white_rook : black_rook] | queens)) |
           (line_masks.diagonal[bit] &
            (piece_sets[by_white ? white_bishop : black_bishop] | queens)) |
           (line_masks.leap[bit] & piece_sets[by_white ? white_knight : black_knight]);
}

int first_line_attacker(int square, int piece, uint64_t squares) {
    const int8_t *steps = line_table.steps[square];
    for (; squares != 0; squares &= squares - 1) {
        const int from_bit = std::countr_zero(squares);
        const int from = square_of(from_bit & 7, from_bit >> 3);
        if (board[from] != piece) continue;
        const int step = steps[from];
        int t = square + step;
        while (board[t] == empty)
            t += step;
        if (t == from) return from;
    }
    return 0;
}

int count_attackers(int square, int colour, int *first) {
    const bool by_white = (colour & 1) != 0;
    int found = 0;
    *first = 0;
    auto add = [&](int from) {
        if (found == 0) *first = from;
        ++found;
    };
    // pawns; a white pawn attacks upward, so it stands below the square
    const int pawn = by_white ? white_pawn : black_pawn;
    const int below = by_white ? -1 : 1;
    if (board[square + below * 11] == pawn) add(square + below * 11);
    if (board[square + below * 13] == pawn) add(square + below * 13);
    const int king = by_white ? white_king : black_king;
    for (int d : queen_directions)
        if (board[square + d] == king) add(square + d);
    const int bit = std::countr_zero(square_bits.bit[square]);
    const uint64_t queens = piece_sets[by_white ? white_queen : black_queen];
    uint64_t candidates =
        (line_masks.orthogonal[bit] & (piece_sets[by_white ? white_rook : black_rook] | queens)) |
        (line_masks.diagonal[bit] & (piece_sets[by_white ? white_bishop : black_bishop] | queens)) |
        (line_masks.leap[bit] & piece_sets[by_white ? white_knight : black_knight]);
    const int8_t *steps = line_table.steps[square];
    for (; candidates != 0 && found < 2; candidates &= candidates - 1) {
        const int from_bit = std::countr_zero(candidates);
        const int from = square_of(from_bit & 7, from_bit >> 3);
        const int step = steps[from];
        int t = square + step;
        while (board[t] == empty)
            t += step;
        if (t == from) add(from);
    }
    return found < 2 ? found : 2;
}

uint64_t pinned_pieces(int colour) {
    const int own = colour & 1;
    const bool by_white = own == black;
    const int king = own == white ? white_king_square : black_king_square;
    const int bit = std::countr_zero(square_bits.bit[king]);
    // enemy line pieces on a line of the king of their own kind; a direct
    // attacker has no piece between, a pinner exactly one of the king's side
    const uint64_t queens = piece_sets[by_white ? white_queen : black_queen];
    uint64_t candidates =
        (line_masks.orthogonal[bit] & (piece_sets[by_white ? white_rook : black_rook] | queens)) |
        (line_masks.diagonal[bit] & (piece_sets[by_white ? white_bishop : black_bishop] | queens)) |
        (line_masks.leap[bit] & piece_sets[by_white ? white_knight : black_knight]);
    const int8_t *steps = line_table.steps[king];
    uint64_t pinned = 0;
    for (; candidates != 0; candidates &= candidates - 1) {
        const int from_bit = std::countr_zero(candidates);
        const int from = square_of(from_bit & 7, from_bit >> 3);
        const int step = steps[from];
        int t = king + step;
        while (board[t] == empty)
            t += step;
        if (t == from || (board[t] & 1) != own) continue;
        int beyond = t + step;
        while (board[beyond] == empty)
            beyond += step;
        if (beyond == from) pinned |= square_bits.bit[t];
    }
    return pinned;
}

int castle_path_safe(int castle_kind) {
    switch (castle_kind) {
    case castle_white_short:
        return !is_attacked(e1, black) && !is_attacked(f1, black) && !is_attacked(g1, black);
    case castle_white_long:
        return !is_attacked(e1, black) && !is_attacked(d1, black) && !is_attacked(c1, black);
    case castle_black_short:
        return !is_attacked(e8, white) && !is_attacked(f8, white) && !is_attacked(g8, white);
    case castle_black_long:
        return !is_attacked(e8, white) && !is_attacked(d8, white) && !is_attacked(c8, white);
    default:
        return 0;
    }
}

int is_legal_move(MoveList list, int i) {
    const int kind = list[i].castle;
    if (kind == castle_none) {
        // the side that just moved is the one not to move now
        if (side_to_move == white) return !is_attacked(black_king_square, white);
        return !is_attacked(white_king_square, black);
    }
    return castle_path_safe(kind);
}

int line_step(int from, int to) {
    return line_table.steps[from][to];
}

namespace {

// Whether the piece code rides lines of this step: rooks and queens along
// ranks and files (1, 12), bishops and queens along diagonals (11, 13),
// nightriders along their leaps (every other step).
[[gnu::always_inline]] inline bool moves_along(int code, int step) {
    switch (step < 0 ? -step : step) {
    case 1:
    case 12:
        return code == white_rook || code == black_rook || code == white_queen ||
               code == black_queen;
    case 11:
    case 13:
        return code == white_bishop || code == black_bishop || code == white_queen ||
               code == black_queen;
    default:
        return code == white_knight || code == black_knight;
    }
}

// line_attack's work, inlined into the check and legality tests below.
[[gnu::always_inline]] inline int attack_along(int square, int step, int colour) {
    int t = square + step;
    while (board[t] == empty)
        t += step;
    const int code = board[t];
    if (code == off_board || (code & 1) != (colour & 1)) return 0;
    return moves_along(code, step);
}

} // namespace

int line_attack(int square, int step, int colour) {
    return attack_along(square, step, colour);
}

bool move_gives_check(const Move &move) {
    const int king = side_to_move ? white_king_square : black_king_square;
    const int mover = side_to_move ^ 1;
    const int piece = board[move.to];
    // castling and en passant uncover or attack in more ways: the whole test
    if (move.castle != castle_none || move.ep != 0) return is_attacked(king, mover);
    // a king gives no check itself (the move is legal, so the kings are not
    // side by side); it can only uncover one
    if (piece == white_king || piece == black_king) {
        const int step = line_step(king, move.from);
        return step != 0 && attack_along(king, step, mover);
    }
    // a white pawn attacks upward, so the king stands above it
    if (piece == white_pawn && (king == move.to + 11 || king == move.to + 13)) return true;
    if (piece == black_pawn && (king == move.to - 11 || king == move.to - 13)) return true;
    // the line from the king through the piece's new square, then the line
    // through the square it left
    int step = line_step(king, move.to);
    if (step != 0 && attack_along(king, step, mover)) return true;
    step = line_step(king, move.from);
    return step != 0 && attack_along(king, step, mover);
}

namespace {

// is_legal_after without its check against the full test.
int legal_after(MoveList list, int i, bool was_in_check) {
    const Move &move = list[i];
    if (move.castle != castle_none) return castle_path_safe(move.castle);
    // the side that just moved is the one not to move now
    const int king = side_to_move == white ? black_king_square : white_king_square;
    if (was_in_check || move.ep != 0 || move.to == king) return !is_attacked(king, side_to_move);
    // Only a piece leaving a line of its king can uncover an attack, and
    // only along that line.
    const int step = line_step(king, move.from);
    return step == 0 || !attack_along(king, step, side_to_move);
}

} // namespace

// The checked build compares the shortcut with the full test: a wrong
// was_in_check, or a line the shortcut overlooks, shows up here.
int is_legal_after(MoveList list, int i, bool was_in_check) {
    const int legal = legal_after(list, i, was_in_check);
    assert(legal == is_legal_move(list, i));
    return legal;
}

bool quiet_move_will_check(const Move &move) {
    assert(move.captured == empty && move.promoted == 0 && move.castle == castle_none);
    // before the move: the mover is the side to move, the king the other's
    const int king = side_to_move ? black_king_square : white_king_square;
    const int mover = side_to_move;
    const int from = move.from;
    const int to = move.to;
    const int piece = board[from];
    if (piece == white_pawn) {
        if (king == to + 11 || king == to + 13) return true;
    } else if (piece == black_pawn) {
        if (king == to - 11 || king == to - 13) return true;
    } else if (piece != white_king && piece != black_king) {
        // the piece's own line from its new square to the king, over empty
        // squares (the one it leaves counts as empty)
        const int step = line_table.steps[to][king];
        const uint8_t kind = line_table.kinds[to][king];
        const bool its_kind = piece == white_queen || piece == black_queen
                                  ? kind == orthogonal_line || kind == diagonal_line
                              : piece == white_rook || piece == black_rook ? kind == orthogonal_line
                              : piece == white_bishop || piece == black_bishop
                                  ? kind == diagonal_line
                                  : kind == leap_line;
        if (step != 0 && its_kind) {
            int t = to + step;
            while (t != king && (board[t] == empty || t == from))
                t += step;
            if (t == king) return true;
        }
    }
    // the line from the king through the square left: the first piece on it,
    // the square left empty and the square reached taken
    const int step = line_table.steps[king][from];
    if (step == 0) return false;
    int t = king + step;
    while (t != to && (board[t] == empty || t == from))
        t += step;
    if (t == to) return false;
    const int code = board[t];
    if (code == off_board || (code & 1) != (mover & 1)) return false;
    return moves_along(code, step);
}
