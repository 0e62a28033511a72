// The book probe: the generator, the choice rule, the lookup's bucket walk,
// the 41-position limit and books that are missing, empty or damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "book/book.h"
#include "book/probe.h"
#include "book_test_util.h"
#include "platform/platform.h"
#include "position/position.h"
#include "support/snapshot.h"

namespace {

// The probe's generator, written out here: s = s * 214013 + 2531011,
// draw = (s >> 16) & 32767.
struct ReferenceRand {
    // Unsigned, so the multiplication wraps modulo 2^32, which the sequence depends on.
    uint32_t state;
    // Advances first and then returns bits 16 to 30, a value from 0 to 32767. From seed 1 the
    // state becomes 214013 + 2531011 = 2745024, and shifted right by 16 that is 41.
    int draw() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 32767);
    }
};

TEST(BookRand, SeedOneGivesTheKnownSequence) {
    // The classic sequence of this generator from seed 1.
    seed_book_rand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int value : expected)
        EXPECT_EQ(book_rand(), value);
}

TEST(BookChoice, CountPlusBonusBelowHeaviestPlusFifteen) {
    // Seed 1 draws 41 and 18467; heaviest 10, so bonuses are taken mod 25:
    // 10 + 41 % 25 = 26 and 2 + 18467 % 25 = 19. Zero weights draw nothing.
    seed_book_rand(1);
    int weights[] = {0, 10, 0, 2};
    // The result is an index into the whole array, zero entries included, and the weights are
    // overwritten with the totals that were compared: 10 + 16 = 26 and 2 + 17 = 19.
    EXPECT_EQ(choose_book_move(weights, 4), 1);
    EXPECT_EQ(weights[0], 0);
    EXPECT_EQ(weights[1], 26);
    EXPECT_EQ(weights[2], 0);
    EXPECT_EQ(weights[3], 19);
    EXPECT_EQ(book_rand(), 6334); // exactly two draws were used
}

TEST(BookChoice, NoWeightChoosesNothingAndDrawsNothing) {
    seed_book_rand(7);
    int weights[] = {0, 0, 0};
    EXPECT_EQ(choose_book_move(weights, 3), -1);
    EXPECT_EQ(choose_book_move(weights, 0), -1);
    ReferenceRand reference{7};
    // The next value is still the first draw of seed 7, so neither call moved the generator on.
    EXPECT_EQ(book_rand(), reference.draw());
}

// Finds a seed whose first two draws give equal (or ordered) bonuses mod 20.
uint32_t find_seed(bool want_tie) {
    for (uint32_t seed = 0;; ++seed) {
        ReferenceRand r{seed};
        // 20 is the range the rule uses for two weights of 5: the heaviest plus 15. The two draws
        // are separate declarators, so they happen in this order.
        int first = r.draw() % 20, second = r.draw() % 20;
        if (want_tie ? first == second : first < second) return seed;
    }
}

TEST(BookChoice, EqualWeightsGoToTheFirstGenerated) {
    uint32_t seed = find_seed(true);
    seed_book_rand(seed);
    int weights[] = {5, 5};
    EXPECT_EQ(choose_book_move(weights, 2), 0);
    // The equal totals confirm that the seed really made a tie, so index 0 comes from the tie rule
    // and not from a larger bonus.
    EXPECT_EQ(weights[0], weights[1]);
}

TEST(BookChoice, ALaterStrictlyHeavierWeightWins) {
    seed_book_rand(find_seed(false));
    int weights[] = {5, 5};
    EXPECT_EQ(choose_book_move(weights, 2), 1);
}

TEST(BookChoice, TheFavouriteWinsMoreOften) {
    // Counts 10 and 2: the first gets 10 + 0..24, the second 2 + 0..24.
    int first_wins = 0, second_wins = 0;
    // The seeds are fixed, so the tally is the same in each run. The second move wins when its
    // bonus exceeds the first's by more than 8, for example 2 + 24 = 26 against 10 + 0.
    for (uint32_t seed = 0; seed < 2000; ++seed) {
        seed_book_rand(seed);
        int weights[] = {10, 2};
        (choose_book_move(weights, 2) == 0 ? first_wins : second_wins)++;
    }
    EXPECT_GT(first_wins, second_wins);
    EXPECT_GT(second_wins, 0);
}

// The probe opens ketril.obk in the working directory and starts from the current game position. A
// test therefore plays its moves, writes a book for the position reached and then probes.
class BookProbeTest : public BookDirTest {};

// Returns a reference into the caller's vector, valid as long as that vector lives; calls on a
// temporary must copy the key in the same statement.
const Successor &successor(const std::vector<Successor> &all, const std::string &text) {
    for (const Successor &s : all)
        if (s.text == text) return s;
    ADD_FAILURE() << "no legal move " << text;
    // Lets the test run on after the recorded failure. It needs at least one legal move in the
    // list.
    return all.front();
}

// Book records for the given keys and counts, sorted by bucket.
std::vector<BookEntry> book_of(std::vector<std::pair<HashKey, uint16_t>> positions) {
    std::vector<BookEntry> records;
    for (auto &[key, count] : positions)
        records.push_back({key.low, key.high, count, 0});
    // The lookup relies on bucket order. A stable sort keeps records of one bucket in the order
    // given, so a test decides how they stand.
    std::stable_sort(records.begin(), records.end(), [](const BookEntry &a, const BookEntry &b) {
        return book_bucket(a.key_low) < book_bucket(b.key_low);
    });
    return records;
}

TEST_F(BookProbeTest, PlaysTheOnlyStoredSuccessorAndLeavesThePosition) {
    play_moves({"e2e4", "e7e5"});
    auto all = legal_successors();
    write_book_file(book_of({{successor(all, "g1f3").key, 2}}));
    // Taken after the successors were listed and the book written, so a difference can come from
    // the probe alone.
    PositionSnapshot before;
    take_snapshot(&before);
    testing::internal::CaptureStderr();
    Move move = book_probe();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(text_of(move), "g1f3");
    EXPECT_STREQ(snapshot_difference(before), nullptr);
}

TEST_F(BookProbeTest, AFarHeavierCountAlwaysWins) {
    // 65535 + bonus beats 2 + at most 32767 whatever the second's seed.
    auto all = legal_successors();
    // The range is 65535 + 15 = 65550, more than the largest draw, so a bonus is the whole draw.
    // The light move reaches at most 2 + 32767 = 32769, below the heavy one even without a bonus.
    write_book_file(
        book_of({{successor(all, "a2a3").key, 2}, {successor(all, "b1d5").key, 65535}}));
    EXPECT_EQ(text_of(book_probe()), "b1d5");
}

TEST_F(BookProbeTest, ChoosesByTheRuleWithTheCalendarSeed) {
    // Equal counts for five moves: the choice is the rule's with the seed of
    // the current second, weights in generation order.
    auto all = legal_successors();
    std::vector<std::pair<HashKey, uint16_t>> stored;
    std::vector<int> stored_index;
    for (size_t i = 0; i < all.size(); i += 5) {
        stored.push_back({all[i].key, 7});
        stored_index.push_back(static_cast<int>(i));
    }
    write_book_file(book_of(stored));
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The clock is read before and after the probe. If both readings agree, the probe ran
        // within that second and its seed is known.
        int64_t second = calendar_seconds();
        Move move = book_probe();
        if (calendar_seconds() != second) continue; // the second turned: try again
        ReferenceRand r{static_cast<uint32_t>(second)};
        int best = 0;
        std::string expected;
        for (size_t i = 0; i < all.size(); ++i) {
            bool is_stored = std::find(stored_index.begin(), stored_index.end(),
                                       static_cast<int>(i)) != stored_index.end();
            // Moves without a record take no draw. Drawing for them here would shift the sequence
            // and give the stored moves other bonuses.
            if (!is_stored) continue;
            // Weights run from 7 to 28, since the bonus is taken modulo 7 + 15 = 22. The strict
            // comparison below keeps the earlier move on a tie.
            int weight = 7 + r.draw() % (7 + 15);
            if (weight > best) {
                best = weight;
                expected = all[i].text;
            }
        }
        EXPECT_EQ(text_of(move), expected);
        EXPECT_EQ(text_of(book_probe()), text_of(move)); // same second, same choice
        return;
    }
    FAIL() << "the clock kept turning";
}

// Nightriders out and back: the start position again after four plies.
void shuffle_plies(int plies) {
    // 40 plies are ten full cycles and end at the start position; ply 41 is b1c3 again.
    static const char *const cycle[] = {"b1c3", "b8c6", "c3b1", "c6b8"};
    std::vector<std::string> moves;
    for (int i = 0; i < plies; ++i)
        moves.push_back(cycle[i % 4]);
    play_moves(moves);
}

// A book holding every position one legal move away from the current one.
void write_book_of_all_successors() {
    // Equal counts leave the choice to the draws, so tests using this book check whether a move
    // comes back, not which one.
    std::vector<std::pair<HashKey, uint16_t>> stored;
    for (const Successor &s : legal_successors())
        stored.push_back({s.key, 3});
    write_book_file(book_of(stored));
}

TEST_F(BookProbeTest, ServesTheFirstFortyOnePositionsOfAGame) {
    shuffle_plies(40);
    // With 40 plies played the current position is the 41st of the game, the last one served.
    ASSERT_EQ(history_count, 40);
    write_book_of_all_successors();
    EXPECT_NE(book_probe().from, 0);

    shuffle_plies(41);
    ASSERT_EQ(history_count, 41);
    // The book is written anew for the position after 41 plies, so a successor is in the file and
    // the refusal can come only from the limit.
    write_book_of_all_successors();
    EXPECT_EQ(book_probe().from, 0);
}

TEST_F(BookProbeTest, BeyondTheLimitTheBookIsNotOpened) {
    shuffle_plies(41);
    // Had the probe tried to open the missing file, it would have printed its message and switched
    // the book off; silence and the flag still being set show that it stopped earlier.
    testing::internal::CaptureStderr();
    EXPECT_EQ(book_probe().from, 0); // no book file, yet no message
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(book_enabled);
}

TEST_F(BookProbeTest, ARecordMatchingOnlyTheLowHalfIsNoMatch) {
    HashKey key = successor(legal_successors(), "e2e4").key;
    // One bit of the high half is flipped. The low half, and with it the bucket, stays the same,
    // so the lookup meets the record and must reject it by the high half.
    write_book_file({{key.low, key.high ^ 0x10000u, 9, 0}});
    EXPECT_EQ(book_probe().from, 0);
    write_book_file({{key.low, key.high, 9, 0}});
    EXPECT_EQ(text_of(book_probe()), "e2e4");
}

TEST_F(BookProbeTest, AMissingBookIsReportedOnceThenSilent) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(book_probe().from, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Couldn't open book file ketril.obk!\nProceeding without book.\n");
    EXPECT_FALSE(book_enabled);
    // This book holds a move for the position, so the empty answer that follows is due to the flag
    // and not to the content.
    write_book_of_all_successors(); // a book that appears later is not used
    testing::internal::CaptureStderr();
    EXPECT_EQ(book_probe().from, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(BookProbeTest, AnEmptyBookHoldsNoMoveSilently) {
    // A count of 0 in a file of exactly four bytes is a valid book. Unlike a damaged one it must
    // neither print a message nor clear the flag.
    write_bytes(book_file_name, count_bytes(0));
    for (int i = 0; i < 2; ++i) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(book_probe().from, 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    EXPECT_TRUE(book_enabled);
    write_book_of_all_successors(); // the book stays on
    EXPECT_NE(book_probe().from, 0);
}

TEST_F(BookProbeTest, ADamagedBookIsReportedOnceAndSwitchedOff) {
    HashKey key = successor(legal_successors(), "e2e4").key;
    const std::string record = record_bytes(key.low, key.high, 5);
    // Each file breaks the rule that the size is 12 * n + 4. Two records with a count of 1 are 28
    // bytes instead of 16. The huge count asks for 51539607544 bytes, a product that does not fit
    // in 32 bits.
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"no bytes", ""},
        {"three bytes", std::string("\x01\x00\x00", 3)},
        {"count without records", count_bytes(1)},
        {"record with count 0", record + count_bytes(0)},
        {"count too large", record + count_bytes(2)},
        {"count too small", record + record + count_bytes(1)},
        {"one stray byte", record + count_bytes(1) + "x"},
        {"huge count", record + count_bytes(0xFFFFFFFFu)},
    };
    for (const auto &c : cases) {
        // The case before switched the book off; without this the probe would stay silent and the
        // message would be missing.
        book_enabled = true;
        write_bytes(book_file_name, c.bytes);
        testing::internal::CaptureStderr();
        EXPECT_EQ(book_probe().from, 0) << c.what;
        // The second probe must add no message, as the captured text holds the line just once.
        EXPECT_EQ(book_probe().from, 0) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Error reading number of book entries from book!\n")
            << c.what;
        EXPECT_FALSE(book_enabled) << c.what;
    }
}

TEST_F(BookProbeTest, ADirectoryInPlaceOfTheBookIsADamagedBook) {
    std::error_code error;
    ASSERT_TRUE(std::filesystem::create_directory(book_file_name, error)) << error.message();
    testing::internal::CaptureStderr();
    EXPECT_EQ(book_probe().from, 0);
    std::string printed = testing::internal::GetCapturedStderr();
    // Platforms differ here: some open a directory for reading and fail at the first read, others
    // refuse to open it. Either message is right, and both switch the book off.
    EXPECT_TRUE(printed == "Error reading number of book entries from book!\n" ||
                printed == "Couldn't open book file ketril.obk!\nProceeding without book.\n")
        << printed;
    EXPECT_FALSE(book_enabled);
}

TEST_F(BookProbeTest, AnyContentOfTheRightSizeIsSafe) {
    // Unsorted records with random keys and counts: the probe may find
    // nothing, but whatever it returns is a legal move.
    uint32_t s = 12345;
    auto next = [&s]() { return s = s * 1664525u + 1013904223u; };
    std::set<std::string> legal;
    for (const Successor &succ : legal_successors())
        legal.insert(succ.text);
    for (int round = 0; round < 20; ++round) {
        std::string bytes;
        uint32_t n = next() % 50;
        for (uint32_t i = 0; i < n; ++i)
            bytes += record_bytes(next(), next(), static_cast<uint16_t>(next()));
        // plant a real successor now and then, in a random place
        if (round % 2 == 0 && n > 0) {
            // Needs at least 20 legal moves in the current position for the index to be in range.
            HashKey key = legal_successors()[next() % 20].key;
            // Overwrites one whole record, at a multiple of 12, so the size of the file still
            // matches its count.
            bytes.replace(12 * (next() % n), 12, record_bytes(key.low, key.high, 1 + round));
        }
        // The count agrees with the size, so the file passes the size check and its disorder
        // reaches the lookup. That is also why the book must still be enabled afterwards.
        write_bytes(book_file_name, bytes + count_bytes(n));
        Move move = book_probe();
        if (move.from != 0) {
            EXPECT_TRUE(legal.count(text_of(move))) << text_of(move);
        }
        EXPECT_TRUE(book_enabled);
    }
}

// These tests call the lookup directly and set position_key by hand, so keys can be chosen for
// their buckets without a position that has them.
class BookLookupTest : public BookDirTest {};

TEST_F(BookLookupTest, FindsEveryRecordOfCrowdedBuckets) {
    // Buckets 5, 900, 901 (five records), 70000 and the last bucket; in a
    // bucket the records stand in any order.
    const uint32_t top = book_bucket_mask;
    // write_book_file keeps the order given, so the list must already be in bucket order. The bits
    // added with "|" lie above the bucket bits: they make the keys differ but leave the bucket as
    // it is.
    std::vector<BookEntry> records = {
        {5, 1, 2, 0},
        {900 | 0x00200000u, 7, 3, 0},
        {901 | 0x00400000u, 1, 4, 0},
        {901, 2, 5, 0},
        {901 | 0xFFE00000u, 3, 6, 0},
        {901, 4, 7, 0},
        {901 | 0x00600000u, 5, 8, 0},
        {70000, 9, 9, 0},
        {top, 10, 10, 0},
        {top | 0x80000000u, 11, 11, 0},
    };
    write_book_file(records);
    FILE *book = std::fopen(book_file_name, "rb");
    ASSERT_NE(book, nullptr);
    uint32_t n = 0;
    ASSERT_TRUE(read_book_count(book, &n));
    EXPECT_EQ(n, records.size());
    for (const BookEntry &entry : records) {
        position_key = {entry.key_low, entry.key_high};
        // The counts 2 to 11 are all different, so a hit on the wrong record shows in the result.
        EXPECT_EQ(book_lookup(book, n), entry.count) << entry.key_low << " " << entry.key_high;
    }
    const HashKey absent[] = {
        {901, 6},               // a crowded bucket, another high half
        {901 | 0x00200000u, 2}, // the same high half, another low half
        {4, 1},                 // below the first bucket
        {902, 1},               // between buckets
        {top - 1, 10},          // just below the last
        {0, 0},
    };
    for (const HashKey &key : absent) {
        position_key = key;
        // 0 is the answer for an absent key. These keys try each way to miss: a wrong half in a
        // full bucket, a gap between buckets, and places before the first and just short of the
        // last.
        EXPECT_EQ(book_lookup(book, n), 0) << key.low << " " << key.high;
    }
    std::fclose(book);
}

TEST_F(BookLookupTest, OneRecordBooks) {
    // With one record the first and the last are the same, the smallest range the search can get.
    // The miss uses the next bucket with the same high half.
    write_book_file({{123, 456, 3, 0}});
    FILE *book = std::fopen(book_file_name, "rb");
    ASSERT_NE(book, nullptr);
    uint32_t n = 0;
    ASSERT_TRUE(read_book_count(book, &n));
    position_key = {123, 456};
    EXPECT_EQ(book_lookup(book, n), 3);
    position_key = {124, 456};
    EXPECT_EQ(book_lookup(book, n), 0);
    std::fclose(book);
}

TEST(BookRecord, EncodesLittleEndianWithZeroPadding) {
    unsigned char bytes[12];
    // The buffer is filled with a pattern so that a padding byte the encoder skipped would stay
    // 0xAA and show up.
    std::memset(bytes, 0xAA, sizeof bytes);
    // The digits make the order visible: the record must read 01 02 03 and so on up to 0A, then
    // two zero bytes. The padding given as 0xBEEF must not reach the output.
    encode_book_entry({0x04030201u, 0x08070605u, 0x0A09, 0xBEEF}, bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes), 12),
              record_bytes(0x04030201u, 0x08070605u, 0x0A09));
    BookEntry back = decode_book_entry(bytes);
    EXPECT_EQ(back.key_low, 0x04030201u);
    EXPECT_EQ(back.key_high, 0x08070605u);
    EXPECT_EQ(back.count, 0x0A09);
}

} // namespace
