// Shared helpers of the driver tests: a fresh game, stdout captured, the
// transposition table for tests that let the engine think.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "driver/diagram.h"
#include "driver/driver.h"
#include "driver/edit.h"
#include "driver/input.h"
#include "driver/loop.h"
#include "driver/startup.h"
#include "driver/takeback.h"
#include "driver/thinking.h"
#include "driver/turn.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "position/position.h"
#include "search/hash.h"
#include "search/search.h"
#include "support/files.h"
#include "support/moves.h"
#include "support/setup.h"
#include "support/snapshot.h"

// Runs body with standard output going to a temporary file and returns what
// it wrote.
template <typename Body> std::string capture_stdout(Body body) {
    fflush(stdout);
    FILE *sink = temporary_stream();
    if (sink == nullptr) {
        ADD_FAILURE() << "no temporary file for the captured output";
        return "";
    }
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(sink), STDOUT_FILENO);
    body();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text;
    rewind(sink);
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, sink)) > 0)
        text.append(chunk, got);
    fclose(sink);
    return text;
}

// A stream to read that holds these bytes (a binary temporary file, which
// every platform has, rewound to its start).
inline FILE *stream_of(const std::string &bytes) {
    FILE *stream = temporary_stream();
    if (stream == nullptr) return nullptr;
    fwrite(bytes.data(), 1, bytes.size(), stream);
    rewind(stream);
    return stream;
}

// Carries out one input line as the command loop does; returns its output.
inline std::string run_line(const char *line) {
    std::snprintf(input_line, input_line_size, "%s", line);
    return capture_stdout([] { handle_input_line(); });
}

// The coordinate text of a move, "" for no_move.
inline std::string move_text(Move move) {
    if (move.from == 0) return "";
    char text[8];
    move_to_text(text, move);
    return text;
}

// The diagram print_board draws for the current position.
inline std::string diagram_text(int orientation) {
    FILE *stream = temporary_stream();
    if (stream == nullptr) {
        ADD_FAILURE() << "no temporary file for the diagram";
        return "";
    }
    print_board(stream, orientation);
    std::string text;
    rewind(stream);
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, stream)) > 0)
        text.append(chunk, got);
    fclose(stream);
    return text;
}

// Plays coordinate moves as game moves; false at the first that is not legal.
inline bool play_moves(std::initializer_list<const char *> moves) {
    for (const char *text : moves)
        if (!play_game_move(text)) return false;
    return true;
}

// A new game in the driver's initial state.
class DriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clear_position(); // fills the key tables on first use
        new_game();
        xboard_mode = false;
        show_diagram = true;
        force_mode = false;
        edit_mode = false;
        illegal_position = false;
        analyze_mode = false;
        ponder_enabled = false;
        depth_limit = max_iterations;
        engine_side = black;
        perft_depth = 4;
        input_line[0] = '\0';
    }
};

// The same with a small transposition table, for tests that let the engine
// think; they run in an empty directory, so that no book file is found.
class EngineTest : public DriverTest {
  protected:
    ScratchDirectory scratch;
    std::string directory;
    void SetUp() override {
        DriverTest::SetUp();
        ASSERT_TRUE(enter_scratch_directory(&scratch));
        directory = scratch.path;
        if (hash_table == nullptr) {
            hash_size = 1;
            capture_stdout([] { allocate_hash_table(); });
        }
        // depths 1 to 3 only: the share per move is below zero
        run_line("level 40 0:01 0");
    }
    void TearDown() override { EXPECT_TRUE(leave_scratch_directory(&scratch)); }
};
