// The rules' verdict on the library's board: result lines, mate and the
// draws, dead positions read square by square.
#include "support/outcome.h"

#include "position/position.h"
#include "position/repetition.h"
#include "support/moves.h"

// Reaches a GameOutcome by two separate routes, so that a printed result can be held against the
// board. claimed_outcome compares the whole line exactly, so a trailing newline already gives
// outcome_fault. position_outcome reads the global position through legal_moves, the check test,
// the draw rules and dead_position.
GameOutcome claimed_outcome(const std::string &line) {
    if (line == "1-0 {White Mates}") return outcome_white_mates;
    if (line == "0-1 {Black Mates}") return outcome_black_mates;
    if (line == "1/2-1/2 {Stalemate}") return outcome_stalemate;
    if (line == "1/2-1/2 {Fifty move rule}") return outcome_fifty_moves;
    if (line == "1/2-1/2 {3 fold repetition}") return outcome_repetition;
    if (line == "1/2-1/2 {Insufficient material}") return outcome_dead_position;
    return outcome_fault;
}

GameOutcome position_outcome() {
    MoveList legal;
    // Mate and stalemate are settled before the draws: a mating move that also takes fifty_count
    // past 100 still counts as mate.
    if (legal_moves(legal) == 0) {
        if (!side_to_move_in_check()) return outcome_stalemate;
        return side_to_move == white ? outcome_black_mates : outcome_white_mates;
    }
    if (fifty_count > 100) return outcome_fifty_moves;
    if (is_threefold_repetition()) return outcome_repetition;
    if (dead_position()) return outcome_dead_position;
    return outcome_move_limit;
}

bool dead_position() {
    int nightriders = 0;
    int bishops[2] = {0, 0}; // by square colour: 0 dark, 1 light
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            // The parity of file plus rank gives the square colour: 0 + 0 is dark, 1 + 0 is light.
            const int piece = board[square_of(file, rank)];
            if (piece == empty || piece == white_king || piece == black_king) continue;
            if (piece == white_knight || piece == black_knight)
                ++nightriders;
            else if (piece == white_bishop || piece == black_bishop)
                ++bishops[(file + rank) % 2];
            else
                return false; // a pawn, a rook or a queen
        }
    // A single nightrider beside any bishop is not counted as dead.
    if (nightriders > 0) return nightriders == 1 && bishops[0] + bishops[1] == 0;
    // Bare kings pass here too, with both counts at 0.
    return bishops[0] == 0 || bishops[1] == 0;
}

const char *outcome_name(GameOutcome outcome) {
    static const char *const names[game_outcome_count] = {
        "white mates", "black mates",   "stalemate",  "fifty moves",
        "repetition",  "dead position", "move limit", "fault"};
    return outcome >= 0 && outcome < game_outcome_count ? names[outcome] : "?";
}
