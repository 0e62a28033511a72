// Start-up, command-line options, the banner and the one way out.
#include "driver/startup.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/builder.h"
#include "driver/driver.h"
#include "driver/input.h"
#include "driver/loop.h"
#include "platform/platform.h"
#include "position/keys.h"
#include "position/position.h"
#include "search/hash.h"
#include "search/shared.h"
#include "search/strong.h"
#include "search/tables.h"

// Turns the command line into global settings, then brings the engine up in a fixed order and
// hands control to the command loop for good. The options write straight into shared variables
// such as hash_size, tables_enabled and search_choice, so they are read before the hash table is
// allocated and the endgame tables are looked for. A bad or missing value prints a message to
// stderr and leaves through shutdown_program with code 1, which can therefore run before any hash
// table has been allocated.
constexpr int default_book_ply = 20;
constexpr int max_book_ply = 40;

// The option value as a whole number in [low, high]; no digits give 0.
static int64_t option_value(const char *text, int64_t low, int64_t high) {
    int64_t value = 0;
    read_decimal(text, &value);
    // The clamping is done in 64 bits, so a caller can narrow the result without losing bits:
    // 3000000000 with a high of INT_MAX gives 2147483647.
    return value < low ? low : (value > high ? high : value);
}

// Works in place, so the argument strings themselves change and later messages show them in lower
// case.
static void lowercase(char *text) {
    for (; *text != '\0'; ++text)
        if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
}

// Each branch steps i past what it used, and a setting takes effect as soon as it is read, so when
// an option is repeated the last one wins.
void parse_arguments(int argc, char **argv) {
    int i = 1;
    while (i < argc) {
        lowercase(argv[i]);
        if (std::strcmp(argv[i], "-hash") == 0 || std::strcmp(argv[i], "/hash") == 0) {
            if (i + 1 >= argc) {
                fprintf(stderr, "You must specify a hash size: ketril -hash <size>\n");
                shutdown_program(1);
            }
            // A size beyond 32 bits stays too large for the table to accept.
            int64_t value = option_value(argv[i + 1], INT64_MIN, INT64_MAX);
            if (value < 0) {
                fprintf(stderr, "Hash table size must be positive!\n");
                shutdown_program(1);
            }
            // Capped before the cast, which could otherwise wrap to a small or negative size:
            // 5000000000 becomes 2147483647.
            hash_size = static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value);
            i += 2;
        } else if (std::strcmp(argv[i], "-mbook") == 0 || std::strcmp(argv[i], "/mbook") == 0) {
            if (i + 1 >= argc) {
                fprintf(stderr,
                        "You must specify an input file: ketril -mbook <PGN input> [<max ply>]\n");
                shutdown_program(1);
            }
            // Kept in its original case, unlike the option words, because file names can be
            // case-sensitive.
            const char *pgn_file_name = argv[i + 1];
            int book_ply = default_book_ply;
            if (i + 2 >= argc) {
                fprintf(stderr, "No max ply set, max ply defaulted to %d.\n", default_book_ply);
            } else {
                book_ply = static_cast<int>(option_value(argv[i + 2], INT_MIN, INT_MAX));
                if (book_ply < 0) {
                    fprintf(stderr, "Max ply must be positive!\n");
                    shutdown_program(1);
                }
                // The limit itself is allowed: 40 stays as it is, while 41 is lowered to 40 with a
                // notice.
                if (book_ply > max_book_ply) {
                    fprintf(stderr, "Max ply set to %d (max ply needs to be <= %d).\n",
                            max_book_ply, max_book_ply);
                    book_ply = max_book_ply;
                }
            }
            build_book(pgn_file_name, book_ply);
        } else if (std::strcmp(argv[i], "-tables") == 0 || std::strcmp(argv[i], "/tables") == 0) {
            // the endgame tables on (the default) or off: off, no table is
            // looked for or probed and the engine searches as it always did
            if (i + 1 >= argc) {
                fprintf(stderr, "You must specify on or off: ketril -tables <on|off>\n");
                shutdown_program(1);
            }
            lowercase(argv[i + 1]);
            if (std::strcmp(argv[i + 1], "on") == 0) {
                tables_enabled = true;
            } else if (std::strcmp(argv[i + 1], "off") == 0) {
                tables_enabled = false;
            } else {
                fprintf(stderr, "Tables must be on or off: %s\n", argv[i + 1]);
                shutdown_program(1);
            }
            i += 2;
        } else if (std::strcmp(argv[i], "-search") == 0 || std::strcmp(argv[i], "/search") == 0) {
            // the design's search (the default) or the strong one
            if (i + 1 >= argc) {
                fprintf(stderr,
                        "You must specify design or strong: ketril -search <design|strong>\n");
                shutdown_program(1);
            }
            lowercase(argv[i + 1]);
            if (std::strcmp(argv[i + 1], "design") == 0) {
                search_choice = search_design;
            } else if (std::strcmp(argv[i + 1], "strong") == 0) {
                search_choice = search_strong;
            } else {
                fprintf(stderr, "Search must be design or strong: %s\n", argv[i + 1]);
                shutdown_program(1);
            }
            i += 2;
        } else if (std::strcmp(argv[i], "-strong-without") == 0 ||
                   std::strcmp(argv[i], "/strong-without") == 0 ||
                   std::strcmp(argv[i], "-strong-with") == 0 ||
                   std::strcmp(argv[i], "/strong-with") == 0) {
            // methods of the strong search switched off or on, for testing
            // them in games
            const bool without = std::strcmp(argv[i] + 1, "strong-without") == 0;
            // Both spellings share this branch; the comparison above skips the leading dash or
            // slash, so one test tells without from with.
            if (i + 1 >= argc) {
                fprintf(stderr, "You must specify method names: ketril %s <name,...>\n",
                        without ? "-strong-without" : "-strong-with");
                shutdown_program(1);
            }
            lowercase(argv[i + 1]);
            const char *bad = nullptr;
            int bad_length = 0;
            // Picks one of two parsers with the same parameters; on failure, bad and bad_length
            // mark the name to report.
            if (!(without ? parse_strong_without : parse_strong_with)(argv[i + 1], &bad,
                                                                      &bad_length)) {
                // The precision limits the output to bad_length characters, so that the rest of
                // the comma-separated list is not printed with the name.
                fprintf(stderr, "Unknown strong search method: %.*s\n", bad_length, bad);
                shutdown_program(1);
            }
            i += 2;
        } else {
            fprintf(stderr, "\nUnrecognized command line argument: %s\n\n", argv[i]);
            // Steps over this one argument only, so a value following an unknown option is
            // examined next as an option itself.
            i += 1;
        }
    }
}

void print_banner() {
    printf("\nKetrilNR version %s\n", version_text);
    printf("by Tolvenar\n\n");
    printf("Nightrider variant support by\n");
    printf("Aldous Brennick [27-06-08]\n");
    wait_seconds(2);
}

// Polls the clock without sleeping. The division drops fractions, so for 2 seconds the loop goes
// on at 199 centiseconds (1) and ends at 200 (2).
void wait_seconds(int seconds) {
    const WallTime start = get_wall_time();
    while (elapsed_centiseconds(start, get_wall_time()) / 100 < seconds) {
    }
}

// Leaves through exit, which also flushes the standard streams, so output still buffered is not
// lost.
void shutdown_program(int exit_code) {
    free_hash_table();
    exit(exit_code);
}

void run_program(int argc, char **argv) {
    init_standard_streams();
    perft_depth = 4;
    // Comes before the banner, so a rejected option ends the program without the two-second wait.
    parse_arguments(argc, argv);
    print_banner();
    init_hash_keys();
    // Needs the options read first, since "-hash" sets hash_size; without a table the program ends
    // with code 1.
    if (!allocate_hash_table()) shutdown_program(1);
    look_for_tables();
    new_game();
    show_diagram = true;
    xboard_mode = false;
    // Sends out the banner still held in the buffer before buffering is switched off.
    fflush(stdout);
    // Unbuffered, each reply reaches a front end reading from a pipe at once, with no flush after
    // every printf.
    setvbuf(stdout, nullptr, _IONBF, 0);
    // Keeps the C library from reading ahead, which would hide waiting lines from a check made on
    // the input handle itself.
    setvbuf(stdin, nullptr, _IONBF, 0);
    force_mode = false;
    engine_side = 0;
    think_clock_start = 0;
    think_clock_end = 0;
    driver_loop();
}
