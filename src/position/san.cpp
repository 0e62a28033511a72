// Reading moves in standard algebraic notation, forgivingly: SAN, long
// algebraic with or without separators, any capture mark, castling with O,
// 0 or o. Whatever follows the part understood is ignored.
#include "position/san.h"

#include <cstring>

#include "position/attack.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/position.h"

// Translates between algebraic move text and Move values for the position on the global board.
// Reading goes in two steps: the text becomes a pattern of known and open components, then the
// generator's moves are matched against it and tested for legality, and one survivor is required.
// Writing goes the other way and compares the move with all legal moves to choose the shortest
// clear origin. Both play moves on the global board and take them back, restoring position_key and
// ep_square themselves, so the caller finds the position as it was. Both need captures_only off,
// or quiet moves go unseen.
bool is_file_char(char c) {
    return c >= 'a' && c <= 'h';
}
bool is_rank_char(char c) {
    return c >= '1' && c <= '8';
}
// The mark is skipped and leaves no trace in the pattern, so "Nxe5" also fits a quiet knight move
// to e5, and "e2-e4" reads like "e2e4".
bool is_capture_char(char c) {
    return c == '-' || c == ':' || c == 'X' || c == 'x';
}
bool is_castle_char(char c) {
    return c == '0' || c == 'O' || c == 'o';
}
bool is_check_char(char c) {
    return c == '+' || c == '#';
}

// A lower-case b gives san_none, unlike the other lower-case letters, because it names the b-file:
// "bxc3" is a pawn capture, "Bxc3" a bishop's.
int san_piece_kind(char c) {
    switch (c) {
    case 'B':
        return san_bishop;
    case 'K':
    case 'k':
        return san_king;
    case 'N':
    case 'n':
        return san_knight;
    case 'Q':
    case 'q':
        return san_queen;
    case 'R':
    case 'r':
        return san_rook;
    default:
        return san_none;
    }
}

// Relies on each black piece code being its white code plus one. A kind without a case of its own,
// san_none included, gives the pawn, which is how read_pattern asks for a pawn move.
int san_piece_code(int kind, int colour) {
    int white_code = white_pawn;
    switch (kind) {
    case san_king:
        white_code = white_king;
        break;
    case san_queen:
        white_code = white_queen;
        break;
    case san_rook:
        white_code = white_rook;
        break;
    case san_knight:
        white_code = white_knight;
        break;
    case san_bishop:
        white_code = white_bishop;
        break;
    default:
        break;
    }
    return colour == white ? white_code : white_code + 1;
}

// Counts from 1, so a gives 1 and h gives 8, one more than file_of gives for the same file. The
// caller has to test the character with is_file_char first.
static int file_value(char c) {
    return c - 'a' + 1;
}
static int rank_value(char c) {
    return c - '0';
}

// What a SAN text says about the move; 0 in a square component allows any.
struct SanPattern {
    // Holds the colour too, so it can be compared with the board directly. Unlike the fields below
    // it has no open value: every pattern that is read successfully sets it.
    int piece;
    int from_file, from_rank;
    int to_file, to_rank;
    int promotion; // piece code, 0 for any
};

// The promotion piece named by the text at c ("=Q", "Q", "q"), or 0.
static int promotion_at(const char *c, int colour) {
    if (*c == '=') ++c;
    switch (*c) {
    case 'Q':
    case 'q':
        return san_piece_code(san_queen, colour);
    case 'R':
    case 'r':
        return san_piece_code(san_rook, colour);
    case 'B':
    // Lower-case b is accepted here, unlike in san_piece_kind: after a complete target square, as
    // in "e7e8b", it can no longer be a file.
    case 'b':
        return san_piece_code(san_bishop, colour);
    case 'N':
    case 'n':
        return san_piece_code(san_knight, colour);
    default:
        return 0;
    }
}

// Reads the text into a pattern; false when it cannot be read.
static bool read_pattern(const char *text, SanPattern &pattern) {
    // The rules look at most eight characters ahead; a padded copy keeps
    // every look within bounds.
    char c[16] = {};
    // Stops at 15 characters so that the last element stays zero and ends the copy even when the
    // text is longer.
    for (int i = 0; i < 15 && text[i] != '\0'; ++i)
        c[i] = text[i];
    const int own = side_to_move;
    pattern = SanPattern{0, 0, 0, 0, 0, 0};

    if (is_file_char(c[0])) {
        // pawn move
        pattern.piece = san_piece_code(san_none, own);
        const int f0 = file_value(c[0]);
        int i;
        if (is_rank_char(c[1])) {
            // After a file and a rank it is still open whether they are origin or target. A
            // further file letter decides it: "e4xd5" has i = 3 and finds d, so e4 is the origin;
            // "e4" alone finds none and is the target.
            i = is_capture_char(c[2]) ? 3 : 2;
            if (is_file_char(c[i])) {
                pattern.from_file = f0;
                pattern.from_rank = rank_value(c[1]);
                pattern.to_file = file_value(c[i]);
                if (is_rank_char(c[i + 1])) {
                    pattern.to_rank = rank_value(c[i + 1]);
                    i += 2;
                } else {
                    i += 1;
                }
            } else {
                pattern.to_file = f0;
                pattern.to_rank = rank_value(c[1]);
                // Goes back to just behind the rank, where a promotion piece would stand: in
                // "e8=Q" it is read from index 2.
                i = 2;
            }
        } else {
            i = is_capture_char(c[1]) ? 2 : 1;
            if (!is_file_char(c[i])) return false;
            pattern.from_file = f0;
            pattern.to_file = file_value(c[i]);
            if (is_rank_char(c[i + 1])) {
                pattern.to_rank = rank_value(c[i + 1]);
                i += 2;
            } else {
                // A target without a rank, as in "ed" or "exd", leaves to_rank at 0. The text then
                // names a move only if one legal capture from the e-file to the d-file exists.
                i += 1;
            }
        }
        pattern.promotion = promotion_at(c + i, own);
        return true;
    }

    if (is_castle_char(c[0])) {
        // castling: the king's move from e1 or e8
        const int home_rank = own == white ? 1 : 8;
        // No castling flag is needed in the pattern: a king that goes from file 5 to file 7 or 3
        // in one move can only be castling.
        pattern.piece = san_piece_code(san_king, own);
        pattern.from_file = 5;
        pattern.from_rank = home_rank;
        pattern.to_rank = home_rank;
        int i = c[1] == '-' ? 2 : 1;
        if (!is_castle_char(c[i])) return false;
        ++i;
        if (c[i] == '-') ++i;
        // A third castling character means the long side. "O-O" ends at index 3 and gives file 7
        // (g); "O-O-O" skips the second dash, finds an O at index 4 and gives file 3 (c).
        pattern.to_file = is_castle_char(c[i]) ? 3 : 7;
        return true;
    }

    const int kind = san_piece_kind(c[0]);
    if (kind == san_none) return false;
    pattern.piece = san_piece_code(kind, own);
    if (is_rank_char(c[1])) {
        // R1a3, R1xa3
        pattern.from_rank = rank_value(c[1]);
        const int i = is_capture_char(c[2]) ? 3 : 2;
        if (!is_file_char(c[i]) || !is_rank_char(c[i + 1])) return false;
        pattern.to_file = file_value(c[i]);
        pattern.to_rank = rank_value(c[i + 1]);
        return true;
    }
    if (is_capture_char(c[1])) {
        // Nxe5
        if (!is_file_char(c[2]) || !is_rank_char(c[3])) return false;
        pattern.to_file = file_value(c[2]);
        pattern.to_rank = rank_value(c[3]);
        return true;
    }
    if (is_file_char(c[1])) {
        int i = is_capture_char(c[2]) ? 3 : 2;
        if (is_rank_char(c[i])) {
            // Held back in locals because the square may be origin or target: in "Ng1f3" another
            // file letter follows, so g1 is the origin, while in "Nf3" nothing does and f3 is the
            // target.
            const int f1 = file_value(c[1]), r = rank_value(c[i]);
            ++i;
            if (is_capture_char(c[i])) ++i;
            if (is_file_char(c[i])) {
                // Ng1f3, Ng1-f3
                if (!is_rank_char(c[i + 1])) return false;
                pattern.from_file = f1;
                pattern.from_rank = r;
                pattern.to_file = file_value(c[i]);
                pattern.to_rank = rank_value(c[i + 1]);
            } else {
                // Nf3
                pattern.to_file = f1;
                pattern.to_rank = r;
            }
            return true;
        }
        if (is_file_char(c[i])) {
            // Nbd2, Nbxd2
            if (!is_rank_char(c[i + 1])) return false;
            pattern.from_file = file_value(c[1]);
            pattern.to_file = file_value(c[i]);
            pattern.to_rank = rank_value(c[i + 1]);
            return true;
        }
        return false;
    }
    return false;
}

// Files and ranks in a pattern count from 1, so that 0 can mean any.
static bool fits(const Move &move, const SanPattern &pattern) {
    // Reads the piece from the board, so it works only while the position is the one the moves
    // were generated for; parse_san therefore takes each trial move back before it tests the next.
    return board[move.from] == pattern.piece &&
           (pattern.from_file == 0 || pattern.from_file == file_of(move.from) + 1) &&
           (pattern.from_rank == 0 || pattern.from_rank == rank_of(move.from) + 1) &&
           (pattern.to_file == 0 || pattern.to_file == file_of(move.to) + 1) &&
           (pattern.to_rank == 0 || pattern.to_rank == rank_of(move.to) + 1) &&
           (pattern.promotion == 0 || pattern.promotion == move.promoted);
}

// Returns no_move when the text cannot be read, when no legal move fits and when more than one
// does. Legality is tested before counting, so with two knights able to reach d2 and one of them
// pinned, "Nd2" still names the other.
Move parse_san(const char *text) {
    SanPattern pattern;
    if (!read_pattern(text, pattern)) return no_move;

    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    // Saved once for the whole loop, since every trial starts from the same position; unmake_move
    // does not put these two back.
    const HashKey saved_key = position_key;
    const int saved_ep = ep_square;
    int legal_count = 0;
    Move found = no_move;
    for (int i = 0; i < count; ++i) {
        if (!fits(list[i], pattern)) continue;
        make_move(list, i);
        // make_move and unmake_move must see the same ply, because fifty_count is saved under that
        // index; the step up in between covers only the legality test.
        ++ply;
        const bool legal = is_legal_move(list, i) != 0;
        --ply;
        unmake_move(list, i);
        position_key = saved_key;
        ep_square = saved_ep;
        if (legal) {
            ++legal_count;
            found = list[i];
        }
    }
    return legal_count == 1 ? found : no_move;
}

// Judges the form alone and never looks at the board, so "Ke5" passes in any position. It is
// stricter about the end than read_pattern: "Nf3!" is refused here, while parse_san ignores the
// mark.
bool looks_like_san(const char *token) {
    const size_t length = std::strlen(token);
    // Every look below stops at the terminator, so a padded copy of the
    // first characters is enough; the tail is examined in the token itself.
    char c[16] = {};
    for (size_t i = 0; i < 15 && i < length; ++i)
        c[i] = token[i];
    // Counts the characters understood so far; each branch leaves it just behind the move proper,
    // where the tail begins.
    size_t p = 0;

    if (is_file_char(c[0])) {
        // pawn move
        if (is_rank_char(c[1])) {
            size_t x = is_capture_char(c[2]) ? 3 : 2;
            if (is_file_char(c[x]))
                p = is_rank_char(c[x + 1]) ? x + 2 : x + 1;
            else
                p = x;
        } else if ((is_capture_char(c[1]) && is_file_char(c[2])) || is_file_char(c[1])) {
            // Index of the target file: 1 in "ed5", 2 in "exd5". The rank may be missing, so p
            // ends at 3 or 2 for the first form and at 4 or 3 for the second.
            size_t f = is_file_char(c[1]) ? 1 : 2;
            p = is_rank_char(c[f + 1]) ? f + 2 : f + 1;
        } else {
            return false;
        }
        // promotion
        if (c[p] == '=') ++p;
        char letter = c[p];
        // Raised to upper case because san_piece_kind does not take a lower-case b for a bishop:
        // "e7e8b" has p = 4 here and ends at 5.
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        if (san_piece_kind(letter) != san_none) ++p;
    } else if (san_piece_kind(c[0]) != san_none) {
        // piece move
        if (is_rank_char(c[1])) {
            size_t i = is_capture_char(c[2]) ? 3 : 2;
            if (!is_file_char(c[i]) || !is_rank_char(c[i + 1])) return false;
            p = i + 2;
        } else if (is_capture_char(c[1])) {
            if (!is_file_char(c[2]) || !is_rank_char(c[3])) return false;
            p = 4;
        } else if (is_file_char(c[1])) {
            size_t i = is_capture_char(c[2]) ? 3 : 2;
            if (is_rank_char(c[i])) {
                p = i + 1;
                // Looks past a separator for a second square: "Ng1xf3" has p = 3 and j = 4, finds
                // f3 and ends at 6, while "Nf3" finds none and stays at 3.
                size_t j = is_capture_char(c[p]) ? p + 1 : p;
                if (is_file_char(c[j]) && is_rank_char(c[j + 1]))
                    p = j + 2;
                else
                    p = j;
            } else if (is_file_char(c[i]) && is_rank_char(c[i + 1])) {
                p = i + 2;
            } else {
                return false;
            }
        } else {
            return false;
        }
    } else if (is_castle_char(c[0])) {
        size_t i = c[1] == '-' ? 2 : 1;
        if (!is_castle_char(c[i])) return false;
        p = i + 1;
        if (c[p] == '-') ++p;
        if (is_castle_char(c[p])) ++p;
    } else {
        return false;
    }

    // tail: check marks, then nothing or an en-passant mark
    if (p > length) return false;
    const char *rest = token + p;
    while (is_check_char(*rest))
        ++rest;
    // The en-passant mark must be all that is left, so "exd6ep" and "exd6 e.p." differ: the space
    // in the second is refused.
    return *rest == '\0' || std::strcmp(rest, "ep") == 0 || std::strcmp(rest, "e.p.") == 0;
}

// The SAN letter of a piece code; 0 for a pawn (and for no piece).
static char san_letter(int code) {
    switch (code) {
    case white_knight:
    case black_knight:
        return 'N';
    case white_bishop:
    case black_bishop:
        return 'B';
    case white_rook:
    case black_rook:
        return 'R';
    case white_queen:
    case black_queen:
        return 'Q';
    case white_king:
    case black_king:
        return 'K';
    default:
        return 0;
    }
}

// Fills legal with the legal moves of the side to move; returns their number.
static int legal_moves_of_position(MoveList legal) {
    MoveList list;
    int count = 0;
    // The mate mark in move_to_san rests on this list being complete: if quiet replies were left
    // out, a check that a king step answers would count as mate.
    generate_moves(list, &count);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const HashKey saved_key = position_key;
        const int saved_ep = ep_square;
        make_move(list, i);
        ++ply;
        const bool legal_move = is_legal_move(list, i) != 0;
        --ply;
        unmake_move(list, i);
        position_key = saved_key;
        ep_square = saved_ep;
        if (legal_move) legal[kept++] = list[i];
    }
    return kept;
}

// The move must be legal in the current position and not yet played. No buffer size is passed: the
// longest results, such as "Qh4xe1+" or "exd8=Q+", take seven characters and the terminator, so
// text needs room for eight.
void move_to_san(char *text, Move move) {
    int length = 0;
    auto put_square = [&](int square) {
        text[length++] = static_cast<char>('a' + file_of(square));
        text[length++] = static_cast<char>('1' + rank_of(square));
    };
    MoveList legal;
    const int legal_count = legal_moves_of_position(legal);
    const int piece = board[move.from];
    // An en-passant capture is asked for separately, since the pawn it takes does not stand on the
    // target square.
    const bool capture = move.captured != empty || move.ep != 0;
    if (move.castle != castle_none) {
        const char *castle = move.castle == castle_white_short || move.castle == castle_black_short
                                 ? "O-O"
                                 : "O-O-O";
        for (; *castle != '\0'; ++castle)
            text[length++] = *castle;
    } else if (san_letter(piece) == 0 || piece == white_king || piece == black_king) {
        // pawns by their file when they capture; the king is never ambiguous
        if (san_letter(piece) != 0) text[length++] = san_letter(piece);
        if (san_letter(piece) == 0 && capture)
            text[length++] = static_cast<char>('a' + file_of(move.from));
        if (capture) text[length++] = 'x';
        put_square(move.to);
        if (move.promoted != 0) {
            text[length++] = '=';
            text[length++] = san_letter(move.promoted);
        }
    } else {
        text[length++] = san_letter(piece);
        // another piece of the kind that may go to the same square: the
        // origin's file tells them apart, else its rank, else both
        bool ambiguous = false, same_file = false, same_rank = false;
        // The two flags may be set by different pieces. With rooks on a1 and a5 going to a3 only
        // the file is shared, giving "R1a3". With queens on e4, h4 and h1 going to e1, the one on
        // h4 shares its rank with the first and its file with the second, giving "Qh4e1".
        for (int i = 0; i < legal_count; ++i) {
            const Move &other = legal[i];
            if (other.to != move.to || other.from == move.from || board[other.from] != piece)
                continue;
            ambiguous = true;
            if (file_of(other.from) == file_of(move.from)) same_file = true;
            if (rank_of(other.from) == rank_of(move.from)) same_rank = true;
        }
        if (ambiguous && !same_file) {
            text[length++] = static_cast<char>('a' + file_of(move.from));
        } else if (ambiguous && !same_rank) {
            text[length++] = static_cast<char>('1' + rank_of(move.from));
        } else if (ambiguous) {
            put_square(move.from);
        }
        if (capture) text[length++] = 'x';
        put_square(move.to);
    }

    // check, or mate when the reply has no legal move
    MoveList list;
    list[0] = move;
    const HashKey saved_key = position_key;
    const int saved_ep = ep_square;
    make_move(list, 0);
    // Needed for the reply search below: its own make_move calls save fifty_count at index ply and
    // would otherwise overwrite the value this move needs when it is taken back.
    ++ply;
    const int king = side_to_move == white ? white_king_square : black_king_square;
    // After make_move the side to move is the opponent, so this asks whether the opponent's king
    // is attacked by the side that just moved. Stalemate gets no mark, because replies are counted
    // only when there is a check.
    if (is_attacked(king, side_to_move ^ 1)) {
        MoveList replies;
        text[length++] = legal_moves_of_position(replies) == 0 ? '#' : '+';
    }
    --ply;
    unmake_move(list, 0);
    position_key = saved_key;
    ep_square = saved_ep;
    text[length] = '\0';
}
