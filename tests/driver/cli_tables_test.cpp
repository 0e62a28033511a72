// The endgame tables through the real program: in a table position the
// engine plays the table's move at once and says so in its thinking line;
// with -tables off it searches as it always did.
#include <sys/stat.h>

#include <filesystem>

#include "cli_support.h"
#include "support/tables.h"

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
