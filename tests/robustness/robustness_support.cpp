// Helpers of the robustness tests.
#include "robustness_support.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "position/attack.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"
#include "support/moves.h"
#include "support/setup.h"

// Gives the robustness tests raw file access, legal moves and perft counts from the in-process
// board, transcript filters, and sample PGN and book data. The board functions replay a move list
// from the start position first, on board state shared by the whole process, so each call discards
// the game left by the one before. The text and byte builders touch no such state and return their
// result as a string.
bool write_file(const std::string &path, const std::string &bytes) {
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only at the close, so its result counts too; closing first
    // also frees the handle after a short write.
    return std::fclose(file) == 0 && ok;
}

std::string read_file(const std::string &path) {
    std::string text;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return text;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    std::fclose(file);
    return text;
}

static int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
    return remove(path);
}

void remove_tree(const std::string &path) {
    // FTW_DEPTH visits a directory after its contents, so remove() finds it empty; FTW_PHYS keeps
    // the walk from following symbolic links out of the tree.
    if (!path.empty()) nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// Starts a game and plays the moves; false at the first that is not legal.
static bool play_from_start(const std::vector<std::string> &moves) {
    init_hash_keys();
    new_game();
    for (const std::string &text : moves)
        if (!play_game_move(text.c_str())) return false;
    return true;
}

std::vector<std::string> legal_move_texts(const std::vector<std::string> &moves) {
    std::vector<std::string> texts;
    // An empty list means either an illegal game or a final position without legal moves.
    if (!play_from_start(moves)) return texts;
    MoveList legal;
    const int count = legal_moves(legal);
    for (int i = 0; i < count; ++i) {
        char text[8];
        move_to_text(text, legal[i]);
        texts.push_back(text);
    }
    return texts;
}

long perft_after(const std::vector<std::string> &moves, int depth) {
    if (!play_from_start(moves)) return -1;
    // The count is read from this global after the call, so an earlier total must not remain.
    perft_nodes = 0;
    perft(depth);
    return static_cast<long>(perft_nodes);
}

std::vector<std::string> lines_starting(const std::string &text, const std::string &prefix) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
}

std::vector<std::string> engine_moves(const std::string &out) {
    std::vector<std::string> moves;
    for (const std::string &line : lines_starting(out, "move "))
        moves.push_back(line.substr(5));
    return moves;
}

const char sample_movetext[] =
    "1. d4 d6 2. b3 e5 3. e3 Nd7 4. h4 c6 5. c3 Ngf6 6. Qc2 exd4 7. Nxd7 Bxd7 8.\n"
    "exd4 h6 9. Bd3 Be6 10. O-O Be7 *\n";

std::string sample_game(int round) {
    return "[Event \"Nightrider self-play\"]\n[Round \"" + std::to_string(round) +
           "\"]\n[Result \"*\"]\n\n" + sample_movetext + "\n";
}

static void put_u32(std::string *bytes, unsigned value) {
    // Low byte first on any host: 0x01020304 becomes 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        bytes->push_back(static_cast<char>((value >> shift) & 0xff));
}

std::string book_bytes(const std::vector<RawRecord> &records, unsigned stated_count) {
    std::string bytes;
    for (const RawRecord &record : records) {
        put_u32(&bytes, record.key_low);
        put_u32(&bytes, record.key_high);
        // Only the low 16 bits are kept: 65537 is stored as 1.
        bytes.push_back(static_cast<char>(record.count & 0xff));
        bytes.push_back(static_cast<char>((record.count >> 8) & 0xff));
        // Pads the record to 12 bytes.
        bytes.append(2, '\0');
    }
    // Written as given, not taken from records.size(), so the two may disagree.
    put_u32(&bytes, stated_count);
    return bytes;
}
