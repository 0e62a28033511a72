// The book writer's temporary files: a name of the run's own, created
// exclusively, renamed over the book or removed (the signals that remove it
// are in unique_file_signal_test.cpp).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/files.h"

namespace {

using Names = std::vector<std::string>;

// Each test in a fresh working directory of its own.
class UniqueFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(enter_scratch_directory(&scratch));
        directory = scratch.path;
    }
    void TearDown() override { EXPECT_TRUE(leave_scratch_directory(&scratch)); }
    ScratchDirectory scratch;
    std::string directory;
};

std::string pid_name(const char *prefix, const char *suffix) {
    return prefix + std::to_string(static_cast<long>(getpid())) + suffix;
}

TEST_F(UniqueFileTest, ANameTakenAlreadyIsLeftAloneAndAnotherIsMade) {
    char first[64], second[64];
    FILE *a = create_unique_file("book.", first, sizeof first);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(first), pid_name("book.", ".tmp"));
    FILE *b = create_unique_file("book.", second, sizeof second);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::string(second), pid_name("book.", "-1.tmp"));
    std::fclose(a);
    std::fclose(b);
    EXPECT_EQ(list_directory(directory), (Names{second, first})); // sorted: '-' before '.'

    EXPECT_TRUE(rename_unique_file(first, "book"));
    remove_unique_file(second);
    EXPECT_EQ(list_directory(directory), Names{"book"});
    EXPECT_FALSE(rename_unique_file(second, "book")); // gone: nothing to rename
    EXPECT_EQ(list_directory(directory), Names{"book"});
}

TEST_F(UniqueFileTest, ANameTooLongForTheBufferCreatesNothing) {
    char name[8];
    EXPECT_EQ(create_unique_file("a-long-prefix.", name, sizeof name), nullptr);
    EXPECT_EQ(list_directory(directory), Names{});
}

} // namespace
