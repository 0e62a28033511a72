// The xboard protocol's old way of setting up a position: "edit", then "#"
// (clear the board), "c" (switch the colour of the pieces placed), a piece
// letter and a square ("Pe4", "Nb1"; "xe4" empties the square) and "." to
// leave. The pieces are placed on a copy of the board; on leaving, a playable
// position replaces the game (side to move kept, castling where king and rook
// stand at home, no en passant, no earlier positions). An unplayable one is
// refused with "tellusererror Illegal position: <why>" and the engine refuses every
// move and take-back, and does not think, until the next "new", "result" or
// accepted set-up.
#include "driver/edit.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "driver/driver.h"
#include "driver/startup.h"
#include "game/game.h"
#include "position/attack.h"
#include "position/fen.h"
#include "position/position.h"
#include "position/san.h"

bool edit_mode = false;
bool illegal_position = false;
char illegal_position_reason[64] = "";

namespace {
int edit_board[board_size]; // the board being set up
int edit_colour = white;    // colour of the pieces placed next

// The game as it stood at "edit", put back when the set-up is refused after
// it was tried on the real position.
struct SavedGame {
    int board_codes[board_size];
    int move_counts[board_size];
    int kings[2];
    int side, ep, white_castle, black_castle, fifty, history, non_pawns, result;
    HashKey key;
};
SavedGame saved;

// Keeps the game as it stands, for restore_game.
void save_game() {
    std::memcpy(saved.board_codes, board, sizeof board);
    std::memcpy(saved.move_counts, square_move_count, sizeof square_move_count);
    saved.kings[white] = white_king_square;
    saved.kings[black] = black_king_square;
    saved.side = side_to_move;
    saved.ep = ep_square;
    saved.white_castle = white_castled;
    saved.black_castle = black_castled;
    saved.fifty = fifty_count;
    saved.history = history_count;
    saved.non_pawns = non_pawn_count;
    saved.result = game_result;
    saved.key = position_key;
}

// Puts back the game kept by save_game.
void restore_game() {
    std::memcpy(board, saved.board_codes, sizeof board);
    std::memcpy(square_move_count, saved.move_counts, sizeof square_move_count);
    white_king_square = saved.kings[white];
    black_king_square = saved.kings[black];
    side_to_move = saved.side;
    ep_square = saved.ep;
    white_castled = saved.white_castle;
    black_castled = saved.black_castle;
    fifty_count = saved.fifty;
    history_count = saved.history;
    non_pawn_count = saved.non_pawns;
    game_result = saved.result;
    position_key = saved.key;
    rebuild_piece_list();
}

// The colour's name in a reason.
const char *colour_name(int colour) {
    return colour == white ? "white" : "black";
}

// Why a board cannot be set up, or nullptr when it can: more men of a side
// than a game ever gives it (the piece list and the move lists are sized for
// those), a missing or extra king, a pawn on the first or last rank. The
// reason is written into reason (size bytes).
const char *board_fault(const int *codes, char *reason, size_t size) {
    int kings[2] = {0, 0};
    int men[2] = {0, 0};
    int pawn_square = 0;
    for (int square = first_square; square <= last_square; ++square) {
        const int code = codes[square];
        if (code == off_board || code == empty) continue;
        ++men[code & 1];
        if (code == white_king || code == black_king) ++kings[code & 1];
        if ((code == white_pawn || code == black_pawn) &&
            (rank_of(square) == 0 || rank_of(square) == 7) && pawn_square == 0)
            pawn_square = square;
    }
    for (int colour : {white, black})
        if (men[colour] > max_men_per_side) {
            snprintf(reason, size, "%d %s men, %d at most", men[colour], colour_name(colour),
                     max_men_per_side);
            return reason;
        }
    for (int colour : {white, black}) {
        if (kings[colour] == 0)
            snprintf(reason, size, "no %s king", colour_name(colour));
        else if (kings[colour] == 2)
            snprintf(reason, size, "two %s kings", colour_name(colour));
        else if (kings[colour] > 2)
            snprintf(reason, size, "%d %s kings", kings[colour], colour_name(colour));
        else
            continue;
        return reason;
    }
    if (pawn_square != 0) {
        snprintf(reason, size, "a pawn on %c%c", 'a' + file_of(pawn_square),
                 '1' + rank_of(pawn_square));
        return reason;
    }
    return nullptr;
}

// Refuses the set-up: every move is refused until the next new game or set-up.
void refuse_position(const char *reason) {
    illegal_position = true;
    snprintf(illegal_position_reason, sizeof illegal_position_reason, "%s", reason);
    printf("%sIllegal position: %s\n", xboard_mode ? "tellusererror " : "", reason);
}

// ".": sets up the edited board, keeping the side to move, with castling
// wherever king and rook stand at home and no en passant.
void finish_edit() {
    edit_mode = false;
    SetUpPosition position{};
    std::memcpy(position.codes, edit_board, sizeof edit_board);
    position.side = side_to_move;
    position.castling = fen_all_castling;
    accept_set_up(position);
}

// The piece code of a piece letter for a colour; 0 for none.
int piece_of_letter(char letter, int colour) {
    static const char letters[] = "PNKRQB";
    const char *found = letter != '\0' ? std::strchr(letters, letter) : nullptr;
    if (found == nullptr) return 0;
    // white_pawn, white_knight, white_king, white_rook, white_queen, white_bishop
    return 1 + 2 * static_cast<int>(found - letters) + (colour == white ? 0 : 1);
}
} // namespace

bool accept_set_up(const SetUpPosition &position) {
    char reason[sizeof illegal_position_reason];
    if (board_fault(position.codes, reason, sizeof reason) != nullptr) {
        refuse_position(reason);
        return false;
    }
    save_game();
    set_up_fen_position(position);
    // the side not to move must not stand in check
    const int waiting_king = side_to_move == white ? black_king_square : white_king_square;
    if (is_attacked(waiting_king, side_to_move)) {
        snprintf(reason, sizeof reason, "%s is in check with %s to move",
                 colour_name(side_to_move ^ 1), colour_name(side_to_move));
        restore_game();
        refuse_position(reason);
        return false;
    }
    illegal_position = false;
    illegal_position_reason[0] = '\0';
    return true;
}

void print_refused_position_note() {
    printf("No position to play: %s (\"new\" or \"setboard <FEN>\" sets up another)\n",
           illegal_position_reason);
}

void begin_edit() {
    std::memcpy(edit_board, board, sizeof board);
    edit_colour = white;
    edit_mode = true;
}

void handle_edit_line(const char *line) {
    if (std::strcmp(line, "c") == 0) {
        edit_colour ^= 1;
    } else if (std::strcmp(line, "#") == 0) {
        for (int square = first_square; square <= last_square; ++square)
            if (edit_board[square] != off_board) edit_board[square] = empty;
    } else if (std::strcmp(line, ".") == 0) {
        finish_edit();
    } else if (std::strcmp(line, "quit") == 0 || std::strcmp(line, "exit") == 0) {
        shutdown_program(0);
    } else if (std::strlen(line) == 3 && is_file_char(line[1]) && is_rank_char(line[2])) {
        const int square = square_of(line[1] - 'a', line[2] - '1');
        const int code = line[0] == 'x' ? empty : piece_of_letter(line[0], edit_colour);
        if (code != 0) edit_board[square] = code;
    }
    // anything else is no part of the set-up and is ignored
}
