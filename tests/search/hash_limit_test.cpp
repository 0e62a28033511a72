// The transposition table that cannot be had: start-up ends the program
// with its message. The limit on the address space is POSIX's setrlimit.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>

#include "driver/driver.h"
#include "driver/startup.h"
#include "search/hash.h"

namespace {

#if !defined(__SANITIZE_ADDRESS__)
// Asks for a 3 GB table (2^27 entries) with only 1 GB of address space.
void allocate_within_one_gigabyte() {
    const rlimit limit{uint64_t{1} << 30, uint64_t{1} << 30};
    setrlimit(RLIMIT_AS, &limit);
    hash_size = 4096;
    if (!allocate_hash_table()) shutdown_program(1); // as start-up does
}
#endif

TEST(HashSizing, AllocationFailureEndsTheProgram) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator ignores the address-space limit";
#else
    EXPECT_EXIT(allocate_within_one_gigabyte(), testing::ExitedWithCode(1),
                "Couldn't allocate memory for hash tables!\n");
#endif
}

} // namespace
