// Standard input taken over by a pipe of the test's own, so that an
// in-process test decides whether a line is waiting for the input test
// (input_pending). One implementation per platform: stdin_pipe_posix.cpp,
// stdin_pipe_win32.cpp (the C run-time's pipe, which is a Windows pipe that
// PeekNamedPipe can ask).
#pragma once

#include <string>

// The descriptors of a taken-over standard input.
struct StdinPipe {
    int saved_input = -1; // the original standard input, put back at the end
    int read_end = -1;    // now descriptor 0's pipe
    int write_end = -1;   // what the test writes to
};

// Puts an empty pipe in the place of standard input; false when it cannot.
bool take_over_stdin(StdinPipe *pipe);
// Writes bytes into the pipe; false when not all of them went in.
bool write_to_stdin(StdinPipe *pipe, const std::string &bytes);
// Puts the original standard input back and closes the pipe.
void give_back_stdin(StdinPipe *pipe);
