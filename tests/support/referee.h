// A referee for games between engine processes speaking the xboard protocol:
// it starts the engines, hands each one's move to the other, replays the game
// on the library's own board (so every move is checked for legality as it
// arrives) and decides when the game is over. Also a soak runner that plays
// many such games in parallel worker processes.
//
// The referee's board is the library's one global position: one referee per
// process.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/outcome.h"

// An engine child process with line-by-line access to its standard output;
// its standard error goes to a file.
struct EngineProcess {
    pid_t pid = -1;
    int to_engine = -1;     // the engine's standard input
    int from_engine = -1;   // the engine's standard output
    std::string pending;    // read but not yet split into lines
    std::string transcript; // the last stretch of output, for reports
    std::string error_file; // where the engine's standard error goes
};

// How the referee runs its games.
struct RefereeOptions {
    std::vector<std::string> command; // the engine's argv; empty: the built ketril
    std::string working_directory;    // where the engines run (their book file)
    int clock_centiseconds = 100;     // sent as "time" and "otim" before every move
    int max_plies = 300;              // a longer game is stopped as a draw by the referee
    int opening_plies = 0;            // random legal plies the referee plays first (0..)
    int move_timeout_ms = 60000;      // longest wait for one answer of an engine
};

struct GameRecord {
    GameOutcome outcome = outcome_fault;
    int plies = 0;                  // moves played, the referee's opening included
    std::vector<std::string> moves; // coordinate texts of every ply
    std::string claim;              // a result line an engine printed, if any
    std::string fault;              // what went wrong; empty when nothing did
};

// Starts an engine (argv in command, empty for the built ketril) in the
// directory, its standard error appended to error_file; false if it cannot.
bool start_engine(EngineProcess *engine, const std::vector<std::string> &command,
                  const std::string &directory, const std::string &error_file);
// Writes text to the engine's standard input; false when the engine is gone.
bool send_text(EngineProcess *engine, const std::string &text);
// The next line of the engine's output (line feed removed); false once
// timeout_ms have passed or the engine closed its output.
bool read_engine_line(EngineProcess *engine, std::string *line, int timeout_ms);
// Sends "xboard" and "protover 2" and waits for the feature line; false with
// a reason in *fault when it does not come.
bool handshake(EngineProcess *engine, int timeout_ms, std::string *fault);
// Sends "quit", closes the input and waits up to timeout_ms for the engine to
// exit, then kills it by pid. Returns the exit code, or -1 when it did not
// exit by itself with a code (killed, or ended by a signal).
int stop_engine(EngineProcess *engine, int timeout_ms);
// Everything the engine wrote to standard error so far.
std::string engine_errors(const EngineProcess &engine);
// Whether text holds a sanitizer or valgrind report.
bool has_memory_report(const std::string &text);

// Plays one game: engines[1] has white, engines[0] black; both have been
// handshaken. seed chooses the referee's opening plies. Leaves the referee's
// board at the game's final position.
GameRecord play_game(EngineProcess engines[2], const RefereeOptions &options, uint32_t seed);

// A soak: many games between pairs of engines in parallel worker processes,
// each worker with its own pair, reused from game to game ("new").
struct SoakOptions {
    RefereeOptions referee;
    int games = 10;
    int workers = 1;       // worker processes, each with its own pair of engines
    uint32_t seed = 1;     // game g uses seed + g; odd games start with opening plies
    int opening_plies = 6; // the most referee plies an odd game starts with
};

struct SoakReport {
    int games = 0;                         // games finished (faults included)
    int outcomes[game_outcome_count] = {}; // games by outcome
    long plies = 0;                        // plies played in all games
    int engine_starts = 0;                 // engine processes started
    int clean_valgrind_reports = 0;        // engine runs whose valgrind counted 0 errors
    std::vector<std::string> faults;       // one line for every fault met
};

// Plays the games and reports; every engine process is stopped by pid at the
// latest when its worker ends.
SoakReport run_soak(const SoakOptions &options);
