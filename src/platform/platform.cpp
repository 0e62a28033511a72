// POSIX implementations of the clock, input-polling and signal services.
#include "platform/platform.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

WallTime get_wall_time() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return WallTime{static_cast<int64_t>(now.tv_sec), static_cast<int>(now.tv_nsec / 1000000)};
}

int64_t elapsed_centiseconds(const WallTime &start, const WallTime &now) {
    // The millisecond difference may be negative; C++ division truncates
    // toward zero, as the clock rule wants.
    return 100 * (now.seconds - start.seconds) + (now.milliseconds - start.milliseconds) / 10;
}

int64_t millisecond_clock() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t calendar_seconds() { return static_cast<int64_t>(time(nullptr)); }

// Bytes that stdio has already taken from the descriptor but nobody has read.
static int stdin_buffered_bytes() {
#ifdef __GLIBC__
    return static_cast<int>(stdin->_IO_read_end - stdin->_IO_read_ptr);
#else
    return 0;
#endif
}

unsigned input_pending() {
    int buffered = stdin_buffered_bytes();
    if (buffered > 0) return static_cast<unsigned>(buffered);
    pollfd request{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&request, 1, 0);
    if (ready < 0) return 1;  // a descriptor that cannot be asked counts as input
    if (ready == 0) return 0;
    // Readable data, end of input, a hang-up or an error: all end the search,
    // and the driver then reads (or finds the end of) the input.
    return 1;
}

void ignore_interrupt_signal() { signal(SIGINT, SIG_IGN); }
