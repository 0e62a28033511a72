// Reading the perft reference and setting up its positions.
#include "support/perft_rows.h"

#include <fstream>
#include <sstream>

#include "support/moves.h"

// Turns each line of the reference that holds a tab into a PerftRow, the moves before the tab and
// the comma-separated counts after it, and replays a row's moves on the global board.
std::vector<PerftRow> read_perft_rows() {
    std::vector<PerftRow> rows;
    std::ifstream in(KETRIL_DATA_DIR "/perft.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        PerftRow row;
        row.moves = line.substr(0, tab);
        std::stringstream counts(line.substr(tab + 1));
        std::string count;
        // The count for depth n lands at index n - 1, so "20,400" gives leaves[1] = 400 for depth
        // 2.
        while (std::getline(counts, count, ','))
            row.leaves.push_back(std::stoll(count));
        rows.push_back(row);
    }
    return rows;
}

bool set_up_perft_row(const PerftRow &row) {
    new_game();
    if (row.moves == "-") return true;
    std::stringstream in(row.moves);
    std::string text;
    while (in >> text)
        if (!play_game_move(text.c_str())) return false;
    return true;
}
