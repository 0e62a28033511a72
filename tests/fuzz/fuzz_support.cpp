// Helpers shared by the fuzz targets.
#include "fuzz_support.h"

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "position/attack.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "support/moves.h"

void fuzz_fail(const char *what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    abort();
}

static char work_directory[] = "/tmp/ketril-fuzz-XXXXXX";

static int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
    return remove(path);
}

// At a normal exit the working directory goes; after a fault it stays.
static void remove_work_directory() {
    nftw(work_directory, remove_entry, 8, FTW_DEPTH | FTW_PHYS);
}

void fuzz_init() {
    static bool done = false;
    if (done) return;
    done = true;
    init_hash_keys();
    if (std::freopen("/dev/null", "w", stdout) == nullptr) fuzz_fail("cannot silence stdout");
    if (mkdtemp(work_directory) == nullptr || chdir(work_directory) != 0)
        fuzz_fail("cannot make a working directory");
    std::atexit(remove_work_directory);
}

// Plays a game move given in coordinates; a move that is not legal here is
// a fault of the fixture itself.
static void play_text(const char *text) {
    if (!play_game_move(text)) fuzz_fail(text);
}

// Plays up to plies random legal moves, drawn from a fixed seed.
static void play_random(uint32_t seed, int plies) {
    for (int i = 0; i < plies; ++i) {
        MoveList legal;
        const int count = legal_moves(legal);
        if (count == 0) return;
        seed = seed * 1103515245u + 12345u;
        make_game_move(legal[(seed >> 16) % static_cast<uint32_t>(count)]);
    }
}

void set_fuzz_position(int index) {
    static const char *const lines[][10] = {
        {nullptr},
        // white may take en passant on d6
        {"e2e4", "a7a6", "e4e5", "d7d5", nullptr},
        // both sides may castle short; nightriders out
        {"g1f3", "g8f6", "e2e3", "e7e6", "f1e2", "f8e7", nullptr},
        // a white pawn on b7 may promote by taking on a8
        {"a2a4", "b7b5", "a4b5", "a7a6", "b5a6", "c8b7", "a6b7", "h7h6", nullptr},
        // black is in check from h5
        {"e2e4", "f7f6", "d1h5", nullptr},
    };
    constexpr int fixed = sizeof lines / sizeof lines[0];
    new_game();
    index %= fuzz_position_count;
    if (index < fixed) {
        for (const char *const *text = lines[index]; *text != nullptr; ++text)
            play_text(*text);
    } else {
        play_random(static_cast<uint32_t>(index) * 7919u, 6 + 7 * (index - fixed));
    }
    ply = 0;
    if (!position_is_ok()) fuzz_fail("fixture position inconsistent");
}

void check_unchanged(const PositionSnapshot &snapshot, const char *what) {
    const char *field = snapshot_difference(snapshot);
    if (field == nullptr) return;
    std::fprintf(stderr, "%s changed %s\n", what, field);
    fuzz_fail("the position was changed");
}

bool is_legal_game_move(Move move) {
    char text[8];
    move_to_text(text, move);
    Move found;
    if (!text_to_move(text, &found)) return false;
    return found.from == move.from && found.to == move.to && found.promoted == move.promoted &&
           found.captured == move.captured && found.ep == move.ep && found.castle == move.castle;
}

FILE *open_bytes(const uint8_t *data, size_t size) {
    if (size == 0) return std::fopen("/dev/null", "rb");
    return fmemopen(const_cast<uint8_t *>(data), size, "rb");
}
