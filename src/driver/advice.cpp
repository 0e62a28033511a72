// Hints and the book's moves for the person at the board.
#include "driver/advice.h"

#include <cstdio>

#include "book/probe.h"
#include "driver/edit.h"
#include "driver/thinking.h"
#include "position/keys.h"
#include "position/notation.h"
#include "position/position.h"
#include "position/san.h"
#include "search/search.h"

namespace {
// The move when it is a legal move of the current position (a remembered
// move may belong to another one).
bool is_playable(Move move) {
    if (move.from == 0) return false;
    char text[8];
    move_to_text(text, move);
    Move found;
    return text_to_move(text, &found) != 0;
}

// The move a searched line expects here: the reply the engine's last think
// expects while the game stands where its move left it, else the first move
// of the last line searched from this very position (analysis), or no_move.
Move move_from_last_line() {
    const Move reply = reply_expected_here();
    if (reply.from != 0) return reply;
    if (same_key(position_key, last_line_key)) return last_line_move;
    return no_move;
}
} // namespace

void print_hint() {
    if (illegal_position) return;
    Move move = move_from_last_line();
    if (!is_playable(move)) move = book_probe();
    if (!is_playable(move)) move = short_search(hint_search_time);
    if (!is_playable(move)) return;
    char text[8];
    move_to_text(text, move);
    printf("Hint: %s\n", text);
}

void print_book_moves() {
    Move moves[max_moves];
    int counts[max_moves];
    const int found = illegal_position ? 0 : book_moves(moves, counts);
    if (found == 0) {
        printf("\tno book moves\n\n");
        return;
    }
    long total = 0;
    for (int i = 0; i < found; ++i)
        total += counts[i];
    for (int i = 0; i < found; ++i) {
        char san[san_text_size];
        move_to_san(san, moves[i]);
        // the share of the book's counts, rounded to the nearest percent
        printf("\t%s %ld%%\n", san, (200L * counts[i] + total) / (2 * total));
    }
    printf("\n");
}
