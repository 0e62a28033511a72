// The evaluation reads the material sum and the piece sets that make_move
// keeps. These tests compare it with the plain reference evaluation (one walk
// over the piece list, everything from scratch) on every position of the
// perft trees to depth 3 and on long random lines, in all three evaluators,
// and check the kept state against a count of the board at every node.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "eval/tables.h"
#include "position/attack.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/position.h"
#include "reference_eval.h"
#include "support/moves.h"
#include "support/setup.h"

namespace {

// The material sum and the sets of a code, counted square by square.
struct Counted {
    int sum = 0;
    uint64_t sets[piece_code_count] = {};
};

Counted count_board() {
    Counted c;
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            const int s = square_of(file, rank);
            const int code = board[s];
            if (code == empty) continue;
            c.sets[code] |= uint64_t{1} << (8 * rank + file);
            c.sum += material_values.value[code][s];
        }
    return c;
}

// Positions compared so far and the first few differences, for the message.
struct Tally {
    int64_t positions = 0;
    int failures = 0;
    std::string first;
};

void note_failure(Tally &tally, const std::string &what) {
    if (tally.failures++ < 5) tally.first += what + "\n";
}

// The kept state equals the board, and every evaluator equals the reference.
void compare_here(Tally &tally, const std::string &where) {
    ++tally.positions;
    const Counted c = count_board();
    if (c.sum != material_sum) note_failure(tally, "material sum " + where);
    for (int code = white_pawn; code <= black_bishop; ++code)
        if (c.sets[code] != piece_sets[code])
            note_failure(tally, "set of code " + std::to_string(code) + " " + where);
    const int fast[3] = {evaluate_opening(), evaluate_middlegame(), evaluate_endgame()};
    const int slow[3] = {reference_evaluate_opening(), reference_evaluate_middlegame(),
                         reference_evaluate_endgame()};
    for (int k = 0; k < 3; ++k)
        if (fast[k] != slow[k])
            note_failure(tally, "evaluator " + std::to_string(k) + ": " + std::to_string(fast[k]) +
                                    " instead of " + std::to_string(slow[k]) + " " + where);
    if (evaluate() != reference_evaluate()) note_failure(tally, "dispatch " + where);
}

// Every position of the legal move tree below the current one, to depth,
// made and unmade as the search does; the state after each unmake must be
// the state before the make.
void walk_tree(Tally &tally, int depth, const std::string &line) {
    compare_here(tally, "after " + line);
    if (depth == 0) return;
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    const HashKey saved_key = position_key;
    const int saved_ep = ep_square;
    const int saved_sum = material_sum;
    uint64_t saved_sets[piece_code_count];
    for (int code = 0; code < piece_code_count; ++code)
        saved_sets[code] = piece_sets[code];
    for (int i = 0; i < count; ++i) {
        make_move(list, i);
        ++ply;
        if (is_legal_move(list, i))
            walk_tree(tally, depth - 1,
                      line + " " + std::to_string(list[i].from) + "-" + std::to_string(list[i].to));
        --ply;
        unmake_move(list, i);
        position_key = saved_key;
        ep_square = saved_ep;
        bool restored = material_sum == saved_sum;
        for (int code = off_board; code < empty; ++code)
            restored = restored && piece_sets[code] == saved_sets[code];
        if (!restored) note_failure(tally, "state not restored after unmake below " + line);
    }
}

std::vector<std::string> perft_lines() {
    std::vector<std::string> lines;
    std::ifstream in(KETRIL_DATA_DIR "/perft.tsv");
    std::string row;
    while (std::getline(in, row)) {
        if (row.empty() || row[0] == '#') continue;
        const size_t tab = row.find('\t');
        if (tab != std::string::npos) lines.push_back(row.substr(0, tab));
    }
    return lines;
}

// A small generator of the test's own, so the random lines are the same on
// every run.
uint32_t next_random(uint64_t &state) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
}

} // namespace

TEST(EvalFast, EqualsReferenceOnThePerftTrees) {
    init_hash_keys();
    const std::vector<std::string> lines = perft_lines();
    ASSERT_GE(lines.size(), 50u);
    Tally tally;
    for (const std::string &moves : lines) {
        new_game();
        ply = 0;
        if (moves != "-") {
            std::stringstream in(moves);
            std::string text;
            while (in >> text)
                ASSERT_TRUE(play_game_move(text.c_str())) << moves;
        }
        walk_tree(tally, 3, moves);
    }
    EXPECT_EQ(tally.failures, 0) << tally.first;
    EXPECT_GT(tally.positions, 1000000);
}

// Random legal lines of up to 300 plies, made without renumbering the piece
// list, as one long search line would make them: captures of every kind,
// promotions, castling and en passant come up, and the phase runs from the
// opening to bare kings. The whole line is then taken back.
TEST(EvalFast, EqualsReferenceOnRandomLines) {
    init_hash_keys();
    uint64_t seed = 20261224;
    Tally tally;
    constexpr int line_plies = 300;
    static MoveList made[line_plies];
    static HashKey keys[line_plies];
    static int eps[line_plies];
    int promotions = 0, castlings = 0, en_passants = 0, endgames = 0;
    for (int game = 0; game < 400; ++game) {
        new_game();
        ply = 0;
        const Counted start = count_board();
        int n = 0;
        for (; n < line_plies; ++n) {
            MoveList legal;
            const int count = legal_moves(legal);
            if (count == 0) break;
            // prefer captures half of the time, so that games reach
            // endgames, and take en passant whenever it is there
            int pick = static_cast<int>(next_random(seed) % count);
            const bool prefer_capture = next_random(seed) % 2 == 0;
            for (int k = 0; k < count; ++k) {
                const int j = (pick + k) % count;
                if (legal[j].ep != 0 ||
                    (prefer_capture && (legal[j].captured != empty || legal[j].promoted != 0))) {
                    pick = j;
                    break;
                }
            }
            made[n][0] = legal[pick];
            keys[n] = position_key;
            eps[n] = ep_square;
            promotions += legal[pick].promoted != 0;
            castlings += legal[pick].castle != castle_none;
            en_passants += legal[pick].ep != 0;
            make_move(made[n], 0);
            ++ply;
            if (non_pawn_count < 5) ++endgames;
            compare_here(tally, "game " + std::to_string(game) + " ply " + std::to_string(n + 1));
        }
        while (n-- > 0) {
            --ply;
            unmake_move(made[n], 0);
            position_key = keys[n];
            ep_square = eps[n];
        }
        const Counted back = count_board();
        EXPECT_EQ(back.sum, start.sum);
        EXPECT_EQ(material_sum, start.sum) << "game " << game;
        EXPECT_TRUE(position_is_ok()) << "game " << game;
    }
    EXPECT_EQ(tally.failures, 0) << tally.first;
    std::printf("%lld positions, %d promotions, %d castlings, %d en passant, %d in endgames\n",
                static_cast<long long>(tally.positions), promotions, castlings, en_passants,
                endgames);
    // the lines did reach what they are meant to cover
    EXPECT_GT(promotions, 100);
    EXPECT_GT(castlings, 10);
    EXPECT_GT(en_passants, 20);
    EXPECT_GT(endgames, 10000);
}

// A game move followed by rebuild_piece_list leaves the same state as the
// make alone, and position_is_ok sees a wrong sum or set.
TEST(EvalFast, RebuildAgreesAndIsChecked) {
    init_hash_keys();
    new_game();
    EXPECT_EQ(material_sum, 0);
    EXPECT_EQ(piece_sets[white_pawn], 0xff00ull);
    EXPECT_EQ(piece_sets[black_king], uint64_t{1} << 60);
    ASSERT_TRUE(play_game_move("e2e4"));
    ASSERT_TRUE(play_game_move("b8c6"));
    const int sum = material_sum;
    const uint64_t knights = piece_sets[black_knight];
    rebuild_piece_list();
    EXPECT_EQ(material_sum, sum);
    EXPECT_EQ(piece_sets[black_knight], knights);
    EXPECT_TRUE(position_is_ok());
    material_sum += 1;
    EXPECT_FALSE(position_is_ok());
    material_sum -= 1;
    piece_sets[white_rook] ^= 1;
    EXPECT_FALSE(position_is_ok());
    piece_sets[white_rook] ^= 1;
    EXPECT_TRUE(position_is_ok());
}
