// The few operating-system services the engine needs, over POSIX.
#pragma once

#include <cstdint>

// A wall-clock reading: whole seconds since the epoch and milliseconds 0..999.
struct WallTime {
    int64_t seconds;
    int milliseconds;
};

// The current wall-clock reading.
WallTime get_wall_time();
// Centiseconds from start to now: 100 * seconds difference + milliseconds
// difference / 10, truncating toward zero.
int64_t elapsed_centiseconds(const WallTime &start, const WallTime &now);
// A millisecond clock of elapsed real time (monotonic), for the nps report.
int64_t millisecond_clock();
// Calendar time in whole seconds (seeds the book probe).
int64_t calendar_seconds();
// Non-zero when input is waiting on standard input (bytes in the stdio
// buffer or the descriptor, end of input, or a descriptor that cannot be asked).
unsigned input_pending();
// From now on the interrupt signal (SIGINT) is ignored.
void ignore_interrupt_signal();
