// The book probe: the book move for the position of the game.
#pragma once

#include <cstdint>

#include "position/types.h"

constexpr int book_max_history = 40; // the book serves the first 41 positions of a game

// How reading the book for the current position went.
enum BookReading : int {
    book_read = 0,       // the moves are weighed
    book_missing = 1,    // the file cannot be opened
    book_unreadable = 2, // its record count cannot be read or does not fit its size
    book_no_records = 3, // it holds no position
};

extern bool book_enabled;        // cleared for the run once the book is unusable
extern bool use_book;            // the "Book" option: play from the book while set
extern uint32_t book_rand_state; // state of the probe's generator

// The book move for the current position, or no_move.
Move book_probe();
// Opens the book and weighs every generated move of the current position
// (list, *count) by the book count of the position it leads to, 0 for an
// illegal move; the file is closed again and the position left as found.
// The probe and "bk" read the book through it alone.
BookReading weigh_book_moves(MoveList list, int *count, int weights[max_moves]);
// The book moves of the current position as the probe sees them (the first
// 41 positions of a game): fills moves and counts, the most frequent first
// (in generation order on equal counts), and returns how many. 0 when the
// book holds none or is missing or unreadable; nothing is reported then.
int book_moves(Move moves[max_moves], int counts[max_moves]);
// Seeds the probe's generator.
void seed_book_rand(uint32_t seed);
// Next draw of the probe's generator, 0..32767.
int book_rand();
// Adds the random bonuses to the non-zero weights of count candidates and
// returns the index of the first largest weight, or -1 when all are 0.
int choose_book_move(int *weights, int count);
