// Standard input taken over by a POSIX pipe.
#include "support/stdin_pipe.h"

#include <unistd.h>

// Puts a pipe's read end on descriptor 0 and keeps a duplicate of the old input for
// give_back_stdin to restore.
bool take_over_stdin(StdinPipe *pipe_ends) {
    int ends[2];
    if (pipe(ends) != 0) return false;
    pipe_ends->saved_input = dup(STDIN_FILENO);
    pipe_ends->read_end = ends[0];
    pipe_ends->write_end = ends[1];
    return pipe_ends->saved_input >= 0 && dup2(ends[0], STDIN_FILENO) == STDIN_FILENO;
}

bool write_to_stdin(StdinPipe *pipe_ends, const std::string &bytes) {
    return write(pipe_ends->write_end, bytes.data(), bytes.size()) ==
           static_cast<ssize_t>(bytes.size());
}

void give_back_stdin(StdinPipe *pipe_ends) {
    // Descriptors still at -1 are skipped, so this also cleans up after a take-over that failed,
    // and a second call does nothing.
    if (pipe_ends->saved_input >= 0) {
        dup2(pipe_ends->saved_input, STDIN_FILENO);
        close(pipe_ends->saved_input);
    }
    if (pipe_ends->read_end >= 0) close(pipe_ends->read_end);
    if (pipe_ends->write_end >= 0) close(pipe_ends->write_end);
    *pipe_ends = StdinPipe{};
}
