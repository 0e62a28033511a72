// Analysis and pondering: an open search of a position, carried on across the
// lines that arrive while it runs as long as they leave the position alone.
#include "driver/thinking.h"

#include <cstdio>

#include "driver/driver.h"
#include "driver/edit.h"
#include "driver/takeback.h"
#include "game/game.h"
#include "platform/platform.h"
#include "position/notation.h"
#include "position/position.h"
#include "search/search.h"

bool analyze_mode = false;
bool ponder_enabled = false;

namespace {
// Which position a search belongs to: the key, the side and the number of
// moves played (the same key later in the game is another search, since the
// repetitions it sees differ).
struct SearchedPosition {
    HashKey key;
    int side;
    int history;
    bool valid;
};

SearchedPosition current_position() {
    return SearchedPosition{position_key, side_to_move, history_count, true};
}

bool same_position(const SearchedPosition &a, const SearchedPosition &b) {
    return a.valid && b.valid && a.key.low == b.key.low && a.key.high == b.key.high &&
           a.side == b.side && a.history == b.history;
}

SearchedPosition open_position = {{0, 0}, 0, 0, false};  // what the open search searches
SearchedPosition reply_position = {{0, 0}, 0, 0, false}; // after the engine's move
Move reply_move = no_move;                               // the reply expected there

// Runs the open search on the current position: on from where it stopped
// when it is the position it searched, afresh otherwise.
void search_current_position() {
    const SearchedPosition here = current_position();
    if (!same_position(here, open_position)) {
        start_open_search();
        open_position = here;
    }
    continue_open_search();
}
} // namespace

void begin_analysis() {
    analyze_mode = true;
    force_mode = true;
    open_position.valid = false;
}

void end_analysis() {
    analyze_mode = false;
    // as in force mode: a "new" during the analysis does not make the engine
    // play the moment it leaves
    force_mode = true;
    open_position.valid = false;
}

void analyse_position() {
    search_current_position();
}

void answer_status_request() {
    // nothing analysed here (a refused set-up, or no analysis yet): a status of nothing
    if (illegal_position || !same_position(current_position(), open_position)) {
        std::printf("stat01: 0 0 0 0 0\n");
        return;
    }
    print_open_search_status();
}

void note_expected_reply() {
    reply_move = expected_reply;
    reply_position = current_position();
}

Move reply_expected_here() {
    return same_position(current_position(), reply_position) ? reply_move : no_move;
}

bool may_ponder() {
    return ponder_enabled && xboard_mode && !analyze_mode && !force_mode && !edit_mode &&
           !illegal_position && side_to_move != engine_side && game_result == result_none &&
           reply_move.from != 0 && same_position(current_position(), reply_position) &&
           history_count + 1 < max_game_plies &&
           // the next line is already there: read it first (the front end
           // sends the clocks and the move together)
           input_pending() == 0;
}

void ponder() {
    // the reply as a legal move of this position (the line may come from the table)
    char text[8];
    move_to_text(text, reply_move);
    Move reply = no_move;
    if (text_to_move(text, &reply) != 1) {
        reply_move = no_move;
        return;
    }
    record_game_move(reply);
    search_current_position();
    take_back_moves(1);
}
