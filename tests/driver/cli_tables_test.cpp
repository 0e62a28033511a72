// The endgame tables through the real program: in a table position the
// engine plays the table's move at once and says so in its thinking line;
// with -tables off it searches as it always did.
#include <sys/stat.h>

#include <filesystem>

#include "cli_support.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "support/tables.h"
#include "tablebase/tablebase.h"

namespace {

// White: Kb6, Qc1; black: Ka8. Qc8 mates.
const std::vector<std::string> mate_in_one = {"edit", "#", "Kb6", "Qc1", "c", "Ka8", "."};

ProcessResult run_in_tables_folder(const std::vector<std::string> &arguments,
                                   const std::vector<std::string> &lines) {
    ProcessOptions options = options_with_input(joined(lines));
    options.arguments = arguments;
    options.working_directory = test_tables_folder();
    return run_ketril(options);
}

} // namespace

TEST(CliTables, TheTableMoveAndItsThinkingLineInXboardMode) {
    ASSERT_TRUE(use_test_tables());
    std::vector<std::string> lines = {"xboard", "new", "level 40 0:05 0", "post", "force"};
    lines.insert(lines.end(), mate_in_one.begin(), mate_in_one.end());
    lines.insert(lines.end(), {"go", "ping 1", "quit"});
    for (const char *tables : {"on", "off"}) {
        const ProcessResult result = run_in_tables_folder({"-tables", tables}, lines);
        EXPECT_EQ(result.exit_code, 0);
        const std::string start = start_output();
        ASSERT_EQ(result.out.rfind(start + "\n", 0), 0u) << result.out;
        const std::string rest = result.out.substr(start.size() + 1);
        const std::string end = "move c1c8\n1-0 {White Mates}\npong 1\n";
        ASSERT_GE(rest.size(), end.size()) << rest;
        EXPECT_EQ(rest.substr(rest.size() - end.size()), end) << rest;
        if (std::string(tables) == "on") {
            // one line: depth (the plies to mate), the score of a mate right
            // after the move, time, nodes (the legal moves looked up), the move
            int depth = -1, nodes = -1;
            long score = 0, time = -1;
            char move[8] = "";
            char note[64] = "";
            ASSERT_EQ(std::sscanf(rest.c_str(), "%d %ld %ld %d %7s %63[^\n]", &depth, &score, &time,
                                  &nodes, move, note),
                      6)
                << rest;
            EXPECT_EQ(depth, 1);
            EXPECT_EQ(score, 999998);
            EXPECT_GE(time, 0);
            EXPECT_GT(nodes, 0);
            EXPECT_STREQ(move, "c1c8");
            EXPECT_STREQ(note, "(Table: win, mate in 1 ply)");
            EXPECT_EQ(rest.find('\n'), rest.size() - end.size() - 1) << rest;
        } else {
            // the search's lines, from depth 3 on, and no word of a table
            EXPECT_EQ(rest.rfind("3 999998 ", 0), 0u) << rest;
            EXPECT_EQ(rest.find("Table"), std::string::npos) << rest;
        }
    }
}

// Started with -tables off, the engine offers the tables unchecked; the front
// end's "option Tables=1" makes it look for them then, and "=0" turns them
// off again for the next move.
TEST(CliTables, TheXboardOptionSwitchesThemOnAndOff) {
    ASSERT_TRUE(use_test_tables());
    std::vector<std::string> lines = {
        "xboard", "protover 2", "option Tables=1", "new", "level 40 0:05 0", "post", "force"};
    lines.insert(lines.end(), mate_in_one.begin(), mate_in_one.end());
    lines.insert(lines.end(), {"go", "ping 1", "option Tables=0", "new", "force"});
    lines.insert(lines.end(), mate_in_one.begin(), mate_in_one.end());
    lines.insert(lines.end(), {"go", "ping 2", "quit"});
    const ProcessResult result = run_in_tables_folder({"-tables", "off"}, lines);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.out.find("feature option=\"Tables -check 0\"\n"), std::string::npos)
        << result.out;
    const size_t first = result.out.find("pong 1\n");
    ASSERT_NE(first, std::string::npos) << result.out;
    const std::string on = result.out.substr(0, first);
    const std::string off = result.out.substr(first);
    EXPECT_NE(on.find(" c1c8 (Table: win, mate in 1 ply)\nmove c1c8\n"), std::string::npos) << on;
    EXPECT_NE(off.find("move c1c8\n"), std::string::npos) << off;
    EXPECT_EQ(off.find("Table"), std::string::npos) << off;
}

namespace {

// The value of the position after move from the side then to move, by the
// tables the test has loaded; 12345 when no table holds it.
int table_value_after(const Move &move) {
    MoveList one;
    one[0] = move;
    const HashKey key = position_key;
    const int ep = ep_square;
    make_move(one, 0);
    int dtm = 12345;
    if (!tablebase_probe(&dtm)) dtm = 12345;
    unmake_move(one, 0);
    position_key = key;
    ep_square = ep;
    return dtm;
}

} // namespace

// A fresh session that sets up a table position and asks for a hint and an
// analysis, without any think before: the hint is a quickest mate and the
// analysis shows the table's mate from its first line on. The same when the
// tables are switched on by the front end after a start with -tables off.
TEST(CliTables, AHintAndAnAnalysisInAFreshSessionGiveTheTablesVerdict) {
    ASSERT_TRUE(use_test_tables());
    const char *placement = "8/8/8/4k3/8/8/8/4K2R";
    // White: Kg1, Qd1; black: Kh8, nightrider a8, rook d5: Qxd5 enters a
    // won K+Q v K+N
    const char *one_capture_away = "n6k/8/8/3r4/8/8/8/3Q2K1";
    ASSERT_TRUE(set_position(placement, white));
    mark_moved({e1, e8});
    int dtm = 0;
    ASSERT_TRUE(tablebase_probe(&dtm));
    ASSERT_GT(dtm, 1);
    const std::string score = std::to_string(tablebase_score(dtm, 1));
    const std::string note = "(Table: win, mate in " + std::to_string(dtm) + " plies)";
    ASSERT_TRUE(set_position(one_capture_away, white));
    mark_moved({e1, e8});
    Move capture = no_move;
    ASSERT_EQ(text_to_move("d1d5", &capture), 1);
    const int after_capture = table_value_after(capture);
    ASSERT_TRUE(after_capture < 0 && after_capture != tablebase_checkmated) << after_capture;

    struct Start {
        std::vector<std::string> arguments;
        const char *first_line;
    };
    const Start starts[] = {{{}, "ping 0"}, {{"-tables", "off"}, "option Tables=1"}};
    for (const Start &start : starts) {
        ProcessOptions options = options_with_input(
            joined({"xboard", "protover 2", start.first_line, "post",
                    std::string("setboard ") + placement + " w - - 0 1", "hint", "analyze"}));
        options.arguments = start.arguments;
        options.working_directory = test_tables_folder();
        options.close_input = false;
        options.steps = {{1500, std::string(".\nsetboard ") + one_capture_away + " w - - 0 1\n"},
                         {1500, ".\nexit\nping 1\n"},
                         {300, "quit\n"}};
        const ProcessResult result = run_ketril(options);
        const std::string what = std::string(start.first_line) + ":\n" + result.out;
        EXPECT_EQ(result.exit_code, 0) << what;

        const size_t hint = result.out.find("Hint: ");
        ASSERT_NE(hint, std::string::npos) << what;
        ASSERT_TRUE(set_position(placement, white));
        mark_moved({e1, e8});
        Move move = no_move;
        ASSERT_EQ(text_to_move(result.out.substr(hint + 6, 4).c_str(), &move), 1) << what;
        EXPECT_EQ(table_value_after(move), -(dtm - 1)) << what;

        // the analysis's first thinking line: depth 3, the table's mate
        const size_t first = result.out.find("\n3 ", hint);
        ASSERT_NE(first, std::string::npos) << what;
        const std::string line =
            result.out.substr(first + 1, result.out.find('\n', first + 1) - first - 1);
        EXPECT_EQ(line.rfind("3 " + score + " ", 0), 0u) << line;
        EXPECT_NE(line.find(note), std::string::npos) << line;
        EXPECT_NE(result.out.find("pong 1"), std::string::npos) << what;

        // one capture away from a table: the search below the root takes the
        // table's mate from its first line on (the root itself is in none)
        size_t at = first;
        std::string searched;
        while ((at = result.out.find("\n3 ", at + 1)) != std::string::npos) {
            searched = result.out.substr(at + 1, result.out.find('\n', at + 1) - at - 1);
            if (searched.find("Table") == std::string::npos) break;
        }
        ASSERT_NE(at, std::string::npos) << what;
        long depth = 0, value = 0;
        char first_move[8] = "";
        ASSERT_EQ(std::sscanf(searched.c_str(), "%ld %ld %*d %*d %7s", &depth, &value, first_move),
                  3)
            << searched;
        EXPECT_GE(value, mate_threshold) << searched;
        EXPECT_STREQ(first_move, "d1d5") << searched;
    }
}

// A FIFO, a folder and a device under table names in the folder the engine
// starts in: at start-up, and before a front end started with the tables off
// switches them on. Each is reported once as a damaged table and none is
// waited on (a FIFO opened for reading would wait for a writer for good);
// the engine plays with the other tables.
TEST(CliTables, OddFilesUnderTableNamesAreReportedAndNeverWaitedOn) {
    ASSERT_TRUE(use_test_tables());
    const std::string folder = make_temp_directory();
    ASSERT_FALSE(folder.empty());
    for (const std::string &name : list_directory(test_tables_folder()))
        std::filesystem::copy_file(test_tables_folder() + "/" + name, folder + "/" + name);
    for (const char *name : {"KNvK.ktb", "KBvK.ktb", "KPvK.ktb"})
        ASSERT_TRUE(std::filesystem::remove(folder + "/" + name)) << name;
    ASSERT_EQ(mkfifo((folder + "/KNvK.ktb").c_str(), 0644), 0);
    std::filesystem::create_directory(folder + "/KBvK.ktb");
    std::filesystem::create_symlink("/dev/null", folder + "/KPvK.ktb");
    for (const bool on_at_start : {true, false}) {
        SCOPED_TRACE(on_at_start ? "at start-up" : "switched on later");
        std::vector<std::string> lines = {"xboard", "protover 2"};
        if (!on_at_start) lines.push_back("option Tables=1");
        lines.insert(lines.end(), {"new", "level 40 0:05 0", "post", "force"});
        lines.insert(lines.end(), mate_in_one.begin(), mate_in_one.end());
        lines.insert(lines.end(), {"go", "ping 1", "quit"});
        ProcessOptions options = options_with_input(joined(lines));
        options.arguments = {"-tables", on_at_start ? "on" : "off"};
        options.working_directory = folder;
        options.timeout_ms = 30000;
        const ProcessResult result = run_ketril(options);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_code, 0);
        // one report (the book's absence is another line)
        const size_t report = result.err.find("Tablebases: ");
        ASSERT_NE(report, std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("Tablebases: ", report + 1), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("3 damaged", report), std::string::npos) << result.err;
        EXPECT_NE(result.out.find(" c1c8 (Table: win, mate in 1 ply)\nmove c1c8\n"),
                  std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("pong 1\n"), std::string::npos) << result.out;
    }
    remove_directory_tree(folder);
}
