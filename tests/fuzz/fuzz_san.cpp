// Fuzz target: parse_san and looks_like_san on arbitrary bytes, from several
// positions. Neither may change the position or the text; a move parse_san
// returns must be a legal move of the position.
#include <cstring>

#include "fuzz_support.h"
#include "position/san.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_init();
    if (size == 0) return 0;
    set_fuzz_position(data[0]);
    // the rest as text, cut at a NUL byte as a C string would be
    char text[4096];
    size_t length = size - 1 < sizeof text - 1 ? size - 1 : sizeof text - 1;
    std::memcpy(text, data + 1, length);
    text[length] = '\0';
    char copy[sizeof text];
    std::memcpy(copy, text, sizeof text);

    PositionSnapshot before;
    take_snapshot(&before);
    looks_like_san(text);
    check_unchanged(before, "looks_like_san");
    const Move move = parse_san(text);
    check_unchanged(before, "parse_san");
    if (!position_is_ok()) fuzz_fail("position inconsistent after parse_san");
    if (std::memcmp(copy, text, sizeof text) != 0) fuzz_fail("the text was changed");
    if (move.from != 0 && !is_legal_game_move(move)) fuzz_fail("parse_san gave an illegal move");
    return 0;
}
