// Endgame tables for the tests that play with them: the few endings they
// need, built once into a folder of the build tree and loaded from there.
#pragma once

#include <string>

// The folder of the tests' tables (built on first use): K+N, K+B, K+R, K+Q
// and K+P against a bare king, K+N+N v K and K+Q v K+N.
std::string test_tables_folder();
// Makes that folder the working directory (where the engine looks for its
// tables) and loads the tables from it with tablebase_init; false when they
// cannot be built or written.
bool use_test_tables();
// Makes an empty folder beside that one the working directory and runs
// tablebase_init there: no table is loaded. False when it cannot.
bool use_no_tables();
// The position of an ending whose side to move mates at the longest distance
// of its table (the table must be loaded), set up on the board; that distance
// in plies, or -1 when there is no such table.
int set_up_longest_mate(const char *ending);
// The same for a position whose side to move mates in exactly plies (odd):
// the first such position of the table from a fraction `from` (0..1) of its
// index range on whose set-up the table answers (no castling rights stand);
// plies, or -1 when there is none.
int set_up_mate_in(const char *ending, int plies, double from);
