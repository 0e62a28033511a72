// The board diagram, byte for byte, from either side.
#include "driver_fixture.h"

namespace {

// What print_board must write for orientation 1. A row is the rank digit, a space and eight cells,
// each a bar and four characters; an asterisk before the letter marks a black piece, a blank a
// white one. The text is compared whole, so the spaces before the file letters and the empty last
// line count too.
const char start_white_bottom[] = "  +----+----+----+----+----+----+----+----+\n"
                                  "8 | *R | *N | *B | *Q | *K | *B | *N | *R |\n"
                                  "  +----+----+----+----+----+----+----+----+\n"
                                  "7 | *P | *P | *P | *P | *P | *P | *P | *P |\n"
                                  "  +----+----+----+----+----+----+----+----+\n"
                                  "6 |    |    |    |    |    |    |    |    |\n"
                                  "  +----+----+----+----+----+----+----+----+\n"
                                  "5 |    |    |    |    |    |    |    |    |\n"
                                  "  +----+----+----+----+----+----+----+----+\n"
                                  "4 |    |    |    |    |    |    |    |    |\n"
                                  "  +----+----+----+----+----+----+----+----+\n"
                                  "3 |    |    |    |    |    |    |    |    |\n"
                                  "  +----+----+----+----+----+----+----+----+\n"
                                  "2 |  P |  P |  P |  P |  P |  P |  P |  P |\n"
                                  "  +----+----+----+----+----+----+----+----+\n"
                                  "1 |  R |  N |  B |  Q |  K |  B |  N |  R |\n"
                                  "  +----+----+----+----+----+----+----+----+\n"
                                  "\n"
                                  "     a    b    c    d    e    f    g    h\n"
                                  "\n";

// The same position turned by half a circle, not mirrored: ranks and files both run backwards. The
// kings therefore stand in the fourth cell and the queens in the fifth, the reverse of the other
// view.
const char start_black_bottom[] = "  +----+----+----+----+----+----+----+----+\n"
                                  "1 |  R |  N |  B |  K |  Q |  B |  N |  R |\n"
                                  "  +----+----+----+----+----+----+----+----+\n"
                                  "2 |  P |  P |  P |  P |  P |  P |  P |  P |\n"
                                  "  +----+----+----+----+----+----+----+----+\n"
                                  "3 |    |    |    |    |    |    |    |    |\n"
                                  "  +----+----+----+----+----+----+----+----+\n"
                                  "4 |    |    |    |    |    |    |    |    |\n"
                                  "  +----+----+----+----+----+----+----+----+\n"
                                  "5 |    |    |    |    |    |    |    |    |\n"
                                  "  +----+----+----+----+----+----+----+----+\n"
                                  "6 |    |    |    |    |    |    |    |    |\n"
                                  "  +----+----+----+----+----+----+----+----+\n"
                                  "7 | *P | *P | *P | *P | *P | *P | *P | *P |\n"
                                  "  +----+----+----+----+----+----+----+----+\n"
                                  "8 | *R | *N | *B | *K | *Q | *B | *N | *R |\n"
                                  "  +----+----+----+----+----+----+----+----+\n"
                                  "\n"
                                  "     h    g    f    e    d    c    b    a\n"
                                  "\n";

// The fixture's SetUp has just started a new game, so no position needs setting here.
TEST_F(DriverTest, StartPositionWithWhiteAtTheBottom) {
    EXPECT_EQ(diagram_text(1), start_white_bottom);
}

TEST_F(DriverTest, StartPositionWithBlackAtTheBottom) {
    EXPECT_EQ(diagram_text(0), start_black_bottom);
}

// 3 and -1 end in a one bit, 2 and -2 in a zero bit. A test for nonzero would get 2 wrong, and a
// test for a remainder of 1 would get -1 wrong, since -1 % 2 is -1 in C++.
TEST_F(DriverTest, OnlyTheLowestBitOfTheOrientationCounts) {
    EXPECT_EQ(diagram_text(3), start_white_bottom);
    EXPECT_EQ(diagram_text(-1), start_white_bottom);
    EXPECT_EQ(diagram_text(2), start_black_bottom);
    EXPECT_EQ(diagram_text(-2), start_black_bottom);
}

TEST_F(DriverTest, FilesRunTheRightWayInBothOrientations) {
    // a lone white pawn on b4 and a black queen on g6 show which file is which
    ASSERT_TRUE(set_position("4k3/8/6q1/8/1P6/8/8/4K3", white));
    const std::string white_view = diagram_text(1);
    const std::string black_view = diagram_text(0);
    // Each searched text runs from the rank digit to the line feed, so it fixes all eight cells.
    // The b-file is the second cell here and the seventh in Black's view, where the row starts at
    // h.
    EXPECT_NE(white_view.find("4 |    |  P |    |    |    |    |    |    |\n"), std::string::npos);
    EXPECT_NE(white_view.find("6 |    |    |    |    |    |    | *Q |    |\n"), std::string::npos);
    EXPECT_NE(black_view.find("4 |    |    |    |    |    |    |  P |    |\n"), std::string::npos);
    EXPECT_NE(black_view.find("6 |    | *Q |    |    |    |    |    |    |\n"), std::string::npos);
    // Counting h, g, f, e puts the king on e1 in the fourth cell.
    EXPECT_NE(black_view.find("1 |    |    |    |  K |    |    |    |    |\n"), std::string::npos);
    // the rows come in opposite order
    EXPECT_LT(white_view.find("8 |"), white_view.find("1 |"));
    // Cells hold no digits, so the search finds the row label itself.
    EXPECT_GT(black_view.find("8 |"), black_view.find("1 |"));
}

TEST_F(DriverTest, DiagramChangesNothing) {
    // Two moves give the game a history, so the snapshot covers more than a fresh start.
    ASSERT_TRUE(play_moves({"e2e4", "g8f6"}));
    PositionSnapshot before;
    take_snapshot(&before);
    // The returned text is dropped; only side effects of drawing matter here, once for each
    // orientation.
    diagram_text(1);
    diagram_text(0);
    // EXPECT_STREQ accepts a null pointer only against another null, so an empty text would fail
    // as well. When something did change, the failure message shows the text that
    // snapshot_difference returned.
    EXPECT_STREQ(snapshot_difference(before), nullptr);
}

} // namespace
