// SAN parsing against positions with nightriders, pins, promotions, castling
// and en passant; the SAN shape test used by the book builder.
#include "driver_fixture.h"
#include "position/san.h"

namespace {

// Only the placement field of a FEN; the side to move travels separately in each SanCase.
constexpr const char *start_placement = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";

// One row of the table below. An empty expected text covers three outcomes that parse_san reports
// alike as no_move: unreadable text, no legal move that fits, and more than one that fits.
struct SanCase {
    const char *placement; // FEN piece placement, rank 8 first
    int side;              // side to move
    const char *text;      // SAN text given to parse_san
    const char *expected;  // coordinate text of the move, "" for no_move
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SanCase. Without it a failing row would be shown as raw bytes instead of its placement, side and
// text.
void PrintTo(const SanCase &c, std::ostream *os) {
    *os << c.placement << (c.side == white ? " w " : " b ") << '"' << c.text << '"';
}

// Parses text in the current position; the position must come back unchanged.
std::string parse(const char *text) {
    // Finding the legal move may involve trying moves on the board, so each parse is checked for
    // leftovers. This way all tests that go through this helper cover it.
    PositionSnapshot before;
    take_snapshot(&before);
    const Move move = parse_san(text);
    EXPECT_STREQ(snapshot_difference(before), nullptr) << "position changed by " << text;
    // move_text turns no_move into "", which lets the tables compare plain strings.
    return move_text(move);
}

// Knights repeat their leap along a line while the squares are free: from b1, Nd5 runs over c3,
// and Ne7 over c3 and d5. A capture sign need not match a real capture, so Nbxd2 reaches an empty
// square. When two pieces fit, the text must say which, but a pinned piece does not count: Nc3 is
// clear because the knight on e2 may not leave the e-file. A promotion without its piece letter
// gives no move. Lower-case b names a file, so bxc3 is a pawn move and Bxc3 a bishop move.
const SanCase san_cases[] = {
    // start position: pawn moves, nightrider lines, long forms, trailing text
    {start_placement, white, "e4", "e2e4"},
    {start_placement, white, "e3", "e2e3"},
    {start_placement, white, "e2e4", "e2e4"},
    {start_placement, white, "e2-e4", "e2e4"},
    {start_placement, white, "e4 and more", "e2e4"},
    {start_placement, white, "Nf3", "g1f3"},
    {start_placement, white, "nf3", "g1f3"},
    {start_placement, white, "Nd5", "b1d5"},
    {start_placement, white, "Ne7", "b1e7"},
    {start_placement, white, "Nxe7", "b1e7"},
    {start_placement, white, "Nxd7", "g1d7"},
    {start_placement, white, "Ng1f3", "g1f3"},
    {start_placement, white, "Ng1-f3", "g1f3"},
    {start_placement, white, "Nf3+", "g1f3"},
    {start_placement, white, "Nf3!?", "g1f3"},
    {start_placement, black, "e5", "e7e5"},
    {start_placement, black, "Nf6", "g8f6"},
    {start_placement, black, "Nd4", "b8d4"},
    {start_placement, black, "Nxe2", "b8e2"},
    // start position: readable but no legal move fits
    {start_placement, white, "e5", ""},
    {start_placement, white, "Nd2", ""},
    {start_placement, white, "Ke2", ""},
    {start_placement, white, "O-O", ""},
    {start_placement, black, "O-O-O", ""},
    {start_placement, white, "Bb5", ""},
    {start_placement, white, "exd5", ""},
    {start_placement, white, "g1f3", ""}, // a pawn move from g1: coordinates go elsewhere
    // unreadable texts
    {start_placement, white, "", ""},
    {start_placement, white, "E4", ""},
    {start_placement, white, "e", ""},
    {start_placement, white, "ex", ""},
    {start_placement, white, "e-", ""},
    {start_placement, white, "e9", ""},
    {start_placement, white, "1.e4", ""},
    {start_placement, white, "?", ""},
    {start_placement, white, "xe4", ""},
    {start_placement, white, "{e4}", ""},
    {start_placement, white, "bB", ""},
    {start_placement, white, "N", ""},
    {start_placement, white, "N?", ""},
    {start_placement, white, "Nx", ""},
    {start_placement, white, "Nxe", ""},
    {start_placement, white, "Nx9", ""},
    {start_placement, white, "R1", ""},
    {start_placement, white, "R1a", ""},
    {start_placement, white, "R1x9", ""},
    {start_placement, white, "Nb", ""},
    {start_placement, white, "Nb?", ""},
    {start_placement, white, "Nbd", ""},
    {start_placement, white, "Ng1f", ""},
    {start_placement, white, "O", ""},
    {start_placement, white, "O-", ""},
    {start_placement, white, "O-X", ""},
    // two nightriders reach d2: file, rank and long forms tell them apart
    {"7k/8/8/8/8/5N2/8/1N5K", white, "Nd2", ""},
    {"7k/8/8/8/8/5N2/8/1N5K", white, "Nbd2", "b1d2"},
    {"7k/8/8/8/8/5N2/8/1N5K", white, "Nfd2", "f3d2"},
    {"7k/8/8/8/8/5N2/8/1N5K", white, "Nbxd2", "b1d2"},
    {"7k/8/8/8/8/5N2/8/1N5K", white, "N1d2", "b1d2"},
    {"7k/8/8/8/8/5N2/8/1N5K", white, "N3d2", "f3d2"},
    {"7k/8/8/8/8/5N2/8/1N5K", white, "N2d2", ""},
    {"7k/8/8/8/8/5N2/8/1N5K", white, "Nb1d2", "b1d2"},
    {"7k/8/8/8/8/5N2/8/1N5K", white, "Nf3-d2", "f3d2"},
    {"7k/8/8/8/8/5N2/8/1N5K", white, "Ne7", "b1e7"}, // three leaps along one line
    {"7k/8/8/8/8/5N2/8/1N5K", white, "Nd7", "f3d7"},
    // the nightrider on e2 is pinned by the rook on e8
    {"4r2k/8/8/8/N7/8/4N3/4K3", white, "Nc3", "a4c3"},
    {"4r2k/8/8/8/N7/8/4N3/4K3", white, "Nac3", "a4c3"},
    {"4r2k/8/8/8/N7/8/4N3/4K3", white, "Nec3", ""},
    {"4r2k/8/8/8/N7/8/4N3/4K3", white, "Ng3", ""},
    // promotions, with and without "=", quiet and capturing
    {"3r4/4P3/7k/8/8/8/8/K7", white, "e8", ""},
    {"3r4/4P3/7k/8/8/8/8/K7", white, "e8=Q", "e7e8q"},
    {"3r4/4P3/7k/8/8/8/8/K7", white, "e8Q", "e7e8q"},
    {"3r4/4P3/7k/8/8/8/8/K7", white, "e8q", "e7e8q"},
    {"3r4/4P3/7k/8/8/8/8/K7", white, "e8=R", "e7e8r"},
    {"3r4/4P3/7k/8/8/8/8/K7", white, "e8=B", "e7e8b"},
    {"3r4/4P3/7k/8/8/8/8/K7", white, "e8b", ""}, // b is a file: from e8 to the b-file
    {"3r4/4P3/7k/8/8/8/8/K7", white, "e8=N", "e7e8n"},
    {"3r4/4P3/7k/8/8/8/8/K7", white, "e8=K", ""},
    {"3r4/4P3/7k/8/8/8/8/K7", white, "e8K", ""},
    {"3r4/4P3/7k/8/8/8/8/K7", white, "exd8=Q", "e7d8q"},
    {"3r4/4P3/7k/8/8/8/8/K7", white, "ed8q", "e7d8q"},
    {"3r4/4P3/7k/8/8/8/8/K7", white, "exd8=N+", "e7d8n"},
    {"3r4/4P3/7k/8/8/8/8/K7", white, "exd8", ""},
    {"3r4/4P3/7k/8/8/8/8/K7", white, "ed", ""},
    {"3r4/4P3/7k/8/8/8/8/K7", white, "e7e8q", "e7e8q"},
    {"3r4/4P3/7k/8/8/8/8/K7", white, "e7-e8=R", "e7e8r"},
    {"3r4/4P3/7k/8/8/8/8/K7", white, "e7xd8q", "e7d8q"},
    {"3r4/4P3/7k/8/8/8/8/K7", white, "e7e8", ""},
    {"4k3/8/8/8/8/8/3p4/7K", black, "d1=Q", "d2d1q"},
    {"4k3/8/8/8/8/8/3p4/7K", black, "d1N", "d2d1n"},
    {"4k3/8/8/8/8/8/3p4/7K", black, "d1", ""},
    // castling with O, 0 and o, either side
    {"r3k2r/8/8/8/8/8/8/R3K2R", white, "O-O", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R", white, "0-0", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R", white, "o-o", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R", white, "OO", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R", white, "O-O+", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R", white, "O-O-O", "e1c1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R", white, "0-0-0", "e1c1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R", white, "o-o-o", "e1c1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R", white, "OOO", "e1c1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R", white, "Kg1", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R", white, "Ke1c1", "e1c1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R", black, "O-O", "e8g8"},
    {"r3k2r/8/8/8/8/8/8/R3K2R", black, "0-0-0", "e8c8"},
    {"r3k2r/8/8/8/8/8/5r2/R3K2R", white, "O-O", ""}, // f1 is attacked
    {"r3k2r/8/8/8/8/8/5r2/R3K2R", white, "O-O-O", "e1c1"},
    // pawn capture by file letter, bishop capture by capital B
    {"7k/8/8/8/8/2n5/1P6/4B2K", white, "bxc3", "b2c3"},
    {"7k/8/8/8/8/2n5/1P6/4B2K", white, "bc3", "b2c3"},
    {"7k/8/8/8/8/2n5/1P6/4B2K", white, "bc", "b2c3"},
    {"7k/8/8/8/8/2n5/1P6/4B2K", white, "b4", "b2b4"},
    {"7k/8/8/8/8/2n5/1P6/4B2K", white, "Bxc3", "e1c3"},
    {"7k/8/8/8/8/2n5/1P6/4B2K", white, "Bc3", "e1c3"},
    {"7k/8/8/8/8/2n5/1P6/4B2K", white, "Bec3", "e1c3"},
    {"7k/8/8/8/8/2n5/1P6/4B2K", white, "B1:c3", "e1c3"},
    // two rooks on the a-file: only the rank tells them apart
    {"7k/8/8/R7/8/8/8/R6K", white, "Ra3", ""},
    {"7k/8/8/R7/8/8/8/R6K", white, "Rxa3", ""},
    {"7k/8/8/R7/8/8/8/R6K", white, "Raa3", ""},
    {"7k/8/8/R7/8/8/8/R6K", white, "R1a3", "a1a3"},
    {"7k/8/8/R7/8/8/8/R6K", white, "r1a3", "a1a3"},
    {"7k/8/8/R7/8/8/8/R6K", white, "R5a3", "a5a3"},
    {"7k/8/8/R7/8/8/8/R6K", white, "R1xa3", "a1a3"},
    {"7k/8/8/R7/8/8/8/R6K", white, "Ra1a3", "a1a3"},
    {"7k/8/8/R7/8/8/8/R6K", white, "Rb1", "a1b1"},
    {"7k/8/8/R7/8/8/8/R6K", white, "kg2", "h1g2"},
    // a pawn capture named by files alone, whatever the rank
    {"7k/8/8/3p4/4P3/8/8/7K", white, "ed", "e4d5"},
    {"7k/8/8/3p4/4P3/8/8/7K", white, "exd", "e4d5"},
    {"7k/8/8/3p4/4P3/8/8/7K", white, "e4xd5", "e4d5"},
    {"7k/8/8/3p4/4P3/8/8/7K", white, "ed4", ""},
    {"7k/8/8/3p4/4P3/8/8/7K", black, "de", "d5e4"},
};

// DriverTest resets the game before each row, and WithParamInterface adds GetParam. TestWithParam
// would not do in its place, because it brings in ::testing::Test a second time beside the one
// DriverTest already has.
class SanTest : public DriverTest, public ::testing::WithParamInterface<SanCase> {};

TEST_P(SanTest, ResolvesToTheUniqueLegalMove) {
    const SanCase &c = GetParam();
    // A placement that cannot be set ends the row here, since parsing would then run on the
    // position left by SetUp.
    ASSERT_TRUE(set_position(c.placement, c.side));
    EXPECT_EQ(parse(c.text), c.expected) << c.placement << " " << c.text;
}

// Each row becomes a test of its own, numbered by its place in the table, so a row inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, SanTest, ::testing::ValuesIn(san_cases));

TEST_F(DriverTest, SanEnPassantWithAndWithoutSuffix) {
    // White's pawn on e5 stands beside the black pawn on d5, as if that pawn had just advanced two
    // squares over d6.
    ASSERT_TRUE(set_position("4k3/8/8/3pP3/8/8/8/4K3", white));
    ep_square = d6;
    // The en-passant square was written directly, past the move code, so the key has to be
    // computed again to match the position. The same holds wherever these tests change the state
    // by hand.
    refresh_key();
    // The suffix is optional, and so is the rank: "ed" and "exd" name only the two files and still
    // find the one capture.
    for (const char *text : {"exd6", "exd6e.p.", "exd6ep", "ed6", "ed", "exd", "e:d6", "e5d6"})
        EXPECT_EQ(parse(text), "e5d6") << text;
    // The move itself is fetched again because parse returns only text, which cannot show the
    // en-passant flag.
    const Move move = parse_san("exd6");
    EXPECT_EQ(move.ep, 1);
    // The same pawn can also step straight ahead, and the waiting capture must not get in the way
    // of that.
    EXPECT_EQ(parse("e6"), "e5e6");
    // without the en-passant square the capture is gone
    ep_square = 0;
    refresh_key();
    // Square d6 is empty, so without the en-passant square the pawn has nothing to take there.
    EXPECT_EQ(parse("exd6"), "");
}

TEST_F(DriverTest, SanCastlingRightsFollowTheMoveCounters) {
    ASSERT_TRUE(set_position("r3k2r/8/8/8/8/8/8/R3K2R", white));
    // The rook still stands on h1; only its record of having moved differs. That must cost White
    // the short side and leave the long side alone.
    mark_moved({h1});
    EXPECT_EQ(parse("O-O"), "");
    EXPECT_EQ(parse("O-O-O"), "e1c1");
    // For Black it is the king that has moved, so both sides are lost although both rooks are
    // untouched.
    mark_moved({e8});
    // The side is switched by hand rather than by a move, which keeps the placement the same for
    // both halves of the test.
    side_to_move = black;
    refresh_key();
    EXPECT_EQ(parse("O-O"), "");
    EXPECT_EQ(parse("O-O-O"), "");
}

TEST_F(DriverTest, SanInAGamePlayedFromTheStart) {
    // a short game in SAN: every move resolves and plays like its coordinates
    const char *moves[][2] = {{"e4", "e2e4"},  {"e5", "e7e5"},  {"Bc4", "f1c4"},  {"Bc5", "f8c5"},
                              {"Qh5", "d1h5"}, {"Nf6", "g8f6"}, {"Qxf7#", "h5f7"}};
    // The order matters: the text is parsed in the position before the move, compared, and only
    // then is the move played to set up the next one. The assertions stop the game at the first
    // mismatch, since later moves would be read in the wrong position.
    for (const auto &pair : moves) {
        const std::string text = parse(pair[0]);
        ASSERT_EQ(text, pair[1]) << pair[0];
        // The expected coordinates are played, not the parsed text, though the two are known to be
        // equal by now.
        ASSERT_TRUE(play_moves({pair[1]}));
        // Checked after each move, so that a damaged position is reported at the move that caused
        // it.
        ASSERT_TRUE(position_is_ok());
    }
}

TEST(SanCharacterClasses, MatchTheirCharactersOnly) {
    // The counter is an int because a signed char can never reach 128 and the loop would not end.
    // The range covers all 256 char values, including the negative ones, which would index before
    // the start of a table unless converted first.
    for (int code = -128; code < 128; ++code) {
        const char c = static_cast<char>(code);
        EXPECT_EQ(is_file_char(c), c >= 'a' && c <= 'h') << code;
        EXPECT_EQ(is_rank_char(c), c >= '1' && c <= '8') << code;
        // The hyphen counts as a capture sign too, which is how "e2-e4" and "Ng1-f3" are read like
        // their forms without it.
        EXPECT_EQ(is_capture_char(c), c == '-' || c == ':' || c == 'x' || c == 'X') << code;
        EXPECT_EQ(is_castle_char(c), c == '0' || c == 'O' || c == 'o') << code;
        EXPECT_EQ(is_check_char(c), c == '+' || c == '#') << code;
        // Zero is the answer for a character that names no piece, and the switch below spells out
        // the expected kinds independently of the code under test.
        int kind = 0;
        switch (c) {
        // The bishop has no lower-case label, unlike the four pieces after it, because b has to
        // remain free for pawn moves such as bxc3.
        case 'B':
            kind = 6;
            break;
        case 'K':
        case 'k':
            kind = 2;
            break;
        case 'N':
        case 'n':
            kind = 5;
            break;
        case 'Q':
        case 'q':
            kind = 3;
            break;
        case 'R':
        case 'r':
            kind = 4;
            break;
        default:
            break;
        }
        EXPECT_EQ(san_piece_kind(c), kind) << code;
    }
    EXPECT_EQ(san_piece_kind('b'), 0); // a file letter, never a bishop
}

// Only the shape is judged. No position is set up, so a token passes whether or not a legal move
// fits it.
TEST(LooksLikeSan, AcceptsTheShapesOfSanMoves) {
    for (const char *token :
         {"e4",    "exd5",  "e8=Q",   "e8Q",   "e8=q",    "exd6ep", "exd6e.p.", "Nbd2",
          "Nbxd2", "Qh4#",  "O-O",    "0-0-0", "OO",      "o-o-o",  "O-O+",     "e2e4",
          "e2-e4", "Ng1f3", "Ng1-f3", "R1a3",  "R1xa3",   "Nxe5",   "Nf3",      "Nf3+",
          "Nf3++", "ed",    "exd",    "e4+",   "bxc8=N#", "Kxe2",   "nf3"})
        EXPECT_TRUE(looks_like_san(token)) << token;
}

// The whole token has to be a move, which is stricter than parse_san: that reads "e4 and more" and
// "Nf3!?", while here a trailing blank or an exclamation mark is enough to refuse. Game results
// must fail as well, even "0-1", which begins like castling with zeros.
TEST(LooksLikeSan, RejectsEverythingElse) {
    for (const char *token :
         {"Nf3!", "1.e4", "e4?", "{comment}", "1-0", "0-1",     "1/2-1/2", "*",
          "e",    "",     "E4",  "Nf",        "N",   "Nxe",     "Nx",      "R1a",
          "R1",   "Ng1f", "Nbd", "O",         "O-",  "O-O-O-O", "e4ep+",   "e4e.p",
          "e4 ",  "Bb",   "Z4",  "(e4)",      "e9",  "xe4",     "$1"})
        EXPECT_FALSE(looks_like_san(token)) << token;
}

TEST(LooksLikeSan, LongTokensAreReadToTheirEnd) {
    std::string token = "e4";
    // The token is now 402 characters long, and any number of check signs may follow a move.
    token.append(400, '+');
    EXPECT_TRUE(looks_like_san(token.c_str()));
    // The one wrong character sits at the very end, so a reader that gave up early or cut the
    // token would still accept it.
    token += "x";
    EXPECT_FALSE(looks_like_san(token.c_str()));
}

} // namespace
