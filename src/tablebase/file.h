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
// directory): into a new file beside it, renamed over the old one once it is
// whole, so that a failed or interrupted write leaves the old file as it was.
// False when the file cannot be written.
bool tb_write_table(const char *directory, int number, const uint8_t *values, int longest);
// Whether a file can be created in directory (nullptr: the working
// directory): one is made and removed again.
bool tb_folder_writable(const char *directory);
// Maps the table's file in the working directory and checks its header and
// checksum, once: table_loaded (the values stay mapped until the table is
// released), table_absent when there is no such file, table_damaged when it
// is no regular file (a FIFO, a device, a folder), unreadable, or not the
// table whole. A FIFO or a device is never opened for reading.
TableState tb_map_table(int number);
// A mapped table whose file was cut short while in use (mapping_lost):
// reported once on standard error and marked damaged.
void tb_drop_lost_table(int number);
