// The book writer's temporary file and POSIX signals: a termination signal
// removes the file while it exists, and leaves it alone once it is renamed.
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
class UniqueFileSignalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(enter_scratch_directory(&scratch));
        directory = scratch.path;
    }
    void TearDown() override { EXPECT_TRUE(leave_scratch_directory(&scratch)); }
    ScratchDirectory scratch;
    std::string directory;
};

TEST_F(UniqueFileSignalTest, ATerminationSignalRemovesTheFileBeforeItEndsTheProcess) {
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

TEST_F(UniqueFileSignalTest, AFileRenamedIsNotRemovedByALaterSignal) {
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
