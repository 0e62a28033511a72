// Fuzz target: the book probe on arbitrary book files. The first byte picks
// the position, the rest is written to ketril.obk. The probe must neither
// crash nor end the program, must leave the position as it found it, and a
// move it returns must be legal.
#include "book/book.h"
#include "book/probe.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_init();
    if (size == 0) return 0;
    set_fuzz_position(data[0]);
    FILE *book = std::fopen(book_file_name, "wb");
    if (book == nullptr) fuzz_fail("cannot write the book file");
    if (std::fwrite(data + 1, 1, size - 1, book) != size - 1) fuzz_fail("short write");
    std::fclose(book);

    book_enabled = true;
    PositionSnapshot before;
    take_snapshot(&before);
    const Move move = book_probe();
    check_unchanged(before, "book_probe");
    if (!position_is_ok()) fuzz_fail("position inconsistent after book_probe");
    if (move.from != 0 && !is_legal_game_move(move)) fuzz_fail("book_probe gave an illegal move");
    return 0;
}
