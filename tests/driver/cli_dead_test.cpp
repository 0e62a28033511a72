// Dead positions through the real program: a game that reaches one ends at
// the engine's turn with "1/2-1/2 {Insufficient material}", at the console
// and in xboard mode, whether the opponent's capture or the engine's own
// made it.
#include <cstdint>

#include "cli_support.h"
#include "position/endings.h"
#include "support/tables.h"

namespace {

// A game from the start position, by both sides, down to a king and one
// nightrider against a bare king, its last move a capture: random legal
// moves, captures first, every other nightrider taken and the last one kept.
// Found by trying seeds in turn, so the line is the same on every run.
std::vector<std::string> line_to_lone_nightrider() {
    for (uint32_t seed = 1; seed < 2000; ++seed) {
        clear_position();
        new_game();
        uint32_t state = seed;
        std::vector<std::string> moves;
        while (moves.size() < 600) {
            MoveList legal;
            const int count = legal_moves(legal);
            if (count == 0 || fifty_count > 90) break;
            // captures that do not take the last nightrider
            int captures[max_moves];
            int capture_count = 0;
            const int nightriders = static_cast<int>(
                __builtin_popcountll(piece_sets[white_knight] | piece_sets[black_knight]));
            for (int i = 0; i < count; ++i) {
                const int victim = board[legal[i].to];
                if (victim == empty || legal[i].ep) continue;
                if ((victim == white_knight || victim == black_knight) && nightriders == 1)
                    continue;
                captures[capture_count++] = i;
            }
            state = state * 1103515245u + 12345u;
            const uint32_t pick = state >> 16;
            const int chosen =
                capture_count > 0 ? captures[pick % capture_count] : static_cast<int>(pick % count);
            const std::string text = text_of(legal[chosen]);
            if (!play_game_move(text.c_str())) break;
            moves.push_back(text);
            if (is_dead_position()) {
                // not bare kings nor a lone bishop, and the side to move not stalemated
                const bool nightrider_left =
                    (piece_sets[white_knight] | piece_sets[black_knight]) != 0;
                if (men_on_board() == 3 && nightrider_left && legal_moves(legal) > 0) return moves;
                break;
            }
        }
    }
    return {};
}

// Runs ketril with "-tables on" in the tests' table folder, with "-tables
// off" in an empty folder.
ProcessResult run_with_tables(ProcessOptions options, const std::string &tables) {
    options.arguments = {"-tables", tables};
    if (tables == "off") return run_isolated(options);
    EXPECT_TRUE(use_test_tables());
    options.working_directory = test_tables_folder();
    return run_ketril(options);
}

} // namespace

TEST(CliDead, AtTheConsoleTheEngineEndsTheGameInsteadOfMoving) {
    const std::vector<std::string> line = line_to_lone_nightrider();
    ASSERT_FALSE(line.empty());
    std::vector<std::string> input = {"force"};
    input.insert(input.end(), line.begin(), line.end());
    input.push_back("go");
    input.push_back("go"); // asked again, it says the same
    input.push_back("quit");
    ProcessOptions options = options_with_input(joined(input));
    // the same with the tables off: a dead position is the rules, not a table
    for (const char *tables : {"on", "off"}) {
        const ProcessResult result = run_with_tables(options, tables);
        EXPECT_EQ(result.exit_code, 0);
        const std::vector<std::string> parts = split_at_prompts(result.out);
        ASSERT_EQ(parts.size(), input.size() + 1) << result.out;
        // every move of the line played (a diagram, no complaint)
        for (size_t k = 2; k < parts.size() - 3; ++k)
            EXPECT_EQ(parts[k].find("Illegal"), std::string::npos) << input[k - 1];
        // The answer to each "go": the result and no move. As at a threefold
        // repetition, each iteration finds the game over and posts an empty line.
        std::string thinking;
        for (int depth = 3; depth <= 30; ++depth)
            thinking += std::to_string(depth) + "  0.00  \n";
        // the diagram follows at once: no move was played
        const std::string dead = "1/2-1/2 {Insufficient material}\n\n  +----";
        for (size_t k = parts.size() - 3; k < parts.size() - 1; ++k)
            EXPECT_EQ(parts[k].rfind(thinking + dead, 0), 0u) << parts[k];
    }
}

TEST(CliDead, InXboardModeAfterTheOpponentsMoveAndAfterTheEnginesOwn) {
    // A lone nightrider at the engine's turn; then bishops on one colour;
    // then the engine (white, in check from an unguarded rook) must take it
    // with its king, leaving bare kings. While the game is over and the engine
    // is to move, every line read brings the result again.
    ProcessOptions options =
        options_with_input(joined({"xboard", "new", "level 40 0:01 0", "nopost", "force", "edit",
                                   "#", "Kh1", "Nb1", "c", "Ke8", ".", "go", "ping 1"}));
    options.steps = {
        {1500, joined({"new", "level 40 0:01 0", "nopost", "force", "edit", "#", "Kh1", "Bc1", "c",
                       "Ke8", "Bd8", ".", "go"})},
        {1500, joined({"new", "level 40 0:01 0", "nopost", "force", "edit", "#", "Kh1", "c", "Rg2",
                       "Ke8", ".", "go"})},
        {3000, joined({"ping 2", "quit"})},
    };
    for (const char *tables : {"on", "off"}) {
        const ProcessResult result = run_with_tables(options, tables);
        EXPECT_EQ(result.exit_code, 0);
        const std::string dead = "1/2-1/2 {Insufficient material}\n";
        EXPECT_EQ(result.out, start_output() + "\n" + dead + "pong 1\n" + dead + dead +
                                  "move h1g2\n" + dead + "pong 2\n");
    }
}
