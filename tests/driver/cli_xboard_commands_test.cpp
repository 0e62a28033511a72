// The commands of a front end's menus through the real program: the
// handshake's options, setboard, hint, bk on the shipped book and without
// one, memory and the options.
#include "book/probe.h"
#include "cli_support.h"
#include "driver/advice.h"
#include "position/san.h"

namespace {

TEST(CliXboardCommands, SetboardHintMemoryAndOptionsInOneSession) {
    const std::string input =
        joined({"xboard",
                "protover 2",
                "accepted setboard",
                "rejected memory",
                "force",
                "option Book=0",
                "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra",
                "setboard 4k3/8/8/8/8/8/8/8 w - - 0 1",
                "e2e4",
                "hint",
                "undo",
                "setboard rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
                "e5d6",
                "bk",
                "memory 1",
                "option Clear Hash",
                "new",
                "hint",
                "ping 7",
                "quit"});
    const ProcessResult result = run_isolated(options_with_input(input));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.err, ""); // the book was switched off before any probe
    const std::string head =
        start_output() + "\n" + feature_line +
        "Error (bad FEN): rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra\n"
        "tellusererror Illegal position: no white king\n"
        "Illegal move: e2e4\n"
        "Error (no move to undo): undo\n"
        // the capture en passant is taken without a word
        "\tno book moves\n\n"
        "Hint: ";
    ASSERT_EQ(result.out.rfind(head, 0), 0u) << result.out;
    const std::string rest = result.out.substr(head.size());
    const size_t end = rest.find('\n');
    ASSERT_NE(end, std::string::npos) << rest;
    EXPECT_EQ(rest.substr(end), "\npong 7\n");
    // the hint is a move of the start position
    clear_position();
    new_game();
    Move move;
    EXPECT_TRUE(text_to_move(rest.substr(0, end).c_str(), &move)) << rest;
}

TEST(CliXboardCommands, BkAndHintOnTheShippedBook) {
    const std::string directory = make_temp_directory();
    ProcessOptions build;
    build.arguments = {"-mbook", std::string(KETRIL_SOURCE_DIR) + "/data/selfplay.pgn"};
    build.working_directory = directory;
    build.timeout_ms = 120000;
    const ProcessResult built = run_ketril(build);
    ASSERT_EQ(built.exit_code, 0) << built.err;

    ProcessOptions play;
    play.working_directory = directory;
    play.input = joined({"xboard", "new", "force", "bk", "hint", "e2e4", "bk", "quit"});
    const ProcessResult result = run_ketril(play);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");

    // the same answers in-process, from the same book file
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(directory.c_str()), 0);
    clear_position();
    new_game();
    book_enabled = true;
    const std::string first = capture_stdout([] { print_book_moves(); });
    ASSERT_TRUE(play_moves({"e2e4"}));
    const std::string second = capture_stdout([] { print_book_moves(); });
    ASSERT_EQ(chdir(here), 0);
    EXPECT_TRUE(remove_directory_tree(directory));

    const std::string start = start_output() + "\n";
    ASSERT_EQ(result.out.rfind(start + first, 0), 0u) << result.out;
    std::string rest = result.out.substr(start.size() + first.size());
    ASSERT_EQ(rest.rfind("Hint: ", 0), 0u) << rest;
    const std::string hint = rest.substr(6, rest.find('\n') - 6);
    EXPECT_EQ(rest.substr(rest.find('\n') + 1), second);

    // the shipped book knows the start position: every line a move in SAN
    // with its share, the shares about 100 together, the hint one of them
    ASSERT_NE(first, "\tno book moves\n\n");
    clear_position();
    new_game();
    int total = 0;
    bool hint_listed = false;
    size_t from = 0;
    for (size_t end = first.find('\n'); end + 1 < first.size(); end = first.find('\n', from)) {
        const std::string line = first.substr(from, end - from);
        from = end + 1;
        ASSERT_EQ(line[0], '\t') << line;
        char san[32];
        int share = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "\t%31s %d%%", san, &share), 2) << line;
        const Move move = parse_san(san);
        ASSERT_NE(move.from, 0) << line;
        char check[san_text_size];
        move_to_san(check, move);
        EXPECT_STREQ(check, san);
        if (move_text(move) == hint) hint_listed = true;
        total += share;
    }
    EXPECT_GE(total, 95);
    EXPECT_LE(total, 105);
    EXPECT_TRUE(hint_listed) << hint << "\n" << first;
    EXPECT_EQ(first.substr(first.size() - 2), "\n\n");
}

} // namespace
