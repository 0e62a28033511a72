// Building the tables by retrograde analysis, and checking them.
//
// A table is built from the tables its captures and promotions lead into,
// which must be in memory (generated, or loaded) first; tb_layouts lists the
// endings in such an order. Positions where the side to move is mated are
// lost in 0 plies; from the positions decided at distance d the analysis
// walks the moves backwards: a predecessor of a lost position wins in d + 1,
// a predecessor all of whose moves lead to won positions (and whose captures
// and promotions win nothing either) loses in one ply more than its longest
// such move. What is left undecided is a draw.
#pragma once

#include <cstdint>

// Figures of one table, counted over its positions (each one once, however
// many symmetric copies the board has).
struct TableFigures {
    uint64_t positions[2]; // legal positions by side to move (1 white)
    uint64_t wins[2];      // the side to move mates
    uint64_t losses[2];    // the side to move is mated
    uint64_t capture_wins; // white-to-move wins where a capture or promotion starts a quickest mate
    uint64_t capture_winning;  // white-to-move wins where a capture or promotion wins at all
    int longest;               // longest distance to mate in plies, either side to move
    int longest_win[2];        // longest mate in plies by the side to move (1 white), 0: none
    uint64_t longest_index[2]; // a position of each side to move with that mate
};

// Builds table number into memory (tb_tables[number], table_loaded; the probe
// then answers from it) with that many threads; false, with a line on standard error, when a table
// it leads into is not in memory or a distance exceeds what a byte holds.
bool tb_generate(int number, int threads, TableFigures *figures);
// Checks every position of a table in memory against its moves, with the
// generator's own move generation: each value is what the values of its
// children give, and every index marked unused holds no legal position of
// its own. Returns the number of positions that differ.
uint64_t tb_self_check(int number, int threads);
// Checks positions of a table with the library's move generation on the
// global position (generate_moves, make_move, is_legal_move): samples
// positions spread over the whole index (every position when samples is at
// least the size), and for each compares the number of legal moves with the
// generator's and the stored value with what the children's values give.
// Returns the number of positions that differ; *checked receives how many
// positions were checked. Changes the global position.
uint64_t tb_library_check(int number, uint64_t samples, uint64_t *checked);
// The value its children give a position: the value of a mate or stalemate
// when it has no legal move, else the quickest win, a draw, or the slowest
// loss. children are table values (tb_draw or distance + 1).
uint8_t tb_value_from_children(const uint8_t *children, int count, bool in_check);
