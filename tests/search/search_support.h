// Shared set-up of the search tests: a fresh game with clean search tables,
// and moves played as game moves or as moves of the searched line.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "book/probe.h"
#include "game/game.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "position/position.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/timing.h"
#include "support/moves.h"
#include "support/setup.h"

// A small table for the whole test program, allocated once.
inline void ensure_hash_table() {
    if (hash_table != nullptr) return;
    clear_position(); // fills the key tables on first use
    hash_size = 1;
    ASSERT_TRUE(allocate_hash_table());
}

// New game, empty table and search tables, quiet output, no book.
inline void reset_search() {
    ensure_hash_table();
    new_game();
    clear_hash_table();
    clear_search_tables();
    book_enabled = false;
    post_thinking = false;
    xboard_mode = false;
    ply = 0;
    iteration_depth = 1;
    previous_root_score = 0;
    stop_search = false;
    follow_pv = false;
    node_count = 0;
    qnode_count = 0;
    start_time = get_wall_time();
}

// Plays coordinate moves as the driver plays game moves; false at the first
// text that is not a legal move.
inline bool play_game_moves(const std::vector<const char *> &moves) {
    for (const char *text : moves)
        if (!play_game_move(text)) return false;
    return true;
}

// Plays coordinate moves the way the search walks a line (ply + 1 each, no
// renumbering).
inline MoveList line_moves[8];
inline int line_length = 0;
inline bool play_line(const std::vector<const char *> &moves) {
    for (const char *text : moves) {
        if (!text_to_move(text, &line_moves[line_length][0])) return false;
        make_move(line_moves[line_length], 0);
        ply++;
        line_length++;
    }
    return true;
}
