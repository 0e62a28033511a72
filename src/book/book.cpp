// The book file: its little-endian records and the lookup of a position.
#include "book/book.h"

#include <cstdio>

#include "position/position.h"

// Converts book records to and from their file bytes and finds the count stored for the current
// position. Integers are split and joined by shifts, so the layout doesn't depend on the machine's
// byte order. A reader first gets the record count from read_book_count and then hands it to
// book_lookup, which takes the position from the global position_key and reads records from disk
// one at a time, keeping nothing between calls.
static void put_u32(unsigned char *bytes, uint32_t value) {
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
    bytes[2] = static_cast<unsigned char>(value >> 16);
    bytes[3] = static_cast<unsigned char>(value >> 24);
}

static uint32_t get_u32(const unsigned char *bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void encode_book_entry(const BookEntry &entry, unsigned char *bytes) {
    put_u32(bytes, entry.key_low);
    put_u32(bytes + 4, entry.key_high);
    bytes[8] = static_cast<unsigned char>(entry.count);
    bytes[9] = static_cast<unsigned char>(entry.count >> 8);
    bytes[10] = 0;
    bytes[11] = 0;
}

BookEntry decode_book_entry(const unsigned char *bytes) {
    BookEntry entry{};
    entry.key_low = get_u32(bytes);
    entry.key_high = get_u32(bytes + 4);
    // The low byte comes first: a count of 300 is stored as 44, 1 and read back as 44 + 256.
    entry.count = static_cast<uint16_t>(bytes[8] | bytes[9] << 8);
    return entry;
}

bool read_book_count(FILE *book, uint32_t *record_count) {
    if (std::fseek(book, 0, SEEK_END) != 0) return false;
    long size = std::ftell(book);
    // A failed ftell gives -1 and is refused here along with files too short to hold the count.
    if (size < 4 || std::fseek(book, size - 4, SEEK_SET) != 0) return false;
    unsigned char bytes[4];
    if (std::fread(bytes, 1, 4, book) != 4) return false;
    uint32_t count = get_u32(bytes);
    // The size must match the count exactly, so that no record read below
    // can fall outside the file.
    if (static_cast<uint64_t>(size) != uint64_t{book_record_bytes} * count + 4) return false;
    *record_count = count;
    return true;
}

// Record index of an open book; false when it cannot be read.
static bool read_book_record(FILE *book, int64_t index, BookEntry *entry) {
    unsigned char bytes[book_record_bytes];
    if (std::fseek(book, static_cast<long>(index * book_record_bytes), SEEK_SET) != 0) return false;
    if (std::fread(bytes, 1, book_record_bytes, book) != book_record_bytes) return false;
    *entry = decode_book_entry(bytes);
    return true;
}

// Many keys share a bucket, so both halves of the key must match.
static bool holds_position(const BookEntry &entry) {
    return entry.key_low == position_key.low && entry.key_high == position_key.high;
}

uint16_t book_lookup(FILE *book, uint32_t record_count) {
    if (record_count == 0) return 0;
    const uint32_t bucket = book_bucket(position_key.low);

    // binary search for a record of the bucket
    int64_t low = 0, high = int64_t{record_count} - 1, mid = 0;
    BookEntry entry{};
    // The indexes are signed because high becomes -1 when the bucket sorts before record 0. With 5
    // records the first probe is record 2.
    while (low <= high) {
        mid = (low + high) / 2;
        if (!read_book_record(book, mid, &entry)) return 0;
        uint32_t entry_bucket = book_bucket(entry.key_low);
        if (entry_bucket == bucket) break;
        if (bucket < entry_bucket)
            high = mid - 1;
        else
            low = mid + 1;
    }
    if (holds_position(entry)) return entry.count;
    // When the search ran out, entry is the last record probed and belongs to another bucket.
    if (book_bucket(entry.key_low) != bucket) return 0;

    // the bucket's other records stand next to it, on both sides
    for (int64_t i = mid - 1; i >= 0; --i) {
        if (!read_book_record(book, i, &entry) || book_bucket(entry.key_low) != bucket) break;
        if (holds_position(entry)) return entry.count;
    }
    // The downward scan has overwritten entry but not mid, so this side starts afresh from mid.
    for (int64_t i = mid + 1; i < record_count; ++i) {
        if (!read_book_record(book, i, &entry) || book_bucket(entry.key_low) != bucket) break;
        if (holds_position(entry)) return entry.count;
    }
    return 0;
}
