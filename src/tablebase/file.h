// The table files: "<ending>.ktb", a 64-byte header and one byte a position.
//
// Header, little-endian: the magic "KetrilTB" (8 bytes), the format version
// (4), the number of men (4), the ending's name padded with zero bytes (16),
// the number of positions (8), a checksum of the values (8), the longest
// distance to mate in plies (4) and 12 zero bytes. The values follow in
// index order (tablebase/index.h).
#pragma once

#include <cstdint>

#include "tablebase/index.h"

constexpr int tb_header_size = 64;
constexpr uint32_t tb_format_version = 2; // 2: pieces of one kind share a digit

// Checksum of a table's values: 64-bit FNV-1a over little-endian words.
uint64_t tb_checksum(const uint8_t *values, uint64_t size);
// The file name of a table ("KRvKN.ktb") in name, of name_size bytes.
void tb_file_name(int number, char *name, int name_size);
// Writes a table's values to its file in directory (nullptr: the working
// directory); false when the file cannot be written.
bool tb_write_table(const char *directory, int number, const uint8_t *values, int longest);
// What the table's file in the working directory holds: table_absent when
// there is none, table_found when its header and checksum are right,
// table_damaged otherwise. The values are not kept.
TableState tb_check_file(int number);
// Reads a table found by tb_check_file into memory: table_loaded, or
// table_damaged (reported once on standard error) when it no longer reads.
void tb_load_table(int number);
