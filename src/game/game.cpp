// The state of the game shared by the position, the search and the driver.
#include "game/game.h"

int moves_per_control = default_moves_per_control;
int minutes_per_game = default_minutes_per_game;
int base_time = default_minutes_per_game * centiseconds_per_minute;
int time_increment = 0;
int engine_clock = 0;
int opponent_clock = 0;
int time_bank = 0;

int game_result = result_none;
bool post_thinking = true;
bool xboard_mode = false;

void reset_game_state() {
    game_result = result_none;
    post_thinking = true;
    moves_per_control = default_moves_per_control;
    minutes_per_game = default_minutes_per_game;
    base_time = default_minutes_per_game * centiseconds_per_minute;
    time_bank = 0;
}
