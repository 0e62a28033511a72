// Setting up a position with xboard's "edit" commands.
#pragma once

extern bool edit_mode;        // between "edit" and "." (xboard mode)
extern bool illegal_position; // the last set-up was refused: no moves until new, result or a set-up

// "edit": starts setting up a position on a copy of the board.
void begin_edit();
// One line of the "edit" sequence ("#", "c", "Pe4", "xe4", ".").
void handle_edit_line(const char *line);
