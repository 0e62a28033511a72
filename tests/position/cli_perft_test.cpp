// The perft reference through the real program's "perft" command: every row
// of tests/data/perft.tsv, its moves typed in force mode, counted by the
// program under test (the Windows build too, under Wine).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/perft_rows.h"
#include "support/process.h"

namespace {

// Counted in one run each: rows as deep as their reference goes while the
// raw node count stays below this, the start position to its full depth.
constexpr int64_t row_node_budget = 2000000;

struct PerftQuestion {
    std::string moves;
    int depth;
    int64_t raw_nodes; // the engine's count: the reference's first depth leaf counts summed
};

std::vector<PerftQuestion> perft_questions() {
    std::vector<PerftQuestion> questions;
    for (const PerftRow &row : read_perft_rows()) {
        const bool start = row.moves == "-";
        int depth = 0;
        int64_t sum = 0;
        for (int64_t leaves : row.leaves) {
            if (depth > 0 && !start && sum + leaves > row_node_budget) break;
            sum += leaves;
            ++depth;
        }
        questions.push_back(PerftQuestion{row.moves, depth, sum});
    }
    return questions;
}

TEST(CliPerft, EveryReferenceRowThroughThePerftCommand) {
    const std::vector<PerftQuestion> questions = perft_questions();
    ASSERT_FALSE(questions.empty());
    std::string input = "xboard\n";
    for (const PerftQuestion &question : questions) {
        input += "new\nforce\n";
        if (question.moves != "-") {
            for (char c : question.moves)
                input += c == ' ' ? '\n' : c;
            input += '\n';
        }
        input += "perft " + std::to_string(question.depth) + "\n";
    }
    input += "quit\n";
    ProcessOptions options;
    options.input = input;
    options.timeout_ms = 120000;
    options.working_directory = make_temp_directory();
    const ProcessResult result = run_ketril(options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.out.find("Illegal move"), std::string::npos) << result.out;

    // the answers, in the order asked
    std::vector<std::string> answers;
    const std::string marker = "Raw nodes for depth ";
    for (size_t at = result.out.find(marker); at != std::string::npos;
         at = result.out.find(marker, at + 1))
        answers.push_back(result.out.substr(at, result.out.find('\n', at) - at));
    ASSERT_EQ(answers.size(), questions.size()) << result.out;
    for (size_t i = 0; i < questions.size(); ++i)
        EXPECT_EQ(answers[i], marker + std::to_string(questions[i].depth) + ": " +
                                  std::to_string(questions[i].raw_nodes))
            << questions[i].moves;
    remove_directory_tree(options.working_directory);
}

} // namespace
