// Fuzz target: the book builder's PGN reader and replay on arbitrary files,
// then the book writer. The replay must finish with a consistent position;
// the builder's table must keep each bucket's positions in one run from its
// home slot; the book written must be 12 n + 4 bytes, its records those of
// the table with counts of 2 or more, in slot order (so sorted by bucket).
#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "book/builder.h"
#include "fuzz_support.h"

// The builder's table, allocated and cleared once; each input's check below
// empties the slots it used, which costs far less than clearing 24 MB anew.
static void prepare_book_table() {
    if (book_table == nullptr) {
        book_table = new (std::nothrow) BookEntry[book_table_size]();
        if (book_table == nullptr) fuzz_fail("no memory for the book table");
    }
    book_collisions = 0;
}

static uint32_t read_u32(const unsigned char *bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Reads the book file into bytes; returns its size.
static size_t read_book(unsigned char *bytes, size_t capacity) {
    FILE *file = std::fopen(book_file_name, "rb");
    if (file == nullptr) fuzz_fail("no book was written");
    const size_t size = std::fread(bytes, 1, capacity, file);
    std::fclose(file);
    return size;
}

// Whether a temporary book file (ketril.obk.<pid>.tmp) is in the working directory.
static bool temporary_book_left() {
    DIR *directory = opendir(".");
    if (directory == nullptr) fuzz_fail("cannot list the working directory");
    bool found = false;
    const size_t prefix_length = std::strlen(book_temp_file_prefix);
    while (const dirent *entry = readdir(directory))
        if (std::strncmp(entry->d_name, book_temp_file_prefix, prefix_length) == 0) found = true;
    closedir(directory);
    return found;
}

// One walk over the table, left out of the coverage instrumentation (traced
// comparisons over 2^21 slots would cost most of the time): each bucket's
// positions stand in consecutive slots from the home slot on, with no
// position twice; the book file holds exactly the table's positions seen
// twice or more, in slot order. The slots in use are emptied afterwards.
__attribute__((no_sanitize("coverage"))) static void check_table_and_book() {
    static unsigned char bytes[book_table_size * book_record_bytes + 8];
    static uint32_t used[book_table_size]; // the slots to empty afterwards
    uint32_t used_count = 0;
    const size_t size = read_book(bytes, sizeof bytes);
    if (size < 4 || (size - 4) % book_record_bytes != 0) fuzz_fail("book size is not 12 n + 4");
    const uint32_t records = read_u32(bytes + size - 4);
    if (size != uint64_t{records} * book_record_bytes + 4) fuzz_fail("book count does not fit");

    uint32_t record = 0, last_bucket = 0, run_start = 0;
    for (uint32_t slot = 0; slot < book_table_size; ++slot) {
        const BookEntry entry = book_table[slot];
        if (entry.count == 0) continue;
        used[used_count++] = slot;
        // the bucket's run
        const uint32_t bucket = book_bucket(entry.key_low);
        if (bucket > slot) fuzz_fail("a position stands before its home slot");
        if (bucket == slot) {
            run_start = slot;
        } else if (run_start != bucket || book_table[slot - 1].count == 0 ||
                   book_bucket(book_table[slot - 1].key_low) != bucket) {
            fuzz_fail("a bucket's run has a gap or a stranger");
        }
        for (uint32_t earlier = run_start; earlier < slot; ++earlier)
            if (book_table[earlier].key_low == entry.key_low &&
                book_table[earlier].key_high == entry.key_high)
                fuzz_fail("a position is stored twice");
        // its record in the book
        if (entry.count >= 2) {
            if (record == records) fuzz_fail("book has too few records");
            const unsigned char *r = bytes + size_t{record} * book_record_bytes;
            if (read_u32(r) != entry.key_low || read_u32(r + 4) != entry.key_high ||
                static_cast<uint32_t>(r[8] | r[9] << 8) != entry.count)
                fuzz_fail("book record differs from the table");
            if (r[10] != 0 || r[11] != 0) fuzz_fail("book padding not zero");
            if (bucket < last_bucket) fuzz_fail("book not sorted by bucket");
            last_bucket = bucket;
            ++record;
        }
    }
    if (record != records) fuzz_fail("book has too many records");
    if (temporary_book_left()) fuzz_fail("temporary book file left behind");
    for (uint32_t i = 0; i < used_count; ++i)
        book_table[used[i]] = BookEntry{};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_init();
    if (size == 0) return 0;
    const int max_book_ply = data[0] % 41;
    prepare_book_table();
    new_game();
    FILE *pgn = open_bytes(data + 1, size - 1);
    if (pgn == nullptr) fuzz_fail("cannot open the input");
    replay_pgn_games(pgn, max_book_ply);
    std::fclose(pgn);

    if (!position_is_ok()) fuzz_fail("position inconsistent after the replay");
    if (history_count > max_book_ply + 1) fuzz_fail("a game was followed beyond the ply limit");
    write_book();
    check_table_and_book();
    return 0;
}
