// The strong search finds the quickest mates of small nightrider endings
// without the endgame tables: positions whose distance to mate the tables
// gave (tests/data/mates.tsv), mates in 2 to 5 moves and mates suffered in
// 2 to 4, each searched deeper and deeper, up to 16 plies past the mate:
// reductions and pruning let a selective search see a short mate some plies
// later than a full-width one does.
// Endings of many kinds: queen, rook, two nightriders, bishop and
// nightrider, against a bare king or a defender.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "position/fen.h"
#include "search/strong.h"
#include "search_support.h"
#include "tablebase/tablebase.h"

namespace {

struct MateCase {
    std::string fen;
    int plies; // > 0 the side to move mates in plies, < 0 it is mated
};

std::vector<MateCase> read_mates() {
    std::vector<MateCase> cases;
    std::ifstream in(KETRIL_DATA_DIR "/mates.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        cases.push_back({line.substr(0, tab), std::atoi(line.c_str() + tab + 1)});
    }
    return cases;
}

class StrongMates : public ::testing::Test {
  protected:
    void TearDown() override {
        search_choice = search_design;
        tables_enabled = true;
    }
};

TEST_F(StrongMates, FindsTheQuickestMateOfEachPosition) {
    const std::vector<MateCase> cases = read_mates();
    ASSERT_GE(cases.size(), 15u);
    for (const MateCase &c : cases) {
        reset_search();
        search_choice = search_strong;
        tables_enabled = false;
        SetUpPosition position;
        ASSERT_TRUE(read_fen(c.fen.c_str(), &position)) << c.fen;
        // a mate in n plies scores mate_value - 1 - n at the root (ply 1);
        // deeper searches until it shows, at most 16 plies past the mate
        const int expected = c.plies > 0 ? mate_value - 1 - c.plies : -(mate_value - 1 + c.plies);
        Move move = no_move;
        for (int depth = std::abs(c.plies) + 1;
             depth <= std::abs(c.plies) + 16 &&
             (depth == std::abs(c.plies) + 1 || previous_root_score != expected);
             ++depth) {
            set_up_fen_position(position);
            move = search_fixed_depth(depth);
        }
        EXPECT_EQ(previous_root_score, expected) << c.fen;
        EXPECT_NE(move.from, 0) << c.fen;
        // the line shown is the mate: as long as the distance, ending mated
        std::vector<std::string> line;
        for (int i = 1; i < pv_length[1]; ++i)
            line.push_back(text_of(pv_table[1][i]));
        if (c.plies > 0) {
            EXPECT_EQ(static_cast<int>(line.size()), c.plies) << c.fen;
            set_up_fen_position(position);
            for (const std::string &text : line)
                ASSERT_TRUE(play_game_move(text.c_str())) << c.fen << " " << text;
            MoveList legal;
            EXPECT_EQ(legal_moves(legal), 0) << c.fen;
            EXPECT_TRUE(side_to_move_in_check()) << c.fen;
        }
    }
}

} // namespace
