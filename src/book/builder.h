// The book builder of "-mbook": replays a PGN collection, counts the
// positions of its first plies and writes the book file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "book/book.h"

// Builds "ketril.obk" from a PGN file and ends the program.
[[noreturn]] void build_book(const char *pgn_file_name, int max_ply);

constexpr uint32_t book_table_size = book_bucket_mask + 1; // 2^21 slots
constexpr uint16_t book_count_limit = 65535;
constexpr uint32_t book_counter_limit = 4294967295u; // saturation of the builder's counters
// The book is written to a file of its own run beside the book, named
// ketril.obk.<process id>.tmp, and renamed over the book when done.
constexpr const char *book_temp_file_prefix = "ketril.obk.";

extern BookEntry *book_table;    // the builder's position counts, book_table_size slots
extern uint32_t book_collisions; // occurrences refused for lack of a slot (saturating)

// Allocates and clears book_table and prints its size; ends the program when
// the memory cannot be had.
void allocate_book_table();
// Releases book_table (harmless when it was never allocated).
void release_book_table();
// Counts the current position (position_key) in book_table.
void book_insert();
// Prints a dot every 100 games and the running count every 5000.
void show_book_progress(uint32_t game_count);
// Prints the hash table report.
void book_report();
// Writes the positions seen at least twice to the book file (through a
// temporary file renamed over it); ends the program when that fails.
void write_book();
// Whether the first non-blank character of the token is '['.
bool is_tag_token(const char *token);
// Replays every game of an open PGN stream from the start position, counting
// the positions after plies 1..ply_limit; returns the number of games.
uint32_t replay_pgn_games(FILE *pgn, int ply_limit);
// Frees book_table and ends the program.
[[noreturn]] void book_exit(int exit_code);
