// Builds the tests' endgame tables (tests/support/tables.h) before the tests
// that play with them start: ctest runs it first as the setup of their
// fixture, so that tests starting at once do not each build the same set.
// Exit status 0 when the set is in place and loads.
#include <cstdio>

#include "support/tables.h"

int main() {
    if (!use_test_tables()) {
        std::fprintf(stderr, "could not build or load the tests' tables in %s\n",
                     test_tables_folder().c_str());
        return 1;
    }
    std::printf("the tests' tables are in %s\n", test_tables_folder().c_str());
    return 0;
}
