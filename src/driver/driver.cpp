// The driver's settings and flags.
#include "driver/driver.h"

// Defines the state the driver shares, with the engine initially playing black.
bool show_diagram = true;
bool force_mode = false;
int engine_side = 0;
int perft_depth = 4;
int64_t think_clock_start = 0;
// While both clocks are equal, "nps" prints N/A instead of dividing by zero.
int64_t think_clock_end = 0;
char input_line[input_line_size] = "";
char engine_move_text[8] = "";
