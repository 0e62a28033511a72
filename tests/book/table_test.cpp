// The builder's table: slots, bucket runs, the collision rule, saturation,
// the report, the progress marks and the book file it writes.
#include <gtest/gtest.h>

#include <string>

#include "book/book.h"
#include "book/builder.h"
#include "book_test_util.h"
#include "position/position.h"
#include "support/files.h"

namespace {

class BookTableTest : public BookDirTest {
  protected:
    void SetUp() override {
        BookDirTest::SetUp();
        testing::internal::CaptureStdout();
        allocate_book_table();
        allocation_report = testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        release_book_table();
        BookDirTest::TearDown();
    }
    std::string allocation_report;
};

void insert_key(uint32_t low, uint32_t high, int times = 1) {
    position_key = {low, high};
    for (int i = 0; i < times; ++i)
        book_insert();
}

void expect_slot(uint32_t slot, uint32_t low, uint32_t high, uint16_t count) {
    EXPECT_EQ(book_table[slot].key_low, low) << "slot " << slot;
    EXPECT_EQ(book_table[slot].key_high, high) << "slot " << slot;
    EXPECT_EQ(book_table[slot].count, count) << "slot " << slot;
}

TEST_F(BookTableTest, AllocationIsReportedAndTheTableIsClear) {
    EXPECT_EQ(allocation_report, "\nBook Creation Memory Allocation:\n"
                                 "2097152 book hash entries * 12 bytes/entry = 24576 kb of RAM\n");
    ASSERT_NE(book_table, nullptr);
    insert_key(77, 1);
    testing::internal::CaptureStdout();
    allocate_book_table(); // a new table starts empty again
    testing::internal::GetCapturedStdout();
    for (uint32_t slot : {0u, 77u, book_bucket_mask})
        EXPECT_EQ(book_table[slot].count, 0);
    EXPECT_EQ(book_collisions, 0u);
}

TEST_F(BookTableTest, ABucketsPositionsFillTheSlotsAfterItsHome) {
    const uint32_t b = 1000;
    insert_key(b, 1, 2);            // home slot
    insert_key(b | 0x00200000u, 1); // same bucket, next slot
    insert_key(b, 2, 3);            // same low half, other high half: third slot
    insert_key(b | 0x00200000u, 1); // found again in its slot
    expect_slot(b, b, 1, 2);
    expect_slot(b + 1, b | 0x00200000u, 1, 2);
    expect_slot(b + 2, b, 2, 3);
    EXPECT_EQ(book_table[b + 3].count, 0);
    EXPECT_EQ(book_collisions, 0u);
}

TEST_F(BookTableTest, ABucketWhoseHomeIsTakenByAnotherRunCannotBeStored) {
    const uint32_t b = 5000;
    insert_key(b, 1);
    insert_key(b, 2);        // occupies slot b + 1
    insert_key(b + 1, 9, 3); // its home is held by bucket b's run
    EXPECT_EQ(book_collisions, 3u);
    insert_key(b + 2, 9); // a free home slot
    expect_slot(b + 2, b + 2, 9, 1);
    insert_key(b, 3); // b's run now meets bucket b + 2
    EXPECT_EQ(book_collisions, 4u);
    insert_key(b, 2); // positions already held are still counted
    expect_slot(b + 1, b, 2, 2);
}

TEST_F(BookTableTest, TheWalkStopsAtTheLastSlot) {
    const uint32_t last = book_bucket_mask;
    insert_key(last - 1, 1);
    insert_key(last - 1, 2); // into the last slot
    insert_key(last - 1, 3); // nowhere to go: no wrap to slot 0
    insert_key(last, 4);     // the last slot's own bucket is taken as well
    expect_slot(last - 1, last - 1, 1, 1);
    expect_slot(last, last - 1, 2, 1);
    EXPECT_EQ(book_table[0].count, 0);
    EXPECT_EQ(book_collisions, 2u);
}

TEST_F(BookTableTest, CountersSaturate) {
    insert_key(42, 42, 65536);
    EXPECT_EQ(book_table[42].count, 65535);
    book_collisions = book_counter_limit - 1;
    insert_key(43, 1);
    insert_key(43, 2);    // slot 43 taken by another key of bucket 43: fine, next slot
    insert_key(42, 7, 3); // bucket 42's run meets bucket 43's: collisions
    EXPECT_EQ(book_collisions, book_counter_limit);
}

TEST_F(BookTableTest, TheReportSortsCountsIntoClasses) {
    const int counts[] = {1, 1, 2, 10, 11, 50, 51, 100, 101, 300};
    uint32_t slot = 10;
    for (int count : counts)
        insert_key(slot++ * 7, 0, count);
    insert_key(10 * 7, 5); // bucket 70 again: a position seen once in slot 71
    testing::internal::CaptureStdout();
    book_report();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nBook Hash Table Report\n"
                                                      "(Counter max is 4294967295)\n\n"
                                                      "Positions found: 11\n"
                                                      "Number of Hash Collisions: 0\n"
                                                      "Positions occuring > 100 times: 2\n"
                                                      "50 < Positions occuring <= 100 times: 2\n"
                                                      "10 < Positions occuring <= 50 times: 2\n"
                                                      "1 < Positions occuring <= 10 times: 2\n"
                                                      "Positions occuring 1 time: 3\n");
}

TEST_F(BookTableTest, ProgressMarksEveryHundredAndFiveThousandGames) {
    testing::internal::CaptureStdout();
    for (uint32_t n : {0u, 1u, 99u, 100u, 101u, 200u, 4999u, 5000u, 5100u, 10000u})
        show_book_progress(n);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "... (5000)\n.. (10000)\n");
}

TEST_F(BookTableTest, TheBookHoldsPositionsSeenTwiceInSlotOrder) {
    // 100 positions seen twice in buckets 3, 13, 23, ... plus some seen once
    for (uint32_t i = 0; i < 100; ++i)
        insert_key(3 + 10 * i, 0xC0FFEE00u + i, 2 + (i % 3));
    for (uint32_t i = 0; i < 50; ++i)
        insert_key(8 + 10 * i, i, 1);
    insert_key(2000, 1, 65535);
    insert_key(2000, 2, 2); // the same bucket, next slot
    write_bytes(book_file_name, "an old book");
    testing::internal::CaptureStdout();
    write_book();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nBook File Creation:\n102 book entries * 12 bytes/entry ~= 1 kb book size\n");
    // no temporary file is left
    EXPECT_EQ(list_directory(directory), std::vector<std::string>{"ketril.obk"});

    std::string expected;
    for (uint32_t i = 0; i < 100; ++i)
        expected += record_bytes(3 + 10 * i, 0xC0FFEE00u + i, static_cast<uint16_t>(2 + (i % 3)));
    expected += record_bytes(2000, 1, 65535) + record_bytes(2000, 2, 2) + count_bytes(102);
    EXPECT_EQ(read_bytes(book_file_name), expected);
}

TEST_F(BookTableTest, AnEmptyTableWritesAFourByteBook) {
    insert_key(99, 1); // seen once: not in the book
    testing::internal::CaptureStdout();
    write_book();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nBook File Creation:\n0 book entries * 12 bytes/entry ~= 0 kb book size\n");
    EXPECT_EQ(read_bytes(book_file_name), count_bytes(0));
}

TEST(BookTag, TheFirstNonBlankCharacterDecides) {
    EXPECT_TRUE(is_tag_token("[Event"));
    EXPECT_TRUE(is_tag_token("  \t[x"));
    EXPECT_TRUE(is_tag_token("["));
    EXPECT_FALSE(is_tag_token("e4["));
    EXPECT_FALSE(is_tag_token(""));
    EXPECT_FALSE(is_tag_token("{[Event"));
}

} // namespace
