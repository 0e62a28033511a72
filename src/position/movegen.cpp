// Pseudo-legal move generation. The mover's pieces are visited in piece-list
// slot order (colour_slots) and each piece emits its moves in a fixed
// direction order; the search's move ordering keeps that order among equal
// scores, so it matters.
//
// One generator serves both colours and three modes (every move, captures
// and promotions only, quiet moves only): the mover's colour and which kinds
// of move are wanted are template parameters, so that each combination is
// compiled with its tests folded away.
#include "position/movegen.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "position/attack.h"
#include "position/directions.h"
#include "position/position.h"

namespace {

// A move as the seven bytes of its record, the first field in the lowest
// byte; captured_slot (written by make_move) is 0.
static_assert(std::endian::native == std::endian::little, "moves are packed low byte first");
constexpr uint64_t packed_move(int ep, int from, int to, int captured, int promoted, int castle) {
    return static_cast<uint64_t>(ep) | static_cast<uint64_t>(from) << 8 |
           static_cast<uint64_t>(to) << 16 | static_cast<uint64_t>(captured) << 24 |
           static_cast<uint64_t>(promoted) << 32 | static_cast<uint64_t>(castle) << 40;
}
constexpr int to_shift = 16; // the to square's place in a packed move

// push copies the low seven bytes of a packed move over a Move, so the
// packing must follow the record's layout byte for byte.
static_assert(offsetof(Move, ep) == 0 && offsetof(Move, from) == 1 && offsetof(Move, to) == 2 &&
                  offsetof(Move, captured) == 3 && offsetof(Move, promoted) == 4 &&
                  offsetof(Move, castle) == 5 && offsetof(Move, captured_slot) == 6,
              "a packed move has the fields of Move in their order, one byte each");
static_assert(to_shift == 8 * offsetof(Move, to), "to_shift is the to square's byte");
// What push makes of a packed move: its low bytes in order, as a Move.
struct MoveBytes {
    uint8_t bytes[sizeof(Move)];
};
constexpr Move unpacked(uint64_t packed) {
    MoveBytes b{};
    for (unsigned k = 0; k < sizeof(Move); ++k)
        b.bytes[k] = static_cast<uint8_t>(packed >> 8 * k);
    return std::bit_cast<Move>(b);
}
// six different bytes, each of which must come back in its own field
constexpr Move probe = unpacked(packed_move(1, 2, 3, 4, 5, 6));
static_assert(probe.ep == 1 && probe.from == 2 && probe.to == 3 && probe.captured == 4 &&
                  probe.promoted == 5 && probe.castle == 6 && probe.captured_slot == 0,
              "a packed move read as a Move gives its fields back");

// Appends a packed move: two overlapping four-byte stores instead of seven
// byte stores.
inline void push(Move *list, int &n, uint64_t move) {
    std::memcpy(&list[n++], &move, sizeof(Move));
}

// An enemy of the mover on a square known not to be empty (the frame is no
// enemy).
template <bool white_mover> constexpr bool is_enemy(int code) {
    return white_mover ? (code != off_board && (code & 1) == 0) : (code & 1) != 0;
}

// Squares as bit numbers of a 64-bit set, numbered as piece_sets numbers
// them (square_bits: a1 = bit 0, +1 per file, +8 per rank), and back, and
// the squares each line crosses, for the captures-only walk: rays[bit][k]
// for the queen's directions (k 0..7: the bishop's, then the rook's, each in
// generation order) and the nightrider's (k 8..15).
struct LineSets {
    uint8_t index[board_size]; // bit number of a playing square
    uint8_t square[64];        // square of a bit number
    uint64_t rays[64][16];     // squares crossed, by bit number and direction
};
constexpr int bishop_rays = 0; // each piece's first direction in rays[][]
constexpr int rook_rays = 4;
constexpr int queen_rays = 0;
constexpr int nightrider_rays = 8;

constexpr LineSets build_line_sets() {
    LineSets t{};
    for (int s = first_square; s <= last_square; ++s) {
        if (file_of(s) > 7) continue;
        const int b = 8 * rank_of(s) + file_of(s);
        t.index[s] = static_cast<uint8_t>(b);
        t.square[b] = static_cast<uint8_t>(s);
    }
    for (int s = first_square; s <= last_square; ++s) {
        if (file_of(s) > 7) continue;
        for (int k = 0; k < 16; ++k) {
            const int d = k < 8 ? queen_directions[k] : nightrider_directions[k - 8];
            for (int to = s + d; square_bits.bit[to] != 0; to += d)
                t.rays[t.index[s]][k] |= square_bits.bit[to];
        }
    }
    return t;
}
constexpr LineSets line_sets = build_line_sets();

// Walks every line of a slider or nightrider: quiet moves over empty
// squares (when wanted), then a capture of the first enemy piece. The frame
// stops every line. Without quiet moves the first piece of each line is
// found at once, the nearest of the occupied squares the line crosses.
template <bool white_mover, bool quiet, bool noisy, int direction_count>
inline void add_lines(Move *list, int &n, int from, const int (&directions)[direction_count],
                      int first_ray, uint64_t occupied) {
    if constexpr (!quiet) {
        const uint64_t *rays = line_sets.rays[line_sets.index[from]] + first_ray;
        for (int k = 0; k < direction_count; ++k) {
            const uint64_t on_line = rays[k] & occupied;
            if (on_line == 0) continue;
            const int first =
                directions[k] > 0 ? std::countr_zero(on_line) : 63 - std::countl_zero(on_line);
            const int to = line_sets.square[first];
            const int target = board[to];
            if (is_enemy<white_mover>(target))
                push(list, n, packed_move(0, from, to, target, 0, castle_none));
        }
    } else {
        const uint64_t quiet_move = packed_move(0, from, 0, empty, 0, castle_none);
        for (int k = 0; k < direction_count; ++k) {
            const int d = directions[k];
            int to = from + d;
            while (board[to] == empty) {
                push(list, n, quiet_move | static_cast<uint64_t>(to) << to_shift);
                to += d;
            }
            if constexpr (noisy) {
                const int target = board[to];
                if (is_enemy<white_mover>(target))
                    push(list, n, packed_move(0, from, to, target, 0, castle_none));
            }
        }
    }
}

template <bool white_mover>
inline void add_promotions(Move *list, int &n, int from, int to, int captured) {
    constexpr int queen = white_mover ? white_queen : black_queen;
    constexpr int rook = white_mover ? white_rook : black_rook;
    constexpr int knight = white_mover ? white_knight : black_knight;
    constexpr int bishop = white_mover ? white_bishop : black_bishop;
    const uint64_t move = packed_move(0, from, to, captured, 0, castle_none);
    push(list, n, move | packed_move(0, 0, 0, 0, queen, 0));
    push(list, n, move | packed_move(0, 0, 0, 0, rook, 0));
    push(list, n, move | packed_move(0, 0, 0, 0, knight, 0));
    push(list, n, move | packed_move(0, 0, 0, 0, bishop, 0));
}

template <bool white_mover, bool quiet, bool noisy>
inline void add_king_moves(Move *list, int &n, int from) {
    for (int d : queen_directions) {
        const int to = from + d;
        const int target = board[to];
        if (target == empty) {
            if constexpr (quiet) push(list, n, packed_move(0, from, to, empty, 0, castle_none));
        } else if (noisy && is_enemy<white_mover>(target)) {
            push(list, n, packed_move(0, from, to, target, 0, castle_none));
        }
    }
    if constexpr (!quiet) return;
    if constexpr (white_mover) {
        if (from != e1 || square_move_count[e1] != 0) return;
        if (square_move_count[h1] == 0 && board[h1] == white_rook && board[f1] == empty &&
            board[g1] == empty)
            push(list, n, packed_move(0, e1, g1, empty, 0, castle_white_short));
        if (square_move_count[a1] == 0 && board[a1] == white_rook && board[b1] == empty &&
            board[c1] == empty && board[d1] == empty)
            push(list, n, packed_move(0, e1, c1, empty, 0, castle_white_long));
    } else {
        if (from != e8 || square_move_count[e8] != 0) return;
        if (square_move_count[h8] == 0 && board[h8] == black_rook && board[f8] == empty &&
            board[g8] == empty)
            push(list, n, packed_move(0, e8, g8, empty, 0, castle_black_short));
        if (square_move_count[a8] == 0 && board[a8] == black_rook && board[b8] == empty &&
            board[c8] == empty && board[d8] == empty)
            push(list, n, packed_move(0, e8, c8, empty, 0, castle_black_long));
    }
}

// A pawn of either colour: forward is +12 for white and -12 for black; the
// captures come right then left as seen from white (+13, +11 / -13, -11).
template <bool white_mover, bool quiet, bool noisy>
inline void add_pawn_moves(Move *list, int &n, int from) {
    constexpr int forward = white_mover ? 12 : -12;
    constexpr int capture_a = white_mover ? 13 : -13;
    constexpr int capture_b = white_mover ? 11 : -11;
    constexpr int start_rank = white_mover ? a2 : a7;     // first square of the rank
    constexpr int last_step_rank = white_mover ? a7 : a2; // the rank before promotion
    constexpr int enemy_pawn = white_mover ? black_pawn : white_pawn;
    const bool promoting = static_cast<unsigned>(from - last_step_rank) < 8;

    // double step
    if constexpr (quiet) {
        if (static_cast<unsigned>(from - start_rank) < 8 && board[from + forward] == empty &&
            board[from + 2 * forward] == empty)
            push(list, n, packed_move(0, from, from + 2 * forward, empty, 0, castle_none));
    }
    if constexpr (noisy) {
        // captures
        constexpr int captures[2] = {capture_a, capture_b};
        for (int d : captures) {
            const int to = from + d;
            const int target = board[to];
            if (target != empty && is_enemy<white_mover>(target)) {
                if (promoting)
                    add_promotions<white_mover>(list, n, from, to, target);
                else
                    push(list, n, packed_move(0, from, to, target, 0, castle_none));
            }
        }
        // en passant
        if (ep_square != 0) {
            if (ep_square == from + capture_a)
                push(list, n, packed_move(1, from, ep_square, enemy_pawn, 0, castle_none));
            if (ep_square == from + capture_b)
                push(list, n, packed_move(1, from, ep_square, enemy_pawn, 0, castle_none));
        }
    }
    // single step; promotions count as captures-only moves too
    const int to = from + forward;
    if (board[to] == empty) {
        if (promoting) {
            if constexpr (noisy) add_promotions<white_mover>(list, n, from, to, empty);
        } else if constexpr (quiet) {
            push(list, n, packed_move(0, from, to, empty, 0, castle_none));
        }
    }
}

template <bool white_mover, bool quiet, bool noisy> void generate(Move *list, int &n) {
    constexpr int own = white_mover ? 1 : 0;
    // occupied squares, for the captures-only walk, from the piece sets
    // that make_move keeps (numbered as line_sets numbers them)
    uint64_t occupied = 0;
    if constexpr (!quiet)
        for (int code = white_pawn; code <= black_bishop; ++code)
            occupied |= piece_sets[code];
    const int *slots = colour_slots[own];
    const int slot_count = colour_slot_count[own];
    for (int k = 0; k < slot_count; ++k) {
        const int from = piece_list[slots[k]];
        if (from == 0) continue;
        switch (board[from]) {
        case white_pawn:
        case black_pawn:
            add_pawn_moves<white_mover, quiet, noisy>(list, n, from);
            break;
        case white_knight:
        case black_knight:
            add_lines<white_mover, quiet, noisy>(list, n, from, nightrider_directions,
                                                 nightrider_rays, occupied);
            break;
        case white_bishop:
        case black_bishop:
            add_lines<white_mover, quiet, noisy>(list, n, from, bishop_directions, bishop_rays,
                                                 occupied);
            break;
        case white_rook:
        case black_rook:
            add_lines<white_mover, quiet, noisy>(list, n, from, rook_directions, rook_rays,
                                                 occupied);
            break;
        case white_queen:
        case black_queen:
            add_lines<white_mover, quiet, noisy>(list, n, from, queen_directions, queen_rays,
                                                 occupied);
            break;
        case white_king:
        case black_king:
            add_king_moves<white_mover, quiet, noisy>(list, n, from);
            break;
        default:
            break;
        }
    }
}

} // namespace

void generate_moves(MoveList list, int *count) {
    int n = *count;
    if (side_to_move != 0) {
        if (captures_only)
            generate<true, false, true>(list, n);
        else
            generate<true, true, true>(list, n);
    } else {
        if (captures_only)
            generate<false, false, true>(list, n);
        else
            generate<false, true, true>(list, n);
    }
    *count = n;
}

void generate_quiet_moves(MoveList list, int *count) {
    int n = *count;
    if (side_to_move != 0)
        generate<true, true, false>(list, n);
    else
        generate<false, true, false>(list, n);
    *count = n;
}

bool find_move(int from, int to, int promoted, Move *move) {
    if (!is_playing_square(from) || !is_playing_square(to)) return false;
    const int piece = board[from];
    const bool white_mover = side_to_move != 0;
    // the mover's piece on the from square; an empty or enemy to square
    if (piece == empty || piece == off_board || ((piece & 1) != 0) != white_mover) return false;
    const int target = board[to];
    if (target != empty && (target == off_board || ((target & 1) != 0) == white_mover))
        return false;
    Move m = no_move;
    m.from = static_cast<uint8_t>(from);
    m.to = static_cast<uint8_t>(to);
    m.captured = static_cast<uint8_t>(target);
    m.castle = castle_none;
    const int own = white_mover ? 0 : 1; // black codes are one above white's
    if (piece == white_pawn || piece == black_pawn) {
        const int forward = white_mover ? 12 : -12;
        const bool promoting = static_cast<unsigned>(from - (white_mover ? a7 : a2)) < 8;
        if (promoting ? promoted != white_queen + own && promoted != white_rook + own &&
                            promoted != white_knight + own && promoted != white_bishop + own
                      : promoted != 0)
            return false;
        m.promoted = static_cast<uint8_t>(promoted);
        bool found = false;
        if (to == from + forward) {
            found = target == empty;
        } else if (to == from + 2 * forward) {
            found = static_cast<unsigned>(from - (white_mover ? a2 : a7)) < 8 &&
                    board[from + forward] == empty && target == empty;
        } else if (to == from + forward + 1 || to == from + forward - 1) {
            if (target != empty) {
                found = true;
            } else if (ep_square != 0 && to == ep_square) {
                // en passant (never on the promotion rank)
                m.ep = 1;
                m.captured = static_cast<uint8_t>(white_mover ? black_pawn : white_pawn);
                found = true;
            }
        }
        if (found) *move = m;
        return found;
    }
    if (promoted != 0) return false;
    const int step = line_step(from, to);
    const int length = step < 0 ? -step : step;
    if (piece == white_king || piece == black_king) {
        if ((length == 1 || length == 11 || length == 12 || length == 13) && to == from + step) {
            *move = m;
            return true;
        }
        // castling, as the generator offers it: king and rook unmoved, the
        // squares between empty (the search tests the king's path)
        const int home = white_mover ? e1 : e8;
        const int rook = white_mover ? white_rook : black_rook;
        if (from != home || square_move_count[home] != 0 || target != empty) return false;
        if (to == home + 2 && square_move_count[home + 3] == 0 && board[home + 3] == rook &&
            board[home + 1] == empty) {
            m.castle = static_cast<uint8_t>(white_mover ? castle_white_short : castle_black_short);
        } else if (to == home - 2 && square_move_count[home - 4] == 0 && board[home - 4] == rook &&
                   board[home - 1] == empty && board[home - 3] == empty) {
            m.castle = static_cast<uint8_t>(white_mover ? castle_white_long : castle_black_long);
        } else {
            return false;
        }
        *move = m;
        return true;
    }
    // a line piece: the line of its kind, empty up to the to square
    if (step == 0) return false;
    const bool orthogonal = length == 1 || length == 12;
    const bool diagonal = length == 11 || length == 13;
    const bool leap = !orthogonal && !diagonal;
    const bool its_line = piece == white_queen || piece == black_queen     ? !leap
                          : piece == white_rook || piece == black_rook     ? orthogonal
                          : piece == white_bishop || piece == black_bishop ? diagonal
                                                                           : leap;
    if (!its_line) return false;
    int t = from + step;
    while (t != to && board[t] == empty)
        t += step;
    if (t != to) return false;
    *move = m;
    return true;
}
