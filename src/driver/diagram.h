// The board diagram for a person at the console.
#pragma once

#include <cstdio>

// Draws the board; odd orientation puts white at the bottom.
void print_board(FILE *stream, int orientation);
