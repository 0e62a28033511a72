// The command loop: moves in SAN or coordinates, then the command words.
#pragma once

// The command loop; never returns.
[[noreturn]] void driver_loop();
// Carries out input_line as the command loop does: a SAN move, a coordinate
// move or a command word (the line is lowercased for the command test).
void handle_input_line();
