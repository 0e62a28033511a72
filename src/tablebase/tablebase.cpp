// The engine's side of the tables: finding the files and probing the global
// position.
#include "tablebase/tablebase.h"

#include <bit>
#include <cstdio>

#include "position/endings.h"
#include "position/position.h"
#include "tablebase/file.h"
#include "tablebase/index.h"

bool tables_enabled = true;

void tablebase_init() {
    tb_release_all();
    for (int i = 0; i < tb_layout_count; ++i) {
        // mapped and checked once, here: a probe in a game never reads a file
        if (tb_map_table(i) == table_loaded && tb_layouts[i].men > tb_most_men)
            tb_most_men = tb_layouts[i].men;
    }
    // a missing table counts when tables of as many men are there (the
    // five-man ones are an option of their own), or when none is there
    int missing = 0, damaged = 0, first_bad = -1, expected = 0;
    for (int i = 0; i < tb_layout_count; ++i)
        expected += !tb_layouts[i].optional;
    for (int i = 0; i < tb_layout_count; ++i) {
        TableState state = tb_tables[i].state;
        bool counts =
            state == table_damaged || (state == table_absent && !tb_layouts[i].optional &&
                                       (tb_most_men == 0 || tb_layouts[i].men <= tb_most_men));
        if (!counts) continue;
        if (state == table_absent) ++missing;
        if (state == table_damaged) ++damaged;
        if (first_bad < 0 ||
            (state == table_damaged && tb_tables[first_bad].state != table_damaged))
            first_bad = i;
    }
    // No table at all is an engine without tables, as it was built: nothing
    // to report. A partial or damaged set is reported once.
    if (first_bad >= 0 && missing < expected) {
        char name[64];
        tb_file_name(first_bad, name, sizeof name);
        std::fprintf(stderr,
                     "Tablebases: %d of %d files missing, %d damaged (%s); playing without them.\n",
                     missing, expected, damaged, name);
    }
}

bool tablebase_probe(int *dtm) {
    if (!tables_enabled) return false;
    // a dead position is a draw by the rules: no file is needed for it
    if (is_dead_position()) {
        *dtm = 0;
        return true;
    }
    if (tb_most_men == 0 || kept_castling_rights != 0) return false;
    int men = 0;
    for (int code = white_pawn; code <= black_bishop; ++code)
        men += std::popcount(piece_sets[code]);
    if (men > tb_most_men) return false;
    TbPosition raw;
    raw.men = 0;
    raw.side = side_to_move;
    for (int code = white_pawn; code <= black_bishop; ++code)
        for (uint64_t set = piece_sets[code]; set != 0; set &= set - 1) {
            raw.square[raw.men] = std::countr_zero(set);
            raw.piece[raw.men] = code;
            ++raw.men;
        }
    uint8_t value = 0;
    if (!tb_lookup(raw, &value) || value == tb_unused) return false;
    if (value == tb_draw) {
        *dtm = 0;
    } else {
        int distance = value - 1;
        *dtm = distance == 0 ? tablebase_checkmated : (distance & 1) ? distance : -distance;
    }
    return true;
}

int tablebase_men() {
    return tb_most_men;
}

int tablebase_score(int dtm, int search_ply) {
    if (dtm == 0) return 0;
    if (dtm == tablebase_checkmated) return search_ply - mate_value;
    if (dtm > 0) return mate_value - (search_ply + dtm);
    return -(mate_value - (search_ply - dtm));
}
