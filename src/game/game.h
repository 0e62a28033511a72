// The state of the game that every layer reads: its result, the clocks and
// the time control, and how the engine talks to its counterpart. The position
// resets it for a new game, the search and the driver read and set it.
#pragma once

// game_result codes.
enum GameResult : int {
    result_none = 0,
    result_stalemate = 1,
    result_black_mates = 2,
    result_white_mates = 3,
    result_fifty_moves = 4,
    result_repetition = 5,
    result_insufficient_material = 6, // a dead position: neither side can mate
};

// The time control of a new game: 30 moves in 10 minutes.
constexpr int default_moves_per_control = 30;
constexpr int default_minutes_per_game = 10;
constexpr int centiseconds_per_minute = 6000;

// Time-control state; times in centiseconds.
extern int moves_per_control; // moves per control, 0 = whole game with increment
extern int minutes_per_game;  // minutes per control (as read by "level")
extern int base_time;         // the control's base time in centiseconds (minutes:seconds aware)
extern int time_increment;    // increment per move
extern int engine_clock;      // the engine's remaining time
extern int opponent_clock;    // the opponent's remaining time
extern int time_bank;         // time carried between moves in moves-per-control mode

extern int game_result;    // GameResult of the current game
extern bool post_thinking; // print thinking lines
extern bool xboard_mode;   // talking to an xboard front end

// A new game: no result, the default control of 30 moves in 10 minutes with
// nothing banked, thinking lines on (the increment and the clocks stay).
void reset_game_state();
