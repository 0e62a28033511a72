// How a game stands by the rules, judged on the library's board alone (no
// engine process): the referee's, the match runner's and the unit tests' one
// judgement of mate, stalemate, the draw rules and dead positions.
#pragma once

#include <string>

enum GameOutcome : int {
    outcome_white_mates,
    outcome_black_mates,
    outcome_stalemate,
    outcome_fifty_moves,
    outcome_repetition,
    outcome_dead_position, // no sequence of legal moves can end in mate
    outcome_move_limit,
    outcome_fault, // an engine misbehaved: see GameRecord::fault
};
constexpr int game_outcome_count = 8;

// A game result line of the engine ("1-0 {White Mates}" ...), as the outcome
// it claims; outcome_fault when the line is none.
GameOutcome claimed_outcome(const std::string &line);
// The outcome the rules give the current position: mate, stalemate, the
// fifty-move rule (more than 100 plies), threefold repetition, a dead
// position; or outcome_move_limit while the game goes on.
GameOutcome position_outcome();
// Whether the board holds a dead position, read square by square (not from
// the library's piece sets): bare kings; a king and one nightrider against a
// bare king, where no checkmate position exists; kings and bishops alone with
// every bishop on squares of one colour.
bool dead_position();
// Short name of an outcome, for reports.
const char *outcome_name(GameOutcome outcome);
