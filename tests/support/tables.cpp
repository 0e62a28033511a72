// The tests' tables: generated in-process the first time any test asks,
// written into a folder of their own beside the test programs and renamed
// into place whole, so that tests running at once never see half a set.
#include "support/tables.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "position/keys.h"
#include "position/position.h"
#include "tablebase/file.h"
#include "tablebase/generate.h"
#include "tablebase/index.h"
#include "tablebase/tablebase.h"

#ifndef KETRIL_TEST_TABLES_DIR
#define KETRIL_TEST_TABLES_DIR "test-tables"
#endif

namespace {

// In an order where every table's captures and promotions lead into tables
// built before it.
const char *const test_endings[] = {"KNvK", "KBvK", "KRvK", "KQvK", "KPvK", "KNNvK", "KQvKN"};
constexpr int build_threads = 4;

bool folder_complete(const std::filesystem::path &folder) {
    for (const char *name : test_endings) {
        std::error_code error;
        if (!std::filesystem::exists(folder / (std::string(name) + ".ktb"), error)) return false;
    }
    return true;
}

} // namespace

std::string test_tables_folder() {
    // taken once: loading the tables makes the folder the working directory
    static const std::string folder = std::filesystem::absolute(KETRIL_TEST_TABLES_DIR).string();
    return folder;
}

namespace {

// Builds the set into a scratch folder and renames it into place.
bool build_folder(const std::filesystem::path &folder) {
    init_hash_keys();
    std::random_device device;
    const std::filesystem::path scratch = folder.string() + ".building." + std::to_string(device());
    std::error_code error;
    std::filesystem::create_directories(scratch, error);
    if (error) return false;
    for (const char *name : test_endings) {
        const int number = tb_layout_by_name(name);
        TableFigures figures{};
        if (number < 0 || !tb_generate(number, build_threads, &figures) ||
            !tb_write_table(scratch.string().c_str(), number, tb_tables[number].values,
                            figures.longest))
            return false;
    }
    // the first complete set in place wins; a later one is dropped
    std::filesystem::rename(scratch, folder, error);
    if (error) std::filesystem::remove_all(scratch, error);
    return folder_complete(folder);
}

// Loads the tables of the folder, which becomes the working directory.
bool load_folder(const std::filesystem::path &folder) {
    std::error_code error;
    std::filesystem::current_path(folder, error);
    if (error) return false;
    tablebase_init();
    return tablebase_men() >= 4;
}

} // namespace

bool use_test_tables() {
    const std::filesystem::path folder = test_tables_folder();
    if (folder_complete(folder) && load_folder(folder)) return true;
    // none yet, or left by a build whose tables no longer read: build afresh
    std::error_code error;
    std::filesystem::current_path(folder.parent_path(), error);
    std::filesystem::remove_all(folder, error);
    return build_folder(folder) && load_folder(folder);
}

bool use_no_tables() {
    const std::filesystem::path folder = test_tables_folder() + "-none";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::filesystem::current_path(folder, error);
    if (error) return false;
    tablebase_init();
    return tablebase_men() == 0;
}

int set_up_longest_mate(const char *ending) {
    const int number = tb_layout_by_name(ending);
    if (number < 0) return -1;
    const TableLayout &layout = tb_layouts[number];
    if (tb_tables[number].state != table_loaded) return -1;
    int longest = -1;
    uint64_t longest_index = 0;
    for (uint64_t index = 0; index < layout.size; ++index) {
        const uint8_t value = tb_tables[number].values[index];
        if (value == tb_unused || value == tb_draw) continue;
        const int distance = value - 1;
        if (distance % 2 == 1 && distance > longest) {
            longest = distance;
            longest_index = index;
        }
    }
    TbPosition position{};
    if (longest < 0 || !tb_decode(layout, longest_index, &position)) return -1;
    int codes[board_size];
    for (int square = 0; square < board_size; ++square)
        codes[square] = is_playing_square(square) ? empty : off_board;
    for (int i = 0; i < position.men; ++i)
        codes[square_of(position.square[i] % 8, position.square[i] / 8)] = position.piece[i];
    new_game();
    side_to_move = position.side;
    set_up_position(codes);
    return longest;
}

int set_up_mate_in(const char *ending, int plies, double from) {
    const int number = tb_layout_by_name(ending);
    if (number < 0) return -1;
    const TableLayout &layout = tb_layouts[number];
    if (tb_tables[number].state != table_loaded) return -1;
    const uint64_t first = static_cast<uint64_t>(from * static_cast<double>(layout.size));
    for (uint64_t step = 0; step < layout.size; ++step) {
        const uint64_t index = (first + step) % layout.size;
        const uint8_t value = tb_tables[number].values[index];
        if (value == tb_unused || value == tb_draw || value - 1 != plies) continue;
        TbPosition position{};
        if (!tb_decode(layout, index, &position)) continue;
        int codes[board_size];
        for (int square = 0; square < board_size; ++square)
            codes[square] = is_playing_square(square) ? empty : off_board;
        for (int i = 0; i < position.men; ++i)
            codes[square_of(position.square[i] % 8, position.square[i] / 8)] = position.piece[i];
        new_game();
        side_to_move = position.side;
        set_up_position(codes);
        int dtm = 0;
        if (tablebase_probe(&dtm) && dtm == plies) return plies;
    }
    return -1;
}
