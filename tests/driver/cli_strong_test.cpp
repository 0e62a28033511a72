// The strong search through the real program: chosen by -search or by the
// XBoard option, its thinking lines legal lines of the position, and the
// words it refuses at start-up.
#include <cstdio>
#include <sstream>

#include "cli_support.h"
#include "position/makemove.h"
#include "position/notation.h"

namespace {

// Whether every move of a console thinking line ("depth score moves...",
// the score in pawns) is legal in turn from the start position.
bool line_is_legal(const std::string &line, std::string *why) {
    std::istringstream in(line);
    long depth = 0;
    double score = 0;
    if (!(in >> depth >> score)) {
        *why = "no numbers";
        return false;
    }
    new_game();
    std::string text;
    while (in >> text) {
        if (text[0] == '(') break; // a note such as "(Table: draw)"
        Move move = no_move;
        if (!text_to_move(text.c_str(), &move)) {
            *why = "illegal " + text;
            return false;
        }
        make_game_move(move);
    }
    new_game();
    return true;
}

} // namespace

TEST(CliStrong, WordsRefusedAtStartUp) {
    struct Case {
        std::vector<std::string> arguments;
        const char *error;
    };
    const Case cases[] = {
        {{"-search", "fast"}, "Search must be design or strong: fast\n"},
        {{"/SEARCH", "Deep"}, "Search must be design or strong: deep\n"},
        {{"-search"}, "You must specify design or strong: ketril -search <design|strong>\n"},
        {{"-strong-without", "lmr,nothing"}, "Unknown strong search method: nothing\n"},
        {{"/strong-with", "IIR,none"}, "Unknown strong search method: none\n"},
        {{"-strong-with"}, "You must specify method names: ketril -strong-with <name,...>\n"},
    };
    for (const Case &c : cases) {
        ProcessOptions options = options_with_input("quit\n");
        options.arguments = c.arguments;
        const ProcessResult result = run_isolated(options);
        EXPECT_EQ(result.exit_code, 1) << c.arguments[0];
        EXPECT_EQ(result.err, c.error) << c.arguments[0];
    }
}

// Chosen on the command line (any case, with "/" too) or by the option, the
// strong search thinks in legal lines up to the depth "sd" sets, and the
// option line of the handshake shows the choice. At the console, where no
// line that is waiting stops the search.
TEST(CliStrong, ChosenByTheCommandLineOrTheOptionItThinksInLegalLines) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> before; // lines before the think
    };
    const Case cases[] = {
        {{"/Search", "STRONG"}, {}},
        {{}, {"option Search=strong"}},
        {{"-search", "strong", "-strong-without", "lmr,nmp", "-strong-with", "iir"}, {}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> lines = {"protover 2"};
        lines.insert(lines.end(), c.before.begin(), c.before.end());
        lines.insert(lines.end(), {"protover 2", "new", "sd 9", "go", "quit"});
        ProcessOptions options = options_with_input(joined(lines));
        options.arguments = c.arguments;
        const ProcessResult result = run_isolated(options);
        EXPECT_EQ(result.exit_code, 0);
        // the second handshake names the strong search as the one chosen
        const std::string strong_line = "feature option=\"Search -combo design /// *strong\"\n";
        EXPECT_NE(result.out.find(strong_line), std::string::npos) << result.out;
        std::istringstream out(result.out.substr(result.out.rfind("done=1")));
        std::string line;
        int thinking = 0, deepest = 0;
        bool moved = false;
        while (std::getline(out, line)) {
            if (line.rfind("Ketril> ", 0) == 0) line = line.substr(8);
            if (line.size() >= 4 && line.size() <= 6 && line[0] >= 'a' && line[0] <= 'h' &&
                line[1] >= '1' && line[1] <= '8')
                moved = true; // the engine's move at the console
            if (line.empty() || line[0] < '0' || line[0] > '9' ||
                line.find('.') == std::string::npos)
                continue;
            std::string why;
            EXPECT_TRUE(line_is_legal(line, &why)) << line << ": " << why;
            int depth = 0;
            std::sscanf(line.c_str(), "%d", &depth);
            deepest = depth > deepest ? depth : deepest;
            ++thinking;
        }
        EXPECT_TRUE(moved) << result.out;
        EXPECT_GE(thinking, 7) << result.out;
        EXPECT_EQ(deepest, 9) << result.out;
    }
}
