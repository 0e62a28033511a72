// Helpers of the book tests.
#include "book_test_util.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "position/attack.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"
#include "support/files.h"

void BookDirTest::SetUp() {
    init_hash_keys();
    // A failed ASSERT_TRUE returns from SetUp at once; googletest then skips the test body but
    // still runs TearDown, which therefore looks at the path first.
    ASSERT_TRUE(enter_scratch_directory(&scratch));
    directory = scratch.path;
    book_enabled = true;
    new_game();
}

void BookDirTest::TearDown() {
    book_enabled = true;
    if (!scratch.path.empty()) EXPECT_TRUE(leave_scratch_directory(&scratch));
}

// The assertion returns from this helper only; the calling test goes on unless it checks for the
// failure itself.
void write_bytes(const std::string &path, const std::string &bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path;
}

// A file that cannot be opened gives an empty string, just as an empty file does; file_exists
// tells the two apart.
std::string read_bytes(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

bool file_exists(const std::string &path) {
    return access(path.c_str(), F_OK) == 0;
}

// Lowest byte first, whatever the machine's own order: 0x0102 in width 2 becomes the bytes 02 01.
static void append_le(std::string &bytes, uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string record_bytes(uint32_t key_low, uint32_t key_high, uint16_t count) {
    std::string bytes;
    append_le(bytes, key_low, 4);
    append_le(bytes, key_high, 4);
    append_le(bytes, count, 2);
    append_le(bytes, 0, 2);
    return bytes;
}

std::string count_bytes(uint32_t count) {
    std::string bytes;
    append_le(bytes, count, 4);
    return bytes;
}

// The records keep the order given, and their count follows them: two records make 2 * 12 + 4 = 28
// bytes. entry.padding is not used; record_bytes writes zeros there.
void write_book_file(const std::vector<BookEntry> &records) {
    std::string bytes;
    for (const BookEntry &entry : records)
        bytes += record_bytes(entry.key_low, entry.key_high, entry.count);
    bytes += count_bytes(static_cast<uint32_t>(records.size()));
    write_bytes(book_file_name, bytes);
}

// The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the bytes
// already gathered. The caller makes sure that at + width is within bytes.
static uint32_t le_value(const std::string &bytes, size_t at, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

std::vector<BookEntry> read_book_file(const std::string &path) {
    std::string bytes = read_bytes(path);
    std::vector<BookEntry> records;
    EXPECT_GE(bytes.size(), 4u) << path;
    if (bytes.size() < 4) return records;
    uint32_t count = le_value(bytes, bytes.size() - 4, 4);
    EXPECT_EQ(bytes.size(), 12u * count + 4) << path;
    // EXPECT_EQ only records the failure, so this return is what keeps the loop below from reading
    // past the end.
    if (bytes.size() != 12u * count + 4) return records;
    for (uint32_t i = 0; i < count; ++i) {
        BookEntry entry{};
        entry.key_low = le_value(bytes, 12 * i, 4);
        entry.key_high = le_value(bytes, 12 * i + 4, 4);
        entry.count = static_cast<uint16_t>(le_value(bytes, 12 * i + 8, 2));
        entry.padding = static_cast<uint16_t>(le_value(bytes, 12 * i + 10, 2));
        records.push_back(entry);
    }
    return records;
}

// keys[i] belongs to the position after moves[i]; the starting position's key is not included. A
// move that cannot be read ends the game early and leaves the list shorter than moves.
std::vector<HashKey> play_moves(const std::vector<std::string> &moves) {
    new_game();
    std::vector<HashKey> keys;
    for (const std::string &text : moves) {
        Move move = no_move;
        EXPECT_TRUE(text_to_move(text.c_str(), &move)) << text;
        if (move.from == 0) break;
        make_game_move(move);
        keys.push_back(position_key);
    }
    return keys;
}

std::vector<Successor> legal_successors() {
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    std::vector<Successor> successors;
    for (int i = 0; i < count; ++i) {
        // The key and the en-passant square are put back by hand after unmake_move, so that each
        // move starts from the same values.
        HashKey saved_key = position_key;
        int saved_ep = ep_square;
        make_move(list, i);
        ++ply;
        // Text and key are taken while the move is still on the board, so the key is the
        // successor's and not that of the position searched from.
        if (is_legal_move(list, i)) successors.push_back({text_of(list[i]), position_key});
        --ply;
        unmake_move(list, i);
        position_key = saved_key;
        ep_square = saved_ep;
    }
    return successors;
}

// The first game of the reference self-play collection. 3...Nd7 can only be
// the b8 nightrider, 7. Nxd7 only the g1 one (along g1-f3-e5-d7).
const std::vector<std::string> sample_game_san = {
    "d4",   "d6",   "b3",   "e5", "e3",  "Nd7", "h4",  "c6",  "c3",  "Ngf6", "Qc2", "exd4",
    "Nxd7", "Bxd7", "exd4", "h6", "Bd3", "Be6", "O-O", "Be7", "Re1", "O-O",  "Bf4"};
// The same 23 plies as sample_game_san, entry for entry; castling is written as the king's move,
// e1g1 and e8g8.
const std::vector<std::string> sample_game_moves = {
    "d2d4", "d7d6", "b2b3", "e7e5", "e2e3", "b8d7", "h2h4", "c7c6", "c2c3", "g8f6", "d1c2", "e5d4",
    "g1d7", "c8d7", "e3d4", "h7h6", "f1d3", "d7e6", "e1g1", "f8e7", "f1e1", "e8g8", "c1f4"};

// An even i is a white move and gets the number i / 2 + 1, so i = 12 writes "7. Nxd7". The one
// line break comes after i = 11, and the text ends in "12. Bf4 *".
std::string sample_movetext() {
    std::string text;
    for (size_t i = 0; i < sample_game_san.size(); ++i) {
        if (i % 2 == 0) text += std::to_string(i / 2 + 1) + ". ";
        text += sample_game_san[i] + " ";
        if (i % 12 == 11) text += "\n";
    }
    return text + "*\n";
}

std::string pgn_game(const std::string &movetext, int round) {
    return "[Event \"Nightrider self-play\"]\n[Site \"?\"]\n[Round \"" + std::to_string(round) +
           "\"]\n[Result \"*\"]\n\n" + movetext + "\n";
}
