// Standard input taken over by a pipe of the C run-time (CreatePipe below it);
// _dup2 onto descriptor 0 also makes it the process's standard-input handle,
// the one GetStdHandle gives the input test.
#include "support/stdin_pipe.h"

#include <fcntl.h>
#include <io.h>

constexpr int stdin_descriptor = 0;
constexpr unsigned pipe_buffer_bytes = 65536;

bool take_over_stdin(StdinPipe *pipe_ends) {
    int ends[2];
    if (_pipe(ends, pipe_buffer_bytes, _O_BINARY) != 0) return false;
    pipe_ends->saved_input = _dup(stdin_descriptor);
    pipe_ends->read_end = ends[0];
    pipe_ends->write_end = ends[1];
    return pipe_ends->saved_input >= 0 && _dup2(ends[0], stdin_descriptor) == 0;
}

bool write_to_stdin(StdinPipe *pipe_ends, const std::string &bytes) {
    return _write(pipe_ends->write_end, bytes.data(), static_cast<unsigned>(bytes.size())) ==
           static_cast<int>(bytes.size());
}

void give_back_stdin(StdinPipe *pipe_ends) {
    if (pipe_ends->saved_input >= 0) {
        _dup2(pipe_ends->saved_input, stdin_descriptor);
        _close(pipe_ends->saved_input);
    }
    if (pipe_ends->read_end >= 0) _close(pipe_ends->read_end);
    if (pipe_ends->write_end >= 0) _close(pipe_ends->write_end);
    *pipe_ends = StdinPipe{};
}
