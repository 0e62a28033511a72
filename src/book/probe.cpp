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

Move book_probe() {
    if (history_count > book_max_history || !book_enabled) return no_move;

    FILE *book = std::fopen(book_file_name, "rb");
    if (book == nullptr) {
        std::fputs("Couldn't open book file ketril.obk!\n", stderr);
        std::fputs("Proceeding without book.\n", stderr);
        book_enabled = false;
        return no_move;
    }
    // An unreadable book is switched off for the run; the engine searches.
    uint32_t record_count = 0;
    if (!read_book_count(book, &record_count)) {
        std::fputs("Error reading number of book entries from book!\n", stderr);
        std::fclose(book);
        book_enabled = false;
        return no_move;
    }
    if (record_count == 0) { // an empty book holds no move
        std::fclose(book);
        return no_move;
    }
    seed_book_rand(static_cast<uint32_t>(calendar_seconds()));

    // weigh every legal move by the count of the position it leads to
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    int weights[max_moves];
    for (int i = 0; i < count; ++i) {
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
    int chosen = choose_book_move(weights, count);
    std::fclose(book);

    // the move must read back as a legal move of this position
    Move move = chosen >= 0 ? list[chosen] : no_move;
    char text[8];
    move_to_text(text, move);
    Move checked;
    if (!text_to_move(text, &checked)) return no_move;
    return move;
}
