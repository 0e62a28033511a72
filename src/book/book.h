// The opening book: the book file, the probe and the builder.
#pragma once

#include <cstdint>
#include <cstdio>

#include "position/types.h"

struct BookEntry {
    uint32_t key_low;
    uint32_t key_high;
    uint16_t count;
    uint16_t padding;
};
static_assert(sizeof(BookEntry) == 12, "a book record is 12 bytes");

constexpr uint32_t book_bucket_mask = 2097151; // 2^21 - 1
extern bool book_enabled;                      // cleared for the run once the book is unusable

// The book move for the current position, or no_move.
Move book_probe();
// Builds "ketril.obk" from a PGN file and ends the program.
[[noreturn]] void build_book(const char *pgn_file_name, int max_ply);

// --- The book file and the probe ---

// The file "ketril.obk": n records of 12 bytes, sorted by bucket, then n as
// 4 bytes; every integer little-endian.
constexpr const char *book_file_name = "ketril.obk";
constexpr int book_record_bytes = 12;
constexpr int book_max_history = 40; // the book serves the first 41 positions of a game

extern uint32_t book_rand_state; // state of the probe's generator

// The bucket (home slot) of a key.
constexpr uint32_t book_bucket(uint32_t key_low) {
    return key_low & book_bucket_mask;
}
// The 12 little-endian bytes of a record (padding written as 0).
void encode_book_entry(const BookEntry &entry, unsigned char *bytes);
// A record from its 12 little-endian bytes (padding ignored, read as 0).
BookEntry decode_book_entry(const unsigned char *bytes);
// Reads the record count from the end of an open book file; false when it
// cannot be read or the file is not exactly 12 * count + 4 bytes long.
bool read_book_count(FILE *book, uint32_t *record_count);
// The stored count of position_key in an open book of record_count records
// (as checked by read_book_count), 0 when the book does not hold it.
uint16_t book_lookup(FILE *book, uint32_t record_count);
// Seeds the probe's generator.
void seed_book_rand(uint32_t seed);
// Next draw of the probe's generator, 0..32767.
int book_rand();
// Adds the random bonuses to the non-zero weights of count candidates and
// returns the index of the first largest weight, or -1 when all are 0.
int choose_book_move(int *weights, int count);

// --- The book builder ---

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
