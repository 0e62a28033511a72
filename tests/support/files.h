// Scratch folders for the tests: made fresh, listed, and removed with
// everything in them. Portable: the same helpers serve the Linux build and
// the Windows build of the tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// A fresh empty directory under the system's temporary directory; empty
// when none could be made.
std::string make_temp_directory();
// Removes a directory and everything in it; false when something stayed.
bool remove_directory_tree(const std::string &path);
// A fresh scratch directory made the working directory of a test, and the
// working directory it replaced.
struct ScratchDirectory {
    std::string path;
    std::string saved;
};
// Makes a fresh directory and changes into it; false, with the working
// directory unchanged, when either step fails.
bool enter_scratch_directory(ScratchDirectory *scratch);
// Changes back to the saved directory and removes the scratch directory with
// everything in it; false when either step fails.
bool leave_scratch_directory(ScratchDirectory *scratch);
// The names in a directory (without "." and ".."), sorted.
std::vector<std::string> list_directory(const std::string &path);
// An anonymous temporary file opened for binary reading and writing, of this
// process's own and removed when it is closed; nullptr when none can be made.
// (temporary_stream_posix.cpp and temporary_stream_win32.cpp.)
FILE *temporary_stream();
