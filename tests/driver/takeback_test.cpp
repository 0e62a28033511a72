// Take-backs ("undo", "remove") and the "edit" set-up sequence of xboard
// mode, in-process through the command loop's line handler.
#include <memory>
#include <vector>

#include "driver_fixture.h"
#include "position/keys.h"

namespace {

// Everything a take-back must restore: the whole position, the earlier keys
// included, and the game result. Large, so kept on the heap.
struct GameState {
    PositionSnapshot position;
    int result;
};

std::unique_ptr<GameState> game_state() {
    auto s = std::make_unique<GameState>();
    take_snapshot(&s->position);
    s->result = game_result;
    return s;
}

void expect_same_state(const GameState &before, const std::string &what) {
    EXPECT_STREQ(snapshot_difference(before.position), nullptr) << what;
    EXPECT_EQ(game_result, before.result) << what;
}

class TakeBackTest : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        run_line("xboard");
        run_line("force");
    }
    // Plays typed moves through the line handler; false at the first refused.
    static bool play(std::initializer_list<const char *> moves) {
        for (const char *text : moves)
            if (!run_line(text).empty() || !position_is_ok()) return false;
        return true;
    }
};

struct TakeBackCase {
    const char *name;
    std::vector<const char *> before; // played first
    std::vector<const char *> taken;  // then taken back by the command
    const char *command;
};

TEST_F(TakeBackTest, UndoAndRemoveRestoreEverything) {
    const TakeBackCase cases[] = {
        {"quiet move", {}, {"e2e4"}, "undo"},
        {"nightrider capture and reply", {"e2e4"}, {"g8e4", "d2d3"}, "remove"},
        {"short castling, both sides",
         {"e2e4", "e7e5", "g1f3", "g8f6", "f1c4", "f8c5"},
         {"e1g1", "e8g8"},
         "remove"},
        {"long castling",
         {"d2d4", "d7d5", "b1c3", "c8f5", "c1f4", "d8d6", "d1d2", "b8c6"},
         {"e1c1"},
         "undo"},
        {"en passant", {"e2e4", "a7a6", "e4e5", "d7d5"}, {"e5d6"}, "undo"},
        {"the double step that allows en passant", {"e2e4", "a7a6", "e4e5"}, {"d7d5"}, "undo"},
        {"promotion to a nightrider with capture",
         {"h2h4", "g7g5", "h4g5", "h7h6", "g5h6", "f8g7", "h6g7", "e7e6"},
         {"g7h8n"},
         "undo"},
        {"promotion, then the recapture",
         {"h2h4", "g7g5", "h4g5", "h7h6", "g5h6", "f8g7", "h6g7", "e7e6", "g7h8q"},
         {"d8e7", "h8g8"},
         "remove"},
    };
    for (const TakeBackCase &c : cases) {
        new_game();
        for (const char *text : c.before)
            ASSERT_TRUE(play({text})) << c.name << ": " << text;
        const auto before = game_state();
        for (const char *text : c.taken)
            ASSERT_TRUE(play({text})) << c.name << ": " << text;
        EXPECT_EQ(run_line(c.command), "") << c.name;
        EXPECT_TRUE(position_is_ok()) << c.name;
        expect_same_state(*before, c.name);
        // the moves can be played again, with the same result
        for (const char *text : c.taken)
            EXPECT_TRUE(play({text})) << c.name << ": again " << text;
    }
}

TEST_F(TakeBackTest, NothingToTakeBackChangesNothing) {
    const auto start = game_state();
    EXPECT_EQ(run_line("undo"), "Error (no move to undo): undo\n");
    EXPECT_EQ(run_line("remove"), "Error (no move to undo): remove\n");
    expect_same_state(*start, "start position");
    // one move is not two: "remove" refuses and leaves it
    ASSERT_TRUE(play({"e2e4"}));
    const auto one = game_state();
    EXPECT_EQ(run_line("remove"), "Error (no move to undo): remove\n");
    expect_same_state(*one, "after one move");
    EXPECT_EQ(run_line("undo"), "");
    expect_same_state(*start, "taken back");
    EXPECT_EQ(run_line("undo"), "Error (no move to undo): undo\n");
}

TEST_F(TakeBackTest, TheGameResultAndTheSideComeBack) {
    // a game ended by the fifty-move rule goes on after a take-back
    ASSERT_TRUE(play({"g1f3"}));
    fifty_count = 101;
    game_result = result_fifty_moves;
    ASSERT_TRUE(play({"g8f6"}));
    EXPECT_EQ(run_line("undo"), "");
    EXPECT_EQ(game_result, result_fifty_moves);
    EXPECT_EQ(fifty_count, 101);
    EXPECT_EQ(run_line("undo"), "");
    EXPECT_EQ(game_result, result_none);
    EXPECT_EQ(fifty_count, 0);
    // "white" between the moves does not confuse the side to move
    new_game();
    ASSERT_TRUE(play({"e2e4"}));
    run_line("white");
    ASSERT_TRUE(play({"d2d4"}));
    EXPECT_EQ(run_line("remove"), "");
    EXPECT_EQ(side_to_move, white);
    EXPECT_TRUE(position_is_ok());
    EXPECT_TRUE(same_key(position_key, compute_position_key()));
}

TEST_F(TakeBackTest, ARepetitionIsCountedAcrossATakeBack) {
    // the start position for the third time after eight plies
    const std::initializer_list<const char *> shuffle = {"g1f3", "g8f6", "f3g1", "f6g8",
                                                         "g1f3", "g8f6", "f3g1"};
    ASSERT_TRUE(play(shuffle));
    ASSERT_TRUE(play({"f6g8"}));
    after_move_check();
    EXPECT_EQ(game_result, result_repetition);
    // taken back: no result, and one other move is no repetition
    EXPECT_EQ(run_line("undo"), "");
    EXPECT_EQ(game_result, result_none);
    ASSERT_TRUE(play({"f6h5"}));
    after_move_check();
    EXPECT_EQ(game_result, result_none);
    // the earlier positions still count: back, and the repeating move again
    EXPECT_EQ(run_line("undo"), "");
    ASSERT_TRUE(play({"f6g8"}));
    after_move_check();
    EXPECT_EQ(game_result, result_repetition);
    // two plies back and forward again lands on the same third occurrence
    EXPECT_EQ(run_line("remove"), "");
    EXPECT_EQ(game_result, result_none);
    ASSERT_TRUE(play({"f3g1", "f6g8"}));
    after_move_check();
    EXPECT_EQ(game_result, result_repetition);
}

TEST_F(TakeBackTest, ConsoleModeDoesNotKnowTheCommands) {
    xboard_mode = false;
    ASSERT_TRUE(play({"e2e4"}));
    const auto after = game_state();
    show_diagram = false;
    EXPECT_EQ(run_line("undo"), "Illegal move: undo\n");
    EXPECT_EQ(run_line("remove"), "Illegal move: remove\n");
    EXPECT_EQ(run_line("edit"), "Illegal move: edit\n");
    expect_same_state(*after, "console");
}

// Runs an "edit" sequence and returns its output.
std::string run_edit(std::initializer_list<const char *> lines) {
    std::string out = run_line("edit");
    for (const char *line : lines)
        out += run_line(line);
    return out;
}

TEST_F(TakeBackTest, EditSetsUpThePositionWithCastlingWhereKingAndRookStandAtHome) {
    ASSERT_TRUE(play({"e2e4", "e7e5"}));
    // white: king e1, rooks a1 and h1; black: king e8, rook h8, a rook on b8;
    // the pawn on f7 shields f8 from the rook that castles to f1
    EXPECT_EQ(run_edit({"#", "Ke1", "Ra1", "Rh1", "Pe4", "Nb1", "c", "Ke8", "Rh8", "Rb8", "Pd5",
                        "Pf7", "."}),
              "");
    EXPECT_FALSE(edit_mode);
    EXPECT_FALSE(illegal_position);
    EXPECT_TRUE(position_is_ok());
    EXPECT_EQ(side_to_move, white); // kept from before the edit
    EXPECT_EQ(board[b1], white_knight);
    EXPECT_EQ(board[d5], black_pawn);
    EXPECT_EQ(board[e2], empty);
    EXPECT_EQ(ep_square, 0);
    EXPECT_EQ(fifty_count, 0);
    EXPECT_EQ(history_count, 0);
    EXPECT_EQ(non_pawn_count, 5);
    EXPECT_TRUE(same_key(position_key, compute_position_key()));
    // long castling is blocked by the knight on b1; short castling stands
    EXPECT_EQ(run_line("e1c1"), "Illegal move: e1c1\n");
    EXPECT_EQ(run_line("e1g1"), "");
    EXPECT_EQ(white_castled, castle_white_short);
    // black's long castling has no rook on a8; short castling stands
    EXPECT_EQ(run_line("e8c8"), "Illegal move: e8c8\n");
    EXPECT_EQ(run_line("e8g8"), "");
    // nothing before the set-up can be taken back
    EXPECT_EQ(run_line("remove"), "");
    EXPECT_EQ(run_line("undo"), "Error (no move to undo): undo\n");
    // no en passant right after the set-up, even beside a pawn that might
    // just have stepped twice
    EXPECT_EQ(run_edit({"#", "Ke1", "Pe5", "c", "Ke8", "Pd5", "."}), "");
    EXPECT_EQ(run_line("e5d6"), "Illegal move: e5d6\n");
}

TEST_F(TakeBackTest, EditKeepsBlackToMoveAndPlayGoesOnFromIt) {
    // the front end's sequence for a position with black to move
    run_line("new");
    run_line("force");
    ASSERT_TRUE(play({"a2a3"}));
    EXPECT_EQ(run_edit({"#", "Ke1", "Pb7", "c", "Kh8", "Na5", "."}), "");
    EXPECT_EQ(side_to_move, black);
    EXPECT_TRUE(position_is_ok());
    // the nightrider goes on along its line; the pawn promotes to one
    EXPECT_EQ(run_line("a5e3"), "");
    EXPECT_EQ(run_line("b7b8n"), "");
    EXPECT_EQ(board[b8], white_knight);
    EXPECT_EQ(run_line("undo"), "");
    EXPECT_EQ(board[b7], white_pawn);
    // "x" empties a square; pieces placed without "#" join the board
    EXPECT_EQ(run_edit({"xb7", "Qd1", "."}), "");
    EXPECT_EQ(board[b7], empty);
    EXPECT_EQ(board[d1], white_queen);
    EXPECT_EQ(board[e3], black_knight);
}

TEST_F(TakeBackTest, AnUnplayablePositionIsRefusedUntilTheNextNewOrEdit) {
    struct Case {
        const char *name; // why, as the refusal says it
        std::initializer_list<const char *> lines;
    };
    // black is to move after e2e4
    const Case cases[] = {
        {"no black king", {"#", "Ke1", "."}},
        {"two white kings", {"#", "Ke1", "Kh1", "c", "Ke8", "."}},
        {"a pawn on a1", {"#", "Ke1", "Pa1", "c", "Ke8", "."}},
        {"a pawn on h8", {"#", "Ke1", "c", "Ke8", "Ph8", "."}},
        {"white is in check with black to move", {"#", "Ke1", "c", "Ke8", "Re2", "."}},
        // a nightrider checks from afar
        {"white is in check with black to move", {"#", "Ke1", "c", "Ke8", "Nc5", "."}},
    };
    for (const Case &c : cases) {
        run_line("new");
        run_line("force");
        ASSERT_TRUE(play({"e2e4"}));
        const auto before = game_state();
        EXPECT_EQ(run_edit(c.lines),
                  std::string("tellusererror Illegal position: ") + c.name + "\n")
            << c.name;
        EXPECT_TRUE(illegal_position) << c.name;
        EXPECT_TRUE(position_is_ok()) << c.name;
        expect_same_state(*before, c.name);
        EXPECT_EQ(run_line("e7e5"), "Illegal move: e7e5\n") << c.name;
        EXPECT_EQ(run_line("Nf6"), "Illegal move: Nf6\n") << c.name;
        EXPECT_EQ(run_line("undo"), "Error (no move to undo): undo\n") << c.name;
        expect_same_state(*before, c.name);
    }
    // a playable edit ends it, and so does "new"
    EXPECT_EQ(run_edit({"#", "Ke1", "c", "Ke8", "."}), "");
    EXPECT_FALSE(illegal_position);
    EXPECT_EQ(run_line("e8d7"), "");
    run_edit({"#", "."});
    ASSERT_TRUE(illegal_position);
    run_line("new");
    EXPECT_FALSE(illegal_position);
    EXPECT_EQ(run_line("e2e4"), "");
}

} // namespace
