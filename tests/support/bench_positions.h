// The positions of the search signature, shared by the benchmark
// (bench/bench_search.cpp, full depth) and the signature test (reduced
// depth). Both compare their node total with tests/data/signature.txt.
//
// The positions come from one game the engine played against itself at
// depth 6, replayed move by move as the driver plays game moves. Each is
// searched with search_fixed_depth from a fresh game state and an empty
// table of bench_hash_size; the signature is the sum of node_count.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "position/makemove.h"
#include "position/notation.h"
#include "position/position.h"
#include "search/hash.h"
#include "search/search.h"

struct BenchPosition {
    const char *name;
    const char *moves; // coordinate moves from the start position, space separated
    int full_depth;    // depth of the benchmark
    int test_depth;    // depth of the signature test
};

inline constexpr BenchPosition bench_positions[] = {
    {"start", "", 7, 6},
    {"opening", "b1d5 e7e6 d5e3 d7d5 g1f3 b8d7 b2b3 g8e7", 8, 7},
    {"middlegame",
     "b1d5 e7e6 d5e3 d7d5 g1f3 b8d7 b2b3 g8e7 g2g3 e7f5 e3f5 d7f3 e2f3 e6f5 c1b2 d8e7 f1e2 c8e6 "
     "e1g1 e8c8 d2d4 h7h5 c2c4 c8b8 c4d5 d8d5 e2c4 d5d7 d1e2 e6c4",
     9, 8},
    {"endgame",
     "b1d5 e7e6 d5e3 d7d5 g1f3 b8d7 b2b3 g8e7 g2g3 e7f5 e3f5 d7f3 e2f3 e6f5 c1b2 d8e7 f1e2 c8e6 "
     "e1g1 e8c8 d2d4 h7h5 c2c4 c8b8 c4d5 d8d5 e2c4 d5d7 d1e2 e6c4 e2e7 f8e7 b3c4 e7f6 a1d1 h8d8 "
     "d1b1 f6d4 b2a3 d4f6 a3c5 h5h4 c5e3 h4g3 h2g3 f6d4 b1b5 g7g6 f1b1 c7c6 e3f4 b8a8 b5b3 f7f6 "
     "a2a4 d4e5 f4e3 g6g5 f3f4 g5f4 g3f4 e5d6 b1d1 d7h7 c4c5 d8g8 g1f1 d6c7 d1b1 c7d8 b1b2 a8b8 "
     "f2f3 g8h8 b3b4 d8a5 b4b3 h7h1 f1e2 h8h2 e3f2 h1e1 e2d3 e1d1 d3c4 h2h7 f2d4 a5d2 d4f6 d1c1 "
     "f6c3 d2f4 b2e2 b8a8 e2e8 f4b8 c4b4 b7b6 c3e5 h7b7 c5b6 a7b6 b4a3 c1c2 b3d3 c2e2 d3d8 e2e5 "
     "e8e5 f5f4 e5e6 c6c5",
     10, 9},
};

// The checked build (KETRIL_CHECKED: every assertion on, and the sanitizers
// of make test-sanitize) runs the signature test one ply shallower, a third
// of the nodes, against figures of its own ("checked", "checked_tables"):
// the same search, several times slower per node there.
#ifdef NDEBUG
constexpr int signature_depth_reduction = 0;
#else
constexpr int signature_depth_reduction = 1;
#endif
// The depth the signature test searches a position to in this build.
constexpr int signature_test_depth(const BenchPosition &position) {
    return position.test_depth - signature_depth_reduction;
}

// The table size ("-hash") the signature is counted with.
constexpr int bench_hash_size = 8;

// The stored figures: node totals at the test depths and at the full depths.
constexpr const char *signature_file = KETRIL_SOURCE_DIR "/tests/data/signature.txt";
struct Signature {
    int64_t reduced;     // signature test
    int64_t full;        // benchmark
    int64_t tables = -1; // signature test with the tests' endgame tables on
    // The checked build's figures: the design search one ply shallower
    // (signature.txt), the strong search at strong_checked_depths
    // (strong_signature.txt); the design's with the tables on.
    int64_t checked = -1;
    int64_t checked_tables = -1;
    // The design search's figures for this build: the signature test's
    // total, tables off and on.
    int64_t test_total() const { return signature_depth_reduction == 0 ? reduced : checked; }
    int64_t test_tables() const { return signature_depth_reduction == 0 ? tables : checked_tables; }
};

// The strong search's signature (-search strong): the same positions at
// depths of its own, stored in a file of its own.
constexpr const char *strong_signature_file = KETRIL_SOURCE_DIR "/tests/data/strong_signature.txt";
constexpr int strong_full_depths[] = {18, 18, 18, 20}; // make bench
constexpr int strong_test_depths[] = {14, 14, 14, 16}; // ctest StrongSignature
constexpr int strong_checked_depths[] = {9, 9, 9, 10}; // ctest in the sanitizer build

// Reads the "reduced N", "full N", "tables N", "checked N" and
// "checked_tables N" lines of a signature file
// (lines starting with # are comments); false when reduced or full is missing.
inline bool read_signature_from(const char *path, Signature *signature) {
    std::FILE *file = std::fopen(path, "r");
    if (file == nullptr) return false;
    bool have_reduced = false, have_full = false;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        long long value = 0;
        if (std::sscanf(line, "reduced %lld", &value) == 1) {
            signature->reduced = value;
            have_reduced = true;
        } else if (std::sscanf(line, "full %lld", &value) == 1) {
            signature->full = value;
            have_full = true;
        } else if (std::sscanf(line, "tables %lld", &value) == 1) {
            signature->tables = value;
        } else if (std::sscanf(line, "checked_tables %lld", &value) == 1) {
            signature->checked_tables = value;
        } else if (std::sscanf(line, "checked %lld", &value) == 1) {
            signature->checked = value;
        }
    }
    std::fclose(file);
    return have_reduced && have_full;
}
inline bool read_signature(Signature *signature) {
    return read_signature_from(signature_file, signature);
}

// New game, then the moves of the position as game moves; false (with a
// message) at a move that is not legal.
inline bool set_up_bench_position(const BenchPosition &position) {
    new_game();
    post_thinking = false;
    char text[8];
    for (const char *p = position.moves; *p != '\0';) {
        while (*p == ' ')
            p++;
        int n = 0;
        while (p[n] != '\0' && p[n] != ' ' && n < 7)
            n++;
        if (n == 0) break;
        std::memcpy(text, p, n);
        text[n] = '\0';
        p += n;
        Move move;
        if (!text_to_move(text, &move)) {
            std::fprintf(stderr, "%s: illegal move %s\n", position.name, text);
            return false;
        }
        make_game_move(move);
    }
    return true;
}
