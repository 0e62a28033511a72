// A match runner: KetrilNR against an opponent engine (Fairy-Max, or
// KetrilNR itself with other arguments) over the xboard protocol, without a
// graphical front end.
//
// The runner is the arbiter: it keeps both clocks in real time (an engine
// whose clock runs out loses), replays every move on the library's board (an
// illegal move loses), ends games by the rules (mate, stalemate, the
// fifty-move rule, threefold repetition, a dead position), plays each
// opening of a list with both colours, runs several games at once in worker
// processes, and writes a PGN of all games and a report: score, Elo with its
// 95% interval, time and depth per move, and the games KetrilNR drew from
// positions it judged won.
//
//   ketril_gauntlet --ketril build/ketril --openings tests/gauntlet/openings.txt
//                   --out build/gauntlet [--games N] [--jobs 6] [--tc 10] [--inc 0.1]
//                   [--tables DIR] [--ketril-args "-tables off"]
//                   [--opponent build/ketril --opponent-args "-search design"]
//                   [--sprt "elo0=0 elo1=5 alpha=0.05 beta=0.05"]
//
// KetrilNR finds its endgame tables in its working directory: --tables links
// every table file of DIR into each worker's folder, where the engines run;
// --ketril-args hands KetrilNR further command-line words (split at blanks),
// such as "-tables off" for a run without them.
//
// The opponent is Fairy-Max, started with its hash size and the nightrider
// game definition (--opponent-ini), unless --opponent-args is given: then it
// is started with those words alone, as KetrilNR is (the tables linked into
// its folder too). Each engine runs in a folder of its own inside the
// worker's folder, so two KetrilNR never share a file.
//
// --sprt plays a sequential probability ratio test (support/sprt.h) on game
// pairs: the games are handed out two by two, and no new pair starts once
// the log-likelihood ratio of the finished pairs has left its bounds (from
// the tenth pair on) or --games is reached; the games still being played are
// finished and counted. The openings cycle; from the second round through
// the list on, each line gets --cycle-plies more plies (default 2), quiet
// moves to squares the other side does not attack, drawn by a generator
// seeded with the pair's number, the same for both games of the pair.
//
// The board is the library's one global position, so each game is played in
// a worker process of its own pair of engines. The exit status is 0 when
// every game was played and none ended by an illegal move, a false claim or
// an engine fault.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "position/attack.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "position/position.h"
#include "position/san.h"
#include "support/moves.h"
#include "support/referee.h"
#include "support/setup.h"
#include "support/sprt.h"

namespace {

struct Options {
    std::string ketril;                   // the KetrilNR binary under test
    std::vector<std::string> ketril_args; // its further command-line words
    std::string tables; // a folder of endgame tables linked into each worker's folder
    std::string opponent = "fairymax";
    std::string opponent_name = "Fairy-Max";
    std::string opponent_ini;               // the nightrider game definition for Fairy-Max
    int opponent_hash = 20;                 // Fairy-Max's first argument
    bool opponent_ketril = false;           // started with opponent_args (KetrilNR)
    std::vector<std::string> opponent_args; // its command-line words then
    std::string openings_file;
    std::string out = "gauntlet";
    std::string label = "KetrilNR";
    int games = 0; // 0: every opening with both colours
    int first_game = 0;
    int jobs = 6;
    int base_ms = 10000;
    int inc_ms = 100;
    int max_plies = 600; // a longer game is stopped as a draw
    bool ponder = false; // both engines think on the other's time ("hard")
    bool sprt = false;   // stop at the SPRT's decision
    SprtBounds bounds;
    int cycle_plies = 2; // plies added to the openings from their second round on
};

// The SPRT decides from this many finished pairs on: the normal
// approximation of the test needs a sample that shows the spread of results.
constexpr long sprt_min_pairs = 10;

enum Termination : int {
    end_mate,
    end_stalemate,
    end_fifty,
    end_repetition,
    end_dead,
    end_flag,
    end_illegal,
    end_resign,
    end_false_claim,
    end_move_limit,
    end_fault,
    termination_count
};
const char *const termination_names[termination_count] = {
    "checkmate",     "stalemate",    "fifty-move rule", "threefold repetition",
    "dead position", "time forfeit", "illegal move",    "resignation",
    "false claim",   "move limit",   "engine fault"};

// What one move cost its engine, from the runner's clock and the engine's
// last thinking line before the move.
struct MoveStat {
    int ms = 0;
    int depth = -1; // -1: no thinking line
    int score = 0;  // centipawns, the mover's point of view
    bool has_score = false;
};

struct GameResult {
    int game = 0;
    int ketril_white = 1;
    int points2 = 1; // KetrilNR's points times two: 0, 1, 2
    Termination termination = end_fault;
    std::string detail;
    std::vector<std::string> san;
    std::vector<MoveStat> stats; // one per ply after the opening
    int opening_plies = 0;
};

bool starts_with(const std::string &text, const char *prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// ---------------------------------------------------------------- the rules

// The position as the rules of repetition see it: pieces on their squares,
// side to move, castling rights (king and rook unmoved), and the en-passant
// captures that are legal. Written out in full, so that the runner does not
// rely on the engine library's keys.
std::string rules_position(const MoveList legal, int legal_count) {
    std::string text;
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            text += static_cast<char>('a' + board[square_of(file, rank)]);
    text += side_to_move == white ? 'w' : 'b';
    auto unmoved = [](int king, int rook) {
        return board[king] != empty && board[rook] != empty && square_move_count[king] == 0 &&
               square_move_count[rook] == 0;
    };
    text += unmoved(e1, h1) ? 'K' : '-';
    text += unmoved(e1, a1) ? 'Q' : '-';
    text += unmoved(e8, h8) ? 'k' : '-';
    text += unmoved(e8, a8) ? 'q' : '-';
    for (int i = 0; i < legal_count; ++i)
        if (legal[i].ep) {
            text += static_cast<char>('0' + legal[i].from % 64);
            text += static_cast<char>('0' + legal[i].to % 64);
        }
    return text;
}

// ---------------------------------------------------------------- SAN

// The SAN of a legal move of the current position, as the library writes it.
std::string san_text(const Move &move) {
    char text[san_text_size];
    move_to_san(text, move);
    return text;
}

// ---------------------------------------------------------------- engines

struct Engine {
    EngineProcess process;
    bool ketril = false;
    std::string name;
};

bool start(Engine *engine, const Options &options, const std::string &directory,
           std::string *fault) {
    std::vector<std::string> command;
    if (engine->ketril) {
        command = {options.ketril};
        command.insert(command.end(), options.ketril_args.begin(), options.ketril_args.end());
    } else if (options.opponent_ketril) {
        command = {options.opponent};
        command.insert(command.end(), options.opponent_args.begin(), options.opponent_args.end());
    } else {
        command = {options.opponent, std::to_string(options.opponent_hash)};
        if (!options.opponent_ini.empty()) command.push_back(options.opponent_ini);
    }
    const std::string errors = directory + "/engine.err";
    if (!start_engine(&engine->process, command, directory, errors)) {
        *fault = "cannot start " + command[0];
        return false;
    }
    return handshake(&engine->process, 10000, fault);
}

// Sends ping n and reads everything up to its pong (a move still on its way
// after a flag, result lines), so that nothing of one game leaks into the next.
bool drain(Engine *engine, int n) {
    if (!send_text(&engine->process, "ping " + std::to_string(n) + "\n")) return false;
    const std::string pong = "pong " + std::to_string(n);
    std::string line;
    while (read_engine_line(&engine->process, &line, 30000))
        if (line == pong) return true;
    return false;
}

// A thinking line "depth score time nodes pv...": true with depth and score.
bool read_thinking(const std::string &line, int *depth, int *score) {
    int d = 0, s = 0, t = 0;
    long nodes = 0;
    if (std::sscanf(line.c_str(), " %d %d %d %ld", &d, &s, &t, &nodes) != 4) return false;
    *depth = d;
    *score = s;
    return true;
}

// ---------------------------------------------------------------- one game

GameResult play_one(Engine engines[2], const Options &options, int game,
                    const std::vector<std::string> &opening, size_t openings_in_list) {
    GameResult result;
    result.game = game;
    result.ketril_white = game % 2 == 0 ? 1 : 0;
    // engine index by colour: seat[1] white, seat[0] black
    Engine *seat[2];
    seat[result.ketril_white] = &engines[0];
    seat[result.ketril_white ^ 1] = &engines[1];

    init_hash_keys();
    new_game();
    char level[64];
    std::snprintf(level, sizeof level, "level 0 %d:%02d %g\n", options.base_ms / 60000,
                  options.base_ms / 1000 % 60, options.inc_ms / 1000.0);
    for (int side = 0; side < 2; ++side) {
        std::string setup = "new\n";
        if (!seat[side]->ketril && !options.opponent_ketril) setup += "variant nightrider\n";
        setup += options.ponder ? "force\nhard\npost\n" : "force\neasy\npost\n";
        setup += level;
        send_text(&seat[side]->process, setup);
    }

    std::vector<std::string> seen; // rules positions since the game began
    auto finish = [&](Termination how, int white_points2, const std::string &detail) {
        result.termination = how;
        result.points2 = result.ketril_white ? white_points2 : 2 - white_points2;
        result.detail = detail;
        return result;
    };

    // the opening, told to both engines
    for (const std::string &san : opening) {
        MoveList legal;
        const int count = legal_moves(legal);
        seen.push_back(rules_position(legal, count));
        const Move move = parse_san(san.c_str());
        if (move.from == 0) return finish(end_fault, 1, "opening move " + san + " is not legal");
        char text[8];
        move_to_text(text, move);
        result.san.push_back(san_text(move));
        play_game_move(text);
        for (int side = 0; side < 2; ++side)
            send_text(&seat[side]->process, std::string(text) + "\n");
        ++result.opening_plies;
    }
    // later rounds through the list: a few more plies, the same for the pair
    const int round = game / 2 / static_cast<int>(openings_in_list);
    uint64_t seed = 0x9e3779b97f4a7c15ull * static_cast<uint64_t>(game / 2 + 1);
    for (int ply = 0; round > 0 && ply < options.cycle_plies; ++ply) {
        MoveList legal;
        const int count = legal_moves(legal);
        seen.push_back(rules_position(legal, count));
        std::vector<int> quiet;
        for (int i = 0; i < count; ++i) {
            if (legal[i].captured != empty || legal[i].promoted != 0 || legal[i].castle != 0 ||
                legal[i].ep)
                continue;
            make_move(legal, i);
            const bool safe = !is_attacked(legal[i].to, side_to_move);
            unmake_move(legal, i);
            if (safe) quiet.push_back(i);
        }
        if (quiet.empty()) break;
        // splitmix64
        seed += 0x9e3779b97f4a7c15ull;
        uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        const Move move = legal[quiet[z % quiet.size()]];
        char text[8];
        move_to_text(text, move);
        result.san.push_back(san_text(move));
        play_game_move(text);
        for (int side = 0; side < 2; ++side)
            send_text(&seat[side]->process, std::string(text) + "\n");
        ++result.opening_plies;
    }

    long clock[2] = {options.base_ms, options.base_ms};
    bool playing[2] = {false, false};
    std::string line_read;
    std::string forwarded;
    for (;;) {
        MoveList legal;
        const int count = legal_moves(legal);
        const std::string here = rules_position(legal, count);
        if (count == 0) {
            if (!side_to_move_in_check()) return finish(end_stalemate, 1, "stalemate");
            return finish(end_mate, side_to_move == white ? 0 : 2,
                          side_to_move == white ? "black mates" : "white mates");
        }
        if (fifty_count >= 100) return finish(end_fifty, 1, "fifty moves");
        int repeats = 0;
        for (int i = static_cast<int>(seen.size()) - 2;
             i >= 0 && i >= static_cast<int>(seen.size()) - fifty_count; i -= 2)
            if (seen[i] == here) ++repeats;
        if (repeats >= 2) return finish(end_repetition, 1, "threefold repetition");
        if (dead_position()) return finish(end_dead, 1, "dead position");
        if (static_cast<int>(result.san.size()) >= options.max_plies)
            return finish(end_move_limit, 1, "move limit");
        seen.push_back(here);

        const int mover = side_to_move;
        Engine *engine = seat[mover];
        // What a pondering engine wrote on the other's time belongs to no
        // move of its own: its clock and its depth count from the move sent.
        if (options.ponder)
            while (read_engine_line(&engine->process, &line_read, 0)) {
            }
        std::string text = "time " + std::to_string(clock[mover] / 10) + "\notim " +
                           std::to_string(clock[mover ^ 1] / 10) + "\n";
        if (!forwarded.empty()) text += forwarded + "\n";
        if (!playing[mover]) text += "go\n";
        playing[mover] = true;
        const long sent = millisecond_clock();
        if (!send_text(&engine->process, text))
            return finish(end_fault, mover ? 0 : 2, engine->name + " gone");

        MoveStat stat;
        std::string line, move_text;
        for (;;) {
            const long left = clock[mover] - (millisecond_clock() - sent);
            if (left < 0) break;
            if (!read_engine_line(&engine->process, &line, static_cast<int>(left) + 1)) {
                if (engine->process.from_engine < 0)
                    return finish(end_fault, mover ? 0 : 2, engine->name + " closed its output");
                continue;
            }
            if (starts_with(line, "move ")) {
                move_text = line.substr(5);
                break;
            }
            if (line == "resign" || starts_with(line, "tellics resign"))
                return finish(end_resign, mover ? 0 : 2, engine->name + " resigns");
            // the runner ends every game the rules end before it asks for a
            // move, so a result line here claims what the board does not hold
            if (starts_with(line, "1-0") || starts_with(line, "0-1") ||
                starts_with(line, "1/2-1/2"))
                return finish(end_false_claim, mover ? 0 : 2, engine->name + " claimed " + line);
            int depth, score;
            if (read_thinking(line, &depth, &score)) {
                stat.depth = depth;
                stat.score = score;
                stat.has_score = true;
            }
        }
        const long used = millisecond_clock() - sent;
        stat.ms = static_cast<int>(used);
        clock[mover] -= used;
        if (move_text.empty() || clock[mover] < 0) {
            // a move that arrives after the flag fell counts for nothing
            send_text(&engine->process, "force\n");
            return finish(end_flag, mover ? 0 : 2,
                          engine->name + " lost on time (" + std::to_string(used) + " ms)");
        }
        clock[mover] += options.inc_ms;
        Move played;
        bool legal_move = text_to_move(move_text.c_str(), &played) == 1;
        int index = -1;
        for (int i = 0; legal_move && i < count; ++i)
            if (legal[i].from == played.from && legal[i].to == played.to &&
                legal[i].promoted == played.promoted)
                index = i;
        if (index < 0)
            return finish(end_illegal, mover ? 0 : 2, engine->name + " played " + move_text);
        // the PGN must read back: the SAN written names this move and no other
        const std::string san = san_text(legal[index]);
        const Move read_back = parse_san(san.c_str());
        if (read_back.from != legal[index].from || read_back.to != legal[index].to ||
            read_back.promoted != legal[index].promoted)
            return finish(end_fault, 1, "the runner wrote " + san + " for " + move_text);
        result.san.push_back(san);
        result.stats.push_back(stat);
        play_game_move(move_text.c_str());
        forwarded = move_text;
    }
}

// ---------------------------------------------------------------- records

std::string result_text(const GameResult &r) {
    const int white_points2 = r.ketril_white ? r.points2 : 2 - r.points2;
    return white_points2 == 2 ? "1-0" : white_points2 == 0 ? "0-1" : "1/2-1/2";
}

// A game as one line for the parent: fields separated by tabs, moves and
// their statistics separated by blanks.
std::string encode(const GameResult &r) {
    std::string line = std::to_string(r.game) + "\t" + std::to_string(r.ketril_white) + "\t" +
                       std::to_string(r.points2) + "\t" + std::to_string(r.termination) + "\t" +
                       std::to_string(r.opening_plies) + "\t" + r.detail + "\t";
    for (size_t i = 0; i < r.san.size(); ++i)
        line += (i ? " " : "") + r.san[i];
    line += "\t";
    for (size_t i = 0; i < r.stats.size(); ++i) {
        const MoveStat &s = r.stats[i];
        if (i) line += ' ';
        line += std::to_string(s.ms);
        line += ',';
        line += std::to_string(s.depth);
        line += ',';
        line += s.has_score ? std::to_string(s.score) : std::string("x");
    }
    return line;
}

std::vector<std::string> split(const std::string &text, char by) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(by, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

bool decode(const std::string &line, GameResult *r) {
    const std::vector<std::string> f = split(line, '\t');
    if (f.size() != 8) return false;
    r->game = std::atoi(f[0].c_str());
    r->ketril_white = std::atoi(f[1].c_str());
    r->points2 = std::atoi(f[2].c_str());
    r->termination = static_cast<Termination>(std::atoi(f[3].c_str()));
    r->opening_plies = std::atoi(f[4].c_str());
    r->detail = f[5];
    if (!f[6].empty()) r->san = split(f[6], ' ');
    if (!f[7].empty())
        for (const std::string &item : split(f[7], ' ')) {
            MoveStat s;
            const std::vector<std::string> v = split(item, ',');
            if (v.size() != 3) return false;
            s.ms = std::atoi(v[0].c_str());
            s.depth = std::atoi(v[1].c_str());
            s.has_score = v[2] != "x";
            if (s.has_score) s.score = std::atoi(v[2].c_str());
            r->stats.push_back(s);
        }
    return true;
}

void write_pgn(FILE *out, const GameResult &r, const Options &options, const char *date) {
    const std::string white = r.ketril_white ? options.label : options.opponent_name;
    const std::string black = r.ketril_white ? options.opponent_name : options.label;
    std::fprintf(out,
                 "[Event \"KetrilNR gauntlet\"]\n[Site \"?\"]\n[Date \"%s\"]\n[Round \"%d\"]\n",
                 date, r.game + 1);
    std::fprintf(out, "[White \"%s\"]\n[Black \"%s\"]\n[Result \"%s\"]\n", white.c_str(),
                 black.c_str(), result_text(r).c_str());
    std::fprintf(out, "[Variant \"nightrider\"]\n[TimeControl \"%g+%g\"]\n[Termination \"%s\"]\n",
                 options.base_ms / 1000.0, options.inc_ms / 1000.0,
                 termination_names[r.termination]);
    std::fprintf(out, "\n");
    std::string text;
    for (size_t i = 0; i < r.san.size(); ++i) {
        std::string item;
        if (i % 2 == 0) item += std::to_string(i / 2 + 1) + ". ";
        item += r.san[i];
        if (static_cast<int>(i) >= r.opening_plies) {
            const MoveStat &s = r.stats[i - r.opening_plies];
            char note[64];
            if (s.has_score)
                std::snprintf(note, sizeof note, " {%+.2f/%d %.2fs}", s.score / 100.0, s.depth,
                              s.ms / 1000.0);
            else
                std::snprintf(note, sizeof note, " {%.2fs}", s.ms / 1000.0);
            item += note;
        } else if (static_cast<int>(i) == r.opening_plies - 1) {
            item += " {opening}";
        }
        text += item + " ";
    }
    text += "{" + r.detail + "} " + result_text(r);
    // lines of at most 79 characters, broken at blanks outside comments
    std::string line;
    bool in_comment = false;
    std::string word;
    auto flush_word = [&]() {
        if (word.empty()) return;
        if (!line.empty() && line.size() + 1 + word.size() > 79) {
            std::fprintf(out, "%s\n", line.c_str());
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    };
    for (char c : text) {
        if (c == '{') in_comment = true;
        if (c == '}') in_comment = false;
        if (c == ' ' && !in_comment)
            flush_word();
        else
            word += c;
    }
    flush_word();
    std::fprintf(out, "%s\n\n", line.c_str());
}

// ---------------------------------------------------------------- workers

// Links every table file (*.ktb) of the folder into the directory, replacing
// links of an earlier run; nothing when the folder is empty (no tables).
void link_tables(const std::string &folder, const std::string &directory) {
    if (folder.empty()) return;
    DIR *listing = opendir(folder.c_str());
    if (listing == nullptr) return;
    while (const dirent *entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".ktb") != 0) continue;
        const std::string link_path = directory + "/" + name;
        unlink(link_path.c_str());
        if (symlink((folder + "/" + name).c_str(), link_path.c_str()) != 0)
            std::fprintf(stderr, "cannot link %s into %s\n", name.c_str(), directory.c_str());
    }
    closedir(listing);
}

[[noreturn]] void worker(const Options &options, int index, int queue_fd, int report_fd,
                         const std::vector<std::vector<std::string>> &openings) {
    const std::string directory = options.out + "/worker-" + std::to_string(index);
    mkdir(directory.c_str(), 0755);
    // each engine in a folder of its own: KetrilNR's tables in both when the
    // opponent is KetrilNR as well
    const std::string folders[2] = {directory + "/ketril", directory + "/opponent"};
    for (const std::string &folder : folders)
        mkdir(folder.c_str(), 0755);
    link_tables(options.tables, folders[0]);
    if (options.opponent_ketril) link_tables(options.tables, folders[1]);
    Engine engines[2];
    engines[0].ketril = true;
    engines[0].name = options.label;
    engines[1].name = options.opponent_name;
    bool running = false;
    int ping = 0;
    auto report = [report_fd](const std::string &line) {
        const std::string text = line + "\n";
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(report_fd, text.data() + done, text.size() - done);
            if (n <= 0) _exit(2);
            done += static_cast<size_t>(n);
        }
    };
    int game;
    while (read(queue_fd, &game, sizeof game) == static_cast<ssize_t>(sizeof game)) {
        if (!running) {
            std::string fault;
            running = start(&engines[0], options, folders[0], &fault) &&
                      start(&engines[1], options, folders[1], &fault);
            if (!running) {
                report("F\t" + fault);
                stop_engine(&engines[0].process, 2000);
                stop_engine(&engines[1].process, 2000);
                sleep(1);
                continue; // the game is lost to the run; the report counts faults
            }
        }
        const GameResult r = play_one(engines, options, game,
                                      openings[(game / 2) % openings.size()], openings.size());
        report("G\t" + encode(r));
        // a clean slate for the next game: force mode and nothing left unread;
        // a pair that does not answer is replaced
        for (Engine &engine : engines) {
            send_text(&engine.process, "force\n");
            if (!drain(&engine, ++ping)) running = false;
        }
        if (!running || r.termination == end_fault) {
            stop_engine(&engines[0].process, 2000);
            stop_engine(&engines[1].process, 2000);
            running = false;
        }
    }
    if (running) {
        stop_engine(&engines[0].process, 2000);
        stop_engine(&engines[1].process, 2000);
    }
    _exit(0);
}

// ---------------------------------------------------------------- report

// The finished pairs (both games of one opening, game numbers 2k and 2k+1)
// counted by KetrilNR's points in half points, 0 to 4; *unpaired gets the
// games whose partner is missing (a fault, or a run cut short).
void count_pairs(const std::vector<GameResult> &games, long pairs[5], long *unpaired) {
    for (int i = 0; i < 5; ++i)
        pairs[i] = 0;
    *unpaired = 0;
    std::vector<int> points;
    for (const GameResult &r : games) {
        const size_t pair = static_cast<size_t>(r.game / 2);
        if (points.size() <= pair) points.resize(pair + 1, -1);
        if (points[pair] < 0) {
            points[pair] = r.points2;
            ++*unpaired;
        } else {
            ++pairs[points[pair] + r.points2];
            --*unpaired;
        }
    }
}

// The SPRT's state at the finished games.
struct SprtState {
    long pairs = 0;
    double llr = 0;
    SprtDecision decision = sprt_continue;
};

SprtState sprt_state(const std::vector<GameResult> &games, const SprtBounds &bounds) {
    long pairs[5], unpaired;
    count_pairs(games, pairs, &unpaired);
    SprtState state;
    for (long p : pairs)
        state.pairs += p;
    state.llr = sprt_llr(pair_sample(pairs), bounds);
    if (state.pairs >= sprt_min_pairs) state.decision = sprt_decision(state.llr, bounds);
    return state;
}

std::string elo_text(double elo) {
    if (std::isinf(elo)) return elo > 0 ? "+inf" : "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f", elo);
    return text;
}

std::string report_text(const std::vector<GameResult> &games, const Options &options, int faults,
                        const SprtState &decided) {
    std::string text;
    char buffer[512];
    auto add = [&](const char *format, auto... values) {
        std::snprintf(buffer, sizeof buffer, format, values...);
        text += buffer;
    };
    int wins = 0, draws = 0, losses = 0;
    int by_end[termination_count] = {};
    int colour_points2[2] = {0, 0}, colour_games[2] = {0, 0};
    for (const GameResult &r : games) {
        if (r.points2 == 2)
            ++wins;
        else if (r.points2 == 1)
            ++draws;
        else
            ++losses;
        ++by_end[r.termination];
        colour_points2[r.ketril_white] += r.points2;
        ++colour_games[r.ketril_white];
    }
    const int n = static_cast<int>(games.size());
    add("%s vs %s, %g s + %g s, %d games (+%d =%d -%d)\n", options.label.c_str(),
        options.opponent_name.c_str(), options.base_ms / 1000.0, options.inc_ms / 1000.0, n, wins,
        draws, losses);
    add("Pondering: %s\n", options.ponder ? "both engines" : "off");
    if (n > 0) {
        const EloEstimate e = elo_estimate(game_sample(losses, draws, wins));
        add("Score: %.1f / %d = %.1f%%   (as white %.1f / %d, as black %.1f / %d)\n",
            wins + 0.5 * draws, n, 100 * e.score, colour_points2[1] / 2.0, colour_games[1],
            colour_points2[0] / 2.0, colour_games[0]);
        add("Elo: %s  (95%%: %s .. %s; logistic, from the games)\n", elo_text(e.elo).c_str(),
            elo_text(e.low).c_str(), elo_text(e.high).c_str());
        long pairs[5], unpaired;
        count_pairs(games, pairs, &unpaired);
        const EloEstimate p = elo_estimate(pair_sample(pairs));
        const long pair_count = pairs[0] + pairs[1] + pairs[2] + pairs[3] + pairs[4];
        if (pair_count > 0)
            add("Pairs: %ld (0, 1/2, 1, 3/2, 2 points: %ld %ld %ld %ld %ld; %ld unpaired games); "
                "Elo %s (95%%: %s .. %s)\n",
                pair_count, pairs[0], pairs[1], pairs[2], pairs[3], pairs[4], unpaired,
                elo_text(p.elo).c_str(), elo_text(p.low).c_str(), elo_text(p.high).c_str());
    }
    if (options.sprt) {
        const SprtBounds &b = options.bounds;
        const SprtState now = sprt_state(games, b);
        add("SPRT: elo0=%g elo1=%g alpha=%g beta=%g (logistic Elo, game pairs)\n", b.elo0, b.elo1,
            b.alpha, b.beta);
        add("LLR: %.2f (%.2f, %.2f) at %ld pairs: %s\n", now.llr, sprt_lower_bound(b),
            sprt_upper_bound(b), now.pairs,
            decided.decision == sprt_accept_h1   ? "H1 accepted"
            : decided.decision == sprt_accept_h0 ? "H0 accepted"
                                                 : "undecided");
        if (decided.decision != sprt_continue)
            add("  (decided at %ld pairs, LLR %.2f; the games then under way were finished)\n",
                decided.pairs, decided.llr);
    }
    text += "Endings:";
    for (int t = 0; t < termination_count; ++t)
        if (by_end[t]) add(" %s %d;", termination_names[t], by_end[t]);
    add("\nRunner faults (games not played): %d\n", faults);

    // time and depth per move, each engine apart
    for (int who = 0; who < 2; ++who) {
        long ms = 0, depth_sum = 0, moves = 0, depth_moves = 0, longest = 0;
        std::vector<int> depths;
        for (const GameResult &r : games)
            for (size_t i = 0; i < r.stats.size(); ++i) {
                const int mover_white = (r.opening_plies + static_cast<int>(i)) % 2 == 0;
                const bool ketril_moved = mover_white == r.ketril_white;
                if (ketril_moved != (who == 0)) continue;
                const MoveStat &s = r.stats[i];
                ms += s.ms;
                ++moves;
                if (s.ms > longest) longest = s.ms;
                if (s.depth >= 0) {
                    depth_sum += s.depth;
                    ++depth_moves;
                    depths.push_back(s.depth);
                }
            }
        double median = 0;
        if (!depths.empty()) {
            std::sort(depths.begin(), depths.end());
            const size_t half = depths.size() / 2;
            median = depths.size() % 2 ? depths[half] : (depths[half - 1] + depths[half]) / 2.0;
        }
        add("%-10s %ld moves, %.0f ms a move (longest %ld ms), depth %.2f a move (median %g)\n",
            who == 0 ? options.label.c_str() : options.opponent_name.c_str(), moves,
            moves ? static_cast<double>(ms) / moves : 0.0, longest,
            depth_moves ? static_cast<double>(depth_sum) / depth_moves : 0.0, median);
    }

    // Draws from positions KetrilNR judged won, by its own scores on its
    // last ten moves: at least +3 on each of them ("throughout"), or at
    // least +3 on the first of them, ten moves before the end ("ten moves
    // before"; a search that sees the draw coming scores its last moves 0).
    struct WonMeasure {
        const char *name;
        bool all_ten;
        int draws = 0, repetitions = 0, losses = 0;
        std::string rounds;
    };
    WonMeasure measures[2] = {{"throughout", true, 0, 0, 0, {}},
                              {"ten moves before", false, 0, 0, 0, {}}};
    int drawn = 0;
    for (const GameResult &r : games) {
        std::vector<int> scores;
        for (size_t i = 0; i < r.stats.size(); ++i) {
            const int mover_white = (r.opening_plies + static_cast<int>(i)) % 2 == 0;
            if (mover_white == r.ketril_white && r.stats[i].has_score)
                scores.push_back(r.stats[i].score);
        }
        if (r.points2 == 1) ++drawn;
        if (scores.size() < 10) continue;
        const size_t first = scores.size() - 10;
        for (WonMeasure &m : measures) {
            bool ahead = scores[first] >= 300;
            for (size_t i = first; m.all_ten && ahead && i < scores.size(); ++i)
                if (scores[i] < 300) ahead = false;
            if (!ahead) continue;
            if (r.points2 == 1) {
                ++m.draws;
                if (r.termination == end_repetition) ++m.repetitions;
                m.rounds += ' ';
                m.rounds += std::to_string(r.game + 1);
            } else if (r.points2 == 0) {
                ++m.losses;
            }
        }
    }
    add("Draws: %d. From positions KetrilNR judged won (its score >= +3.00 on its last ten "
        "moves):\n",
        drawn);
    for (const WonMeasure &m : measures) {
        add("  %-16s %d drawn (%d by repetition), %d lost", m.name, m.draws, m.repetitions,
            m.losses);
        text += m.rounds.empty() ? "\n" : "; drawn rounds:" + m.rounds + "\n";
    }
    return text;
}

// mkdir -p
void make_directories(const std::string &path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

bool read_openings(const std::string &file, std::vector<std::vector<std::string>> *openings) {
    FILE *in = std::fopen(file.c_str(), "r");
    if (in == nullptr) return false;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, in)) {
        std::string line = buffer;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::vector<std::string> moves;
        for (const std::string &word : split(line, ' ')) {
            std::string w;
            for (char c : word)
                if (c != '\n' && c != '\r' && c != '\t') w += c;
            // move numbers "1." are skipped
            if (w.empty() || (w.back() == '.')) continue;
            moves.push_back(w);
        }
        if (!moves.empty()) openings->push_back(moves);
    }
    std::fclose(in);
    return true;
}

int usage() {
    std::fprintf(stderr,
                 "usage: ketril_gauntlet --ketril BINARY --openings FILE [--out DIR] [--games N]\n"
                 "         [--first N] [--jobs N] [--tc SECONDS] [--inc SECONDS] [--max-plies N]\n"
                 "         [--opponent PROGRAM] [--opponent-ini FILE] [--opponent-hash N]\n"
                 "         [--label NAME] [--ponder 0|1] [--tables DIR] [--ketril-args WORDS]\n"
                 "         [--opponent-args WORDS] [--opponent-label NAME]\n"
                 "         [--sprt \"elo0=0 elo1=5 alpha=0.05 beta=0.05\"] [--cycle-plies N]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string v = argv[++i];
        if (a == "--ketril")
            options.ketril = v;
        else if (a == "--openings")
            options.openings_file = v;
        else if (a == "--out")
            options.out = v;
        else if (a == "--games")
            options.games = std::atoi(v.c_str());
        else if (a == "--first")
            options.first_game = std::atoi(v.c_str());
        else if (a == "--jobs")
            options.jobs = std::atoi(v.c_str());
        else if (a == "--tc")
            options.base_ms = static_cast<int>(std::atof(v.c_str()) * 1000 + 0.5);
        else if (a == "--inc")
            options.inc_ms = static_cast<int>(std::atof(v.c_str()) * 1000 + 0.5);
        else if (a == "--max-plies")
            options.max_plies = std::atoi(v.c_str());
        else if (a == "--opponent")
            options.opponent = v;
        else if (a == "--opponent-ini")
            options.opponent_ini = v;
        else if (a == "--opponent-hash")
            options.opponent_hash = std::atoi(v.c_str());
        else if (a == "--label")
            options.label = v;
        else if (a == "--ponder")
            options.ponder = v == "1";
        else if (a == "--tables")
            options.tables = v;
        else if (a == "--ketril-args")
            for (const std::string &word : split(v, ' ')) {
                if (!word.empty()) options.ketril_args.push_back(word);
            }
        else if (a == "--opponent-args") {
            options.opponent_ketril = true;
            for (const std::string &word : split(v, ' '))
                if (!word.empty()) options.opponent_args.push_back(word);
        } else if (a == "--opponent-label")
            options.opponent_name = v;
        else if (a == "--cycle-plies")
            options.cycle_plies = std::atoi(v.c_str());
        else if (a == "--sprt") {
            std::string error;
            if (!parse_sprt(v, &options.bounds, &error)) {
                std::fprintf(stderr, "--sprt: %s\n", error.c_str());
                return 2;
            }
            options.sprt = true;
        } else
            return usage();
    }
    if (options.ketril.empty() || options.openings_file.empty() || options.jobs < 1) return usage();
    std::vector<std::vector<std::string>> openings;
    if (!read_openings(options.openings_file, &openings) || openings.empty()) {
        std::fprintf(stderr, "no openings in %s\n", options.openings_file.c_str());
        return 2;
    }
    // relative paths name files seen from here, not from the workers' folders
    auto absolute = [](std::string *path) {
        if (path->empty() || (*path)[0] == '/' || path->find('/') == std::string::npos) return;
        char *real = realpath(path->c_str(), nullptr);
        if (real != nullptr) {
            *path = real;
            std::free(real);
        }
    };
    absolute(&options.ketril);
    absolute(&options.opponent_ini);
    absolute(&options.opponent);
    if (!options.tables.empty()) {
        char *real = realpath(options.tables.c_str(), nullptr);
        if (real == nullptr) {
            std::fprintf(stderr, "no table folder %s\n", options.tables.c_str());
            return 2;
        }
        options.tables = real;
        std::free(real);
    }
    make_directories(options.out);
    absolute(&options.out);
    if (options.games <= 0) options.games = 2 * static_cast<int>(openings.size());

    // The game numbers wait in a pipe; each worker takes the next one. The
    // parent hands them out as games finish, one for each worker, so that
    // an SPRT's decision stops the run with no game queued.
    int queue[2];
    if (pipe(queue) != 0) return 1;
    const int last_game = options.first_game + options.games;
    int next_game = options.first_game;
    bool queue_open = true;
    auto issue = [&]() {
        if (!queue_open || next_game >= last_game) return;
        if (write(queue[1], &next_game, sizeof next_game) == static_cast<ssize_t>(sizeof next_game))
            ++next_game;
    };
    auto close_queue = [&]() {
        if (queue_open) close(queue[1]);
        queue_open = false;
    };
    std::fflush(nullptr);
    std::vector<pid_t> pids;
    std::vector<int> fds;
    for (int w = 0; w < options.jobs && w < options.games; ++w) {
        int report[2];
        if (pipe(report) != 0) break;
        const pid_t pid = fork();
        if (pid == 0) {
            close(report[0]);
            close(queue[1]);
            for (int fd : fds)
                close(fd);
            worker(options, w, queue[0], report[1], openings);
        }
        close(report[1]);
        if (pid < 0) break;
        pids.push_back(pid);
        fds.push_back(report[0]);
    }
    close(queue[0]);
    for (size_t w = 0; w < pids.size(); ++w)
        issue();
    if (next_game >= last_game) close_queue();

    std::vector<GameResult> games;
    SprtState decided;
    int faults = 0;
    std::vector<std::string> pending(fds.size());
    size_t open_count = fds.size();
    const long started = millisecond_clock();
    while (open_count > 0) {
        std::vector<pollfd> requests;
        for (int fd : fds)
            requests.push_back(pollfd{fd, POLLIN, 0});
        if (poll(requests.data(), requests.size(), 1000) < 0) continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i] < 0 || requests[i].revents == 0) continue;
            char chunk[65536];
            const ssize_t got = read(fds[i], chunk, sizeof chunk);
            if (got <= 0) {
                // a worker gone: the queue closes with the last one
                if (open_count == 1) close_queue();
                close(fds[i]);
                fds[i] = -1;
                --open_count;
                continue;
            }
            pending[i].append(chunk, static_cast<size_t>(got));
            for (size_t end; (end = pending[i].find('\n')) != std::string::npos;) {
                const std::string line = pending[i].substr(0, end);
                pending[i].erase(0, end + 1);
                GameResult r;
                // a worker free again takes the next game, unless the test
                // has decided or the games are used up
                if (starts_with(line, "G\t") && decode(line.substr(2), &r)) {
                    games.push_back(r);
                    int w = 0, d = 0, l = 0;
                    for (const GameResult &g : games)
                        (g.points2 == 2 ? w : g.points2 == 1 ? d : l)++;
                    std::fprintf(stderr, "[%4lds] round %d: %s %s (%s); %s +%d =%d -%d\n",
                                 (millisecond_clock() - started) / 1000, r.game + 1,
                                 result_text(r).c_str(), r.ketril_white ? "as white" : "as black",
                                 r.detail.c_str(), options.label.c_str(), w, d, l);
                    if (options.sprt && decided.decision == sprt_continue) {
                        const SprtState now = sprt_state(games, options.bounds);
                        if (now.decision != sprt_continue) {
                            decided = now;
                            std::fprintf(stderr, "SPRT: %s at %ld pairs, LLR %.2f (%.2f, %.2f)\n",
                                         now.decision == sprt_accept_h1 ? "H1 accepted"
                                                                        : "H0 accepted",
                                         now.pairs, now.llr, sprt_lower_bound(options.bounds),
                                         sprt_upper_bound(options.bounds));
                            close_queue();
                        }
                    }
                } else {
                    ++faults;
                    std::fprintf(stderr, "runner fault: %s\n", line.c_str());
                }
                issue();
                if (next_game >= last_game) close_queue();
            }
        }
    }
    for (pid_t pid : pids)
        waitpid(pid, nullptr, 0);

    // the PGN in round order, then the report
    std::vector<GameResult> ordered(games);
    for (size_t i = 1; i < ordered.size(); ++i)
        for (size_t j = i; j > 0 && ordered[j - 1].game > ordered[j].game; --j)
            std::swap(ordered[j - 1], ordered[j]);
    char date[16];
    const time_t now = time(nullptr);
    std::strftime(date, sizeof date, "%Y.%m.%d", gmtime(&now));
    const std::string pgn_path = options.out + "/games.pgn";
    FILE *pgn = std::fopen(pgn_path.c_str(), "w");
    if (pgn != nullptr) {
        for (const GameResult &r : ordered)
            write_pgn(pgn, r, options, date);
        std::fclose(pgn);
    }
    const std::string tsv_path = options.out + "/games.tsv";
    FILE *tsv = std::fopen(tsv_path.c_str(), "w");
    if (tsv != nullptr) {
        for (const GameResult &r : ordered)
            std::fprintf(tsv, "%s\n", encode(r).c_str());
        std::fclose(tsv);
    }
    const std::string text = report_text(ordered, options, faults, decided);
    std::printf("%s", text.c_str());
    std::printf("Games in %s\n", pgn_path.c_str());
    FILE *report = std::fopen((options.out + "/report.txt").c_str(), "w");
    if (report != nullptr) {
        std::fputs(text.c_str(), report);
        std::fclose(report);
    }
    // a run is clean when every game was played to its end by the rules,
    // by a flag or by resignation: no illegal move, false claim or fault
    bool clean = faults == 0 && static_cast<int>(games.size()) == next_game - options.first_game;
    for (const GameResult &r : ordered)
        if (r.termination == end_illegal || r.termination == end_false_claim ||
            r.termination == end_fault)
            clean = false;
    return clean ? 0 : 1;
}
