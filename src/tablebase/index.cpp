// Endings, numbering of positions and lookups in the tables in memory.
#include "tablebase/index.h"

#include <algorithm>
#include <cstdlib>

#include "position/types.h"
#include "tablebase/file.h"

namespace {

// The white piece code of a name letter, 0 for none.
constexpr int letter_piece(char letter) {
    // 'K' and 'v' reach the default, and make_layout relies on that 0 to skip them.
    switch (letter) {
    case 'Q':
        return white_queen;
    case 'R':
        return white_rook;
    case 'B':
        return white_bishop;
    case 'N':
        return white_knight;
    case 'P':
        return white_pawn;
    default:
        return 0;
    }
}

// Strength order of the pieces within a side: queen first, pawn last.
constexpr int strength_rank(int code) {
    // white_kind folds both colours onto one code, so tb_normalize can compare the ranks of the
    // two sides directly.
    switch (white_kind(code)) {
    case white_queen:
        return 0;
    case white_rook:
        return 1;
    case white_bishop:
        return 2;
    case white_knight:
        return 3;
    default:
        return 4;
    }
}

// Two pieces of one kind share one digit: the pair of their squares lo < hi,
// numbered hi * (hi - 1) / 2 + lo.
constexpr uint64_t pair_count = 64 * 63 / 2;
struct PairTable {
    uint8_t lo[pair_count];
    uint8_t hi[pair_count];
};
// Tabulates the inverse of the pair formula, so that tb_decode only has to look squares up. lo = 3
// and hi = 5 fill entry 5 * 4 / 2 + 3 = 13; the last pair, 62 and 63, fills 1953 + 62 = 2015, so
// the 2016 entries have no gap.
constexpr PairTable build_pairs() {
    PairTable t{};
    for (int hi = 1; hi < 64; ++hi)
        for (int lo = 0; lo < hi; ++lo) {
            t.lo[hi * (hi - 1) / 2 + lo] = static_cast<uint8_t>(lo);
            t.hi[hi * (hi - 1) / 2 + lo] = static_cast<uint8_t>(hi);
        }
    return t;
}
constexpr PairTable pairs = build_pairs();

// A layout from its name: "K" + white's pieces + "vK" + black's pieces, each
// side strongest first and a pawn last.
constexpr TableLayout make_layout(const char *name, bool optional = false) {
    TableLayout layout{};
    layout.optional = optional;
    int n = 0;
    while (name[n] != 0 && n < tb_name_size - 1) {
        layout.name[n] = name[n];
        ++n;
    }
    int whites[tb_max_men] = {};
    int blacks[tb_max_men] = {};
    int white_count = 0, black_count = 0;
    bool black_side = false;
    for (int i = 0; i < n; ++i) {
        if (name[i] == 'v') black_side = true;
        int code = letter_piece(name[i]);
        if (code == 0) continue;
        if (black_side)
            blacks[black_count++] = code + 1;
        else
            whites[white_count++] = code;
    }
    int k = 0;
    layout.pawn = white_count > 0 && whites[white_count - 1] == white_pawn;
    // The pawn goes ahead of the kings because tb_index takes piece[0] as the one brought into its
    // region; without a pawn that is the white king.
    if (layout.pawn) layout.piece[k++] = white_pawn;
    layout.piece[k++] = white_king;
    layout.piece[k++] = black_king;
    for (int i = 0; i < white_count; ++i)
        if (whites[i] != white_pawn) layout.piece[k++] = whites[i];
    for (int i = 0; i < black_count; ++i)
        layout.piece[k++] = blacks[i];
    layout.men = k;
    // Must match the digits tb_index writes. KRvK has 2 * 10 * 64 * 64 = 81920 indices, KPvK 2 *
    // 24 * 64 * 64 = 196608, and KQQvK, whose queens share a digit, 2 * 10 * 64 * 2016 = 2580480.
    uint64_t size = 2 * (layout.pawn ? 24 : 10);
    for (int i = 1; i < k; ++i) {
        bool pair = i + 1 < k && layout.piece[i + 1] == layout.piece[i];
        size *= pair ? pair_count : 64;
        if (pair) ++i;
    }
    layout.size = size;
    // The same sum as tb_material_key; the two have to stay alike, since tb_layout_by_material
    // compares one with the other.
    uint64_t key = 0;
    for (int i = 0; i < k; ++i)
        if (layout.piece[i] != white_king && layout.piece[i] != black_king)
            key += uint64_t{1} << (3 * (layout.piece[i] - 1));
    layout.material = key;
    return layout;
}

// The squares of the triangle a1-d1-d4 and their numbers.
constexpr int triangle_squares[10] = {0, 1, 2, 3, 9, 10, 11, 18, 19, 27};
struct TriangleTable {
    int number[64];
};
constexpr TriangleTable build_triangle() {
    TriangleTable t{};
    // -1 marks a square outside the triangle, which tells tb_index to pass over that symmetry.
    for (int s = 0; s < 64; ++s)
        t.number[s] = -1;
    for (int i = 0; i < 10; ++i)
        t.number[triangle_squares[i]] = i;
    return t;
}
constexpr TriangleTable triangle = build_triangle();

// One of the board's eight symmetries: bit 0 mirrors the files, bit 1 the
// ranks, bit 2 swaps files and ranks (after the mirrors).
constexpr int transform(int symmetry, int square) {
    // The order matters: symmetry 5 takes g4 (30) to b4 by the file mirror and then, by the swap,
    // to d2 (11), inside the triangle.
    int file = square & 7, rank = square >> 3;
    if (symmetry & 1) file = 7 - file;
    if (symmetry & 2) rank = 7 - rank;
    if (symmetry & 4) std::swap(file, rank);
    return 8 * rank + file;
}

// The opposite colour's code of a piece.
constexpr int other_colour(int code) {
    return (code & 1) ? code + 1 : code - 1;
}

} // namespace

// Smaller endings first: a table is built from those it leads into.
const TableLayout tb_layouts[] = {
    make_layout("KQvK"),
    make_layout("KRvK"),
    make_layout("KBvK"),
    make_layout("KNvK"),
    make_layout("KPvK"),
    make_layout("KQQvK"),
    make_layout("KQRvK"),
    make_layout("KQBvK"),
    make_layout("KQNvK"),
    make_layout("KRRvK"),
    make_layout("KRBvK"),
    make_layout("KRNvK"),
    make_layout("KBBvK"),
    make_layout("KBNvK"),
    make_layout("KNNvK"),
    make_layout("KQvKQ"),
    make_layout("KQvKR"),
    make_layout("KQvKB"),
    make_layout("KQvKN"),
    make_layout("KRvKR"),
    make_layout("KRvKB"),
    make_layout("KRvKN"),
    make_layout("KBvKB"),
    make_layout("KBvKN"),
    make_layout("KNvKN"),
    make_layout("KQPvK"),
    make_layout("KRPvK"),
    make_layout("KBPvK"),
    make_layout("KNPvK"),
    make_layout("KPvKQ"),
    make_layout("KPvKR"),
    make_layout("KPvKB"),
    make_layout("KPvKN"),
    make_layout("KNNvKR"),
    // Five-man endings that games reach, each built only when it is named
    // (make tablebases TABLEBASE_ENDINGS=...): those K+R+P v K+N promotes
    // into. K+R+P v K+N itself holds mates longer than a byte's 253 plies.
    make_layout("KQRvKN", true),
    make_layout("KRRvKN", true),
    make_layout("KRBvKN", true),
    make_layout("KRNvKN", true),
};
const int tb_layout_count = sizeof(tb_layouts) / sizeof(tb_layouts[0]);
// Zeroed at program start, so the slots read table_absent and tb_lookup answers false until a
// table is put in.
TableSlot tb_tables[sizeof(tb_layouts) / sizeof(tb_layouts[0])];
int tb_most_men = 0;

// A sum does not depend on the order of the pieces. With at most tb_max_men of them a count stays
// below 8, so it cannot carry into the bits of the next piece code.
uint64_t tb_material_key(const int *pieces, int count) {
    uint64_t key = 0;
    for (int i = 0; i < count; ++i)
        if (pieces[i] != white_king && pieces[i] != black_king)
            key += uint64_t{1} << (3 * (pieces[i] - 1));
    return key;
}

int tb_layout_by_name(const char *name) {
    for (int i = 0; i < tb_layout_count; ++i) {
        int k = 0;
        while (tb_layouts[i].name[k] != 0 && tb_layouts[i].name[k] == name[k])
            ++k;
        if (tb_layouts[i].name[k] == 0 && name[k] == 0) return i;
    }
    return -1;
}

int tb_layout_by_material(uint64_t material) {
    for (int i = 0; i < tb_layout_count; ++i)
        if (tb_layouts[i].material == material) return i;
    return -1;
}

int tb_successors(int number, int *successors) {
    const TableLayout &layout = tb_layouts[number];
    int count = 0;
    auto add = [&](const int *pieces, int men) {
        if (men <= 2) return;
        // The squares stay 0, as tb_normalize picks the layout by material alone. It may swap the
        // colours: KPvKR without its pawn is found as KRvK.
        TbPosition raw{}, normal;
        raw.men = men;
        for (int i = 0; i < men; ++i)
            raw.piece[i] = pieces[i];
        int found = tb_normalize(raw, &normal);
        if (found < 0) return;
        // Different moves can end in the same material. From KPvKR nine layouts are reached, and
        // KRvK comes up twice: when the pawn is lost, and when it takes the rook and promotes to
        // one.
        for (int i = 0; i < count; ++i)
            if (successors[i] == found) return;
        successors[count++] = found;
    };
    // the pieces without the one at skip (-1: none), with the one at change
    // (-1: none) turned into code
    auto reach = [&](int skip, int change, int code) {
        int pieces[tb_max_men];
        int men = 0;
        for (int i = 0; i < layout.men; ++i) {
            if (i == skip) continue;
            pieces[men++] = i == change ? code : layout.piece[i];
        }
        add(pieces, men);
    };
    for (int i = 0; i < layout.men; ++i) {
        int kind = white_kind(layout.piece[i]);
        if (kind == white_king) continue;
        reach(i, -1, 0); // a capture of either side
        if (layout.piece[i] != white_pawn) continue;
        for (int promoted : {white_queen, white_rook, white_bishop, white_knight}) {
            reach(-1, i, promoted);
            for (int j = 0; j < layout.men; ++j) // a capture that promotes
                if ((layout.piece[j] & 1) == black && layout.piece[j] != black_king) {
                    int pieces[tb_max_men];
                    int men = 0;
                    for (int k = 0; k < layout.men; ++k)
                        if (k != j) pieces[men++] = k == i ? promoted : layout.piece[k];
                    add(pieces, men);
                }
        }
    }
    return count;
}

// Settles the colours first, then finds the layout by its key and deals the squares out in the
// layout's order. raw.men may be at most tb_max_men, the size of the arrays here. After -1, out
// may be partly filled.
int tb_normalize(const TbPosition &raw, TbPosition *out) {
    // each side's pieces besides the king, by strength
    int sides[2][tb_max_men];
    int counts[2] = {0, 0};
    int pawns[2] = {0, 0};
    for (int i = 0; i < raw.men; ++i) {
        int code = raw.piece[i];
        if (code == white_king || code == black_king) continue;
        int colour = code & 1;
        sides[colour][counts[colour]++] = strength_rank(code);
        if (white_kind(code) == white_pawn) ++pawns[colour];
    }
    // The pawn of a layout is white, so pawns on both sides fit none, and a black pawn alone
    // forces the colour swap whatever the other pieces are.
    if (pawns[white] > 0 && pawns[black] > 0) return -1;
    bool swap_colours = pawns[black] > 0;
    if (pawns[white] == 0 && pawns[black] == 0) {
        // the stronger side is white: more pieces, else the stronger ones
        for (int colour = black; colour <= white; ++colour)
            for (int j = 1; j < counts[colour]; ++j)
                for (int k = j; k > 0 && sides[colour][k - 1] > sides[colour][k]; --k)
                    std::swap(sides[colour][k - 1], sides[colour][k]);
        if (counts[black] != counts[white]) {
            swap_colours = counts[black] > counts[white];
        } else {
            for (int i = 0; i < counts[white]; ++i)
                if (sides[white][i] != sides[black][i]) {
                    // The first difference in sorted order decides: for KNvKR the ranks are 3 for
                    // white and 1 for black, so the colours swap and KRvKN is used. Equal material
                    // stays unswapped.
                    swap_colours = sides[black][i] < sides[white][i];
                    break;
                }
        }
    }
    TbPosition moved = raw;
    if (swap_colours) {
        for (int i = 0; i < raw.men; ++i) {
            moved.piece[i] = other_colour(raw.piece[i]);
            // Flipping the three rank bits keeps the file: a2 (8) becomes a7 (48), so a black pawn
            // turned white still has the same way to go.
            moved.square[i] = raw.square[i] ^ 56;
        }
        moved.side = raw.side ^ 1;
    }
    int layout_number = tb_layout_by_material(tb_material_key(moved.piece, moved.men));
    if (layout_number < 0) return -1;
    const TableLayout &layout = tb_layouts[layout_number];
    // The key leaves the kings out, so the number of men has to be compared as well.
    if (layout.men != raw.men) return -1;
    // the pieces in the layout's order
    bool used[tb_max_men] = {};
    out->men = layout.men;
    out->side = moved.side;
    for (int j = 0; j < layout.men; ++j) {
        int found = -1;
        for (int i = 0; i < moved.men && found < 0; ++i)
            if (!used[i] && moved.piece[i] == layout.piece[j]) found = i;
        if (found < 0) return -1;
        used[found] = true;
        out->piece[j] = layout.piece[j];
        out->square[j] = moved.square[found];
    }
    return layout_number;
}

// With a pawn, exactly one of the two mirrors lands on files a-d. Without pawns, a white king on a
// long diagonal reaches the triangle by two symmetries, and the smaller index counts. KRvK with
// Ka1, Kh8, Rb1 and white to move gives ((1 * 10 + 0) * 64 + 63) * 64 + 1 = 44993; swapping files
// and ranks puts the rook on a2 and gives 45000, so 44993 is returned.
uint64_t tb_index(const TableLayout &layout, const TbPosition &pos) {
    uint64_t best = ~uint64_t{0};
    const int symmetries = layout.pawn ? 2 : 8;
    for (int symmetry = 0; symmetry < symmetries; ++symmetry) {
        int first = transform(symmetry, pos.square[0]);
        int region;
        if (layout.pawn) {
            if ((first & 7) > 3) continue;
            // a2 gives 0 and d7 gives 5 * 4 + 3 = 23. The pawn has to stand on ranks 2 to 7, or
            // the number falls outside the 24 regions.
            region = ((first >> 3) - 1) * 4 + (first & 7);
        } else {
            region = triangle.number[first];
            if (region < 0) continue;
        }
        int squares[tb_max_men];
        for (int j = 1; j < layout.men; ++j)
            squares[j] = transform(symmetry, pos.square[j]);
        // pieces of one kind are numbered in square order
        for (int j = 2; j < layout.men; ++j)
            for (int k = j;
                 k > 1 && layout.piece[k - 1] == layout.piece[k] && squares[k - 1] > squares[k];
                 --k)
                std::swap(squares[k - 1], squares[k]);
        uint64_t index = static_cast<uint64_t>(pos.side) * (layout.pawn ? 24 : 10) + region;
        for (int j = 1; j < layout.men; ++j) {
            if (j + 1 < layout.men && layout.piece[j + 1] == layout.piece[j]) {
                auto lo = static_cast<uint64_t>(squares[j]);
                auto hi = static_cast<uint64_t>(squares[j + 1]);
                index = index * pair_count + hi * (hi - 1) / 2 + lo;
                ++j;
            } else {
                index = index * 64 + static_cast<uint64_t>(squares[j]);
            }
        }
        best = std::min(best, index);
    }
    return best;
}

// Takes the digits off in the reverse order of tb_index, last piece first: 44993 in KRvK gives
// back b1, h8, region 0 and white to move. The index must be below layout.size. A true result does
// not make the index the position's own: 45000 decodes too, while tb_index of what it yields is
// 44993.
bool tb_decode(const TableLayout &layout, uint64_t index, TbPosition *pos) {
    pos->men = layout.men;
    for (int j = layout.men - 1; j >= 1; --j) {
        // Piece 0 is numbered by its region and shares no digit, hence j >= 2.
        if (j >= 2 && layout.piece[j - 1] == layout.piece[j]) {
            int pair = static_cast<int>(index % pair_count);
            index /= pair_count;
            pos->square[j] = pairs.hi[pair];
            pos->square[j - 1] = pairs.lo[pair];
            --j;
        } else {
            pos->square[j] = static_cast<int>(index % 64);
            index /= 64;
        }
    }
    const int regions = layout.pawn ? 24 : 10;
    int region = static_cast<int>(index % regions);
    pos->side = static_cast<int>(index / regions);
    pos->square[0] = layout.pawn ? 8 * (region / 4 + 1) + region % 4 : triangle_squares[region];
    for (int j = 0; j < layout.men; ++j) {
        pos->piece[j] = layout.piece[j];
        for (int k = 0; k < j; ++k)
            if (pos->square[k] == pos->square[j]) return false;
    }
    return true;
}

bool tb_lookup(const TbPosition &raw, uint8_t *value) {
    TbPosition pos;
    int number = tb_normalize(raw, &pos);
    if (number < 0) return false;
    const TableSlot &slot = tb_tables[number];
    if (slot.state != table_loaded) return false;
    *value = slot.values[tb_index(tb_layouts[number], pos)];
    // the file cut short under the engine: no answer from it any more
    if (mapping_lost(slot.file)) {
        // *value has been overwritten by now, so a caller may use it only when the result is true.
        tb_drop_lost_table(number);
        return false;
    }
    return true;
}

void tb_release_table(int number) {
    TableSlot &slot = tb_tables[number];
    // A mapped table is unmapped; otherwise the values are a heap block owned by the slot. free
    // does nothing with a null pointer, so an empty slot can be released too.
    if (slot.file.bytes != nullptr)
        unmap_file(&slot.file);
    else
        std::free(const_cast<uint8_t *>(slot.values));
    // Clears the pointers, so that a second release does not free the same block again.
    // tb_most_men is left as it was.
    slot = TableSlot{};
}

void tb_release_all() {
    for (int i = 0; i < tb_layout_count; ++i)
        tb_release_table(i);
    tb_most_men = 0;
}
