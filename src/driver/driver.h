// The engine driver: start-up, the command loop, the diagram, the engine's turn.
#pragma once

#include <cstdint>
#include <cstdio>

#include "game/game.h"
#include "position/types.h"

constexpr char version_text[] = "1.4.4 ZQ"; // shown in the banner and the feature line
constexpr int input_line_size = 256;        // 255 characters and the terminator

extern bool show_diagram;                // print the board diagram at the console
extern bool force_mode;                  // the engine does not move on its own
extern int engine_side;                  // colour the engine plays, 1 = white
extern int perft_depth;                  // depth of "perft" without a number
extern int64_t think_clock_start;        // millisecond clock before the last think
extern int64_t think_clock_end;          // millisecond clock after the last think
extern char input_line[input_line_size]; // the last line read; lowercased by the command test
extern char engine_move_text[8];         // coordinate text of the engine's last move
extern bool edit_mode;                   // between "edit" and "." (xboard mode)
extern bool illegal_position;            // the last set-up was refused: no moves until new or edit

// Reads the options; returns unless "-mbook" took over.
void parse_arguments(int argc, char **argv);
// Writes the banner and waits two seconds.
void print_banner();
// Returns once the given whole seconds have passed on the wall clock.
void wait_seconds(int seconds);
// Releases the transposition table and ends the process with exit_code.
[[noreturn]] void shutdown_program(int exit_code);
// The command loop; never returns.
[[noreturn]] void driver_loop();
// Reads one line (at most 255 characters kept, line feed dropped) into a
// 256-byte buffer; returns false at end of input with nothing read.
bool read_input_line(char *buffer, FILE *stream);
// Draws the board; odd orientation puts white at the bottom.
void print_board(FILE *stream, int orientation);
// The whole program: options, banner, tables, new game, command loop.
[[noreturn]] void run_program(int argc, char **argv);

// True when the first four characters are a letter, a digit, a letter and a
// digit (ASCII, either case).
bool is_coordinate_text(const char *text);
// Reads a decimal integer: leading white space, an optional sign, digits up to
// the first other character; the value saturates at the 64-bit range. Returns
// the character after the digits, or nullptr (value untouched) without digits.
const char *read_decimal(const char *text, int64_t *value);
// Carries out input_line as the command loop does: a SAN move, a coordinate
// move or a command word (the line is lowercased for the command test).
void handle_input_line();
// The engine's turn: think, then announce the result or play and print the move.
void engine_turn();
// After the engine's move: threefold repetition or the fifty-move rule.
void after_move_check();
// Writes the result line of a game_result code; nothing for 0.
void announce_result(int code);
// Plays a game move of the opponent or the engine (make_game_move) and
// records it for take-backs.
void record_game_move(Move move);
// Takes back the last count game moves, restoring the position exactly as it
// was before them; false, with nothing changed, when there are fewer.
bool take_back_moves(int count);
// "edit": starts setting up a position on a copy of the board.
void begin_edit();
// One line of the "edit" sequence ("#", "c", "Pe4", "xe4", ".").
void handle_edit_line(const char *line);
// Sends the usable lines of "gameend.txt" as "tellics" lines.
void send_gameend_tells();
