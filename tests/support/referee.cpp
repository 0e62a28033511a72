// The referee: engine processes through pipes, games between them checked
// move by move on the library's board, and a soak runner over worker processes.
#include "referee.h"
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "position/attack.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"
#include "position/repetition.h"
#include "support/moves.h"
#include "support/setup.h"

namespace {

// Runs chess games between two engine processes and checks their moves on the global board, which
// is why parallel games need separate processes. An engine is started, greeted with handshake,
// used for one game after another and ended with stop_engine; its error file is read after that.
// In a game, play_game sends the mover its clock and the last move, then reads its answer, until
// the board, the ply limit or a fault ends it. run_soak forks workers that play their share of
// games and write tagged lines into pipes, from which the parent adds up the report.
constexpr size_t transcript_limit = 8192; // output kept for reports

// The descriptor becomes -1, so a second call does nothing and other code can tell a closed end by
// its negative value.
void close_fd(int *fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

// A text shorter than the prefix compares unequal, so no separate length check is needed.
bool starts_with(const std::string &text, const char *prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Plays a game move on the referee's board.
void play_on_board(const Move &move) {
    make_game_move(move);
}

// Whether a result the engine announced fits the referee's position. A draw
// by rule is accepted whenever its rule holds, whatever else also holds.
bool claim_fits(GameOutcome claim) {
    switch (claim) {
    case outcome_fifty_moves:
        return fifty_count > 100;
    case outcome_repetition:
        return is_threefold_repetition();
    case outcome_dead_position:
        return dead_position();
    case outcome_white_mates:
    case outcome_black_mates:
    case outcome_stalemate:
        return position_outcome() == claim;
    default:
        return false;
    }
}

// Linear congruential step modulo 2^32 that returns the upper 16 bits, so results lie in 0..65535.
// Equal seeds give equal sequences: state 1 becomes 1103527590 and yields 16838.
uint32_t next_random(uint32_t *state) {
    *state = *state * 1103515245u + 12345u;
    return *state >> 16;
}

// A line of the engine that no correct game produces.
bool is_fault_line(const std::string &line) {
    return line.find("Illegal move") != std::string::npos || starts_with(line, "Error");
}

// Sends "ping n" and reads up to "pong n": everything the engine still had
// to say about the game. Result lines go to claims; false with a reason in
// *fault on a fault line or no answer.
bool sync_engine(EngineProcess *engine, int n, int timeout_ms, std::vector<std::string> *claims,
                 std::string *fault) {
    // The number ties the answer to this request; a pong with another number is skipped like
    // ordinary output.
    const std::string pong = "pong " + std::to_string(n);
    if (!send_text(engine, "ping " + std::to_string(n) + "\n")) {
        *fault = "engine gone at the end of the game";
        return false;
    }
    std::string line;
    // timeout_ms applies to each line anew, not to the whole exchange.
    while (read_engine_line(engine, &line, timeout_ms)) {
        if (line == pong) return true;
        if (is_fault_line(line)) {
            *fault = "engine said: " + line;
            return false;
        }
        if (claimed_outcome(line) != outcome_fault) claims->push_back(line);
    }
    *fault = "no answer to ping";
    return false;
}

} // namespace

bool start_engine(EngineProcess *engine, const std::vector<std::string> &command,
                  const std::string &directory, const std::string &error_file) {
    signal(SIGPIPE, SIG_IGN); // an engine that dies must not take the referee with it
    // argv will point into these strings, so words must neither change nor go away before the
    // exec. The copy is needed because execvp takes non-const pointers.
    std::vector<std::string> words = command;
    if (words.empty()) words.push_back(ketril_program());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // every descriptor is closed on exec, so that one engine never holds
    // another's pipes open
    int in_pipe[2], out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0) return false;
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        return false;
    }
    // Opened before the fork, so a relative error_file is resolved in the caller's directory and
    // not in the one the child changes to. Appending keeps what earlier engines wrote to the same
    // file.
    const int error_fd = open(error_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const pid_t pid = fork();
    if (pid == 0) {
        // The copies made by dup2 do not carry close-on-exec, so they survive execvp while the
        // original pipe ends vanish.
        dup2(in_pipe[0], STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        if (error_fd >= 0) dup2(error_fd, STDERR_FILENO);
        // An ignored signal stays ignored across exec, so the SIG_IGN set above would otherwise
        // reach the engine.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        // _exit leaves the parent's copied stdio buffers unflushed. A failure here does not show
        // in start_engine's result, which covers only the pipes and the fork; it appears later as
        // a failed handshake and exit code 126 or 127.
        if (chdir(directory.c_str()) != 0) _exit(126);
        execvp(argv[0], argv.data()); // a wrapper such as valgrind is found on the PATH
        _exit(127);
    }
    // The parent must drop the child's ends: while it held out_pipe[1] itself, reading from the
    // engine would never meet end of file.
    close(in_pipe[0]);
    close(out_pipe[1]);
    if (error_fd >= 0) close(error_fd);
    if (pid < 0) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        return false;
    }
    *engine = EngineProcess{};
    // The assignment above wipes pid, descriptors and buffered text, so an engine held in this
    // struct before must already have been stopped.
    engine->pid = pid;
    engine->to_engine = in_pipe[1];
    engine->from_engine = out_pipe[0];
    engine->error_file = error_file;
    return true;
}

// Repeats write until the whole text is out, since a pipe may take only part of it. After a
// failure to_engine stays -1, and later calls with text return false at once.
bool send_text(EngineProcess *engine, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        if (engine->to_engine < 0) return false;
        const ssize_t n = write(engine->to_engine, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close_fd(&engine->to_engine);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Buffered lines come first, so even a timeout of 0 delivers a line that was already read. One
// read may bring several lines or part of one; the rest waits in pending for the next call. A last
// piece without a line feed is not handed out.
bool read_engine_line(EngineProcess *engine, std::string *line, int timeout_ms) {
    const long deadline = millisecond_clock() + timeout_ms;
    for (;;) {
        const size_t end = engine->pending.find('\n');
        if (end != std::string::npos) {
            *line = engine->pending.substr(0, end);
            engine->pending.erase(0, end + 1);
            return true;
        }
        if (engine->from_engine < 0) return false;
        // Recomputed on each round, so interrupted polls and partial lines do not extend the
        // deadline.
        const long wait = deadline - millisecond_clock();
        if (wait <= 0) return false;
        pollfd request{engine->from_engine, POLLIN, 0};
        const int ready = poll(&request, 1, static_cast<int>(wait));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        char chunk[4096];
        const ssize_t got = read(engine->from_engine, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            close_fd(&engine->from_engine);
            continue; // hand out what is pending, then report the end
        }
        engine->pending.append(chunk, static_cast<size_t>(got));
        engine->transcript.append(chunk, static_cast<size_t>(got));
        // Trimming starts above 8192 bytes and cuts to the last 4096, so the string is not shifted
        // at each read: 8000 bytes plus 500 new ones drop the first 4404.
        if (engine->transcript.size() > transcript_limit)
            engine->transcript.erase(0, engine->transcript.size() - transcript_limit / 2);
    }
}

bool handshake(EngineProcess *engine, int timeout_ms, std::string *fault) {
    if (!send_text(engine, "xboard\nprotover 2\n")) {
        *fault = "engine gone before the handshake";
        return false;
    }
    std::string line;
    // Features may be spread over several lines; the one with done=1 ends the list, and lines
    // before it are thrown away.
    while (read_engine_line(engine, &line, timeout_ms))
        if (starts_with(line, "feature ") && line.find("done=1") != std::string::npos) return true;
    *fault = "no feature line";
    return false;
}

int stop_engine(EngineProcess *engine, int timeout_ms) {
    // pid is -1 after a stop, so a repeated call ends here and cannot signal a process that has
    // since been given the same number.
    if (engine->pid <= 0) return -1;
    // The result is ignored because an engine that is already gone must still be reaped below.
    send_text(engine, "quit\n");
    close_fd(&engine->to_engine);
    // keep reading, so that an engine stuck on a full pipe can still exit
    const long deadline = millisecond_clock() + timeout_ms;
    int status = 0;
    bool exited = false;
    while (!exited) {
        pid_t done = waitpid(engine->pid, &status, WNOHANG);
        if (done == engine->pid) {
            exited = true;
            break;
        }
        if (millisecond_clock() > deadline) break;
        std::string line;
        // Once the output is closed read_engine_line returns immediately, and the pause keeps this
        // loop from spinning until the deadline.
        if (!read_engine_line(engine, &line, 20)) usleep(10000);
    }
    if (!exited) {
        kill(engine->pid, SIGKILL);
        // SIGKILL cannot be caught, so a blocking wait is enough here; it also removes the zombie.
        waitpid(engine->pid, &status, 0);
    }
    close_fd(&engine->from_engine);
    engine->pid = -1;
    return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An error file that cannot be opened gives an empty text, just like an engine that wrote nothing.
// As start_engine appends, the text may cover several engines run one after another.
std::string engine_errors(const EngineProcess &engine) {
    std::string text;
    FILE *file = std::fopen(engine.error_file.c_str(), "rb");
    if (file == nullptr) return text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    std::fclose(file);
    return text;
}

bool has_memory_report(const std::string &text) {
    if (text.find("Sanitizer") != std::string::npos) return true;
    if (text.find("runtime error:") != std::string::npos) return true;
    // each closing line of valgrind, when it ran, must count no errors
    const std::string summary = "ERROR SUMMARY: ";
    // The blank in the compared text matters: "0 errors" passes, while "10 errors" gives "10" and
    // counts as a report.
    for (size_t at = text.find(summary); at != std::string::npos; at = text.find(summary, at + 1))
        if (text.compare(at + summary.size(), 2, "0 ") != 0) return true;
    return false;
}

GameRecord play_game(EngineProcess engines[2], const RefereeOptions &options, uint32_t seed) {
    init_hash_keys();
    new_game();
    GameRecord record;
    auto fail = [&record](const std::string &why) {
        record.outcome = outcome_fault;
        record.fault = why + " (ply " + std::to_string(record.plies) + ")";
    };
    // both engines wait while the referee plays its opening
    for (int side = 0; side < 2; ++side)
        if (!send_text(&engines[side], "new\nforce\nnopost\nlevel 0 1 0\n")) {
            fail("engine gone before the game");
            return record;
        }
    uint32_t state = seed;
    // In force mode an engine takes moves without answering, so both can be fed the same opening.
    // A failed send is not checked here; it shows at the first request to that engine.
    for (int i = 0; i < options.opening_plies; ++i) {
        MoveList legal;
        const int count = legal_moves(legal);
        if (count == 0) break;
        // With 20 legal moves and seed 1 the first draw is 16838, and 16838 % 20 picks index 18.
        const Move move = legal[next_random(&state) % static_cast<uint32_t>(count)];
        char text[8];
        move_to_text(text, move);
        play_on_board(move);
        record.moves.push_back(text);
        ++record.plies;
        for (int side = 0; side < 2; ++side)
            send_text(&engines[side], std::string(text) + "\n");
    }

    const std::string clocks = "time " + std::to_string(options.clock_centiseconds) + "\notim " +
                               std::to_string(options.clock_centiseconds) + "\n";
    bool playing[2] = {false, false}; // the engine has been told to play its side
    std::string forwarded;            // the last move, still to be given to the mover
    for (;;) {
        // outcome_move_limit from position_outcome means the game is still open; the same value
        // records a game stopped at max_plies. Asking the board first lets a mate on the last
        // permitted ply count as a mate.
        const GameOutcome outcome = position_outcome();
        if (outcome != outcome_move_limit) {
            record.outcome = outcome;
            break;
        }
        if (record.plies >= options.max_plies) {
            record.outcome = outcome_move_limit;
            break;
        }
        // the engine to move gets its clock and the opponent's move, or "go"
        EngineProcess *mover = &engines[side_to_move];
        // The clock goes before the move, because an engine that is already playing starts
        // thinking when the move arrives. Without an opening, white first gets clock and "go",
        // black then gets clock, move and "go", and from there on each gets clock and move.
        std::string text = clocks;
        if (!forwarded.empty()) text += forwarded + "\n";
        if (!playing[side_to_move]) text += "go\n";
        playing[side_to_move] = true;
        if (!send_text(mover, text)) {
            fail("engine gone");
            break;
        }
        // its answer: a move, or a result line when it finds the game over
        std::string line, move;
        // Thinking output and other unknown lines match no branch below and are skipped.
        while (move.empty() && record.fault.empty()) {
            if (!read_engine_line(mover, &line, options.move_timeout_ms)) {
                // read_engine_line sets from_engine to -1 at end of file, which tells a closed
                // output from a timeout.
                fail(mover->from_engine < 0 ? "engine closed its output" : "no move in time");
            } else if (is_fault_line(line)) {
                fail("engine said: " + line);
            } else if (starts_with(line, "move ")) {
                move = line.substr(5);
            } else if (claimed_outcome(line) != outcome_fault) {
                fail("engine gave up a game that goes on: " + line);
            }
        }
        if (!record.fault.empty()) break;
        Move played;
        // The text is resolved against the board before the move, so it must be tested before
        // play_on_board changes the position.
        if (text_to_move(move.c_str(), &played) != 1) {
            fail("illegal move " + move);
            break;
        }
        play_on_board(played);
        record.moves.push_back(move);
        ++record.plies;
        // Stays unsent when this move ends the game, since the loop is left before the next
        // request.
        forwarded = move;
    }

    // what the engines still had to say: a result line must fit the board
    static int ping_number = 0;
    // After a fault the engines are not synchronised and unread output may remain in their pipes;
    // soak_worker replaces the pair in that case.
    for (int side = 0; side < 2 && record.outcome != outcome_fault; ++side) {
        std::vector<std::string> claims;
        std::string fault;
        if (!sync_engine(&engines[side], ++ping_number, options.move_timeout_ms, &claims, &fault)) {
            fail(fault);
            break;
        }
        for (const std::string &claim : claims) {
            if (record.claim.empty()) record.claim = claim;
            if (!claim_fits(claimed_outcome(claim))) {
                // The message is built before fail runs, so outcome_name still sees the board's
                // result and not outcome_fault.
                fail("engine claimed " + claim + ", the board says " +
                     outcome_name(record.outcome));
                break;
            }
        }
    }
    return record;
}

namespace {

// One worker of a soak: its own pair of engines, games first, first +
// workers, ...; a line per game and per engine start to the parent's pipe.
[[noreturn]] void soak_worker(const SoakOptions &options, int worker, int report_fd) {
    // The line feed is what the parent splits on. When the write fails the worker ends with code
    // 2, which run_soak records as a fault if it is still waiting.
    auto report = [report_fd](const std::string &line) {
        const std::string text = line + "\n";
        if (write(report_fd, text.data(), text.size()) < 0) _exit(2);
    };
    const RefereeOptions &referee = options.referee;
    EngineProcess engines[2];
    std::string error_files[2];
    for (int side = 0; side < 2; ++side)
        error_files[side] = referee.working_directory + "/engine-" + std::to_string(worker) + "-" +
                            std::to_string(side) + ".err";
    auto start_pair = [&]() {
        for (int side = 0; side < 2; ++side) {
            std::string fault;
            if (!start_engine(&engines[side], referee.command, referee.working_directory,
                              error_files[side]) ||
                !handshake(&engines[side], referee.move_timeout_ms, &fault)) {
                report("F worker " + std::to_string(worker) + ": engine does not start: " + fault);
                return false;
            }
            report("S");
        }
        return true;
    };
    auto stop_pair = [&](const char *when) {
        for (int side = 0; side < 2; ++side) {
            // A killed engine returns -1 and is therefore reported as well.
            const int code = stop_engine(&engines[side], referee.move_timeout_ms);
            if (code != 0)
                report("F worker " + std::to_string(worker) + ": engine " + std::to_string(side) +
                       " ended with " + std::to_string(code) + " " + when);
        }
    };
    bool running = start_pair();
    // With 3 workers, worker 1 plays games 1, 4, 7 and so on. Seed and opening length follow from
    // the game number, so they do not depend on how many workers there are.
    for (int game = worker; game < options.games && running; game += options.workers) {
        RefereeOptions game_options = referee;
        // Odd games get 1 to opening_plies random plies: seed 1, game 3 and a maximum of 6 give 1
        // + (1 + 3) % 6 = 5. The test for a positive maximum also keeps the remainder from
        // dividing by zero.
        game_options.opening_plies =
            game % 2 == 1 && options.opening_plies > 0
                ? 1 + static_cast<int>((options.seed + game) % options.opening_plies)
                : 0;
        const GameRecord record = play_game(engines, game_options, options.seed + game);
        // A faulted game sends this line too and so counts as finished; the F line below adds the
        // moves needed to replay it.
        std::string line =
            "G " + std::to_string(record.outcome) + " " + std::to_string(record.plies);
        report(line);
        if (record.outcome == outcome_fault) {
            std::string moves;
            for (const std::string &move : record.moves)
                moves += move + " ";
            report("F game " + std::to_string(game) + ": " + record.fault + "; moves: " + moves);
            // a fresh pair for the next game
            stop_pair("after a fault");
            running = start_pair();
        }
    }
    if (running) stop_pair("at quit");
    // This must follow the stop, because valgrind prints its summary when the program ends.
    for (int side = 0; side < 2; ++side) {
        const std::string errors = engine_errors(engines[side]);
        if (has_memory_report(errors))
            report("F worker " + std::to_string(worker) +
                   ": memory report: " + errors.substr(0, 2000));
        for (size_t at = errors.find("ERROR SUMMARY: 0 errors"); at != std::string::npos;
             at = errors.find("ERROR SUMMARY: 0 errors", at + 1))
            report("V");
    }
    // Returning is not an option: this process was forked inside run_soak's loop and would go on
    // to start workers of its own.
    _exit(0);
}

} // namespace

SoakReport run_soak(const SoakOptions &options) {
    SoakReport result;
    // At least 1, because a worker's game loop advances by this number and would not move on with
    // 0.
    const int workers = options.workers < 1 ? 1 : options.workers;
    SoakOptions shared = options;
    shared.workers = workers;
    std::fflush(nullptr); // nothing buffered may be written twice
    std::vector<pid_t> pids;
    std::vector<int> fds;
    for (int worker = 0; worker < workers; ++worker) {
        int report_pipe[2];
        if (pipe2(report_pipe, O_CLOEXEC) != 0) break;
        const pid_t pid = fork();
        if (pid == 0) {
            close(report_pipe[0]);
            for (int fd : fds)
                close(fd);
            soak_worker(shared, worker, report_pipe[1]);
        }
        // Must be closed before the next fork: a write end kept here or inherited by a later
        // worker would hold back this pipe's end of file.
        close(report_pipe[1]);
        if (pid < 0) {
            close(report_pipe[0]);
            result.faults.push_back("cannot start a worker");
            break;
        }
        pids.push_back(pid);
        fds.push_back(report_pipe[0]);
    }

    // the workers' lines, until every pipe is closed
    std::vector<std::string> pending(fds.size());
    size_t open_count = fds.size();
    while (open_count > 0) {
        std::vector<pollfd> requests;
        // A closed pipe stays in fds as -1, which poll ignores, so index i keeps meaning the same
        // worker.
        for (int fd : fds)
            requests.push_back(pollfd{fd, POLLIN, 0});
        if (poll(requests.data(), requests.size(), 1000) < 0 && errno != EINTR) break;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i] < 0 || requests[i].revents == 0) continue;
            char chunk[4096];
            const ssize_t got = read(fds[i], chunk, sizeof chunk);
            if (got <= 0) {
                close_fd(&fds[i]);
                --open_count;
                continue;
            }
            pending[i].append(chunk, static_cast<size_t>(got));
            // A chunk may end inside a line; the remainder waits in this worker's own buffer for
            // the next read.
            for (size_t end; (end = pending[i].find('\n')) != std::string::npos;) {
                const std::string line = pending[i].substr(0, end);
                pending[i].erase(0, end + 1);
                if (line == "S") {
                    ++result.engine_starts;
                } else if (line == "V") {
                    ++result.clean_valgrind_reports;
                } else if (starts_with(line, "G ")) {
                    int outcome = outcome_fault;
                    long plies = 0;
                    // outcome becomes an array index below, so a line with a value out of range is
                    // not counted.
                    if (std::sscanf(line.c_str(), "G %d %ld", &outcome, &plies) == 2 &&
                        outcome >= 0 && outcome < game_outcome_count) {
                        ++result.games;
                        ++result.outcomes[outcome];
                        result.plies += plies;
                    }
                } else if (starts_with(line, "F ")) {
                    result.faults.push_back(line.substr(2));
                }
            }
        }
    }
    for (size_t i = 0; i < pids.size(); ++i) {
        int status = 0;
        // pids were stored in start order, so i is the worker's number in the message.
        waitpid(pids[i], &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            result.faults.push_back("worker " + std::to_string(i) + " did not end cleanly");
    }
    return result;
}
