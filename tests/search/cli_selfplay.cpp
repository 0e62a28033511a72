// Two ketril processes play a whole game against each other through a small
// referee that hands each engine's move to the other and replays the game on
// its own board, so every move is checked for legality as it arrives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "position/attack.h"
#include "position/keys.h"
#include "position/movegen.h"
#include "search_support.h"
#include "support/process.h"

namespace {

long now_ms() {
    return static_cast<long>(millisecond_clock());
}

struct Engine {
    pid_t pid = -1;
    int to_engine = -1;   // the engine's standard input
    int from_engine = -1; // its standard output
    std::string pending;  // read but not yet split into lines
    std::string transcript;
};

bool start_engine(Engine &engine, const std::string &directory) {
    int in_pipe[2], out_pipe[2];
    if (pipe(in_pipe) != 0) return false;
    if (pipe(out_pipe) != 0) return false;
    const std::string error_file = directory + "/stderr.txt";
    engine.pid = fork();
    if (engine.pid < 0) return false;
    if (engine.pid == 0) {
        dup2(in_pipe[0], STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        const int error_fd = open(error_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (error_fd >= 0) dup2(error_fd, STDERR_FILENO);
        close(in_pipe[0]);
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(out_pipe[1]);
        // no book in the empty directory: both engines search every move
        if (chdir(directory.c_str()) != 0) _exit(126);
        execl(KETRIL_BINARY, KETRIL_BINARY, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    engine.to_engine = in_pipe[1];
    engine.from_engine = out_pipe[0];
    return true;
}

void send(Engine &engine, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(engine.to_engine, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// The next line from the engine, or false once the deadline has passed or the
// engine closed its output.
bool read_line(Engine &engine, std::string *line, long deadline_ms) {
    for (;;) {
        const size_t end = engine.pending.find('\n');
        if (end != std::string::npos) {
            *line = engine.pending.substr(0, end);
            engine.pending.erase(0, end + 1);
            return true;
        }
        const long wait = deadline_ms - now_ms();
        if (wait <= 0) return false;
        pollfd request{engine.from_engine, POLLIN, 0};
        if (poll(&request, 1, static_cast<int>(wait)) <= 0) continue;
        char chunk[4096];
        const ssize_t got = read(engine.from_engine, chunk, sizeof chunk);
        if (got <= 0) return false;
        engine.pending.append(chunk, static_cast<size_t>(got));
        engine.transcript.append(chunk, static_cast<size_t>(got));
    }
}

void stop_engine(Engine &engine) {
    if (engine.pid <= 0) return;
    send(engine, "quit\n");
    close(engine.to_engine);
    const long deadline = now_ms() + 5000;
    int status = 0;
    while (waitpid(engine.pid, &status, WNOHANG) == 0) {
        if (now_ms() > deadline) {
            kill(engine.pid, SIGKILL);
            waitpid(engine.pid, &status, 0);
            break;
        }
        usleep(10000);
    }
    close(engine.from_engine);
    engine.pid = -1;
}

bool is_result_line(const std::string &line) {
    return line.rfind("1-0 {", 0) == 0 || line.rfind("0-1 {", 0) == 0 ||
           line.rfind("1/2-1/2 {", 0) == 0;
}

// Whether the side to move on the referee's board has a legal move.
bool has_legal_move() {
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    const HashKey saved_key = position_key;
    const int saved_ep = ep_square;
    bool found = false;
    for (int i = 0; i < count && !found; i++) {
        make_move(list, i);
        ply++;
        found = is_legal_move(list, i) != 0;
        ply--;
        unmake_move(list, i);
        position_key = saved_key;
        ep_square = saved_ep;
    }
    return found;
}

// The engines are stopped (by pid, at the latest) however the test ends.
class CliSelfplay : public testing::Test {
  protected:
    void SetUp() override {
        signal(SIGPIPE, SIG_IGN);
        reset_search(); // the referee's board
        directory = make_temp_directory();
        ASSERT_FALSE(directory.empty());
    }
    void TearDown() override {
        for (Engine &engine : engines)
            stop_engine(engine);
        unlink((directory + "/stderr.txt").c_str());
        rmdir(directory.c_str());
    }
    std::string directory;
    Engine engines[2]; // [1] plays white, [0] black
};

TEST_F(CliSelfplay, TwoEnginesPlayAGameWithoutIllegalMoves) {
    ASSERT_TRUE(start_engine(engines[1], directory));
    ASSERT_TRUE(start_engine(engines[0], directory));
    // Five seconds a game and no increment, with the clocks reset every move:
    // about a twelfth of a second per move.
    const std::string setup = "xboard\nnew\nnopost\nlevel 0 0:05 0\n";
    const std::string clocks = "time 500\notim 500\n";
    send(engines[1], setup + clocks + "go\n");
    send(engines[0], setup);

    constexpr int ply_limit = 160;
    std::string result;
    int plies = 0;
    while (plies < ply_limit && result.empty()) {
        Engine &mover = engines[side_to_move];
        Engine &other = engines[side_to_move ^ 1];
        // the engine to move answers with a move or, when the game is over, a result
        std::string line, move;
        const long deadline = now_ms() + 30000;
        while (move.empty() && result.empty()) {
            ASSERT_TRUE(read_line(mover, &line, deadline)) << "no answer at ply " << plies << "\n"
                                                           << mover.transcript;
            ASSERT_EQ(line.find("Illegal move"), std::string::npos) << mover.transcript;
            if (line.rfind("move ", 0) == 0) move = line.substr(5);
            if (is_result_line(line)) result = line;
        }
        if (!result.empty()) break;
        MoveList list;
        ASSERT_EQ(text_to_move(move.c_str(), &list[0]), 1)
            << "ply " << plies << ": " << move << " is no legal move";
        make_move(list, 0);
        rebuild_piece_list();
        plies++;
        send(other, clocks + move + "\n");
    }

    // A result announced without a move must agree with the referee's board.
    if (!result.empty()) {
        const int king = side_to_move ? white_king_square : black_king_square;
        const bool in_check = is_attacked(king, side_to_move ^ 1) != 0;
        if (result.find("Mates") != std::string::npos) {
            EXPECT_FALSE(has_legal_move()) << result;
            EXPECT_TRUE(in_check) << result;
            EXPECT_EQ(result, side_to_move ? "0-1 {Black Mates}" : "1-0 {White Mates}");
        } else if (result.find("Stalemate") != std::string::npos) {
            EXPECT_FALSE(has_legal_move());
            EXPECT_FALSE(in_check);
        } else if (result.find("Fifty") != std::string::npos) {
            EXPECT_GT(fifty_count, 100);
        } else {
            EXPECT_EQ(result, "1/2-1/2 {3 fold repetition}");
            int earlier = 0;
            for (int i = history_count - 2; i >= 0 && i >= history_count - fifty_count; i -= 2)
                if (same_key(key_history[i], position_key)) earlier++;
            EXPECT_GE(earlier, 2);
        }
    }
    for (const Engine &engine : engines)
        EXPECT_EQ(engine.transcript.find("Illegal move"), std::string::npos);
    EXPECT_TRUE(plies == ply_limit || !result.empty());
    EXPECT_GT(plies, 0);
    std::printf("selfplay: %d plies, %s\n", plies, result.empty() ? "move limit" : result.c_str());
}

} // namespace
