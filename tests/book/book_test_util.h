// Helpers of the book tests: a temporary working directory, book files
// written byte by byte, and games replayed from coordinate moves.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/book.h"
#include "book/builder.h"
#include "book/probe.h"
#include "position/types.h"
#include "support/files.h"
#include "support/moves.h"

// Runs each test in a fresh temporary directory and puts the working
// directory and the book flag back afterwards.
class BookDirTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    ScratchDirectory scratch;
    std::string directory; // the test's working directory
};

// Writes a file of raw bytes.
void write_bytes(const std::string &path, const std::string &bytes);
// The whole content of a file, empty when it cannot be read.
std::string read_bytes(const std::string &path);
bool file_exists(const std::string &path);
// The 12 little-endian bytes of a record, encoded here independently of the
// engine's own encoder.
std::string record_bytes(uint32_t key_low, uint32_t key_high, uint16_t count);
// The 4 little-endian bytes of a record count.
std::string count_bytes(uint32_t count);
// Writes ketril.obk from records, in the order given.
void write_book_file(const std::vector<BookEntry> &records);
// Reads the records of a book file; fails the test when its size is not
// 12 * n + 4 with n the trailing count.
std::vector<BookEntry> read_book_file(const std::string &path);

// Starts a new game and plays coordinate moves as game moves; returns the key
// after each move. Fails the test on a move that is not legal.
std::vector<HashKey> play_moves(const std::vector<std::string> &moves);
// The legal moves of the current position with the key each leads to.
struct Successor {
    std::string text;
    HashKey key;
};
std::vector<Successor> legal_successors();

// The first 20 plies of a nightrider game, in SAN and in coordinates, and
// three more plies that lie beyond the default book depth.
extern const std::vector<std::string> sample_game_san;
extern const std::vector<std::string> sample_game_moves;
// The sample game as PGN movetext with move numbers and a result.
std::string sample_movetext();
// A game with a tag section and the given movetext.
std::string pgn_game(const std::string &movetext, int round = 1);
