// The book writer's temporary files: a name of the run's own, created
// exclusively, and removed by a termination signal while it exists.
#include <gtest/gtest.h>

#include <signal.h>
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
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        saved_directory = buffer;
        directory = make_temp_directory();
        ASSERT_FALSE(directory.empty());
        ASSERT_EQ(chdir(directory.c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(saved_directory.c_str()), 0);
        EXPECT_TRUE(remove_directory_tree(directory));
    }
    std::string directory, saved_directory;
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

TEST_F(UniqueFileTest, ATerminationSignalRemovesTheFileBeforeItEndsTheProcess) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_EXIT(
            {
                signal(signal_number, SIG_DFL);
                char name[64];
                FILE *file = create_unique_file("book.", name, sizeof name);
                if (file == nullptr || std::fputs("half a book", file) < 0 ||
                    std::fflush(file) != 0 || access(name, F_OK) != 0)
                    _exit(3);
                raise(signal_number);
                _exit(4); // not reached: the signal ends the process
            },
            testing::KilledBySignal(signal_number), "")
            << signal_number;
        EXPECT_EQ(list_directory(directory), Names{}) << signal_number;
    }
}

TEST_F(UniqueFileTest, AFileRenamedIsNotRemovedByALaterSignal) {
    EXPECT_EXIT(
        {
            signal(SIGTERM, SIG_DFL);
            char name[64];
            FILE *file = create_unique_file("book.", name, sizeof name);
            if (file == nullptr || std::fclose(file) != 0 || !rename_unique_file(name, "book"))
                _exit(3);
            // a file of the old name again, which the signal must not touch
            FILE *again = std::fopen(name, "w");
            if (again == nullptr || std::fclose(again) != 0) _exit(3);
            raise(SIGTERM);
            _exit(4);
        },
        testing::KilledBySignal(SIGTERM), "");
    const Names names = list_directory(directory);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "book");
    EXPECT_EQ(names[1].rfind("book.", 0), 0u) << names[1];
}

} // namespace
