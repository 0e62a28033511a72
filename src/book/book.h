// The book file "ketril.obk": its records and the lookup of a position.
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

// The file "ketril.obk": n records of 12 bytes, sorted by bucket, then n as
// 4 bytes; every integer little-endian.
constexpr const char *book_file_name = "ketril.obk";
constexpr int book_record_bytes = 12;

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
