// ketril_tbgen: builds the endgame tables of nightrider chess by retrograde
// analysis, checks each one and writes its file.
//
//   ketril_tbgen [-o folder] [-j threads] [-men n] [-samples n] [ending ...]
//   ketril_tbgen -count n     prints how many tables have at most n men
//
// Columns: positions (each once, however many symmetric copies it has),
// file size, white to move (the stronger side, or the side with the pawn):
// wins and draws, the share of the wins where a capture or promotion starts
// a quickest mate (capture) or wins at all (capwin), the longest mate with
// white to move and the longest distance with either side to move, time,
// positions checked with the library's moves, positions that differ.
//
// Each table is written beside its file and renamed over it once whole, so
// a run that fails or is stopped leaves every old table as it was; a folder
// it cannot write into is refused before anything is built, and the tables
// it could not write are named at the end (the exit status is then 1).
//
// Without endings it builds every ending of at most n men (default 4; 5
// adds the five-man table KNNvKR), smaller ones first; with endings
// ("KRvKN") it builds those and, first, the ones their captures and
// promotions lead into, and with -men as well every ending of at most n men
// besides. The large five-man tables (KRBvKN and the others marked optional
// in tablebase/index.cpp) are built only when named. Each table is
// checked position by position with the generator's own moves and, on
// `samples` positions spread over it, with the library's move generation.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "position/keys.h"
#include "position/position.h"
#include "tablebase/file.h"
#include "tablebase/generate.h"
#include "tablebase/index.h"

namespace {

// Reads a whole number from lowest to highest out of text into *value; false
// (and a line on standard error naming the switch) when text is anything else.
bool read_number(const char *option, const char *text, long long lowest, long long highest,
                 long long *value) {
    char *end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || number < lowest || number > highest) {
        std::fprintf(stderr, "Bad %s %s: a whole number from %lld to %lld.\n", option, text, lowest,
                     highest);
        return false;
    }
    *value = number;
    return true;
}

} // namespace

int main(int argc, char **argv) {
    const char *folder = ".";
    int threads = static_cast<int>(std::thread::hardware_concurrency());
    if (threads < 1) threads = 1;
    int most_men = 4;
    bool men_given = false;
    uint64_t samples = 50000;
    std::vector<bool> wanted(tb_layout_count, false);
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        long long number = 0;
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            folder = argv[++i];
        } else if (std::strcmp(argv[i], "-j") == 0 && i + 1 < argc) {
            if (!read_number("-j", argv[++i], 1, 1024, &number)) return 1;
            threads = static_cast<int>(number);
        } else if (std::strcmp(argv[i], "-men") == 0 && i + 1 < argc) {
            if (!read_number("-men", argv[++i], 3, tb_max_men, &number)) return 1;
            most_men = static_cast<int>(number);
            men_given = true;
        } else if (std::strcmp(argv[i], "-count") == 0 && i + 1 < argc) {
            // the number of tables of at most that many men
            if (!read_number("-count", argv[++i], 0, tb_max_men, &number)) return 1;
            int count = 0;
            for (int j = 0; j < tb_layout_count; ++j)
                count += tb_layouts[j].men <= number && !tb_layouts[j].optional;
            std::printf("%d\n", count);
            return 0;
        } else if (std::strcmp(argv[i], "-samples") == 0 && i + 1 < argc) {
            if (!read_number("-samples", argv[++i], 0, LLONG_MAX, &number)) return 1;
            samples = static_cast<uint64_t>(number);
        } else {
            int ending = tb_layout_by_name(argv[i]);
            if (ending < 0) {
                std::fprintf(stderr, "Unknown ending %s\n", argv[i]);
                return 1;
            }
            wanted[ending] = true;
            named = true;
        }
    }
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    // a folder that takes no file is found now, not after minutes of work
    if (!tb_folder_writable(folder)) {
        std::fprintf(stderr, "Can't write tables into folder %s!\n", folder);
        return 1;
    }
    ignore_file_size_signal();
    init_hash_keys();
    new_game();
    // the wanted tables and what their captures and promotions lead into,
    // which come before them in the list
    for (int i = tb_layout_count - 1; i >= 0; --i) {
        if ((!named || men_given) && tb_layouts[i].men <= most_men && !tb_layouts[i].optional)
            wanted[i] = true;
        if (!wanted[i]) continue;
        std::vector<int> successors(tb_layout_count);
        int count = tb_successors(i, successors.data());
        for (int k = 0; k < count; ++k)
            wanted[successors[k]] = true;
    }
    std::printf("%-8s %12s %12s %8s %8s %8s %8s %8s %7s %8s %9s %8s\n", "ending", "positions",
                "file bytes", "win wtm", "draw wtm", "capture", "capwin", "mate wtm", "longest",
                "seconds", "checked", "errors");
    int status = 0;
    std::vector<int> unwritten; // tables not written: wrong, or the write failed
    int64_t all_start = millisecond_clock();
    for (int i = 0; i < tb_layout_count; ++i) {
        if (!wanted[i]) continue;
        const TableLayout &layout = tb_layouts[i];
        int64_t start = millisecond_clock();
        TableFigures figures;
        if (!tb_generate(i, threads, &figures)) return 1;
        uint64_t errors = tb_self_check(i, threads);
        uint64_t checked = 0;
        errors += tb_library_check(i, samples, &checked);
        double seconds = static_cast<double>(millisecond_clock() - start) / 1000.0;
        double white_positions = static_cast<double>(figures.positions[white]);
        std::printf(
            "%-8s %12llu %12llu %7.3f%% %7.3f%% %7.1f%% %7.1f%% %8d %7d %8.1f %9llu %8llu\n",
            layout.name,
            static_cast<unsigned long long>(figures.positions[0] + figures.positions[1]),
            static_cast<unsigned long long>(layout.size + tb_header_size),
            100.0 * static_cast<double>(figures.wins[white]) / white_positions,
            100.0 *
                static_cast<double>(figures.positions[white] - figures.wins[white] -
                                    figures.losses[white]) /
                white_positions,
            figures.wins[white] == 0 ? 0.0
                                     : 100.0 * static_cast<double>(figures.capture_wins) /
                                           static_cast<double>(figures.wins[white]),
            figures.wins[white] == 0 ? 0.0
                                     : 100.0 * static_cast<double>(figures.capture_winning) /
                                           static_cast<double>(figures.wins[white]),
            figures.longest_win[white], figures.longest, seconds,
            static_cast<unsigned long long>(checked), static_cast<unsigned long long>(errors));
        std::fflush(stdout);
        if (errors != 0) {
            std::fprintf(stderr, "%s: %llu positions differ from their moves\n", layout.name,
                         static_cast<unsigned long long>(errors));
            unwritten.push_back(i);
            status = 1;
            continue;
        }
        if (!tb_write_table(folder, i, tb_tables[i].values, figures.longest)) {
            std::fprintf(stderr, "Couldn't write %s/%s.ktb!\n", folder, layout.name);
            unwritten.push_back(i);
            status = 1;
        }
        // the tables no table still to come leads into leave memory: the
        // large five-man ones would not all fit at once
        for (int j = 0; j <= i; ++j) {
            bool needed = false;
            for (int k = i + 1; k < tb_layout_count && !needed; ++k) {
                if (!wanted[k]) continue;
                std::vector<int> successors(tb_layout_count);
                int count = tb_successors(k, successors.data());
                for (int s = 0; s < count; ++s)
                    needed = needed || successors[s] == j;
            }
            if (!needed && tb_tables[j].values != nullptr) tb_release_table(j);
        }
    }
    std::printf("all tables: %.1f s with %d threads\n",
                static_cast<double>(millisecond_clock() - all_start) / 1000.0, threads);
    if (!unwritten.empty()) {
        // the old file of each, if there was one, is as it was
        std::fprintf(stderr, "Not written (%zu):", unwritten.size());
        for (int number : unwritten)
            std::fprintf(stderr, " %s.ktb", tb_layouts[number].name);
        std::fprintf(stderr, "\n");
    }
    return status;
}
