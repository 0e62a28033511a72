// Square attacks, walked directly on the mailbox: each line only up to its
// first occupied square, kings and pawns looked for on the first square only.
#include "position/attack.h"

#include "position/position.h"

#include <cstdint>

namespace {
constexpr int orthogonal_directions[4] = {12, -12, 1, -1};
constexpr int diagonal_directions[4] = {11, -11, 13, -13};
constexpr int nightrider_directions[8] = {10, -10, 14, -14, 23, -23, 25, -25};

// line_steps[a][b] is the step of the line from a to b, or 0; built at
// compile time for the playing squares.
struct LineTable {
    int8_t steps[board_size][board_size];
};

constexpr LineTable build_line_table() {
    LineTable table{};
    const int unit_steps[16][2] = {{0, 1},  {0, -1}, {1, 0},  {-1, 0}, {1, 1},  {1, -1},
                                   {-1, 1}, {-1, -1}, {1, 2}, {1, -2}, {-1, 2}, {-1, -2},
                                   {2, 1},  {2, -1}, {-2, 1}, {-2, -1}};
    for (int from = first_square; from <= last_square; ++from) {
        if (file_of(from) > 7) continue;
        for (const auto &unit : unit_steps) {
            const int step = 12 * unit[0] + unit[1];
            int rank = rank_of(from) + unit[0], file = file_of(from) + unit[1];
            while (rank >= 0 && rank < 8 && file >= 0 && file < 8) {
                table.steps[from][square_of(file, rank)] = static_cast<int8_t>(step);
                rank += unit[0];
                file += unit[1];
            }
        }
    }
    return table;
}

constexpr LineTable line_table = build_line_table();

} // namespace

int is_attacked(int square, int colour) {
    const bool by_white = (colour & 1) != 0;
    const int pawn = by_white ? white_pawn : black_pawn;
    const int nightrider = by_white ? white_knight : black_knight;
    const int king = by_white ? white_king : black_king;
    const int rook = by_white ? white_rook : black_rook;
    const int queen = by_white ? white_queen : black_queen;
    const int bishop = by_white ? white_bishop : black_bishop;

    // orthogonal lines
    for (int d : orthogonal_directions) {
        int t = square + d;
        if (board[t] == king) return 1;
        while (board[t] == empty) t += d;
        if (board[t] == rook || board[t] == queen) return 1;
    }
    // diagonal lines; a white pawn attacks upward, so it stands below the square
    for (int d : diagonal_directions) {
        int t = square + d;
        const int first = board[t];
        if (first == pawn) {
            if (by_white ? d < 0 : d > 0) return 1;
            continue;
        }
        if (first == king) return 1;
        while (board[t] == empty) t += d;
        if (board[t] == bishop || board[t] == queen) return 1;
    }
    // nightrider lines of repeated leaps, blocked by the first piece of either colour
    for (int d : nightrider_directions) {
        int t = square + d;
        while (board[t] == empty) t += d;
        if (board[t] == nightrider) return 1;
    }
    return 0;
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

int line_step(int from, int to) { return line_table.steps[from][to]; }

int line_attack(int square, int step, int colour) {
    int t = square + step;
    while (board[t] == empty) t += step;
    const int code = board[t];
    if (code == off_board || (code & 1) != (colour & 1)) return 0;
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

int is_legal_after(MoveList list, int i, bool was_in_check) {
    const Move &move = list[i];
    if (move.castle != castle_none) return castle_path_safe(move.castle);
    // the side that just moved is the one not to move now
    const int king = side_to_move == white ? black_king_square : white_king_square;
    if (was_in_check || move.ep != 0 || move.to == king) return !is_attacked(king, side_to_move);
    // Only a piece leaving a line of its king can uncover an attack, and
    // only along that line.
    const int step = line_step(king, move.from);
    return step == 0 || !line_attack(king, step, side_to_move);
}
