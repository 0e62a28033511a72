// Start-up: the command-line options, the banner, and the one way out.
#pragma once

// Reads the options; returns unless "-mbook" took over.
void parse_arguments(int argc, char **argv);
// Writes the banner and waits two seconds.
void print_banner();
// Returns once the given whole seconds have passed on the wall clock.
void wait_seconds(int seconds);
// Releases the transposition table and ends the process with exit_code.
[[noreturn]] void shutdown_program(int exit_code);
// The whole program: options, banner, tables, new game, command loop.
[[noreturn]] void run_program(int argc, char **argv);
