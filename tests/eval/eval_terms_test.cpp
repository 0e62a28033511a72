// The evaluation's terms, checked by hand-computed values.
//
// Most cases compare two positions that differ only in the pieces (or move
// counters, or castled flags) under test, so that the difference is exactly
// the value of those terms; the rest give the whole value, itemised in a
// comment. Kings stand on h1 and h8 unless the case is about kings: there
// they neither shelter behind nor storm against the pawns under test.
#include <gtest/gtest.h>

#include <vector>

#include "eval/eval.h"
#include "position/position.h"
#include "support/setup.h"

namespace {

struct Setup {
    const char *placement;       // FEN piece placement, white to move
    std::vector<int> moved = {}; // squares a move has started or ended on
    int white_castled = 0;
    int black_castled = 0;
};

void set_up(const Setup &s) {
    ASSERT_TRUE(set_position(s.placement, white)) << s.placement;
    for (int square : s.moved)
        ++square_move_count[square];
    white_castled = s.white_castled;
    black_castled = s.black_castled;
    refresh_key();
}

struct Values {
    int opening;
    int middlegame;
    int endgame;
};

Values values_of(const Setup &s) {
    set_up(s);
    return {evaluate_opening(), evaluate_middlegame(), evaluate_endgame()};
}

struct TermCase {
    const char *name;
    Setup with;
    Setup without; // nullptr placement: the value of `with` itself
    Values expected;
};

void check(const TermCase &c) {
    const Values with = values_of(c.with);
    Values without = {0, 0, 0};
    if (c.without.placement != nullptr) without = values_of(c.without);
    EXPECT_EQ(with.opening - without.opening, c.expected.opening) << c.name << " (opening)";
    EXPECT_EQ(with.middlegame - without.middlegame, c.expected.middlegame)
        << c.name << " (middlegame)";
    EXPECT_EQ(with.endgame - without.endgame, c.expected.endgame) << c.name << " (endgame)";
}

constexpr const char *kings = "7k/8/8/8/8/8/8/7K";

TEST(EvalTerms, PieceValuesAndTables) {
    const TermCase cases[] = {
        // nightrider 660 + table 10; bishop 325 + table 12
        {"knight d4", {"7k/8/8/8/3N4/8/8/7K"}, {kings}, {670, 670, 670}},
        {"black knight a8", {"n6k/8/8/8/8/8/8/7K"}, {kings}, {-650, -650, -650}},
        {"bishop c4", {"7k/8/8/8/2B5/8/8/7K"}, {kings}, {337, 337, 337}},
        // a queen out while a minor piece's home square is untouched: 896 in the opening
        {"queen a4, minors home", {"7k/8/8/8/Q7/8/8/7K"}, {kings}, {896, 900, 900}},
        {"queen a4, only g1 untouched",
         {"7k/8/8/8/Q7/8/8/7K", {b1, c1, f1}},
         {kings, {b1, c1, f1}},
         {896, 900, 900}},
        {"queen a4, only b1 untouched",
         {"7k/8/8/8/Q7/8/8/7K", {c1, f1, g1}},
         {kings, {c1, f1, g1}},
         {896, 900, 900}},
        {"queen a4, minors moved",
         {"7k/8/8/8/Q7/8/8/7K", {b1, c1, f1, g1}},
         {kings, {b1, c1, f1, g1}},
         {900, 900, 900}},
        {"queen d1", {"7k/8/8/8/8/8/8/3Q3K"}, {kings}, {900, 900, 900}},
        {"black queen a5", {"7k/8/8/q7/8/8/8/7K"}, {kings}, {-896, -900, -900}},
        {"black queen d8", {"3q3k/8/8/8/8/8/8/7K"}, {kings}, {-900, -900, -900}},
        {"black queen a5, black minors moved",
         {"7k/8/8/q7/8/8/8/7K", {b8, c8, f8, g8}},
         {kings, {b8, c8, f8, g8}},
         {-900, -900, -900}},
    };
    for (const TermCase &c : cases)
        check(c);
}

TEST(EvalTerms, PawnStructure) {
    const TermCase cases[] = {
        // a4: 100+2 + passed 2f + bonus; c4: 100+6 + 6f + bonus; b2 backward (behind a4
        // and c4) and exposed: opening 100 - 3 (no backward penalty on rank 2) + bonus,
        // middlegame 100 - 5 - 4 + bonus, endgame 100 - 8 - 3 + bonus
        {"b2 behind a4 c4",
         {"7k/8/8/8/P1P5/8/1P6/7K"},
         {kings},
         {114 + 122 + 107, 121 + 133 + 106, 126 + 142 + 107}},
        // b3 behind a5 c5 takes the backward penalty in every phase: opening 3 + 3
        {"b3 behind a5 c5",
         {"7k/8/8/P1P5/8/1P6/8/7K"},
         {kings},
         {116 + 128 + 108, 124 + 142 + 112, 130 + 154 + 115}},
        {"black b7 behind a5 c5",
         {"7k/1p6/8/p1p5/8/8/8/7K"},
         {kings},
         {-(114 + 122 + 107), -(121 + 133 + 106), -(126 + 142 + 107)}},
        // the guard file counts as a file without pawns: a3 is backward, isolated,
        // exposed, and passed without the bonus (100 + 1 - 13 + 1 in the opening)
        {"lone a3", {"7k/8/8/8/8/P7/8/7K"}, {kings}, {89, 83, 83}},
        {"lone a2", {"7k/8/8/8/8/8/P7/7K"}, {kings}, {90, 80, 79}},
        // on rank 7 no pawn is backward, so not isolated either: 100 + 5 + 5f + bonus
        {"lone a7", {"7k/P7/8/8/8/8/8/7K"}, {kings}, {120, 130, 138}},
        // c4 and c5 each pay the doubled penalty once; b4 d4 c4 c5 all passed
        {"doubled c4 c5",
         {"7k/8/8/2P5/1PPP4/8/8/7K"},
         {kings},
         {118 + 126 + 120 + 126, 127 + 139 + 131 + 140, 134 + 150 + 139 + 151}},
        // three on a file: each pays the doubled penalty twice; all three are
        // backward, isolated, exposed and passed (no black pawns)
        {"tripled c2 c3 c4",
         {"7k/8/8/8/2P5/2P5/2P5/7K"},
         {kings},
         {86 + 89 + 95, 76 + 85 + 94, 73 + 85 + 97}},
        // the a- and h-files are not neighbours: a4 and h3 are both isolated
        {"a4 and h3",
         {"3k4/8/8/8/P7/7P/8/3K4"},
         {"3k4/8/8/8/8/8/8/3K4"},
         {91 + 89, 86 + 83, 87 + 83}},
        // b2 three ranks behind c5 keeps c5 from being backward; b2 is backward
        {"b2 and c5", {"7k/8/8/2P5/8/8/1P6/7K"}, {kings}, {107 + 128, 106 + 142, 107 + 154}},
        // a black pawn four ranks ahead beside b2 stops it being passed; both
        // backward, isolated and exposed: white 100 - 21, black 100 + 3 - 21
        {"b2 against black c6", {"7k/8/2p5/8/8/8/1P6/7K"}, {kings}, {90 - 90, 80 - 83, 79 - 82}},
        // pawns side by side on e5 and d5 are both passed (and both isolated):
        // white 100 + 12 - 21 + 36, black 100 + 8 - 21 + 24 in the endgame
        {"e5 beside black d5",
         {"7k/8/8/3pP3/8/8/8/7K"},
         {kings},
         {111 - 103, 116 - 104, 127 - 111}},
        // a black pawn behind e5 stops it being passed; both backward and isolated,
        // neither exposed: white 100 + 12 - 8 - 5, black 100 + 16 - 8 - 5 (endgame);
        // the black pawn on e3 also blocks the unmoved e2 square (opening 7, middlegame 5)
        {"e5 with black e3 behind",
         {"7k/8/8/4P3/8/4p3/8/7K"},
         {kings},
         {107 - 111 - 7, 104 - 108 - 5, 99 - 103}},
        // a black pawn ahead on either neighbouring file stops e4 being passed; e4 and
        // d6 (f6) are backward, isolated and exposed: 100 + 8 - 21 against 100 + 4 - 21
        // (100 + 3 - 21) in the endgame; d6 also blocks the unmoved d7 square
        {"e4 against d6", {"7k/8/3p4/8/4P3/8/8/7K"}, {kings}, {95 - 91 + 7, 88 - 84 + 5, 87 - 83}},
        {"e4 against f6", {"7k/8/5p2/8/4P3/8/8/7K"}, {kings}, {95 - 90, 88 - 83, 87 - 82}},
        // passed pawns on the seventh: 100 + 20 + 20f + bonus
        {"passed e7", {"7k/4P3/8/8/8/8/8/7K"}, {kings}, {150, 175, 198}},
        {"black passed e2", {"7k/8/8/8/8/8/4p3/7K"}, {kings}, {-150, -175, -198}},
        // d6 beside e6 is neither backward nor isolated: 100 + 16 + 16f + bonus, and it
        // changes no other pawn's terms (d7 and e7 marked moved: no blocked pawns)
        {"passed d6",
         {"7k/8/3PP3/5P2/8/8/8/7K", {d7, e7}},
         {"7k/8/4P3/5P2/8/8/8/7K", {d7, e7}},
         {142, 163, 182}},
    };
    for (const TermCase &c : cases)
        check(c);
}

TEST(EvalTerms, Rooks) {
    const TermCase cases[] = {
        // seventh rank and open file: 500 + 8 + 8, in the endgame 500 + 12 + 8
        {"rooks a7 b7", {"7k/RR6/8/8/8/8/8/7K"}, {kings}, {1032, 1032, 1040}},
        {"rook behind own pawn",
         {"7k/8/8/8/8/8/3P4/3R3K"},
         {"7k/8/8/8/8/8/3P4/7K"},
         {500, 500, 500}},
        {"rook on half-open file",
         {"7k/8/8/4p3/8/8/8/4R2K"},
         {"7k/8/8/4p3/8/8/8/7K"},
         {505, 505, 505}},
        {"black rook on e2", {"7k/8/8/8/8/8/4r3/7K"}, {kings}, {-516, -516, -520}},
    };
    for (const TermCase &c : cases)
        check(c);
}

TEST(EvalTerms, CastlingAndCentre) {
    const char *bare = "4k3/8/8/8/8/8/8/4K3";
    const char *e_pawn = "4k3/8/8/8/8/8/4P3/4K3";
    const TermCase cases[] = {
        {"castled", {bare, {}, castle_white_short}, {bare}, {12, 20, 0}},
        // the bonus stays when the castled king has walked back to e1
        {"castled, king back on e1", {bare, {e1}, castle_white_long}, {bare}, {12, 20, 0}},
        {"black castled", {bare, {}, 0, castle_black_long}, {bare}, {-12, -20, 0}},
        // a move from or to e1 without castling, with and without a pawn on the king's file
        {"king moved, no e-pawn", {bare, {e1}}, {bare}, {-10, -15, 0}},
        {"king moved, e-pawn", {e_pawn, {e1}}, {e_pawn}, {-4, -7, 0}},
        {"black king moved", {bare, {e8}}, {bare}, {10, 15, 0}},
        // something on d3 (e3) in front of the unmoved d2 (e2) square
        {"d3 blocked", {"7k/8/8/8/8/3N4/8/7K"}, {"7k/8/8/8/8/3N4/8/7K", {d2}}, {-7, -5, 0}},
        {"d3 e3 blocked",
         {"7k/8/8/8/8/3NN3/8/7K"},
         {"7k/8/8/8/8/3NN3/8/7K", {d2, e2}},
         {-14, -10, 0}},
        {"d6 blocked", {"7k/8/3n4/8/8/8/8/7K"}, {"7k/8/3n4/8/8/8/8/7K", {d7}}, {7, 5, 0}},
    };
    for (const TermCase &c : cases)
        check(c);
}

// Whole values against a lone black king on h8 (opening 2 - 24, middlegame
// 2 - 36, endgame -5 for black).
TEST(EvalTerms, KingShelter) {
    const TermCase cases[] = {
        // f2 g2 h2 (all passed, not backward) shelter g1 completely: opening 3 * 110,
        // middlegame 3 * 115, endgame 3 * 118; king table 10 (endgame -3)
        {"g1 behind f2 g2 h2",
         {"7k/8/8/8/8/8/5PPP/6K1"},
         {nullptr},
         {330 + 10 + 0 + 22, 345 + 10 + 0 + 34, 354 - 3 + 5}},
        // g3 one rank further: own file -5 / -8; f2 and h2 become backward
        {"g1 behind f2 g3 h2",
         {"7k/8/8/8/8/6P1/5P1P/6K1"},
         {nullptr},
         {114 + 107 + 107 + 10 - 5 + 22, 121 + 106 + 106 + 10 - 8 + 34, 126 + 107 + 107 - 3 + 5}},
        // no g-pawn: missing shelter -8 / -12; f2 and h2 isolated
        {"g1 behind f2 h2",
         {"7k/8/8/8/8/8/5P1P/6K1"},
         {nullptr},
         {90 + 90 + 10 - 8 + 22, 80 + 80 + 10 - 12 + 34, 79 + 79 - 3 + 5}},
        // pawns beside the king on its own rank are not in front of it: g2 gets the
        // missing penalty on all three files; f2 and h2 isolated
        {"g2 beside f2 h2",
         {"7k/8/8/8/8/8/5PKP/8"},
         {nullptr},
         {90 + 90 - 3 - 24 + 22, 80 + 80 - 3 - 36 + 34, 79 + 79 + 5 + 5}},
        // the guard file beside h1 never shelters
        {"h1 behind g2 h2",
         {"7k/8/8/8/8/8/6PP/7K"},
         {nullptr},
         {110 + 110 + 2 - 8 + 22, 115 + 115 + 2 - 12 + 34, 118 + 118 - 5 + 5}},
    };
    for (const TermCase &c : cases)
        check(c);
}

TEST(EvalTerms, OppositeWings) {
    const TermCase cases[] = {
        // all pawns at home, kings g1 and b8: each storm is 3 * (2 + 2 + 2) against 18
        {"g1 and b8, pawns home", {"1k6/pppppppp/8/8/8/8/PPPPPPPP/6K1"}, {nullptr}, {0, 0, 0}},
        // c1 and e8 are 2 files apart: no storm terms. White: pawns f2 g2 h2, king c1
        // (table 4, no shelter); black: king e8 (table 0, no shelter)
        {"c1 and e8",
         {"4k3/8/8/8/8/8/5PPP/2K5"},
         {nullptr},
         {330 + 4 - 24 + 24, 345 + 4 - 36 + 36, 354 - 1 - 0}},
        // c1 and f8 are 3 apart. Against c1: storm 18 - 3 * 21 and open files -8 - 6 - 6
        // (middlegame), 4 - 21 and -6 - 4 - 4 (opening); against f8: white rear ranks
        // 7 2 2 on e f g, storm 18 - 3 * 11 and the open e-file -6, or 4 - 11 and -4
        {"c1 and f8",
         {"5k2/8/8/8/8/8/5PPP/2K5"},
         {nullptr},
         {330 + 4 - 24 - (7 - 24) + (4 - 21 - 14) - (4 - 11 - 4),
          345 + 4 - 36 - (7 - 36) + (18 - 63 - 20) - (18 - 33 - 6), 354 - 1 + 1}},
        // the same with the wings exchanged: white Kf1 (table 7) behind nothing, pawns
        // a2 b2 c2 in front of black's Kc8 (table 4), the d-file open beside it
        {"f1 and c8",
         {"2k5/8/8/8/8/8/PPP5/5K2"},
         {nullptr},
         {330 + 7 - 24 - (4 - 24) + (4 - 21 - 14) - (4 - 11 - 4),
          345 + 7 - 36 - (4 - 36) + (18 - 63 - 20) - (18 - 33 - 6), 354 - 1 + 1}},
    };
    for (const TermCase &c : cases)
        check(c);
}

// White Ke4, Pe5, black Ke8. Endgame: pawn 100 + 12 - 21 (backward, isolated,
// exposed) + 36 (passed, no bonus), kings 15 - 0. Opening: pawn 100 + 12 - 13 + 12,
// king e4 -13 and no shelter beside it (-16), black king e8 no shelter (-24).
// Middlegame: pawn 100 + 12 - 20 + 24, king -13 - 24, black king -36.
TEST(EvalTerms, KingAndPawnAgainstKing) {
    ASSERT_TRUE(set_position("4k3/8/8/4P3/4K3/8/8/8", white));
    EXPECT_EQ(evaluate_endgame(), 142);
    EXPECT_EQ(evaluate_opening(), 111 - 29 + 24);
    EXPECT_EQ(evaluate_middlegame(), 116 - 37 + 36);
    side_to_move = black;
    EXPECT_EQ(evaluate_endgame(), -142);
    EXPECT_EQ(evaluate_opening(), -106);
    EXPECT_EQ(evaluate_middlegame(), -115);
}

} // namespace
