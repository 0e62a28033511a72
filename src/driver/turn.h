// The engine's turn, the end-of-game tests after its move, and the
// "tellics" lines sent after a game.
#pragma once

// The engine's turn: think, then announce the result or play and print the move.
void engine_turn();
// After the engine's move: threefold repetition, the fifty-move rule or a dead position.
void after_move_check();
// Writes the result line of a game_result code; nothing for 0.
void announce_result(int code);
// Sends the usable lines of "gameend.txt" as "tellics" lines.
void send_gameend_tells();
