// Perft against the reference counts of an independent nightrider engine.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "position/keys.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "position/position.h"
#include "support/moves.h"

namespace {

struct PerftRow {
    std::string moves;            // coordinate moves from the start, "-" for none
    std::vector<int64_t> leaves;  // leaf counts at depth 1, 2, ...
};

std::vector<PerftRow> read_reference() {
    std::vector<PerftRow> rows;
    std::ifstream in(KETRIL_DATA_DIR "/perft.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        PerftRow row;
        row.moves = line.substr(0, tab);
        std::stringstream counts(line.substr(tab + 1));
        std::string count;
        while (std::getline(counts, count, ',')) row.leaves.push_back(std::stoll(count));
        rows.push_back(row);
    }
    return rows;
}

// Plays the row's moves from the start position as game moves.
bool play_moves(const std::string &moves) {
    new_game();
    if (moves == "-") return true;
    std::stringstream in(moves);
    std::string text;
    while (in >> text)
        if (!play_game_move(text.c_str())) return false;
    return true;
}

// Raw nodes for depth d are all nodes of the tree: the sum of the first d leaf counts.
void check_rows(int min_depth, int max_depth) {
    init_hash_keys();
    std::vector<PerftRow> rows = read_reference();
    ASSERT_GE(rows.size(), 50u);
    for (const PerftRow &row : rows) {
        ASSERT_TRUE(play_moves(row.moves)) << row.moves;
        const HashKey key = position_key;
        int64_t raw = 0;
        for (int depth = 1; depth <= static_cast<int>(row.leaves.size()) && depth <= max_depth;
             ++depth) {
            raw += row.leaves[depth - 1];
            if (depth < min_depth) continue;
            perft_nodes = 0;
            perft(depth);
            EXPECT_EQ(perft_nodes, raw) << "depth " << depth << " after " << row.moves;
            EXPECT_TRUE(same_key(key, position_key));
            EXPECT_TRUE(position_is_ok());
        }
    }
}

} // namespace

TEST(Perft, ReferenceRowsToDepthThree) { check_rows(1, 3); }

TEST(PerftSlow, ReferenceRowsDeep) { check_rows(4, 5); }

TEST(Perft, DepthZeroCountsNothing) {
    init_hash_keys();
    new_game();
    perft_nodes = 0;
    perft(0);
    EXPECT_EQ(perft_nodes, 0);
    perft(-3);
    EXPECT_EQ(perft_nodes, 0);
    perft(1);
    EXPECT_EQ(perft_nodes, 24);
}
