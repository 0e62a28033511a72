// The book builder: replays a PGN collection, counts the positions of the
// first plies in a hash table and writes those seen twice or more.
#include "book/builder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "book/book.h"
#include "book/pgn.h"
#include "platform/platform.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/position.h"
#include "position/san.h"

BookEntry *book_table = nullptr;
uint32_t book_collisions = 0;

void allocate_book_table() {
    release_book_table();
    book_table = new (std::nothrow) BookEntry[book_table_size];
    if (book_table == nullptr) {
        std::fputs("Couldn't allocate memory for book hash tables!\n", stderr);
        book_exit(1);
    }
    std::printf("\nBook Creation Memory Allocation:\n");
    std::printf("%lu book hash entries * %lu bytes/entry = %lu kb of RAM\n",
                static_cast<unsigned long>(book_table_size),
                static_cast<unsigned long>(sizeof(BookEntry)),
                static_cast<unsigned long>(book_table_size * sizeof(BookEntry) / 1024));
    std::memset(book_table, 0, book_table_size * sizeof(BookEntry));
    book_collisions = 0;
}

void release_book_table() {
    delete[] book_table;
    book_table = nullptr;
}

void book_insert() {
    const uint32_t bucket = book_bucket(position_key.low);
    // A bucket's positions lie in consecutive slots from its home slot on;
    // the walk ends at this position, a free slot, another bucket's
    // position or the last slot.
    uint32_t slot = bucket;
    for (;;) {
        const BookEntry &entry = book_table[slot];
        if (entry.count == 0) break;
        if (entry.key_low == position_key.low && entry.key_high == position_key.high) break;
        if (book_bucket(entry.key_low) != bucket || slot == book_table_size - 1) break;
        ++slot;
    }
    BookEntry &entry = book_table[slot];
    if (entry.count == 0) {
        entry.key_low = position_key.low;
        entry.key_high = position_key.high;
        entry.count = 1;
    } else if (entry.key_low == position_key.low && entry.key_high == position_key.high) {
        if (entry.count < book_count_limit) ++entry.count;
    } else if (book_collisions < book_counter_limit) {
        ++book_collisions;
    }
}

void show_book_progress(uint32_t game_count) {
    if (game_count == 0) return;
    if (game_count % 100 == 0) {
        std::printf(".");
        if (game_count % 5000 == 0) std::printf(" (%ld)\n", static_cast<long>(game_count));
        std::fflush(stdout);
    }
}

static void count_up(uint32_t *counter) {
    if (*counter < book_counter_limit) ++*counter;
}

void book_report() {
    uint32_t found = 0, above_100 = 0, above_50 = 0, above_10 = 0, above_1 = 0, once = 0;
    for (uint32_t slot = 0; slot < book_table_size; ++slot) {
        uint16_t count = book_table[slot].count;
        if (count == 0) continue;
        count_up(&found);
        if (count > 100)
            count_up(&above_100);
        else if (count > 50)
            count_up(&above_50);
        else if (count > 10)
            count_up(&above_10);
        else if (count > 1)
            count_up(&above_1);
        else
            count_up(&once);
    }
    std::printf("\nBook Hash Table Report\n");
    std::printf("(Counter max is %lu)\n\n", static_cast<unsigned long>(book_counter_limit));
    std::printf("Positions found: %lu\n", static_cast<unsigned long>(found));
    std::printf("Number of Hash Collisions: %lu\n", static_cast<unsigned long>(book_collisions));
    std::printf("Positions occuring > 100 times: %lu\n", static_cast<unsigned long>(above_100));
    std::printf("50 < Positions occuring <= 100 times: %lu\n",
                static_cast<unsigned long>(above_50));
    std::printf("10 < Positions occuring <= 50 times: %lu\n", static_cast<unsigned long>(above_10));
    std::printf("1 < Positions occuring <= 10 times: %lu\n", static_cast<unsigned long>(above_1));
    std::printf("Positions occuring 1 time: %lu\n", static_cast<unsigned long>(once));
}

// Ends a failed write: the temporary file goes, an existing book stays.
[[noreturn]] static void abandon_book(FILE *file, const char *temp_name, const char *message) {
    if (file != nullptr) std::fclose(file);
    remove_unique_file(temp_name);
    std::fputs(message, stderr);
    book_exit(1);
}

void write_book() {
    // The book is written beside the old one, into a file of this run's own
    // (two builds at once in one folder must not write into the same file),
    // and renamed over the book at the end, so a failed or interrupted build
    // leaves an existing book intact and the book is always one run's whole.
    char temp_name[64];
    FILE *file = create_unique_file(book_temp_file_prefix, temp_name, sizeof temp_name);
    if (file == nullptr) {
        std::fputs("Couldn't open file ketril.obk for writing!\n", stderr);
        book_exit(1);
    }
    constexpr const char *write_failed = "Couldn't write book file ketril.obk!\n";

    uint32_t records = 0;
    unsigned char bytes[book_record_bytes];
    for (uint32_t slot = 0; slot < book_table_size; ++slot) {
        if (book_table[slot].count <= 1) continue;
        encode_book_entry(book_table[slot], bytes);
        if (std::fwrite(bytes, 1, book_record_bytes, file) != book_record_bytes)
            abandon_book(file, temp_name, write_failed);
        ++records;
    }
    const unsigned char count_bytes[4] = {
        static_cast<unsigned char>(records), static_cast<unsigned char>(records >> 8),
        static_cast<unsigned char>(records >> 16), static_cast<unsigned char>(records >> 24)};
    if (std::fwrite(count_bytes, 1, 4, file) != 4) abandon_book(file, temp_name, write_failed);
    if (std::fclose(file) != 0) abandon_book(nullptr, temp_name, write_failed);
    if (!rename_unique_file(temp_name, book_file_name))
        abandon_book(nullptr, temp_name, write_failed);

    std::printf("\nBook File Creation:\n");
    std::printf("%lu book entries * %lu bytes/entry ~= %lu kb book size\n",
                static_cast<unsigned long>(records), static_cast<unsigned long>(book_record_bytes),
                static_cast<unsigned long>((uint64_t{records} * book_record_bytes) >> 10));
}

bool is_tag_token(const char *token) {
    while (*token == ' ' || (*token >= '\t' && *token <= '\r'))
        ++token;
    return *token == '[';
}

// The state of a replay: the ply limit and whether the current game's moves
// are still being followed.
struct BookReplay {
    int ply_limit;
    bool recording;
};

// Plays one SAN move of the current game and counts the position reached.
static void play_book_move(BookReplay *replay, const char *san) {
    if (!replay->recording) return;
    Move move = parse_san(san);
    if (move.from == 0) {
        replay->recording = false;
        return;
    }
    make_game_move(move);
    if (history_count > replay->ply_limit)
        replay->recording = false;
    else
        book_insert();
}

static bool is_annotation_mark(char c) {
    return c == '!' || c == '?';
}
static bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Whether text is a move, either as it stands or once its annotation marks
// ("!", "?", "!?" ...) are dropped; san receives the move to parse.
static bool read_move(const char *text, char *san) {
    size_t length = std::strlen(text);
    if (looks_like_san(text)) {
        std::memcpy(san, text, length + 1);
        return true;
    }
    size_t kept = length;
    while (kept > 0 && is_annotation_mark(text[kept - 1]))
        --kept;
    if (kept == length || kept == 0) return false;
    std::memcpy(san, text, kept);
    san[kept] = '\0';
    return looks_like_san(san);
}

// A token made of annotation marks alone, written apart from its move.
static bool is_annotation(const char *text) {
    for (; *text != '\0'; ++text)
        if (!is_annotation_mark(*text)) return false;
    return true;
}

// A numeric annotation glyph: "$" and digits.
static bool is_nag(const char *text) {
    if (text[0] != '$' || text[1] == '\0') return false;
    for (++text; *text != '\0'; ++text)
        if (!is_digit(*text)) return false;
    return true;
}

// Whether the token reads as a floating-point number, as "%e" reads it:
// move numbers and the results that begin with a digit.
static bool reads_as_number(const char *text) {
    const char *p = text;
    while (is_digit(*p))
        ++p;
    if (p != text) { // the common move number: digits and dots
        while (*p == '.')
            ++p;
        if (*p == '\0') return true;
    }
    float value;
    return std::sscanf(text, "%e", &value) == 1;
}

static bool is_ignored_word(const char *text) {
    static const char *const words[] = {"ep", "e.p.", "1-0", "0-1", "1/2-1/2", "*"};
    for (const char *word : words)
        if (std::strcmp(text, word) == 0) return true;
    return false;
}

// One token of a game's moves: a move, a move number, an annotation, a
// result, or unexpected input.
static void handle_movetext_token(BookReplay *replay, const PgnToken &token) {
    const char *text = token.text;
    if (token.too_long) {
        std::printf("Unexpected input: %s\n", text);
        return;
    }
    char san[pgn_token_limit + 1];
    if (read_move(text, san)) {
        play_book_move(replay, san);
        return;
    }
    // a move number written together with its move: 1.e4, 12...Nf6
    const char *p = text;
    while (is_digit(*p))
        ++p;
    if (p != text && *p == '.') {
        while (*p == '.')
            ++p;
        if (*p != '\0' && read_move(p, san)) {
            play_book_move(replay, san);
            return;
        }
    }
    if (is_annotation(text) || is_nag(text) || reads_as_number(text) || is_ignored_word(text))
        return;
    std::printf("Unexpected input: %s\n", text);
}

enum PgnState { at_file_start, in_tags, in_movetext };

uint32_t replay_pgn_games(FILE *pgn, int ply_limit) {
    PgnReader reader; // with its 64 kB buffer
    start_pgn_reader(&reader, pgn);
    BookReplay replay{ply_limit, true};
    PgnState state = at_file_start;
    uint32_t game_count = 0;
    PgnToken token;
    while (next_pgn_token(&reader, &token)) {
        // A tag line, of any length, belongs to the tag section of a game.
        if (is_tag_token(token.text)) {
            skip_pgn_line(&reader);
            if (state != in_tags) { // the first tag of the next game
                ++game_count;
                show_book_progress(game_count);
                if (state == in_movetext) {
                    new_game();
                    replay.recording = true;
                }
                state = in_tags;
                if (game_count == book_counter_limit) {
                    std::fprintf(stderr, "Game count has reached %lu, exiting..\n",
                                 static_cast<unsigned long>(book_counter_limit));
                    book_exit(1);
                }
            }
            continue;
        }
        state = in_movetext;
        handle_movetext_token(&replay, token);
    }
    return game_count;
}

void build_book(const char *pgn_file_name, int ply_limit) {
    FILE *pgn = std::fopen(pgn_file_name, "rb");
    if (pgn == nullptr) {
        std::fprintf(stderr, "Couldn't open file %s!\n", pgn_file_name);
        book_exit(1);
    }
    // A book larger than the file-size limit allows fails to be written, with
    // the write error's message, instead of ending the program without a word.
    ignore_file_size_signal();
    init_hash_keys();
    allocate_book_table();
    new_game();

    std::printf("\nMaking a new book from input file %s.\n", pgn_file_name);
    std::printf("(Max book ply of %d)\n", ply_limit);
    std::printf("(Each \".\" represents 100 games processed)\n\n");

    uint32_t game_count = replay_pgn_games(pgn, ply_limit);
    // A read error (a directory given as the file, a failing disk) is no end
    // of input: a book from half a collection must not replace a good one.
    if (std::ferror(pgn)) {
        std::fprintf(stderr, "Couldn't read file %s!\n", pgn_file_name);
        std::fclose(pgn);
        book_exit(1);
    }

    std::printf("\n\nTotal games found: %ld\n", static_cast<long>(game_count));
    book_report();
    write_book();
    std::fclose(pgn);
    book_exit(0);
}

void book_exit(int exit_code) {
    // The transposition table is allocated after the options are read, so a
    // book build, which ends the program, never has one.
    release_book_table();
    std::exit(exit_code);
}
