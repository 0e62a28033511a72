// Forsyth-Edwards Notation: reading it and setting up what it describes.
#include "position/fen.h"

#include <cstring>

#include "position/keys.h"
#include "position/position.h"

int piece_of_fen_letter(char letter) {
    switch (letter) {
    case 'P':
        return white_pawn;
    case 'N':
        return white_knight;
    case 'B':
        return white_bishop;
    case 'R':
        return white_rook;
    case 'Q':
        return white_queen;
    case 'K':
        return white_king;
    case 'p':
        return black_pawn;
    case 'n':
        return black_knight;
    case 'b':
        return black_bishop;
    case 'r':
        return black_rook;
    case 'q':
        return black_queen;
    case 'k':
        return black_king;
    default:
        return 0;
    }
}

namespace {

// The next field of the text: skips blanks, then *length characters up to
// the next blank. nullptr at the end of the text.
const char *next_field(const char *text, size_t *length) {
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '\0') return nullptr;
    *length = std::strcspn(text, " \t");
    return text;
}

// "rnbqkbnr/pppppppp/8/..." into codes; false unless eight ranks of eight.
bool read_placement(const char *field, size_t length, int *codes) {
    int rank = 7, file = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = field[i];
        if (c == '/') {
            if (file != 8 || rank == 0) return false;
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return false;
        } else {
            const int code = piece_of_fen_letter(c);
            if (code == 0 || file >= 8) return false;
            codes[square_of(file, rank)] = code;
            ++file;
        }
    }
    return rank == 0 && file == 8;
}

// "KQkq", "HAha" (the rook's file, as Shredder-FEN writes it) or "-".
bool read_castling(const char *field, size_t length, int *rights) {
    *rights = 0;
    if (length == 1 && field[0] == '-') return true;
    for (size_t i = 0; i < length; ++i) {
        switch (field[i]) {
        case 'K':
        case 'H':
            *rights |= fen_white_short;
            break;
        case 'Q':
        case 'A':
            *rights |= fen_white_long;
            break;
        case 'k':
        case 'h':
            *rights |= fen_black_short;
            break;
        case 'q':
        case 'a':
            *rights |= fen_black_long;
            break;
        default:
            return false;
        }
    }
    return true;
}

// A whole field of decimal digits, capped at cap.
bool read_count(const char *field, size_t length, int cap, int *value) {
    if (length == 0) return false;
    long long total = 0;
    for (size_t i = 0; i < length; ++i) {
        if (field[i] < '0' || field[i] > '9') return false;
        if (total < cap) total = total * 10 + (field[i] - '0');
    }
    *value = static_cast<int>(total < cap ? total : cap);
    return true;
}

// The rights that stand on this board: king and rook on their first squares.
int rights_at_home(const int *codes) {
    int rights = 0;
    if (codes[e1] == white_king) {
        if (codes[h1] == white_rook) rights |= fen_white_short;
        if (codes[a1] == white_rook) rights |= fen_white_long;
    }
    if (codes[e8] == black_king) {
        if (codes[h8] == black_rook) rights |= fen_black_short;
        if (codes[a8] == black_rook) rights |= fen_black_long;
    }
    return rights;
}

// Whether the last move can have been the double step over ep: a pawn of
// the side not to move just beyond it, the square it came from and the
// square it passed empty.
bool double_step_passed(const int *codes, int side, int ep) {
    if (!is_playing_square(ep)) return false;
    // white to move: black stepped from rank 7 over rank 6 to rank 5
    const int passed_rank = side == white ? 5 : 2;
    if (rank_of(ep) != passed_rank) return false;
    const int forward = side == white ? -12 : 12; // the stepping pawn's direction
    const int stepped_pawn = side == white ? black_pawn : white_pawn;
    return codes[ep + forward] == stepped_pawn && codes[ep] == empty &&
           codes[ep - forward] == empty;
}
} // namespace

bool read_fen(const char *text, SetUpPosition *position) {
    SetUpPosition read{};
    for (int square = 0; square < board_size; ++square)
        read.codes[square] = is_playing_square(square) ? empty : off_board;
    size_t length = 0;
    const char *field = next_field(text, &length);
    if (field == nullptr || !read_placement(field, length, read.codes)) return false;

    field = next_field(field + length, &length);
    if (field == nullptr || length != 1 || (field[0] != 'w' && field[0] != 'b')) return false;
    read.side = field[0] == 'w' ? white : black;

    field = next_field(field + length, &length);
    if (field == nullptr || !read_castling(field, length, &read.castling)) return false;

    field = next_field(field + length, &length);
    if (field == nullptr) return false;
    if (length == 1 && field[0] == '-') {
        read.ep_square = 0;
    } else if (length == 2 && field[0] >= 'a' && field[0] <= 'h' && field[1] >= '1' &&
               field[1] <= '8') {
        read.ep_square = square_of(field[0] - 'a', field[1] - '1');
    } else {
        return false;
    }

    // the half-move clock and the move number may be left out
    field = next_field(field + length, &length);
    if (field != nullptr) {
        if (!read_count(field, length, fen_max_fifty, &read.fifty)) return false;
        field = next_field(field + length, &length);
        int move_number = 0;
        if (field != nullptr && !read_count(field, length, fen_max_fifty, &move_number))
            return false;
        if (field != nullptr && next_field(field + length, &length) != nullptr) return false;
    }
    *position = read;
    return true;
}

void set_up_fen_position(const SetUpPosition &position) {
    side_to_move = position.side;
    set_up_position(position.codes);
    // A right the text withholds is gone as if its rook had moved; the key's
    // castling terms follow the move counts, as in play.
    const int lost = rights_at_home(position.codes) & ~position.castling;
    if (lost & fen_white_short) square_move_count[h1] = 1;
    if (lost & fen_white_long) square_move_count[a1] = 1;
    if (lost & fen_black_short) square_move_count[h8] = 1;
    if (lost & fen_black_long) square_move_count[a8] = 1;
    ep_square = double_step_passed(position.codes, position.side, position.ep_square)
                    ? position.ep_square
                    : 0;
    fifty_count = position.fifty;
    refresh_castling_rights();
    position_key = compute_position_key();
}
