// How long to think, and when to stop.
#include "search/timing.h"

#include <algorithm>

#include "game/game.h"
#include "platform/platform.h"
#include "search/shared.h"

int time_for_move = 0;
int move_time = 0;
bool may_extend_time = false;
bool clock_disabled = false;
bool clock_unlimited = false;
bool overrun_armed = false;
bool search_overran = false;
int64_t node_limit = 0;

void allocate_time() {
    if (move_time > 0) {
        // the move must be made within the time, so the search stops a
        // little before it: the check runs every few thousand nodes and the
        // move still has to reach the front end
        time_for_move = fixed_move_allotment(move_time);
        return;
    }
    if (moves_per_control != 0) {
        // the control's share per move, less a second of margin, plus two
        // thirds of what earlier moves saved (or minus what they overran)
        double t = static_cast<double>(base_time) / moves_per_control - 100;
        if (time_bank != 0) {
            t += 2.0 * time_bank / 3.0;
            time_bank -= 2 * time_bank / 3;
        }
        time_for_move = static_cast<int>(t);
        return;
    }
    const double t = static_cast<double>(engine_clock) / moves_to_go();
    if (time_increment == 0) {
        time_for_move = static_cast<int>(t);
    } else if (engine_clock - time_increment - t > 500) {
        time_for_move = static_cast<int>(t + time_increment);
    } else if (engine_clock - t - 2.0 * time_increment / 3.0 > 100) {
        time_for_move = static_cast<int>(t + 2.0 * time_increment / 3.0);
    } else {
        time_for_move = static_cast<int>(t);
    }
}

int fixed_move_allotment(int centiseconds) {
    const int margin = std::clamp(centiseconds / 10, move_time_margin, max_move_time_margin);
    return centiseconds > 2 * margin ? centiseconds - margin : centiseconds;
}

int moves_to_go() {
    const double engine = engine_clock;
    const double opponent = opponent_clock;
    int moves = 30;
    // In a fast game without increment, or once a fifth of the base time is
    // gone, play faster when the opponent is ahead on the clock.
    if ((base_time < 6 * 6000 && time_increment == 0) || engine < 4.0 * base_time / 5.0) {
        if (xboard_mode) {
            const double behind = opponent - engine;
            if (behind > opponent / 5)
                moves = 50;
            else if (behind > opponent / 10)
                moves = 40;
            else if (behind > opponent / 20)
                moves = 35;
        }
    }
    // ... and slower when ahead
    if (xboard_mode) {
        const double ahead = engine - opponent;
        if (ahead > engine / 5)
            moves -= 15;
        else if (ahead > engine / 10)
            moves -= 10;
        else if (ahead > engine / 20)
            moves -= 5;
    }
    // under a minute without a real increment: spread the rest thinner
    if (engine_clock <= 6000 && time_increment < 300) moves += 30;
    return moves;
}

void check_time() {
    if (node_limit != 0 && node_count >= node_limit) {
        stop_search = true;
        return;
    }
    if (clock_disabled) return;
    const int64_t elapsed = clock_unlimited ? 0 : elapsed_centiseconds(start_time, get_wall_time());
    if (!clock_unlimited && elapsed >= time_for_move) {
        if (!may_extend_time || !score_dropped) {
            stop_search = true;
            return;
        }
        // one doubling per move, and only while five allotments fit the clock
        may_extend_time = false;
        if (5 * static_cast<int64_t>(time_for_move) >= engine_clock) {
            stop_search = true;
            return;
        }
        time_for_move *= 2;
    }
    if (xboard_mode && input_pending() != 0) stop_search = true;
}

bool search_overrun() {
    if (clock_disabled || !overrun_armed) return false;
    const int64_t elapsed = elapsed_centiseconds(start_time, get_wall_time());
    if (elapsed < overrun_grace) return false;
    const bool out_of_time =
        !clock_unlimited && elapsed >= 2 * static_cast<int64_t>(time_for_move) + overrun_grace;
    if (out_of_time || (xboard_mode && input_pending() != 0)) {
        stop_search = true;
        search_overran = true;
    }
    return stop_search;
}
