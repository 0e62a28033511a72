// The training run of the profile-guided build (make profile-build): a fixed
// script the instrumented engine plays so that the compiler learns which
// branches and calls are hot. It searches the bench positions at their
// benchmark depths, counts perft 5 from the start and every reference row of
// tests/data/perft.tsv to depth 3, and plays a short self-play game at fixed
// depth. Nothing in it depends on the clock, so every run trains the same.
// The book build, the fourth part, is the program's own -mbook mode, which
// the Makefile runs beside this.
//
// Every count is checked as it goes: the instrumented build must count the
// same nodes as any other, and a wrong count ends the run with exit code 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "book/probe.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "position/position.h"
#include "search/hash.h"
#include "search/search.h"
#include "support/bench_positions.h"

namespace {

constexpr const char *perft_file = KETRIL_SOURCE_DIR "/tests/data/perft.tsv";
constexpr int row_depth = 3;       // perft depth of every reference row
constexpr int start_depth = 5;     // perft depth from the start position
constexpr int game_depth = 5;      // search depth of each self-play move
constexpr int game_max_plies = 80; // the self-play game stops here at the latest

// The bench positions at their full depths; false when the node total is not
// the stored signature.
bool train_search() {
    Signature stored{};
    if (!read_signature(&stored)) {
        std::fprintf(stderr, "train: cannot read %s\n", signature_file);
        return false;
    }
    int64_t total = 0;
    for (const BenchPosition &position : bench_positions) {
        if (!set_up_bench_position(position)) return false;
        clear_hash_table();
        search_fixed_depth(position.full_depth);
        total += node_count;
    }
    std::printf("search: %lld nodes over the bench positions\n", static_cast<long long>(total));
    if (total != stored.full) {
        std::fprintf(stderr, "train: search signature %lld, stored %lld\n",
                     static_cast<long long>(total), static_cast<long long>(stored.full));
        return false;
    }
    return true;
}

// Raw perft nodes to depth of the position set up by moves ("-" for the
// start); negative when a move is illegal.
int64_t perft_of(const std::string &moves, int depth) {
    const BenchPosition position{"perft row", moves == "-" ? "" : moves.c_str(), 0, 0};
    if (!set_up_bench_position(position)) return -1;
    perft_nodes = 0;
    perft(depth);
    return perft_nodes;
}

// Every row of the perft reference to row_depth (and the start position to
// start_depth); false at the first count that differs.
bool train_perft() {
    std::FILE *file = std::fopen(perft_file, "r");
    if (file == nullptr) {
        std::fprintf(stderr, "train: cannot read %s\n", perft_file);
        return false;
    }
    char line[4096];
    int rows = 0;
    bool ok = true;
    while (ok && std::fgets(line, sizeof line, file) != nullptr) {
        if (line[0] == '#' || line[0] == '\n') continue;
        char *tab = std::strchr(line, '\t');
        if (tab == nullptr) continue;
        const std::string moves(line, tab);
        // raw nodes of depth d: the sum of the first d leaf counts
        int64_t expected[16] = {};
        int depths = 0;
        int64_t sum = 0;
        for (char *p = tab + 1; depths < 16 && *p != '\0' && *p != '\n';) {
            sum += std::strtoll(p, &p, 10);
            expected[++depths - 1] = sum;
            if (*p == ',') ++p;
        }
        const int depth = moves == "-" ? start_depth : row_depth;
        if (depths < depth) continue;
        const int64_t counted = perft_of(moves, depth);
        if (counted != expected[depth - 1]) {
            std::fprintf(stderr, "train: perft %d of \"%s\" is %lld, the reference %lld\n", depth,
                         moves.c_str(), static_cast<long long>(counted),
                         static_cast<long long>(expected[depth - 1]));
            ok = false;
        }
        ++rows;
    }
    std::fclose(file);
    std::printf("perft: %d reference rows\n", rows);
    return ok && rows > 0;
}

// A short game of the engine against itself at fixed depth, as the driver
// plays it: the search's move, made as a game move, until the root search
// finds the game over or the ply limit comes.
void train_game() {
    new_game();
    post_thinking = false;
    clear_hash_table();
    int plies = 0;
    for (; plies < game_max_plies; ++plies) {
        const Move move = search_fixed_depth(game_depth);
        if (move.from == 0 || game_result != result_none) break;
        make_game_move(move);
    }
    std::printf("game: %d plies, result code %d\n", plies, game_result);
}

} // namespace

int main() {
    init_hash_keys();
    hash_size = bench_hash_size;
    if (!allocate_hash_table()) return 1;
    book_enabled = false;
    const bool ok = train_search() && train_perft();
    if (ok) train_game();
    free_hash_table();
    return ok ? 0 : 1;
}
