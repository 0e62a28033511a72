// Make and unmake. Everything is updated incrementally; unmake restores all
// but position_key and ep_square, which the caller saved before the make.
#include "position/makemove.h"

#include <cassert>

#include "position/keys.h"
#include "position/material.h"
#include "position/position.h"
#include "position/repetition.h"

namespace {

inline bool is_pawn(int code) {
    return code == white_pawn || code == black_pawn;
}

// A square's bit in piece_sets, and a piece's term of material_sum there.
inline uint64_t bit_of(int square) {
    return square_bits.bit[square];
}
inline int value_of(int code, int square) {
    return material_values.value[code][square];
}

// The first move of a king switches both castling terms of its side to
// index 0. A rook leaving home switches nothing, so keys are path-dependent
// in that one respect.
inline void drop_castling_terms(HashKey *short_keys, HashKey *long_keys, int rook_short,
                                int rook_long) {
    xor_key(position_key, short_keys[square_move_count[rook_short] == 0 ? 1 : 0]);
    xor_key(position_key, long_keys[square_move_count[rook_long] == 0 ? 1 : 0]);
    xor_key(position_key, short_keys[0]);
    xor_key(position_key, long_keys[0]);
}

// Moves the castling rook and its piece-list slot.
inline void move_castling_rook(int rook, int from, int to) {
    board[from] = empty;
    xor_key(position_key, piece_keys[rook][from]);
    xor_key(position_key, piece_keys[rook][to]);
    board[to] = rook;
    piece_sets[rook] ^= bit_of(from) | bit_of(to);
    material_sum += value_of(rook, to) - value_of(rook, from);
    ++square_move_count[from];
    ++square_move_count[to];
    const int slot = square_slot[from];
    piece_list[slot] = to;
    square_slot[to] = slot;
    square_slot[from] = 0;
}

inline void unmove_castling_rook(int rook, int from, int to) {
    board[from] = rook;
    board[to] = empty;
    piece_sets[rook] ^= bit_of(from) | bit_of(to);
    --square_move_count[from];
    --square_move_count[to];
    square_slot[from] = square_slot[to];
    square_slot[to] = 0;
    piece_list[square_slot[from]] = from;
}

// What a king's move changes of its own side: the king's code and square,
// its home, the two castlings with their rooks, key terms and castled flag.
// Indexed by colour.
struct KingSide {
    int king;
    int rook;
    int home;
    int *king_square;
    int *castled;
    HashKey *short_keys;
    HashKey *long_keys;
    int short_kind, short_rook_from, short_rook_to;
    int long_kind, long_rook_from, long_rook_to;
};
constexpr KingSide king_sides[2] = {
    {black_king, black_rook, e8, &black_king_square, &black_castled, castle_keys_black_short,
     castle_keys_black_long, castle_black_short, h8, f8, castle_black_long, a8, d8},
    {white_king, white_rook, e1, &white_king_square, &white_castled, castle_keys_white_short,
     castle_keys_white_long, castle_white_short, h1, f1, castle_white_long, a1, d1},
};

// The king of colour from its square to the target (a capture's victim is
// already off the key, the piece sets and the material), with the rook of a
// castling.
template <int colour> inline void make_king_move(const Move &move, int from, int to) {
    constexpr KingSide side = king_sides[colour];
    if (square_move_count[side.home] == 0)
        drop_castling_terms(side.short_keys, side.long_keys, side.short_rook_from,
                            side.long_rook_from);
    *side.king_square = to;
    board[to] = side.king;
    board[from] = empty;
    ++square_move_count[to];
    ++square_move_count[from];
    if (move.castle == side.short_kind) {
        move_castling_rook(side.rook, side.short_rook_from, side.short_rook_to);
        *side.castled = side.short_kind;
    } else if (move.castle == side.long_kind) {
        move_castling_rook(side.rook, side.long_rook_from, side.long_rook_to);
        *side.castled = side.long_kind;
    }
}

// Takes back make_king_move and the capture it made.
template <int colour> inline void unmake_king_move(const Move &move, int from, int to, int victim) {
    constexpr KingSide side = king_sides[colour];
    *side.king_square = from;
    board[to] = victim;
    board[from] = side.king;
    piece_sets[side.king] ^= bit_of(from) | bit_of(to);
    piece_sets[victim] ^= bit_of(to);
    --square_move_count[to];
    --square_move_count[from];
    if (move.castle == side.short_kind) {
        unmove_castling_rook(side.rook, side.short_rook_from, side.short_rook_to);
        *side.castled = 0;
    } else if (move.castle == side.long_kind) {
        unmove_castling_rook(side.rook, side.long_rook_from, side.long_rook_to);
        *side.castled = 0;
    }
}

} // namespace

// make_move without its checks.
static void play_move(MoveList list, int i) {
    Move &move = list[i];
    const int from = move.from;
    const int to = move.to;
    const int promoted = move.promoted;

    const int rights = kept_castling_rights;
    MoveUndo &undo = undo_history[history_count];
    undo.castling_rights = rights;
    undo.material_sum = material_sum;
    key_history[history_count++] = repetition_key();
    kept_castling_rights = rights & castling_keep.mask[from] & castling_keep.mask[to];

    const int mover = board[from];
    const int victim = board[to];

    // key: mover off its square and onto the target, the victim off, the old
    // en-passant square off, the side to move switched
    xor_key(position_key, piece_keys[mover][from]);
    xor_key(position_key, piece_keys[victim][to]);
    xor_key(position_key, piece_keys[mover][to]);
    xor_key(position_key, ep_keys[ep_square]);
    xor_key(position_key, side_keys[0]);
    xor_key(position_key, side_keys[1]);

    // material and piece sets, common part: the mover from F to T, the
    // victim (or nothing) off T
    material_sum += value_of(mover, to) - value_of(mover, from) - value_of(victim, to);
    piece_sets[mover] ^= bit_of(from) | bit_of(to);
    piece_sets[victim] ^= bit_of(to);

    fifty_saved[ply] = fifty_count;
    if (is_pawn(mover))
        fifty_count = 0;
    else if (victim == empty)
        ++fifty_count;
    else
        fifty_count = 0;

    // piece list: the victim leaves its slot (slot 0 is scratch when there is none)
    move.captured_slot = static_cast<uint8_t>(square_slot[to]);
    piece_list[square_slot[to]] = 0;
    piece_list[square_slot[from]] = to;
    square_slot[to] = square_slot[from];
    square_slot[from] = 0;

    if (victim != empty && !is_pawn(victim)) --non_pawn_count;

    if (is_pawn(mover)) {
        const int forward = mover == white_pawn ? 12 : -12;
        if (promoted != 0) {
            ep_square = 0;
            ++square_move_count[to];
            xor_key(position_key, piece_keys[mover][to]);
            xor_key(position_key, piece_keys[promoted][to]);
            piece_sets[mover] ^= bit_of(to);
            piece_sets[promoted] ^= bit_of(to);
            material_sum += value_of(promoted, to) - value_of(mover, to);
            board[to] = promoted;
            board[from] = empty;
            ++square_move_count[from];
        } else if (move.ep != 0) {
            // the captured pawn stands behind the target square
            const int victim_square = to - forward;
            const int victim_pawn = mover == white_pawn ? black_pawn : white_pawn;
            board[to] = mover;
            ep_square = 0;
            xor_key(position_key, piece_keys[victim_pawn][victim_square]);
            piece_sets[victim_pawn] ^= bit_of(victim_square);
            material_sum -= value_of(victim_pawn, victim_square);
            board[from] = empty;
            board[victim_square] = empty;
            ++square_move_count[to];
            ++square_move_count[from];
            ++square_move_count[victim_square];
            move.captured_slot = static_cast<uint8_t>(square_slot[victim_square]);
            piece_list[square_slot[victim_square]] = 0;
            square_slot[victim_square] = 0;
        } else {
            if (to == from + 2 * forward) {
                ep_square = from + forward;
                xor_key(position_key, ep_keys[ep_square]);
            } else {
                ep_square = 0;
            }
            board[to] = mover;
            board[from] = empty;
            ++square_move_count[to];
            ++square_move_count[from];
        }
        side_to_move ^= 1;
        return;
    }

    ep_square = 0;
    if (mover == white_king) {
        make_king_move<white>(move, from, to);
    } else if (mover == black_king) {
        make_king_move<black>(move, from, to);
    } else {
        board[to] = mover;
        board[from] = empty;
        ++square_move_count[to];
        ++square_move_count[from];
    }
    side_to_move ^= 1;
}

// unmake_move without its checks.
static void take_back_move(MoveList list, int i) {
    const Move &move = list[i];
    const int from = move.from;
    const int to = move.to;
    const int victim = move.captured;
    const int slot = move.captured_slot;

    --history_count;
    kept_castling_rights = undo_history[history_count].castling_rights;
    material_sum = undo_history[history_count].material_sum;
    fifty_count = fifty_saved[ply];

    square_slot[from] = square_slot[to];
    square_slot[to] = slot;
    piece_list[slot] = to;
    piece_list[square_slot[from]] = from;

    if (victim != empty && !is_pawn(victim)) ++non_pawn_count;

    const int piece = board[to];
    side_to_move ^= 1;
    if (is_pawn(piece)) {
        if (move.ep != 0) {
            const int victim_square = piece == white_pawn ? to - 12 : to + 12;
            board[to] = empty;
            board[from] = piece;
            board[victim_square] = piece == white_pawn ? black_pawn : white_pawn;
            piece_sets[piece] ^= bit_of(from) | bit_of(to);
            piece_sets[board[victim_square]] ^= bit_of(victim_square);
            --square_move_count[to];
            --square_move_count[from];
            --square_move_count[victim_square];
            square_slot[victim_square] = slot;
            piece_list[slot] = victim_square;
            square_slot[to] = 0;
        } else {
            board[to] = victim;
            board[from] = piece;
            piece_sets[piece] ^= bit_of(from) | bit_of(to);
            piece_sets[victim] ^= bit_of(to);
            --square_move_count[to];
            --square_move_count[from];
        }
        return;
    }

    if (piece == white_king) {
        unmake_king_move<white>(move, from, to, victim);
    } else if (piece == black_king) {
        unmake_king_move<black>(move, from, to, victim);
    } else {
        const int mover = move.promoted != 0 ? ((piece & 1) ? white_pawn : black_pawn) : piece;
        board[to] = victim;
        board[from] = mover;
        piece_sets[piece] ^= bit_of(to);
        piece_sets[mover] ^= bit_of(from);
        piece_sets[victim] ^= bit_of(to);
        --square_move_count[to];
        --square_move_count[from];
    }
}

// In the checked build the position must be whole before and after: the
// piece list, the king squares and the key agree with the board. The key
// after unmake_move is still the one after the move until the caller puts
// its saved key back, so only the rest is checked there.
void make_move(MoveList list, int i) {
    assert(position_is_ok());
    play_move(list, i);
    assert(position_is_ok());
}

void unmake_move(MoveList list, int i) {
    assert(position_is_ok());
    take_back_move(list, i);
    assert(board_is_ok());
}

void make_game_move(Move move) {
    MoveList list;
    list[0] = move;
    make_move(list, 0);
    renumber_piece_list();
    assert(position_is_ok());
}

void make_null_move(NullMoveUndo *undo) {
    undo->key = position_key;
    undo->ep = ep_square;
    fifty_count++;
    key_history[history_count++] = repetition_key();
    xor_key(position_key, side_keys[0]);
    xor_key(position_key, side_keys[1]);
    xor_key(position_key, ep_keys[ep_square]);
    xor_key(position_key, ep_keys[0]);
    side_to_move ^= 1;
    ply++;
    ep_square = 0;
}

void unmake_null_move(const NullMoveUndo &undo) {
    ply--;
    ep_square = undo.ep;
    side_to_move ^= 1;
    position_key = undo.key;
    history_count--;
    fifty_count--;
}
