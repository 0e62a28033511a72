// The engine driver's settings and flags, which its files share (start-up,
// command loop, input, diagram, the engine's turn, take-backs, edit).
#pragma once

#include <cstdint>

#include "game/game.h"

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
