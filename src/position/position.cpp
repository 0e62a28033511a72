// The global position and the two operations that set it up.
#include "position/position.h"

#include <bit>
#include <cassert>

#include "game/game.h"
#include "position/keys.h"
#include "position/material.h"
#include "position/repetition.h"

// Codes on a 12 by 12 grid with a frame two squares wide, so a1 is index 26 and one rank up is
// +12. White's pieces have odd codes and black's even ones; empty, 13, is odd as well, so it must
// be ruled out before the low bit is read as a colour.
int board[board_size];
// Slot to square. Square 0 marks a slot without a piece on the board, which the move generator
// skips; slot 0 itself is never handed out.
int piece_list[max_piece_slots];
// The inverse of piece_list: the slot of the piece on a square, 0 where there is none. Both must
// change together.
int square_slot[board_size];
int piece_count;
// Slot numbers of each colour in ascending order, indexed by the code's low bit. The generator
// walks them in this order, so a change here reorders the moves.
int colour_slots[2][max_piece_slots];
int colour_slot_count[2];
int white_king_square;
int black_king_square;
int side_to_move;
// 0 means no en passant capture is on offer. Code that takes a move back saves this and
// position_key beforehand and restores both itself.
int ep_square;
// Castling is generated only while the counts of both the king's and the rook's home squares are
// 0.
int square_move_count[board_size];
int white_castled;
int black_castled;
int fifty_count;
int fifty_saved[max_ply + 64];
int ply;
HashKey position_key;
HashKey key_history[key_history_size];
int history_count;
int non_pawn_count;
bool captures_only;
uint64_t piece_sets[piece_code_count];
int material_sum;
int kept_castling_rights;
MoveUndo undo_history[key_history_size];

// Frame squares 0, empty squares 13, the pieces in their usual array.
constexpr int F = off_board;
constexpr int E = empty;
// Written as the board, rank 1 first; the formatter leaves it so.
// clang-format off
const int start_position[board_size] = {
    F, F, F,  F, F,  F,  F, F,  F,  F, F, F,  //
    F, F, F,  F, F,  F,  F, F,  F,  F, F, F,  //
    F, F, 7,  3, 11, 9,  5, 11, 3,  7, F, F,  // rank 1
    F, F, 1,  1, 1,  1,  1, 1,  1,  1, F, F,  // rank 2
    F, F, E,  E, E,  E,  E, E,  E,  E, F, F,  // rank 3
    F, F, E,  E, E,  E,  E, E,  E,  E, F, F,  // rank 4
    F, F, E,  E, E,  E,  E, E,  E,  E, F, F,  // rank 5
    F, F, E,  E, E,  E,  E, E,  E,  E, F, F,  // rank 6
    F, F, 2,  2, 2,  2,  2, 2,  2,  2, F, F,  // rank 7
    F, F, 8,  4, 12, 10, 6, 12, 4,  8, F, F,  // rank 8
    F, F, F,  F, F,  F,  F, F,  F,  F, F, F,  //
    F, F, F,  F, F,  F,  F, F,  F,  F, F, F,  //
};
// clang-format on

void new_game() {
    for (int square = 0; square < board_size; ++square) {
        board[square] = start_position[square];
        square_move_count[square] = 0;
    }
    black_king_square = e8;
    side_to_move = white;
    ep_square = 0;
    white_king_square = e1;
    white_castled = 0;
    black_castled = 0;
    fifty_count = 0;
    history_count = 0;
    captures_only = false;
    // Seven for each side: a queen, two rooks, two bishops and two knights; kings and pawns are
    // left out.
    non_pawn_count = 14;
    reset_game_state();

    // Reads the board filled in above, so it cannot move ahead of the loop.
    rebuild_piece_list();
    position_key = compute_position_key();
}

// The piece sets and the material sum of the board as it stands.
static void count_material(uint64_t sets[piece_code_count], int *sum) {
    for (int code = 0; code < piece_code_count; ++code)
        sets[code] = 0;
    *sum = 0;
    for (int square = first_square; square <= last_square; ++square) {
        const int code = board[square];
        // The range from first to last square also runs over the frame squares between two ranks,
        // which must be passed over like empty ones.
        if (code == off_board || code == empty) continue;
        sets[code] |= square_bits.bit[square];
        *sum += material_values.value[code][square];
    }
}

void set_up_position(const int codes[board_size]) {
    // Indexed by the low bit of the king's code. A king that is not found leaves 0, a frame
    // square, which board_is_ok then rejects.
    int kings[2] = {0, 0};
    non_pawn_count = 0;
    for (int square = 0; square < board_size; ++square) {
        const bool inside = is_playing_square(square);
        // Whatever codes holds for frame squares is ignored, so the frame that stops the sliding
        // pieces is intact for any input.
        board[square] = inside ? codes[square] : off_board;
        // an empty home square, or one holding another piece, has seen a move
        square_move_count[square] =
            inside && (board[square] == empty || board[square] != start_position[square]) ? 1 : 0;
        const int code = board[square];
        // With several kings of one colour, the one on the lowest square is kept.
        if ((code == white_king || code == black_king) && kings[code & 1] == 0)
            kings[code & 1] = square;
        if (code != off_board && code != empty && code != white_pawn && code != black_pawn &&
            code != white_king && code != black_king)
            ++non_pawn_count;
    }
    white_king_square = kings[white];
    black_king_square = kings[black];
    ep_square = 0;
    white_castled = 0;
    black_castled = 0;
    fifty_count = 0;
    history_count = 0;
    game_result = result_none;
    captures_only = false;
    rebuild_piece_list();
    position_key = compute_position_key();
}

// Hands out colour_slots from the piece list and the board.
static void fill_colour_slots() {
    colour_slot_count[black] = 0;
    colour_slot_count[white] = 0;
    // Needs every slot up to piece_count to hold a piece, as it does right after a rebuild: an
    // emptied slot would read board[0] and be filed under black. Counting upwards is what makes
    // both lists ascending.
    for (int slot = 1; slot <= piece_count; ++slot) {
        const int colour = board[piece_list[slot]] & 1;
        assert(colour_slot_count[colour] < max_piece_slots);
        colour_slots[colour][colour_slot_count[colour]++] = slot;
    }
}

// Numbers the pieces from 1 in square order, a1 first, which closes any gaps, then derives the
// colour lists, piece sets, material sum and castling rights afresh from the board.
void rebuild_piece_list() {
    piece_list[0] = 0;
    int n = 0;
    for (int square = first_square; square <= last_square; ++square) {
        int code = board[square];
        if (code != off_board && code != empty) {
            // a set-up of more men than the list holds is refused before it
            // reaches the board
            assert(n + 1 < max_piece_slots);
            ++n;
            piece_list[n] = square;
            square_slot[square] = n;
        } else {
            square_slot[square] = 0;
        }
    }
    piece_count = n;
    fill_colour_slots();
    count_material(piece_sets, &material_sum);
    refresh_castling_rights();
}

// Gives the same numbering as rebuild_piece_list but visits just the occupied squares, taken from
// piece_sets. It relies on those sets being current and on square_slot already being 0 for empty
// squares, and leaves material and castling rights alone.
void renumber_piece_list() {
    uint64_t occupied = 0;
    for (int code = white_pawn; code < empty; ++code)
        occupied |= piece_sets[code];
    piece_list[0] = 0;
    colour_slot_count[black] = 0;
    colour_slot_count[white] = 0;
    int n = 0;
    // Clearing the lowest set bit each time yields the squares in ascending order, since bit
    // numbers and board indices rise together.
    for (; occupied != 0; occupied &= occupied - 1) {
        const int bit = std::countr_zero(occupied);
        // Bit 12, for example, is file 4 and rank 1 counted from 0, which is e2, index 42.
        const int square = square_of(bit & 7, bit >> 3);
        assert(n + 1 < max_piece_slots);
        ++n;
        piece_list[n] = square;
        square_slot[square] = n;
        const int colour = board[square] & 1;
        colour_slots[colour][colour_slot_count[colour]++] = n;
    }
    piece_count = n;
}

// The new slot gets the highest number, so appending it keeps the colour's list ascending. It
// stays empty, with square 0, until the caller enters a square; with 20 slots in use it returns
// 21.
int open_piece_slot(int colour) {
    assert(piece_count + 1 < max_piece_slots);
    ++piece_count;
    piece_list[piece_count] = 0;
    colour_slots[colour & 1][colour_slot_count[colour & 1]++] = piece_count;
    return piece_count;
}

void refresh_castling_rights() {
    kept_castling_rights = castling_rights_of_board();
}

// The key without castling terms; the castling terms are path-dependent
// (a rook move never switches them), so only their combination is checked.
static bool key_is_consistent() {
    HashKey base = compute_position_key();
    auto right = [](int king_home, int rook_home) {
        return square_move_count[king_home] == 0 && square_move_count[rook_home] == 0 ? 1 : 0;
    };
    // A second xor with the same term cancels it, so these four lines strip the castling terms
    // that the move counts select.
    xor_key(base, castle_keys_white_short[right(e1, h1)]);
    xor_key(base, castle_keys_white_long[right(e1, a1)]);
    xor_key(base, castle_keys_black_short[right(e8, h8)]);
    xor_key(base, castle_keys_black_long[right(e8, a8)]);
    // Each bit of choice picks one term: 5, binary 0101, takes index 1 for both short castlings
    // and index 0 for both long ones.
    for (int choice = 0; choice < 16; ++choice) {
        HashKey key = base;
        xor_key(key, castle_keys_white_short[choice & 1]);
        xor_key(key, castle_keys_white_long[(choice >> 1) & 1]);
        xor_key(key, castle_keys_black_short[(choice >> 2) & 1]);
        xor_key(key, castle_keys_black_long[(choice >> 3) & 1]);
        if (same_key(key, position_key)) return true;
    }
    return false;
}

bool board_is_ok() {
    if (side_to_move != white && side_to_move != black) return false;
    if (piece_count < 0 || piece_count >= max_piece_slots) return false;
    int pieces_on_board = 0;
    for (int square = 0; square < board_size; ++square) {
        int code = board[square];
        if (!is_playing_square(square)) {
            if (code != off_board) return false;
            continue;
        }
        if (code <= off_board || code > empty) return false;
        if (code == empty) {
            if (square_slot[square] != 0) return false;
            continue;
        }
        ++pieces_on_board;
        int slot = square_slot[square];
        // The slot must point back to this square, so two pieces cannot share one.
        if (slot < 1 || slot > piece_count || piece_list[slot] != square) return false;
    }
    int live_slots = 0;
    for (int slot = 1; slot <= piece_count; ++slot) {
        int square = piece_list[slot];
        if (square == 0) continue;
        ++live_slots;
        if (square < first_square || square > last_square || square_slot[square] != slot)
            return false;
    }
    // Catches a live slot that names a frame square between two ranks, which the range test above
    // lets through.
    if (live_slots != pieces_on_board) return false;
    // every live slot in its colour's list, the lists ascending
    int listed = 0;
    for (int colour = black; colour <= white; ++colour) {
        int previous = 0;
        for (int k = 0; k < colour_slot_count[colour]; ++k) {
            const int slot = colour_slots[colour][k];
            // Strictly rising numbers also rule out a slot listed twice. Emptied slots may stay in
            // the list, but they are not counted.
            if (slot <= previous || slot > piece_count) return false;
            previous = slot;
            const int square = piece_list[slot];
            if (square == 0) continue;
            if ((board[square] & 1) != colour) return false;
            ++listed;
        }
    }
    if (listed != live_slots) return false;
    if (board[white_king_square] != white_king || board[black_king_square] != black_king)
        return false;
    // Ranks count from 0, so 2 and 5 are the third and sixth, the squares a double step passes
    // over.
    if (ep_square != 0) {
        int rank = rank_of(ep_square);
        if (ep_square < first_square || ep_square > last_square || (rank != 2 && rank != 5))
            return false;
    }
    if (history_count < 0 || history_count > key_history_size) return false;
    // non_pawn_count has no such bound: a promoted piece is not counted in,
    // but its capture is counted out, so the phase counter can fall below 0.
    if (fifty_count < 0) return false;
    // The sets and the sum are kept up to date move by move, so they are compared with a fresh
    // count from the board.
    uint64_t sets[piece_code_count];
    int sum = 0;
    count_material(sets, &sum);
    if (sum != material_sum) return false;
    if (kept_castling_rights != castling_rights_of_board()) return false;
    for (int code = off_board; code < empty; ++code)
        if (sets[code] != piece_sets[code]) return false;
    return true;
}

// The key is tested only once the board has passed, because && stops at the first failure.
bool position_is_ok() {
    return board_is_ok() && key_is_consistent();
}
