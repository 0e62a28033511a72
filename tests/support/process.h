// Runs a program (normally the built ketril) as a child process through
// pipes: feeds its standard input, collects standard output and standard
// error, and kills it by pid when a hard timeout runs out.
#pragma once

#include <string>
#include <vector>

#include "support/files.h"
#include "support/text.h"

// A piece of input written after a pause.
struct InputStep {
    int delay_ms;     // wait this long after the previous piece was written
    std::string text; // bytes to write (may contain NUL bytes)
};

struct ProcessOptions {
    std::vector<std::string> arguments; // argv[1..]
    std::string input;                  // written at once after the start
    std::vector<InputStep> steps;       // written after input, each after its pause
    bool close_input = true;            // close the child's stdin once all input is written
    int timeout_ms = 30000;             // the child is killed (SIGKILL) after this
    std::string working_directory;      // empty: the test's own working directory
    long close_output_after = -1;       // stop reading and close the child's stdout after
                                        // this many bytes (0: at once); -1: never
    int signal_number = 0;              // a signal to send to the child (0: none) ...
    int signal_after_ms = 0;            // ... this long after the start
};

struct ProcessResult {
    std::string out;           // everything the child wrote to stdout
    std::string err;           // everything the child wrote to stderr
    int exit_code = -1;        // exit status; -1 when it did not exit normally
    int term_signal = 0;       // signal that ended the child, 0 if none
    bool timed_out = false;    // the child was killed at the timeout
    long first_output_ms = -1; // milliseconds from the start to the first stdout byte
    long elapsed_ms = 0;       // milliseconds from the start until the child was reaped
};

// The program the black-box tests start: the built ketril, or, when the
// environment variable KETRIL_UNDER_TEST holds a command (words split at
// blanks, e.g. "wine /x/pipe_host.exe /x/ketril.exe" for the Windows build),
// a small shell script, made once per test process, that runs that command
// with the arguments it is given. That one setting moves every test that runs
// the real program over to another build.
const std::string &ketril_program();
// True when the program under test is the Windows build (the command of
// KETRIL_UNDER_TEST ends in an .exe): the one place that says so, for the
// tests that need what Windows has not (POSIX signals, ulimit -f) to skip.
bool windows_under_test();
// Runs the program at path with the given options.
ProcessResult run_process(const std::string &path, const ProcessOptions &options);
// Runs the built ketril.
ProcessResult run_ketril(const ProcessOptions &options);
// Runs the built ketril with these arguments and this input (stdin then closed).
ProcessResult run_ketril(const std::string &input, const std::vector<std::string> &arguments = {});
