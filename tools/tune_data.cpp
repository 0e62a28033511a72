// ketril_tune_data: self-play games at a fixed number of nodes a move, whose
// quiet positions, each labelled with the game's result, are the data the
// evaluation's weights are fitted to (ketril_tune).
//
//   ketril_tune_data -openings tests/gauntlet/openings.txt -out FILE
//                    [-games N] [-first F] [-minutes M] [-nodes N]
//                    [-worker I -workers K] [-seed S] [-search design|strong]
//
// Game g (g = F + I, F + I + K, F + I + 2K, ... below N, while M minutes
// last; F is 0 unless given, and a run from F adds games F..N-1 to the data
// of an earlier run of F games with the same settings) starts
// from opening g modulo the number of lines, then plays a few random moves
// (2 to 4, drawn among the moves that keep the balance within a margin of the
// best one by a quiescence look), so that no two games are alike; from there
// the engine plays both sides, each move searched to `nodes` nodes, without
// the endgame tables. A game depends only on its number and the settings,
// not on the worker that plays it nor the games before it.
//
// Positions are written when they are quiet and the game has moved on from
// its opening: not among the opening's or the random moves' plies nor the
// four after them, the side to move not in check, the search's move neither
// a capture nor a promotion, the quiescence search's value equal to the
// static one (no capture or promotion it would play), and more men on the
// board than the endgame tables hold (four). The result is known when the
// game ends (mate, stalemate, the fifty-move rule, threefold repetition, a
// dead position), or by adjudication: a side whose score stayed above 1000
// for the last six plies (both engines agree) wins; 400 plies, or 16 plies
// within 10 of 0 after the hundredth, are a draw.
//
// One line a position: the FEN (placement, side, castling rights, "-" for
// en passant, half-move clock, move number) and the result for white, "1",
// "0.5" or "0", separated by a blank. Each worker writes its own file and
// flushes it after each game; `make tune-data` runs the workers and joins
// the files.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "game/game.h"
#include "position/attack.h"
#include "position/endings.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/position.h"
#include "position/repetition.h"
#include "position/san.h"
#include "search/alphabeta.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/shared.h"
#include "search/timing.h"
#include "tablebase/tablebase.h"

namespace {

struct Options {
    const char *openings = "tests/gauntlet/openings.txt";
    const char *out = nullptr;
    long games = 1000000;
    long first = 0;     // the number of the first game played
    double minutes = 0; // 0: no time limit
    long nodes = 20000;
    int worker = 0;
    int workers = 1;
    unsigned long seed = 1;
    int search = search_design; // search_choice of the games
};

constexpr int random_plies_min = 2;
constexpr int random_plies_span = 3;       // 2, 3 or 4 random plies
constexpr int random_margin = 60;          // centipawns a random move may give away
constexpr int plies_after_opening = 4;     // plies not written after the random ones
constexpr int table_men_limit = 4;         // positions of this many men are the tables'
constexpr int adjudicate_win_score = 1000; // kept for six plies: a win
constexpr int adjudicate_win_plies = 6;
constexpr int adjudicate_draw_from = 100; // ply from which a quiet balance is a draw
constexpr int adjudicate_draw_score = 10;
constexpr int adjudicate_draw_plies = 16;
constexpr int max_game_length = 400;

// A small generator of our own (xorshift64*), seeded per game.
struct Random {
    uint64_t state;
    uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

// The legal moves of the position.
int legal_moves(MoveList legal) {
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    const HashKey key = position_key;
    const int ep = ep_square;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        make_move(list, i);
        if (is_legal_move(list, i)) legal[n++] = list[i];
        unmake_move(list, i);
        position_key = key;
        ep_square = ep;
    }
    return n;
}

bool in_check() {
    return is_attacked(side_to_move ? white_king_square : black_king_square, side_to_move ^ 1) != 0;
}

// The quiescence search's value of the current position, as the search
// itself would start it. A search to a number of nodes ends with
// stop_search raised, and a quiescence search that finds it raised returns
// 0 after its first capture: it is lowered here, or every position with a
// capture would fail the quiet test and the random moves would depend on
// the search the game before them ended with.
int quiescence_value() {
    const int saved_ply = ply;
    ply = 1;
    stop_search = false;
    captures_only = true;
    const int v = quiescence(-mate_value, mate_value, quiescence_plies);
    captures_only = false;
    ply = saved_ply;
    return v;
}

// The FEN of the current position (no en-passant square: the positions
// written are quiet, and the evaluation does not look at it).
std::string fen_of_position() {
    static const char letters[piece_code_count] = {'?', 'P', 'p', 'N', 'n', 'K', 'k',
                                                   'R', 'r', 'Q', 'q', 'B', 'b', '?'};
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int gap = 0;
        for (int file = 0; file < 8; ++file) {
            const int code = board[square_of(file, rank)];
            if (code == empty) {
                ++gap;
                continue;
            }
            if (gap != 0) fen += static_cast<char>('0' + gap);
            gap = 0;
            fen += letters[code];
        }
        if (gap != 0) fen += static_cast<char>('0' + gap);
        if (rank != 0) fen += '/';
    }
    fen += side_to_move == white ? " w " : " b ";
    const int rights = castling_rights_of_board();
    if (rights == 0) fen += '-';
    if (rights & 1) fen += 'K';
    if (rights & 2) fen += 'Q';
    if (rights & 4) fen += 'k';
    if (rights & 8) fen += 'q';
    fen += " - " + std::to_string(fifty_count) + " 1";
    return fen;
}

std::vector<std::string> read_openings(const char *path) {
    std::vector<std::string> lines;
    FILE *file = std::fopen(path, "r");
    if (file == nullptr) return lines;
    char line[1024];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (line[0] == '#' || line[0] == '\n') continue;
        lines.emplace_back(line);
    }
    std::fclose(file);
    return lines;
}

// Plays the SAN moves of an opening line from the start position; false
// when one of them is not legal.
bool play_opening(const std::string &line) {
    char text[1024];
    std::snprintf(text, sizeof text, "%s", line.c_str());
    for (char *token = std::strtok(text, " \t\r\n"); token != nullptr;
         token = std::strtok(nullptr, " \t\r\n")) {
        if (std::strchr(token, '.') != nullptr) continue; // move number
        const Move move = parse_san(token);
        if (move.from == 0) return false;
        make_game_move(move);
    }
    return true;
}

// One random move among those that keep the balance: each legal move is
// looked at with the quiescence search, and the moves within the margin of
// the best are drawn from evenly. False when there is no legal move.
bool play_random_move(Random &random) {
    MoveList legal;
    const int n = legal_moves(legal);
    if (n == 0) return false;
    int values[max_moves];
    int best = -mate_value;
    for (int i = 0; i < n; ++i) {
        MoveList one;
        one[0] = legal[i];
        const HashKey key = position_key;
        const int ep = ep_square;
        make_move(one, 0);
        values[i] = -quiescence_value();
        unmake_move(one, 0);
        position_key = key;
        ep_square = ep;
        if (values[i] > best) best = values[i];
    }
    int candidates[max_moves];
    int c = 0;
    for (int i = 0; i < n; ++i)
        if (values[i] >= best - random_margin) candidates[c++] = i;
    make_game_move(legal[candidates[random.below(c)]]);
    return true;
}

// The result for white of a game that root_search ended, or -1 while it
// goes on.
double result_of(int result) {
    switch (result) {
    case result_white_mates:
        return 1.0;
    case result_black_mates:
        return 0.0;
    case result_none:
        return -1.0;
    default:
        return 0.5;
    }
}

// Plays game g and appends its positions to out; the number written.
int play_game(long g, const Options &options, const std::vector<std::string> &openings, FILE *out) {
    Random random{(options.seed * 0x9E3779B97F4A7C15ull) ^
                  (static_cast<uint64_t>(g) + 1) * 0xD1B54A32D192ED03ull};
    for (int k = 0; k < 8; ++k)
        random.next();
    new_game();
    post_thinking = false; // a new game turns the thinking lines on
    game_result = result_none;
    if (!play_opening(openings[static_cast<size_t>(g) % openings.size()])) return 0;
    const int random_plies = random_plies_min + random.below(random_plies_span);
    for (int i = 0; i < random_plies; ++i)
        if (!play_random_move(random)) return 0;
    const int first_written = history_count + plies_after_opening;

    clear_hash_table();
    std::vector<std::string> written;
    int win_streak = 0, win_sign = 0, draw_streak = 0;
    double result = -1;
    for (int game_ply = 0;; ++game_ply) {
        if (game_ply >= max_game_length) {
            result = 0.5;
            break;
        }
        game_result = result_none;
        const int static_value = evaluate();
        const bool quiet_candidate = history_count >= first_written && !in_check() &&
                                     men_on_board() > table_men_limit &&
                                     quiescence_value() == static_value;
        const Move move = search_fixed_nodes(options.nodes);
        if (move.from == 0 || game_result != result_none) {
            result = result_of(game_result);
            if (result < 0) result = 0.5;
            if (move.from == 0) break;
        }
        const int score = last_think_score; // for the side to move
        if (quiet_candidate && move.captured == empty && move.promoted == 0)
            written.push_back(fen_of_position());
        make_game_move(move);
        if (result >= 0) break; // the move mated
        // adjudication, on the score for white
        const int white_score = side_to_move == white ? -score : score;
        const int sign = white_score >= adjudicate_win_score    ? 1
                         : white_score <= -adjudicate_win_score ? -1
                                                                : 0;
        win_streak = sign != 0 && sign == win_sign ? win_streak + 1 : (sign != 0 ? 1 : 0);
        win_sign = sign;
        if (win_streak >= adjudicate_win_plies) {
            result = sign > 0 ? 1.0 : 0.0;
            break;
        }
        draw_streak = white_score >= -adjudicate_draw_score && white_score <= adjudicate_draw_score
                          ? draw_streak + 1
                          : 0;
        if (game_ply >= adjudicate_draw_from && draw_streak >= adjudicate_draw_plies) {
            result = 0.5;
            break;
        }
        if (fifty_count >= 100 || is_threefold_repetition() || is_dead_position()) {
            result = 0.5;
            break;
        }
    }
    const char *label = result == 1.0 ? "1" : result == 0.0 ? "0" : "0.5";
    for (const std::string &fen : written)
        std::fprintf(out, "%s %s\n", fen.c_str(), label);
    std::fflush(out);
    return static_cast<int>(written.size());
}

bool read_options(int argc, char **argv, Options *o) {
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (i + 1 >= argc) return false;
        const char *v = argv[++i];
        if (std::strcmp(a, "-openings") == 0)
            o->openings = v;
        else if (std::strcmp(a, "-out") == 0)
            o->out = v;
        else if (std::strcmp(a, "-games") == 0)
            o->games = std::atol(v);
        else if (std::strcmp(a, "-first") == 0)
            o->first = std::atol(v);
        else if (std::strcmp(a, "-minutes") == 0)
            o->minutes = std::atof(v);
        else if (std::strcmp(a, "-nodes") == 0)
            o->nodes = std::atol(v);
        else if (std::strcmp(a, "-worker") == 0)
            o->worker = std::atoi(v);
        else if (std::strcmp(a, "-workers") == 0)
            o->workers = std::atoi(v);
        else if (std::strcmp(a, "-seed") == 0)
            o->seed = std::strtoul(v, nullptr, 10);
        else if (std::strcmp(a, "-search") == 0 && std::strcmp(v, "design") == 0)
            o->search = search_design;
        else if (std::strcmp(a, "-search") == 0 && std::strcmp(v, "strong") == 0)
            o->search = search_strong;
        else
            return false;
    }
    return o->out != nullptr && o->workers >= 1 && o->worker >= 0 && o->worker < o->workers &&
           o->nodes > 0 && o->first >= 0;
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    if (!read_options(argc, argv, &options)) {
        std::fprintf(stderr, "usage: ketril_tune_data -out FILE [-openings FILE] [-games N] "
                             "[-first F] [-minutes M] [-nodes N] [-worker I -workers K] [-seed S] "
                             "[-search design|strong]\n");
        return 1;
    }
    const std::vector<std::string> openings = read_openings(options.openings);
    if (openings.empty()) {
        std::fprintf(stderr, "No openings in %s\n", options.openings);
        return 1;
    }
    FILE *out = std::fopen(options.out, "w");
    if (out == nullptr) {
        std::fprintf(stderr, "Cannot write %s\n", options.out);
        return 1;
    }
    init_hash_keys();
    if (!allocate_hash_table()) return 1;
    post_thinking = false;
    // The games are played without the endgame tables: a position of the
    // tables is never written, and with them on (even without files) the
    // search draws dead endings in its tree, which changes the games that
    // reach them from what the same settings played before.
    tables_enabled = false;
    search_choice = options.search;
    const auto start = std::chrono::steady_clock::now();
    long games = 0, positions = 0;
    for (long g = options.first + options.worker; g < options.games; g += options.workers) {
        if (options.minutes > 0) {
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
            if (spent.count() > options.minutes * 60) break;
        }
        positions += play_game(g, options, openings, out);
        ++games;
    }
    std::fclose(out);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    std::printf("worker %d: %ld games, %ld positions, %.0f s\n", options.worker, games, positions,
                spent.count());
    free_hash_table();
    return 0;
}
