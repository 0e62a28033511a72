// The engine's turn, the end-of-game tests after its move, and the
// "tellics" lines sent after a game.
#include "driver/turn.h"

#include <cstdio>

#include "driver/driver.h"
#include "driver/input.h"
#include "driver/takeback.h"
#include "driver/thinking.h"
#include "platform/platform.h"
#include "position/endings.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "position/position.h"
#include "position/repetition.h"
#include "search/search.h"
#include "search/timing.h"

void announce_result(int code) {
    switch (code) {
    case result_stalemate:
        printf("1/2-1/2 {Stalemate}\n");
        break;
    case result_black_mates:
        printf("0-1 {Black Mates}\n");
        break;
    case result_white_mates:
        printf("1-0 {White Mates}\n");
        break;
    case result_fifty_moves:
        printf("1/2-1/2 {Fifty move rule}\n");
        break;
    case result_repetition:
        printf("1/2-1/2 {3 fold repetition}\n");
        break;
    case result_insufficient_material:
        printf("1/2-1/2 {Insufficient material}\n");
        break;
    default:
        break;
    }
}

// True when the game was over before the engine could move: a draw, or the
// engine's own side mated.
static bool game_over_for_engine() {
    return game_result == result_stalemate || game_result == result_fifty_moves ||
           game_result == result_repetition || game_result == result_insufficient_material ||
           (game_result == result_black_mates && engine_side == white) ||
           (game_result == result_white_mates && engine_side == black);
}

void engine_turn() {
    node_count = 0;
    qnode_count = 0;
    ply = 0;
    start_time = get_wall_time();
    think_clock_start = millisecond_clock();
    Move move = think();
    think_clock_end = millisecond_clock();

    if (game_over_for_engine()) {
        announce_result(game_result);
        return;
    }
    // Nothing to play: repeat the result the game already has, if any.
    if (move.from == 0) {
        announce_result(game_result);
        return;
    }
    if (history_count + 1 >= max_game_plies) {
        printf("Error (game too long): no further moves\n");
        return;
    }
    move_to_text(engine_move_text, move);
    record_game_move(move);
    note_expected_reply();
    after_move_check();
    if (xboard_mode)
        printf("move %s\n", engine_move_text);
    else
        printf("\n%s\n", engine_move_text);
    if (game_result != result_none) announce_result(game_result);
}

void after_move_check() {
    // threefold repetition: the earlier positions with the same side to move
    // since the last capture or pawn move, compared by the rules
    if (is_threefold_repetition()) {
        game_result = result_repetition;
        return;
    }
    if (fifty_count > 100) {
        game_result = result_fifty_moves;
        return;
    }
    // the move took the last material that could mate
    if (is_dead_position()) game_result = result_insufficient_material;
}

void send_gameend_tells() {
    FILE *file = fopen("gameend.txt", "r");
    if (file == nullptr) {
        fprintf(stderr, "Could not open file gameend.txt!\n");
        return;
    }
    char line[input_line_size];
    read_input_line(line, file);
    // The end-of-file test follows each read: a last line without its line
    // feed is read but not sent.
    do {
        if (line[0] != '\0' && line[0] != ' ') printf("tellics %s\n", line);
        read_input_line(line, file);
    } while (!feof(file));
    fclose(file);
}
