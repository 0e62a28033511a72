// The book probe: weighs the legal moves by the book counts of the positions
// they lead to and draws one, favouring the frequent ones.
#include "book/probe.h"

#include <cstdio>

#include "book/book.h"
#include "platform/platform.h"
#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"

bool book_enabled = true;
bool use_book = true;
uint32_t book_rand_state = 0;

void seed_book_rand(uint32_t seed) {
    book_rand_state = seed;
}

int book_rand() {
    book_rand_state = book_rand_state * 214013u + 2531011u;
    return static_cast<int>((book_rand_state >> 16) & 32767);
}

int choose_book_move(int *weights, int count) {
    int heaviest = 0;
    for (int i = 0; i < count; ++i)
        if (weights[i] > heaviest) heaviest = weights[i];
    // A bonus below heaviest + 15 gives every stored candidate a chance
    // that shrinks as its count trails the favourite's.
    for (int i = 0; i < count; ++i)
        if (weights[i] != 0) weights[i] += book_rand() % (heaviest + 15);
    // The first strictly largest weight wins; a weight of 0 never does.
    int chosen = -1, best = 0;
    for (int i = 0; i < count; ++i) {
        if (weights[i] > best) {
            best = weights[i];
            chosen = i;
        }
    }
    return chosen;
}

BookReading weigh_book_moves(MoveList list, int *count, int weights[max_moves]) {
    *count = 0;
    FILE *book = std::fopen(book_file_name, "rb");
    if (book == nullptr) return book_missing;
    uint32_t record_count = 0;
    if (!read_book_count(book, &record_count)) {
        std::fclose(book);
        return book_unreadable;
    }
    if (record_count == 0) {
        std::fclose(book);
        return book_no_records;
    }
    // weigh every legal move by the count of the position it leads to
    generate_moves(list, count);
    for (int i = 0; i < *count; ++i) {
        HashKey saved_key = position_key;
        int saved_ep = ep_square;
        make_move(list, i);
        ++ply;
        weights[i] = is_legal_move(list, i) ? book_lookup(book, record_count) : 0;
        --ply;
        unmake_move(list, i);
        position_key = saved_key;
        ep_square = saved_ep;
    }
    std::fclose(book);
    return book_read;
}

Move book_probe() {
    if (history_count > book_max_history || !book_enabled || !use_book) return no_move;

    MoveList list;
    int count = 0;
    int weights[max_moves];
    switch (weigh_book_moves(list, &count, weights)) {
    case book_missing:
        std::fputs("Couldn't open book file ketril.obk!\n", stderr);
        std::fputs("Proceeding without book.\n", stderr);
        book_enabled = false;
        return no_move;
    case book_unreadable: // switched off for the run; the engine searches
        std::fputs("Error reading number of book entries from book!\n", stderr);
        book_enabled = false;
        return no_move;
    case book_no_records: // an empty book holds no move
        return no_move;
    case book_read:
        break;
    }
    seed_book_rand(static_cast<uint32_t>(calendar_seconds()));
    int chosen = choose_book_move(weights, count);

    // the move must read back as a legal move of this position
    Move move = chosen >= 0 ? list[chosen] : no_move;
    char text[8];
    move_to_text(text, move);
    Move checked;
    if (!text_to_move(text, &checked)) return no_move;
    return move;
}

int book_moves(Move moves[max_moves], int counts[max_moves]) {
    if (history_count > book_max_history) return 0;
    MoveList list;
    int count = 0;
    int weights[max_moves];
    if (weigh_book_moves(list, &count, weights) != book_read) return 0;
    // insertion by count, the earlier generated first among equals
    int found = 0;
    for (int i = 0; i < count; ++i) {
        if (weights[i] == 0) continue;
        int at = found++;
        for (; at > 0 && counts[at - 1] < weights[i]; --at) {
            moves[at] = moves[at - 1];
            counts[at] = counts[at - 1];
        }
        moves[at] = list[i];
        counts[at] = weights[i];
    }
    return found;
}
