// Helpers of the robustness tests that run the built ketril: files in a
// temporary directory, the legal moves of a position, transcripts.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

// Writes a file of raw bytes; false when it cannot.
bool write_file(const std::string &path, const std::string &bytes);
// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::string &path);
// Removes a directory and everything below it.
void remove_tree(const std::string &path);

// The coordinate texts of the legal moves after the given game moves from
// the start position (the referee's board, in-process).
std::vector<std::string> legal_move_texts(const std::vector<std::string> &moves = {});
// perft to depth after the given game moves from the start position.
long perft_after(const std::vector<std::string> &moves, int depth);
// The texts of the "move X" lines of an xboard transcript, in order.
std::vector<std::string> engine_moves(const std::string &out);
// Every line of text that begins with prefix.
std::vector<std::string> lines_starting(const std::string &text, const std::string &prefix);

// The first 20 plies of a game, as PGN movetext, and a game with tags.
extern const char sample_movetext[];
std::string sample_game(int round);
// A book file ("ketril.obk") of these records: key_low, key_high, count.
struct RawRecord {
    unsigned key_low, key_high, count;
};
std::string book_bytes(const std::vector<RawRecord> &records, unsigned stated_count);
