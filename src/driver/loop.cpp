// The command loop: moves in SAN or coordinates, then the command words.
#include "driver/loop.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>

#include "driver/advice.h"
#include "driver/diagram.h"
#include "driver/driver.h"
#include "driver/edit.h"
#include "driver/input.h"
#include "driver/options.h"
#include "driver/startup.h"
#include "driver/takeback.h"
#include "driver/thinking.h"
#include "driver/turn.h"
#include "platform/platform.h"
#include "position/fen.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "position/position.h"
#include "position/san.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/timing.h"

constexpr int draw_accept_score = -50; // centipawns: from here down a draw offer is taken

static const char divider_line[] = "-------------------------------------------------";

static const char *const help_lines[] = {
    "diagram/d: toggle diagram display\n",
    "exit/quit: terminate Ketril\n",
    "go:        make Ketril play the side to move\n",
    "new:       start a new game\n",
    "level <x>: the xboard style command to set time\n",
    "  <x> should be in the form: <a> <b> <c> where:\n",
    "  a -> moves to TC (0 if using an ICS style TC)\n",
    "  b -> minutes per game\n",
    "  c -> increment in seconds\n",
    "nodes:     outputs the number of nodes searched\n",
    "nps:       outputs Ketril's NPS in search\n",
    "perft <x>: compute raw nodes to depth x\n",
    "post:      toggles thinking output\n",
    "xboard:    put Ketril into xboard mode\n",
};

static int clamp_to_int(int64_t value) {
    return static_cast<int>(value < INT_MIN ? INT_MIN : (value > INT_MAX ? INT_MAX : value));
}

// The board as the person playing against the engine sees it.
static void show_board() {
    printf("\n");
    print_board(stdout, 1 - engine_side);
}

// Plays a game move typed by the opponent; refused when the game history is full.
static void play_typed_move(Move move) {
    if (history_count + 1 >= max_game_plies) {
        printf("Illegal move (game too long): %s\n", input_line);
        return;
    }
    record_game_move(move);
    if (show_diagram) show_board();
}

// Sets the side to move for "white" and "black". The key follows the side,
// and an en-passant square belongs to the other side's last move, so it goes.
static void set_side_to_move(int side) {
    if (side == side_to_move) return;
    xor_key(position_key, side_keys[side_to_move]);
    xor_key(position_key, side_keys[side]);
    xor_key(position_key, ep_keys[ep_square]);
    ep_square = 0;
    side_to_move = side;
}

// The number at a fixed place of the line, when the line reaches it.
static const char *number_at(size_t offset, int64_t *value) {
    if (std::strlen(input_line) <= offset) return nullptr;
    return read_decimal(input_line + offset, value);
}

static void command_perft() {
    int64_t value = 0;
    if (number_at(6, &value) != nullptr) {
        if (value < 0) {
            printf("Perft depth must not be negative: %" PRId64 "\n", value);
            return;
        }
        perft_depth = clamp_to_int(value);
    }
    perft_nodes = 0;
    perft(perft_depth);
    printf("Raw nodes for depth %d: %" PRId64 "\n", perft_depth, perft_nodes);
}

// Seconds with an optional fraction ("0.5") in centiseconds, read like
// read_decimal; nullptr without digits.
static const char *read_centiseconds(const char *text, int64_t *value) {
    const char *p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;
    const bool negative = *p == '-';
    int64_t whole = 0;
    const char *end = read_decimal(p, &whole);
    if (end == nullptr) return nullptr;
    int64_t fraction = 0;
    if (*end == '.') {
        ++end;
        for (int digit = 0; digit < 2; ++digit) {
            fraction *= 10;
            if (*end >= '0' && *end <= '9') fraction += *end++ - '0';
        }
        while (*end >= '0' && *end <= '9')
            ++end;
    }
    if (whole > INT_MAX / 100) whole = INT_MAX / 100;
    if (whole < INT_MIN / 100) whole = INT_MIN / 100;
    *value = whole * 100 + (negative ? -fraction : fraction);
    return end;
}

// "level <moves> <base> <increment>": the base is minutes or minutes:seconds,
// the increment seconds with an optional fraction. Values not read keep theirs.
static void command_level() {
    int64_t moves = 0, minutes = 0, seconds = 0, increment = 0;
    const char *p = number_at(6, &moves);
    if (p != nullptr) {
        moves_per_control = clamp_to_int(moves);
        p = read_decimal(p, &minutes);
    }
    if (p != nullptr) {
        if (minutes > INT_MAX / 6000) minutes = INT_MAX / 6000;
        if (minutes < INT_MIN / 6000) minutes = INT_MIN / 6000;
        minutes_per_game = clamp_to_int(minutes);
        int64_t base = minutes * 6000;
        if (*p == ':') {
            p = read_decimal(p + 1, &seconds);
            if (p != nullptr) {
                if (seconds > INT_MAX / 100) seconds = INT_MAX / 100;
                if (seconds < 0) seconds = 0;
                base += minutes < 0 ? -seconds * 100 : seconds * 100;
            }
        }
        base_time = clamp_to_int(base);
    }
    if (p != nullptr && read_centiseconds(p, &increment) != nullptr)
        time_increment = clamp_to_int(increment);
    engine_clock = base_time;
    opponent_clock = base_time;
    move_time = 0;
}

// "sd <depth>": every think stops after this iteration (1 to 30); "new" lifts it.
static void command_sd() {
    int64_t depth = 0;
    if (number_at(3, &depth) == nullptr) return;
    depth_limit =
        static_cast<int>(depth < 1 ? 1 : (depth > max_iterations ? max_iterations : depth));
}

// "st <seconds>": every move takes this long (a fraction allowed); "level"
// returns to the time control's allotment, 0 or less too.
static void command_st() {
    int64_t centiseconds = 0;
    if (std::strlen(input_line) <= 3 || read_centiseconds(input_line + 3, &centiseconds) == nullptr)
        return;
    move_time = clamp_to_int(centiseconds < 0 ? 0 : centiseconds);
}

// The options come first: everything before done=1 belongs to the handshake.
static void print_feature_line() {
    print_option_features();
    printf("feature colors=1 myname=\"KetrilNR %s by Tolvenar\"", version_text);
    printf(" time=1 variants=\"fairy,nightrider\"");
    printf(" name=1 reuse=1 ping=1 draw=1 analyze=1 setboard=1 sigint=0 sigterm=0 ics=1 memory=1"
           " done=1\n");
}

// Table entries wanted by "memory", built at the next "new"; 0 for none.
static uint64_t wanted_hash_entries = 0;

// "memory N": the largest table that fits in N MB, from the next new game on
// (the front end sends it just before "new"). Sizes too small for any table
// are ignored.
static void command_memory() {
    int64_t megabytes = 0;
    if (number_at(7, &megabytes) == nullptr) return;
    const uint64_t entries = hash_entries_for_memory(megabytes);
    if (entries != 0) wanted_hash_entries = entries;
}

// A new game gets the table "memory" asked for; when that memory cannot be
// had, the table keeps its size.
static void apply_wanted_memory() {
    if (wanted_hash_entries == 0) return;
    const uint64_t entries = wanted_hash_entries;
    wanted_hash_entries = 0;
    if (hash_table != nullptr && hash_mask + 1 == entries) return;
    if (resize_hash_table(entries)) return;
    if (hash_table == nullptr) {
        fprintf(stderr, "Couldn't allocate memory for hash tables!\n");
        shutdown_program(1);
    }
    printf("Error (not enough memory): memory for %llu hash entries\n",
           static_cast<unsigned long long>(entries));
}

// "setboard <FEN>", the FEN as typed (the command word was lowercased).
static void command_setboard(const char *typed) {
    const char *fen = typed + std::strlen("setboard");
    while (*fen == ' ')
        ++fen;
    SetUpPosition position;
    if (!read_fen(fen, &position)) {
        printf("Error (bad FEN): %s\n", fen);
        return;
    }
    accept_set_up(position);
}

// XBoard's catch-all variant "fairy" has a start array of fairy pieces and
// no rules of its own: the engine tells it the board (8 x 8, the six
// orthodox pieces and their usual array) and that the knight moves as a
// nightrider (N0 in Betza's notation: the knight's leap, repeated), so the
// person sees a chess board and XBoard referees the moves.
static void describe_fairy_board() {
    printf("setup (PNBRQ................Kpnbrq................k) 8x8+0_fairy "
           "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n");
    printf("piece N& N0\n");
}

static void print_help() {
    printf("\n%s\n\n", divider_line);
    for (const char *line : help_lines)
        printf("%s", line);
    printf("\n%s\n\n", divider_line);
}

// "protover" alone, or followed by the protocol number.
static bool is_protover(const char *line) {
    if (std::strcmp(line, "protover") == 0) return true;
    if (std::strncmp(line, "protover ", 9) != 0) return false;
    int64_t version = 0;
    const char *end = read_decimal(line + 9, &version);
    return end != nullptr && *end == '\0';
}

static bool is_word(const char *line, const char *word) {
    size_t length = std::strlen(word);
    return std::strncmp(line, word, length) == 0 &&
           (line[length] == '\0' || line[length] == ' ' || line[length] == '\t');
}

// Carries out a command word (typed: the line before it was lowercased);
// false when the line is none.
static bool run_command(char *line, const char *typed) {
    if (analyze_mode && std::strcmp(line, "exit") == 0) {
        end_analysis();
    } else if (analyze_mode && std::strcmp(line, ".") == 0) {
        answer_status_request();
    } else if (std::strcmp(line, "quit") == 0 || std::strcmp(line, "exit") == 0) {
        shutdown_program(0);
    } else if (std::strcmp(line, "diagram") == 0 || std::strcmp(line, "d") == 0) {
        show_diagram = !show_diagram;
    } else if (std::strncmp(line, "perft", 5) == 0) {
        command_perft();
    } else if (std::strcmp(line, "new") == 0) {
        illegal_position = false;
        depth_limit = max_iterations;
        last_think_searched = false;
        new_game();
        apply_wanted_memory();
        clear_hash_depths();
        force_mode = false;
        engine_side = black;
    } else if (std::strcmp(line, "xboard") == 0) {
        xboard_mode = true;
        show_diagram = !show_diagram;
        ignore_interrupt_signal();
        printf("\n");
    } else if (std::strcmp(line, "nodes") == 0) {
        double share = node_count == 0 ? 0.0
                                       : static_cast<double>(qnode_count) /
                                             static_cast<double>(node_count) * 100.0;
        printf("Number of nodes: %" PRId64 " (%0.2f%% qnodes)\n", node_count, share);
    } else if (std::strcmp(line, "nps") == 0) {
        int64_t elapsed = think_clock_end - think_clock_start;
        if (elapsed == 0)
            printf("NPS: N/A\n");
        else
            printf("NPS: %" PRId64 "\n",
                   static_cast<int64_t>(static_cast<double>(node_count) / (elapsed / 1000.0)));
    } else if (std::strcmp(line, "post") == 0) {
        post_thinking = xboard_mode ? true : !post_thinking;
    } else if (std::strcmp(line, "nopost") == 0) {
        post_thinking = false;
    } else if (std::strcmp(line, "random") == 0) {
    } else if (is_protover(line)) {
        print_feature_line();
    } else if (std::strcmp(line, "ping") == 0 || std::strncmp(line, "ping ", 5) == 0) {
        printf("pong%s\n", line + 4);
    } else if (is_word(line, "variant")) {
        char name[input_line_size] = "";
        if (sscanf(line, "variant %255s", name) == 1 &&
            (std::strcmp(name, "fairy") == 0 || std::strcmp(name, "nightrider") == 0)) {
            printf("[KetrilNR variant = nightrider]\n");
            if (xboard_mode && std::strcmp(name, "fairy") == 0) describe_fairy_board();
        }
    } else if (std::strcmp(line, "hard") == 0 || std::strcmp(line, "easy") == 0) {
        ponder_enabled = line[0] == 'h';
    } else if (std::strcmp(line, "?") == 0) {
    } else if (std::strcmp(line, "white") == 0) {
        set_side_to_move(white);
        engine_side = black;
    } else if (std::strcmp(line, "black") == 0) {
        set_side_to_move(black);
        engine_side = white;
    } else if (std::strcmp(line, "force") == 0) {
        force_mode = true;
    } else if (std::strcmp(line, "go") == 0) {
        engine_side = side_to_move;
        force_mode = false;
        if (illegal_position && !xboard_mode) print_refused_position_note();
    } else if (std::strncmp(line, "time", 4) == 0) {
        int64_t value = 0;
        if (number_at(5, &value) != nullptr) engine_clock = clamp_to_int(value);
    } else if (std::strncmp(line, "otim", 4) == 0) {
        int64_t value = 0;
        if (number_at(5, &value) != nullptr) opponent_clock = clamp_to_int(value);
    } else if (std::strncmp(line, "level", 5) == 0) {
        command_level();
    } else if (std::strncmp(line, "result", 6) == 0) {
        last_think_searched = false;
        send_gameend_tells();
        illegal_position = false;
        new_game();
        force_mode = false;
        engine_side = black;
    } else if (is_word(line, "sd")) {
        command_sd();
    } else if (is_word(line, "st")) {
        command_st();
    } else if (std::strcmp(line, "draw") == 0) {
        // a draw is welcome once the engine's own search sees itself half a
        // pawn or more behind
        if (last_think_searched && last_think_score <= draw_accept_score) printf("offer draw\n");
    } else if (std::strcmp(line, "help") == 0) {
        print_help();
    } else if (xboard_mode &&
               (std::strcmp(line, "undo") == 0 || std::strcmp(line, "remove") == 0)) {
        // "undo" takes back one move (the front end sends it in force mode),
        // "remove" the last two, so the same side is on move again
        if (!take_back_moves(line[0] == 'u' ? 1 : 2)) printf("Error (no move to undo): %s\n", line);
    } else if (xboard_mode && std::strcmp(line, "edit") == 0) {
        begin_edit();
    } else if (xboard_mode && std::strcmp(line, "analyze") == 0) {
        begin_analysis();
    } else if (std::strcmp(line, "hint") == 0) {
        if (illegal_position && !xboard_mode)
            print_refused_position_note();
        else
            print_hint();
    } else if (std::strcmp(line, "bk") == 0) {
        print_book_moves();
    } else if (is_word(line, "setboard")) {
        command_setboard(typed);
    } else if (is_word(line, "memory")) {
        command_memory();
    } else if (is_word(line, "option")) {
        set_engine_option(line);
    } else {
        return false;
    }
    return true;
}

// A move while the last set-up stands refused: "Illegal move", and at the
// console why.
static void refuse_move_after_refused_position(const char *typed) {
    printf("Illegal move: %s\n", typed);
    if (!xboard_mode) print_refused_position_note();
}

void handle_input_line() {
    if (edit_mode) {
        handle_edit_line(input_line);
        return;
    }
    // after a refused set-up every move is refused, until "new" or "edit";
    // the person at the console is told why
    Move move = parse_san(input_line);
    if (move.from != 0) {
        if (illegal_position)
            refuse_move_after_refused_position(input_line);
        else
            play_typed_move(move);
        return;
    }
    if (is_coordinate_text(input_line)) {
        if (illegal_position)
            refuse_move_after_refused_position(input_line);
        else if (text_to_move(input_line, &move))
            play_typed_move(move);
        else
            printf("Illegal move: %s\n", input_line);
        return;
    }
    char typed[input_line_size];
    std::memcpy(typed, input_line, sizeof typed);
    for (char *c = input_line; *c != '\0'; ++c)
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    if (!run_command(input_line, typed) && !xboard_mode) printf("Illegal move: %s\n", input_line);
}

// Once a write to standard output has failed, nobody listens any more.
static void check_output() {
    if (ferror(stdout)) shutdown_program(0);
}

void driver_loop() {
    for (;;) {
        check_output();
        if (analyze_mode) {
            // analysis until a line arrives (or, once it has ended, nothing)
            if (!edit_mode && !illegal_position) analyse_position();
            check_output();
        } else if (side_to_move == engine_side && !force_mode && !illegal_position) {
            engine_turn();
            check_output();
        }
        // pondering until a line arrives: the person's move, or anything else
        if (may_ponder()) {
            ponder();
            check_output();
        }
        if (!xboard_mode) {
            if (show_diagram && std::strcmp(input_line, "help") != 0) show_board();
            printf("Ketril> ");
        }
        // The end of input ends the program: nobody is left to send a line.
        if (!read_input_line(input_line, stdin)) shutdown_program(0);
        handle_input_line();
    }
}
