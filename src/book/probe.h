// The book probe: the book move for the position of the game.
#pragma once

#include <cstdint>

#include "position/types.h"

constexpr int book_max_history = 40; // the book serves the first 41 positions of a game

extern bool book_enabled;        // cleared for the run once the book is unusable
extern uint32_t book_rand_state; // state of the probe's generator

// The book move for the current position, or no_move.
Move book_probe();
// Seeds the probe's generator.
void seed_book_rand(uint32_t seed);
// Next draw of the probe's generator, 0..32767.
int book_rand();
// Adds the random bonuses to the non-zero weights of count candidates and
// returns the index of the first largest weight, or -1 when all are 0.
int choose_book_move(int *weights, int count);
