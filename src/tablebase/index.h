// The endings the tables cover, how a position of one is numbered, and the
// tables held in memory.
//
// A table is one ending (its material, e.g. "KRvKN") with the stronger side,
// or the side with the pawn, as white; a position of the other colours is
// looked up in its colour mirror (colours swapped, ranks reversed, the other
// side to move), which has the same value. Squares here are 0..63 (8 * rank
// + file, a1 = 0). The index of a position is, digit by digit: the side to
// move (2), the square of the first piece in its region, then the squares of
// the others (64 each; two pieces of one kind share one digit of 2016, the
// pair of their squares). Without pawns the first piece is the white king,
// brought into the triangle a1-d1-d4 (10 squares) by one of the board's eight
// symmetries; with a pawn it is the pawn, brought onto the files a-d, ranks 2
// to 7 (24 squares) by the left-right mirror. Where several symmetries reach
// the region, and for pieces of the same kind, the smallest index of all
// equivalent numberings is the position's own; every other index holds no
// position (tb_unused).
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "position/types.h"

constexpr int tb_max_men = 5;
constexpr int tb_name_size = 16;

// The white code of a piece's kind (white_rook for either rook).
constexpr int white_kind(int code) {
    return (code - 1) | 1;
}

// The letter of a piece in a table's name ("KRvKN"): Q, R, B, N (the
// nightrider), P, or K.
constexpr char tb_piece_letter(int code) {
    switch (white_kind(code)) {
    case white_queen:
        return 'Q';
    case white_rook:
        return 'R';
    case white_bishop:
        return 'B';
    case white_knight:
        return 'N';
    case white_pawn:
        return 'P';
    default:
        return 'K';
    }
}

// Values as the tables store them, one byte a position: 0 a draw, d + 1 for
// a position decided in d plies (d even: the side to move is mated in d
// plies, 0 = checkmated now; d odd: it mates in d plies), tb_unused for an
// index that holds no legal position of its own.
constexpr uint8_t tb_draw = 0;
constexpr uint8_t tb_unused = 255;
constexpr int tb_max_distance = 253;

// One ending: its pieces in index order, kings included.
struct TableLayout {
    char name[tb_name_size]; // "KRvKN"; the file is name + ".ktb"
    int men;                 // pieces on the board, kings included
    int piece[tb_max_men];   // piece codes in index order
    bool pawn;               // a white pawn is the first piece
    uint64_t size;           // number of indices
    uint64_t material;       // tb_material_key of the pieces
    bool optional;           // built only when named: a large five-man table
};

// A position of few men: squares 0..63 and piece codes, and the side to move.
struct TbPosition {
    int men;
    int square[tb_max_men];
    int piece[tb_max_men];
    int side; // 1 white, 0 black
};

// A table in memory.
enum TableState : int {
    table_absent = 0, // no file (or not generated yet)
    table_loaded,     // values in memory
    table_damaged,    // the file was no regular file, unreadable, or its checksum wrong
};
struct TableSlot {
    TableState state;
    const uint8_t *values; // size bytes once loaded: the file's, or the generator's own block
    int longest;           // longest distance in plies found in the table
    MappedFile file;       // the mapped file the values are in; empty for a table built here
};

extern const int tb_layout_count;      // number of endings covered
extern const TableLayout tb_layouts[]; // every ending, smaller ones first
extern TableSlot tb_tables[];          // the tables, by their layout's number
extern int tb_most_men;                // most men of any table found or built, 0 for none

// Key of a material (kings left out): 3 bits of count per piece code, 36 bits.
uint64_t tb_material_key(const int *pieces, int count);
// Number of the layout with this name, -1 for none.
int tb_layout_by_name(const char *name);
// Number of the layout of these pieces after tb_normalize, -1 for none.
int tb_layout_by_material(uint64_t material);
// The layouts a position of this one can reach by one capture, promotion or
// capture with promotion, into successors (room for tb_layout_count);
// returns how many. Bare kings, which no table holds, are left out.
int tb_successors(int number, int *successors);
// Brings a position into its table's colours and piece order: the stronger
// side (or the side with the pawn) white, the pieces in the layout's order.
// Returns the layout's number, -1 when no layout holds this material.
int tb_normalize(const TbPosition &raw, TbPosition *out);
// The index of a normalized position of this layout (the smallest of its
// equivalent numberings).
uint64_t tb_index(const TableLayout &layout, const TbPosition &pos);
// The position that the index numbers, as it is numbered (pieces in the
// layout's order); false when two pieces share a square or a pawn stands on
// rank 1 or 8.
bool tb_decode(const TableLayout &layout, uint64_t index, TbPosition *pos);
// The value a loaded table holds for a position of any colours, reading the
// table in memory; false when no such table is loaded.
bool tb_lookup(const TbPosition &raw, uint8_t *value);
// Frees (or unmaps) table number's values and marks it absent.
void tb_release_table(int number);
// Releases every table, marks all absent and sets tb_most_men to 0.
void tb_release_all();
