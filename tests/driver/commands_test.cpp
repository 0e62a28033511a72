// The command words, typed moves and the engine's turn, run in-process
// through the same entry the command loop uses.
#include <climits>
#include <fstream>

#include "cli_support.h"
#include "position/attack.h"
#include "position/keys.h"
#include "support/files.h"

namespace {

// One command line with the four settings it should leave behind. The clocks have no field of
// their own because both are expected to equal base.
struct LevelCase {
    const char *line;
    int moves, minutes, base, increment; // expected afterwards
};

// The line is typed over known settings and its effect is read from the globals. Times are in
// hundredths of a second: "0:30" is 30 s, so 3000, and "1:05" is 65 s, so 6500, though the minutes
// still read 1. The increment is given in seconds and cut, not rounded: 0.999 becomes 99.
TEST_F(DriverTest, LevelReadsMovesBaseTimeAndIncrement) {
    // An odd value shows whether a missing increment was left alone: scaled by 100 like one that
    // was read, it would come out as 7700.
    const int kept = 77; // increment before the command
    // In the last row the minutes are capped first and the base follows from them: INT_MAX / 6000
    // is 357913, times 6000 is 2147478000, so the product cannot overflow an int. The increment is
    // held at whole seconds in the same way, 2147483600.
    const LevelCase cases[] = {
        {"level 40 5 0", 40, 5, 30000, 0},
        {"level 40 0:30 0", 40, 0, 3000, 0},
        {"level 40 1:05 3", 40, 1, 6500, 300},
        {"level 0 2 12", 0, 2, 12000, 1200},
        {"level 0 1 0.5", 0, 1, 6000, 50},
        {"level 0 1 1.25", 0, 1, 6000, 125},
        {"level 0 1 0.05", 0, 1, 6000, 5},
        {"level 0 1 0.999", 0, 1, 6000, 99},
        {"LEVEL 0 3 2", 0, 3, 18000, 200},
        // values that are not there keep theirs, and the increment is not scaled
        {"level 40 5", 40, 5, 30000, kept},
        {"level 40 5:", 40, 5, 30000, kept},
        {"level 40", 40, 10, 60000, kept},
        {"level", 30, 10, 60000, kept},
        {"level x", 30, 10, 60000, kept},
        // absurd values are held at the limits of the counters
        {"level 99999999999 99999999999 99999999999", INT_MAX, INT_MAX / 6000,
         INT_MAX / 6000 * 6000, INT_MAX / 100 * 100},
    };
    for (const LevelCase &c : cases) {
        // Puts back 30 moves and 10 minutes, which the rows with missing values count on. Without
        // it "level" would show what the row before it had set.
        new_game();
        time_increment = kept;
        // Two different values that match no expected base, so both clocks must really have been
        // written by the command.
        engine_clock = 1;
        opponent_clock = 2;
        EXPECT_EQ(run_line(c.line), "") << c.line;
        EXPECT_EQ(moves_per_control, c.moves) << c.line;
        EXPECT_EQ(minutes_per_game, c.minutes) << c.line;
        EXPECT_EQ(base_time, c.base) << c.line;
        EXPECT_EQ(time_increment, c.increment) << c.line;
        EXPECT_EQ(engine_clock, c.base) << c.line;
        EXPECT_EQ(opponent_clock, c.base) << c.line;
    }
}

// The number starts at index 5, after the four letters and a space. A number that cannot be read
// leaves the clock as it was, a negative one is taken as it stands, extra blanks are skipped, and
// one too large for an int is held at INT_MAX.
TEST_F(DriverTest, TimeAndOtimSetTheClocksFromTheSixthCharacter) {
    engine_clock = 11;
    opponent_clock = 22;
    EXPECT_EQ(run_line("time 500"), "");
    EXPECT_EQ(engine_clock, 500);
    EXPECT_EQ(run_line("otim 42"), "");
    EXPECT_EQ(opponent_clock, 42);
    // Neither word may fall back to zero when its number is missing or unreadable, since that
    // would look like a clock that has run out. The checks below expect the earlier 500 and 42.
    for (const char *unread : {"time", "time ", "time abc", "otim", "otim x"})
        run_line(unread);
    EXPECT_EQ(engine_clock, 500);
    EXPECT_EQ(opponent_clock, 42);
    run_line("time -20");
    EXPECT_EQ(engine_clock, -20);
    run_line("time   77");
    EXPECT_EQ(engine_clock, 77);
    run_line("time 99999999999999");
    EXPECT_EQ(engine_clock, INT_MAX);
}

// A bare "perft" repeats the last accepted depth. The 24 at depth 1 are 16 pawn moves and 4 for
// each knight, which rides on in its direction: from b1 to a3, c3, d5 and the pawn on e7.
TEST_F(DriverTest, PerftRemembersItsDepthAndRefusesNegativeOnes) {
    EXPECT_EQ(run_line("perft 1"), "Raw nodes for depth 1: 24\n");
    EXPECT_EQ(perft_depth, 1);
    EXPECT_EQ(run_line("perft"), "Raw nodes for depth 1: 24\n");
    EXPECT_EQ(run_line("perft 0"), "Raw nodes for depth 0: 0\n");
    const std::string two = run_line("perft 2");
    EXPECT_EQ(two, run_line("perft")); // the counter starts from zero each time
    // The same count taken straight from perft, as a reference for the command's text. Called
    // directly, perft adds to the counter, so it has to be cleared here first.
    perft_nodes = 0;
    perft(2);
    EXPECT_EQ(two, std::string("Raw nodes for depth 2: ") + std::to_string(perft_nodes) + "\n");

    // A refused depth must change neither the position nor the remembered depth, so the bare
    // "perft" at the end still counts to 2.
    PositionSnapshot before;
    take_snapshot(&before);
    const std::string refused = run_line("perft -3");
    EXPECT_EQ(refused, "Perft depth must not be negative: -3\n");
    EXPECT_EQ(perft_depth, 2);
    EXPECT_STREQ(snapshot_difference(before), nullptr);
    EXPECT_EQ(run_line("perft"), two);
}

TEST_F(DriverTest, AnswersOfTheInformationCommands) {
    EXPECT_EQ(run_line("help"), help_text);
    EXPECT_EQ(run_line("HELP"), help_text);
    EXPECT_EQ(run_line("protover"), feature_line);
    EXPECT_EQ(run_line("protover 2"), feature_line);
    EXPECT_EQ(run_line("ping 17"), "pong 17\n");
    EXPECT_EQ(run_line("variant fairy"), "[KetrilNR variant = nightrider]\n");
    EXPECT_EQ(run_line("variant nightrider"), "[KetrilNR variant = nightrider]\n");
    EXPECT_EQ(run_line("Variant NightRider"), "[KetrilNR variant = nightrider]\n");
    EXPECT_EQ(run_line("variant normal"), "");
    EXPECT_EQ(run_line("variant"), "");
    // in xboard mode "fairy" also describes the board to the front end
    xboard_mode = true;
    EXPECT_EQ(run_line("variant fairy"),
              std::string("[KetrilNR variant = nightrider]\n") + fairy_board_lines);
    EXPECT_EQ(run_line("variant nightrider"), "[KetrilNR variant = nightrider]\n");
    xboard_mode = false;
    // "go" is silent too: the line only hands the side to move to the engine, and the move itself
    // comes from engine_turn, which is not called here.
    for (const char *silent : {"random", "hard", "easy", "?", "nopost", "post", "force", "go"})
        EXPECT_EQ(run_line(silent), "") << silent;

    // No nodes at all must print 0.00%, not the result of a division by zero. Otherwise the share
    // is qnodes out of nodes: 500 of 2000 is 25.00%. The five thousand million further down does
    // not fit in 32 bits, so counter and format must both be wider.
    node_count = 0;
    qnode_count = 0;
    EXPECT_EQ(run_line("nodes"), "Number of nodes: 0 (0.00% qnodes)\n");
    node_count = 2000;
    qnode_count = 500;
    EXPECT_EQ(run_line("nodes"), "Number of nodes: 2000 (25.00% qnodes)\n");
    node_count = 5000000000LL;
    qnode_count = 1;
    EXPECT_EQ(run_line("nodes"), "Number of nodes: 5000000000 (0.00% qnodes)\n");

    // Equal start and end give no time to divide by, hence N/A. The clock values are milliseconds:
    // 5000 nodes in 2000 ms are 2500 a second, and 10 nodes in 3 ms are 3333.3, printed as 3333.
    think_clock_start = think_clock_end = 1234;
    EXPECT_EQ(run_line("nps"), "NPS: N/A\n");
    think_clock_end = think_clock_start + 2000;
    node_count = 5000;
    EXPECT_EQ(run_line("nps"), "NPS: 2500\n");
    think_clock_end = think_clock_start + 3;
    node_count = 10;
    EXPECT_EQ(run_line("nps"), "NPS: 3333\n"); // truncated toward zero
}

// Covers empty and blank lines, known words with an argument they do not take, and bytes outside
// ASCII. At the console they are taken for a failed move and echoed; in xboard mode they get no
// answer.
TEST_F(DriverTest, UnrecognisedLinesAnsweredOnlyAtTheConsole) {
    const char *lines[] = {"",           "   ",   "help me",  "Foo Bar",
                           "protover x", "pingx", "quit now", "\xff\xfe"};
    for (const char *line : lines) {
        // The echo comes back in lower case, so the expected text is folded the same way. Just A
        // to Z change, which leaves the bytes 0xff and 0xfe as they are.
        std::string lowered = line;
        for (char &c : lowered)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        EXPECT_EQ(run_line(line), std::string("Illegal move: ") + lowered + "\n") << line;
    }
    xboard_mode = true;
    for (const char *line : lines)
        EXPECT_EQ(run_line(line), "") << line;
    // a coordinate-shaped line is answered in both modes, as typed
    EXPECT_EQ(run_line("E2E4"), "Illegal move: E2E4\n");
    EXPECT_EQ(run_line("e7e8"), "Illegal move: e7e8\n");
}

// The order matters, as the toggles start from the state the lines before have left. "d" and
// "diagram" work the same switch.
TEST_F(DriverTest, TogglesAndModes) {
    run_line("diagram");
    EXPECT_FALSE(show_diagram);
    run_line("d");
    EXPECT_TRUE(show_diagram);
    post_thinking = true;
    run_line("post");
    EXPECT_FALSE(post_thinking);
    run_line("post");
    EXPECT_TRUE(post_thinking);
    run_line("nopost");
    EXPECT_FALSE(post_thinking);

    run_line("force");
    EXPECT_TRUE(force_mode);
    // "go" ends force mode and gives the engine whichever side is to move.
    run_line("go");
    EXPECT_FALSE(force_mode);
    EXPECT_EQ(engine_side, white); // white is to move

    EXPECT_EQ(run_line("xboard"), "\n");
    EXPECT_TRUE(xboard_mode);
    EXPECT_FALSE(show_diagram);
    // Thinking output is off at this point, after "nopost". Two toggles would leave it off again,
    // so finding it on shows that "post" no longer toggles.
    run_line("post");
    run_line("post");
    EXPECT_TRUE(post_thinking); // xboard's post only switches on
    run_line("xboard");
    EXPECT_TRUE(xboard_mode);
    EXPECT_TRUE(show_diagram); // a second xboard toggles the diagram back on
}

// Changing the side to move by command also changes the position key and the en-passant square,
// which must stay in step. The incrementally kept key is compared with one computed from scratch
// after each change.
TEST_F(DriverTest, WhiteAndBlackSetTheSideAndKeepTheKeyRight) {
    ASSERT_TRUE(play_moves({"e2e4"}));
    // Without an en-passant square here, the check that "white" clears it would prove nothing.
    ASSERT_NE(ep_square, 0);
    PositionSnapshot before;
    take_snapshot(&before);

    EXPECT_EQ(run_line("white"), "");
    EXPECT_EQ(side_to_move, white);
    EXPECT_EQ(engine_side, black);
    EXPECT_EQ(ep_square, 0); // the double step was the other side's
    EXPECT_TRUE(same_key(position_key, compute_position_key()));
    // Only the side and what hangs on it may change: the men stay where they are and no ply is
    // added to the history.
    EXPECT_EQ(std::memcmp(before.board, board, sizeof board), 0);
    EXPECT_EQ(history_count, before.history_count);
    // no en-passant capture of a pawn that is not there
    EXPECT_EQ(run_line("d2e3"), "Illegal move: d2e3\n");

    EXPECT_EQ(run_line("black"), "");
    EXPECT_EQ(side_to_move, black);
    EXPECT_EQ(engine_side, white);
    EXPECT_TRUE(same_key(position_key, compute_position_key()));
    // Naming the side that is already to move must not flip the side's part of the key a second
    // time.
    run_line("black"); // no change
    EXPECT_TRUE(same_key(position_key, compute_position_key()));
    EXPECT_TRUE(position_is_ok());
}

TEST_F(DriverTest, TypedMovesInBothNotationsWithTheDiagram) {
    // The argument of diagram_text is the way the board faces: 1 with white at the bottom, as
    // here, and 0 once the engine has white.
    std::string out = run_line("e4");
    EXPECT_EQ(out, std::string("\n") + diagram_text(1));
    EXPECT_EQ(board[e4], white_pawn);
    EXPECT_EQ(side_to_move, black);
    out = run_line("e7e5");
    EXPECT_EQ(out, std::string("\n") + diagram_text(1));
    EXPECT_EQ(board[e5], black_pawn);
    EXPECT_TRUE(position_is_ok());

    // the diagram faces the person: black at the bottom while the engine has white
    engine_side = white;
    out = run_line("Nf3");
    EXPECT_EQ(out, std::string("\n") + diagram_text(0));
    show_diagram = false;
    EXPECT_EQ(run_line("b8c6"), "");
    EXPECT_EQ(board[c6], black_knight);

    // The refused moves cover an empty start square, capital letters, a blocked pawn and a SAN
    // move onto an own pawn. None may leave a trace, so the history stays at the four moves
    // played.
    PositionSnapshot before;
    take_snapshot(&before);
    EXPECT_EQ(run_line("e2e4"), "Illegal move: e2e4\n");
    EXPECT_EQ(run_line("E2E4"), "Illegal move: E2E4\n");
    EXPECT_EQ(run_line("e4e5"), "Illegal move: e4e5\n");
    EXPECT_EQ(run_line("Nd2"), "Illegal move: nd2\n"); // no SAN move, no command
    EXPECT_STREQ(snapshot_difference(before), nullptr);
    // Renumbering leaves no holes: slots 1 to piece_count must be filled, with slot 0 not counted.
    EXPECT_EQ(history_count, 4);
    // pieces are renumbered after every game move
    for (int slot = 1; slot <= piece_count; ++slot)
        EXPECT_NE(piece_list[slot], 0);
}

// The last move accepted is the one that brings history_count to max_game_plies - 1. From there
// both notations are refused, with a message of their own and the position untouched. Setting the
// count by hand spares playing a game of that length.
TEST_F(DriverTest, AFullGameHistoryRefusesFurtherMoves) {
    history_count = max_game_plies - 1;
    PositionSnapshot before;
    take_snapshot(&before);
    EXPECT_EQ(run_line("e4"), "Illegal move (game too long): e4\n");
    EXPECT_EQ(run_line("e2e4"), "Illegal move (game too long): e2e4\n");
    EXPECT_STREQ(snapshot_difference(before), nullptr);
    history_count = max_game_plies - 2;
    run_line("e4");
    EXPECT_EQ(board[e4], white_pawn);
    EXPECT_EQ(history_count, max_game_plies - 1);
}

// Four knight moves bring the start position back. It stands once before the loop, again after 4
// plies and for the third time after 8, so the result must appear after the last move and not
// before.
TEST_F(DriverTest, AfterMoveCheckFindsTheThirdOccurrence) {
    const char *shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int round = 0; round < 2; ++round) {
        for (const char *move : shuffle) {
            // Checked ahead of each ply, so that a claim at the second occurrence, after ply 4,
            // fails the test at once.
            ASSERT_EQ(game_result, result_none) << "round " << round << " before " << move;
            ASSERT_TRUE(play_moves({move}));
            after_move_check();
        }
    }
    EXPECT_EQ(game_result, result_repetition); // the start position for the third time

    // the repetition is only looked for from six quiet plies on
    game_result = result_none;
    fifty_count = 5;
    after_move_check();
    EXPECT_EQ(game_result, result_none);
}

// The counter is set by hand around the limit: 100 quiet plies are not yet a draw, 101 are.
TEST_F(DriverTest, AfterMoveCheckFiftyMovesMeans101Plies) {
    ASSERT_TRUE(play_moves({"g1f3"}));
    fifty_count = 100;
    after_move_check();
    EXPECT_EQ(game_result, result_none);
    fifty_count = 101;
    after_move_check();
    EXPECT_EQ(game_result, result_fifty_moves);
}

// The array index is the result code, so the order of the strings must follow the codes. Code 0,
// no result, prints nothing.
TEST_F(DriverTest, ResultLinesOfEveryCode) {
    const char *expected[] = {"",
                              "1/2-1/2 {Stalemate}\n",
                              "0-1 {Black Mates}\n",
                              "1-0 {White Mates}\n",
                              "1/2-1/2 {Fifty move rule}\n",
                              "1/2-1/2 {3 fold repetition}\n"};
    for (int code = 0; code <= 5; ++code)
        EXPECT_EQ(capture_stdout([code] { announce_result(code); }), expected[code]);
}

// The lines of output that are the engine's move: "move x" or a bare move text.
std::string engine_move_line(const std::string &out) {
    // The text after "move " up to the line feed. For "move e7e5\n", at is 0 and the line feed is
    // at 9, so 9 - 0 - 5 gives the 4 characters of the move.
    size_t at = out.find("move ");
    if (at != std::string::npos) return out.substr(at + 5, out.find('\n', at) - at - 5);
    return std::string(engine_move_text);
}

// One turn for each side in the same game. At the console the move stands on a line by itself,
// without the word "move"; in xboard mode the word must precede it.
TEST_F(EngineTest, TheEngineMovesAndPrintsItsMove) {
    engine_side = white;
    std::string out = capture_stdout([] { engine_turn(); });
    const std::string text = engine_move_text;
    ASSERT_GE(text.size(), 4u);
    EXPECT_NE(out.find(std::string("\n") + text + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("move "), std::string::npos);
    EXPECT_EQ(side_to_move, black);
    EXPECT_EQ(history_count, 1);
    EXPECT_TRUE(position_is_ok());
    for (int slot = 1; slot <= piece_count; ++slot)
        EXPECT_NE(piece_list[slot], 0);

    xboard_mode = true;
    engine_side = black;
    out = capture_stdout([] { engine_turn(); });
    EXPECT_NE(out.find(std::string("move ") + std::string(engine_move_text) + "\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(engine_move_line(out), engine_move_text);
    EXPECT_EQ(side_to_move, white);
    EXPECT_EQ(history_count, 2);
}

// The mating move is not fixed by name. What is checked is that the result follows directly on the
// move line and that the position really is mate.
TEST_F(EngineTest, TheEngineMatesAndSaysSoThenRepeatsIt) {
    ASSERT_TRUE(play_moves({"f2f3", "e7e5", "g2g4"}));
    engine_side = black;
    xboard_mode = true;
    std::string out = capture_stdout([] { engine_turn(); });
    EXPECT_NE(
        out.find(std::string("move ") + std::string(engine_move_text) + "\n0-1 {Black Mates}\n"),
        std::string::npos)
        << out;
    EXPECT_EQ(game_result, result_black_mates);
    perft_nodes = 0;
    perft(1);
    EXPECT_EQ(perft_nodes, 0); // white has no move left
    // No legal moves alone would also fit stalemate; the attack on the king makes it mate.
    EXPECT_TRUE(is_attacked(white_king_square, black));

    // the mated side's turn: the result again, no move
    engine_side = white;
    PositionSnapshot before;
    take_snapshot(&before);
    out = capture_stdout([] { engine_turn(); });
    EXPECT_EQ(out.find("move "), std::string::npos);
    // If the output were shorter than the result line, the unsigned subtraction below would wrap
    // round and substr would throw.
    EXPECT_GE(out.size(), std::strlen("0-1 {Black Mates}\n"));
    EXPECT_EQ(out.substr(out.size() - std::strlen("0-1 {Black Mates}\n")), "0-1 {Black Mates}\n");
    EXPECT_STREQ(snapshot_difference(before), nullptr);
}

struct FinishedCase {
    const char *name;
    const char *expected;
};

// Three ways for a game to be over when the engine's turn comes. In each the result is announced
// and the position is left without a further move.
TEST_F(EngineTest, AFinishedGameIsAnnouncedWithoutAMove) {
    // stalemate: black to move, king h8 boxed in by queen f7 and king g6
    ASSERT_TRUE(set_position("7k/5Q2/6K1/8/8/8/8/8", black));
    engine_side = black;
    std::string out = capture_stdout([] { engine_turn(); });
    EXPECT_EQ(out.find("move "), std::string::npos);
    EXPECT_NE(out.find("1/2-1/2 {Stalemate}\n"), std::string::npos) << out;
    EXPECT_EQ(side_to_move, black);

    // the fifty-move rule with legal moves left
    new_game();
    // Sent after new_game, which would otherwise put the moves and minutes back to 30 and 10. One
    // second for 40 moves leaves little time for any think.
    run_line("level 40 0:01 0");
    fifty_count = 101;
    engine_side = white;
    out = capture_stdout([] { engine_turn(); });
    EXPECT_NE(out.find("1/2-1/2 {Fifty move rule}\n"), std::string::npos) << out;
    EXPECT_EQ(history_count, 0);

    // the start position for the third time, white to move
    new_game();
    run_line("level 40 0:01 0");
    ASSERT_TRUE(play_moves({"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"}));
    out = capture_stdout([] { engine_turn(); });
    EXPECT_NE(out.find("1/2-1/2 {3 fold repetition}\n"), std::string::npos) << out;
    // Eight is the number of plies played above, so the engine has added none.
    EXPECT_EQ(history_count, 8);
}

// The engine stops at the same limit as typed moves, max_game_plies - 1, and reports it instead of
// playing.
TEST_F(EngineTest, AFullGameHistoryStopsTheEngineToo) {
    engine_side = white;
    history_count = max_game_plies - 1;
    PositionSnapshot before;
    take_snapshot(&before);
    const std::string out = capture_stdout([] { engine_turn(); });
    EXPECT_NE(out.find("Error (game too long): no further moves\n"), std::string::npos) << out;
    EXPECT_STREQ(snapshot_difference(before), nullptr);
}

// "level 40 5 0" sets the clocks to 30000. Afterwards the moves and minutes are back at 30 and 10,
// yet the clock still reads 30000 and not the 60000 that ten minutes would give.
TEST_F(EngineTest, NewClearsTheGameAndTheTableDepthsButNotTheClocks) {
    ASSERT_TRUE(play_moves({"e2e4", "e7e5"}));
    run_line("level 40 5 0");
    run_line("force");
    run_line("nopost");
    engine_side = white;
    // A sample of the table is enough, and the check below takes the same stride so that it meets
    // the same entries. hash_mask is itself the last index, hence <=.
    for (uint64_t i = 0; i <= hash_mask; i += 97)
        hash_table[i].depth = 9;
    hash_table[0].score = 321;

    EXPECT_EQ(run_line("new"), "");
    // The state after the command is compared with the one a direct new_game leaves, so no field
    // has to be listed here.
    PositionSnapshot after;
    take_snapshot(&after);
    new_game();
    EXPECT_STREQ(snapshot_difference(after), nullptr);
    EXPECT_FALSE(force_mode);
    EXPECT_EQ(engine_side, black);
    EXPECT_TRUE(post_thinking);
    EXPECT_EQ(moves_per_control, 30);
    EXPECT_EQ(minutes_per_game, 10);
    EXPECT_EQ(engine_clock, 30000);
    for (uint64_t i = 0; i <= hash_mask; i += 97)
        ASSERT_EQ(hash_table[i].depth, 0);
    EXPECT_EQ(hash_table[0].score, 321); // only the depths go
}

// Runs body inside a fresh temporary directory, then goes back.
template <typename Body> void in_temp_directory(Body body) {
    // A failed ASSERT_TRUE returns from this function before body has run, so nothing is written
    // outside the scratch directory. One that fails inside a lambda body returns from the lambda
    // alone, and the directory is still left.
    ScratchDirectory scratch;
    ASSERT_TRUE(enter_scratch_directory(&scratch));
    body();
    EXPECT_TRUE(leave_scratch_directory(&scratch));
}

TEST_F(DriverTest, GameEndTellsSkipBlankAndIndentedLines) {
    in_temp_directory([] {
        std::ofstream("gameend.txt") << " a comment\n\nseek 5 0\nsay thanks\n";
        EXPECT_EQ(capture_stdout([] { send_gameend_tells(); }),
                  "tellics seek 5 0\ntellics say thanks\n");
        // a last line without its line feed is read but not sent
        std::ofstream("gameend.txt") << "first\nlast";
        EXPECT_EQ(capture_stdout([] { send_gameend_tells(); }), "tellics first\n");
        std::ofstream("gameend.txt") << "";
        EXPECT_EQ(capture_stdout([] { send_gameend_tells(); }), "");
        // An overlong line is cut to its first 255 characters. The other 145 are dropped, not sent
        // as a line of their own, and reading goes on with "ok".
        std::ofstream("gameend.txt") << std::string(400, 'x') << "\nok\n";
        EXPECT_EQ(capture_stdout([] { send_gameend_tells(); }),
                  std::string("tellics ") + std::string(255, 'x') + "\ntellics ok\n");
        std::remove("gameend.txt");
    });
}

TEST_F(DriverTest, ResultStartsANewGameWithoutTouchingTheTable) {
    in_temp_directory([] {
        std::ofstream("gameend.txt") << "thanks\n";
        ASSERT_TRUE(play_moves({"d2d4"}));
        // Both are moved away from what a new game starts with, so the checks below can tell that
        // they were reset.
        force_mode = true;
        engine_side = white;
        EXPECT_EQ(run_line("result 1-0 {White resigns}"), "tellics thanks\n");
        EXPECT_EQ(history_count, 0);
        EXPECT_EQ(board[d2], white_pawn);
        EXPECT_FALSE(force_mode);
        EXPECT_EQ(engine_side, black);
        std::remove("gameend.txt");
        // without the file the game still starts anew
        ASSERT_TRUE(play_moves({"d2d4"}));
        // Nothing on standard output: the message about the file that cannot be opened goes to
        // standard error, as the xboard session test expects.
        EXPECT_EQ(run_line("result"), "");
        EXPECT_EQ(history_count, 0);
    });
}

} // namespace
