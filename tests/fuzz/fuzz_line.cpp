// Fuzz target: the command loop's handler of one input line, in console and
// in xboard mode. The first byte sets the mode, the diagram flag and the
// search (the design's or the strong one, for "go", analysis and hints); the rest
// is read line by line with the loop's own reader and each line handled as the
// loop would. A line may be refused, never crash; after each line the position
// must be consistent, and a line that played a move must have played a legal
// one (the mover's king not left attacked); only a take-back, a new game or a
// set-up shortens the game.
#include <cstring>

#include "driver/driver.h"
#include "driver/edit.h"
#include "driver/input.h"
#include "driver/loop.h"
#include "fuzz_support.h"
#include "position/attack.h"
#include "search/hash.h"
#include "search/shared.h"

// Lines this target must not hand over: "quit" and "exit" end the process,
// perft deeper than 2 would only measure the move generator, "hint" may
// search for half a second, and "memory" beyond a few MB would only measure
// the allocator.
static bool is_skipped(const char *line) {
    char lower[input_line_size];
    size_t i = 0;
    for (; line[i] != '\0' && i < sizeof lower - 1; ++i)
        lower[i] =
            (line[i] >= 'A' && line[i] <= 'Z') ? static_cast<char>(line[i] - 'A' + 'a') : line[i];
    lower[i] = '\0';
    if (std::strcmp(lower, "quit") == 0 || std::strcmp(lower, "exit") == 0) return true;
    if (std::strncmp(lower, "hint", 4) == 0) return true;
    if (std::strncmp(lower, "memory", 6) == 0) {
        int64_t megabytes = 0;
        if (read_decimal(lower + 6, &megabytes) != nullptr && megabytes > 4) return true;
    }
    if (std::strncmp(lower, "perft", 5) == 0) {
        int64_t depth = 0;
        if (std::strlen(lower) > 6 && read_decimal(lower + 6, &depth) != nullptr &&
            (depth > 2 || depth < 0))
            return true;
    }
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool table_ready = false;
    fuzz_init();
    if (!table_ready) {
        table_ready = true;
        hash_size = 1;
        if (!allocate_hash_table()) fuzz_fail("no transposition table");
        FILE *tells = std::fopen("gameend.txt", "w");
        if (tells != nullptr) {
            std::fputs("Thanks for the game\n \nGood luck\n", tells);
            std::fclose(tells);
        }
    }
    if (size == 0) return 0;
    new_game();
    xboard_mode = (data[0] & 1) != 0;
    show_diagram = (data[0] & 2) != 0;
    search_choice = (data[0] & 4) != 0 ? search_strong : search_design;
    force_mode = true;
    edit_mode = false;
    illegal_position = false;
    engine_side = black;
    perft_depth = 1;
    input_line[0] = '\0';

    FILE *input = open_bytes(data + 1, size - 1);
    if (input == nullptr) fuzz_fail("cannot open the input");
    while (read_input_line(input_line, input)) {
        if (std::strlen(input_line) >= input_line_size) fuzz_fail("line longer than the buffer");
        if (is_skipped(input_line)) continue;
        const int moves_before = history_count;
        handle_input_line();
        if (!position_is_ok()) fuzz_fail("position inconsistent after a line");
        if (history_count == moves_before + 1) {
            const int mover_king = side_to_move == white ? black_king_square : white_king_square;
            if (is_attacked(mover_king, side_to_move))
                fuzz_fail("a typed move left the mover's king attacked");
        } else if (history_count > moves_before + 1 || history_count < moves_before - 2) {
            // fewer moves: a take-back ("undo" one, "remove" two) or a new game
            // or set-up (none)
            if (history_count != 0)
                fuzz_fail("a line changed the game history by more than one move");
        }
    }
    std::fclose(input);
    return 0;
}
